#pragma once
// The console-link module's program watchdog. One counter per loaded
// module, advanced by every "TIME" message of "TIME_ZONE" for this computer
// that any console-link object handles: it starts at 280 and, once above
// 300, goes back to 0 and asks for a check, so the first check comes with
// the 21st message and then with every 301st. Thread: the platform's.

#include <string>
#include <sys/types.h>
#include <vector>

namespace consolelink {

class ProgramWatchdog {
 public:
  static constexpr int kStart = 280;
  static constexpr int kLimit = 300;

  // Counts one message; true when the programs are to be checked now.
  bool count();
  int counter() const { return counter_; }

 private:
  int counter_ = kStart;
};

// The module's one watchdog.
ProgramWatchdog& moduleWatchdog();

inline constexpr const char* kLoaderTitle = "Data Loader For Monitoring - version 4.7.8";
// Any version of the loader carries this title before its version.
inline constexpr const char* kLoaderTitlePrefix = "Data Loader For Monitoring";
inline constexpr const char* kLoaderProgram = "datafeeder.exe";
inline constexpr const char* kRelayTitle = "camrelay";
inline constexpr const char* kRelayProgram = "camrelay.exe";

// The loader runs when a window titled as a loader of any version exists
// or a process of its program does.
bool loaderRunning();
// The relay runs while a process of its program does, with or without its
// window.
bool relayRunning();

// WinExec of a command line from a setting, never through a shell and not
// waited for, with /dev/null as its standard input; started programs that
// have ended are reaped at the next start or check.
// False with the reason when nothing was started (an empty command starts
// nothing).
bool startProgram(const std::string& commandLine, std::string* error = nullptr);

// Starts the loader and the relay program when they are not running; the
// commands that were started.
std::vector<std::string> restartMissingPrograms(const std::string& loaderCommand,
                                                const std::string& relayCommand);

}  // namespace consolelink
