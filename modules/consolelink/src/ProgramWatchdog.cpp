/*
 * Finds out whether the data loader and the relay program run on this machine and starts whichever
 * is absent. The counter decides when a check is due, and the caller then passes its two command
 * lines to restartMissingPrograms. Each check and each start first reaps ended children from one
 * shared list, to which startProgram adds every process it has started.
 */
#include "ProgramWatchdog.h"

#include <fcntl.h>
#include <unistd.h>

#include "process/CommandLine.h"
#include "process/ProcessList.h"
#include "windowbus/WindowBus.h"

namespace consolelink {

namespace {

// Programs started: the platform's process is their parent and would keep
// each ended one as a zombie.
platform::process::StartedChildren& startedPrograms() {
  static platform::process::StartedChildren children;
  return children;
}

void reapEnded() { startedPrograms().reapEnded(); }

bool running(const char* program) { return !platform::process::findOnThisMachine(program).empty(); }

}  // namespace

bool ProgramWatchdog::count() {
  if (++counter_ <= kLimit) return false;
  counter_ = 0;
  return true;
}

ProgramWatchdog& moduleWatchdog() {
  static ProgramWatchdog watchdog;
  return watchdog;
}

bool loaderRunning() {
  reapEnded();
  // Titles are tried first; the process list is searched only when no window title matches.
  for (const platform::windowbus::WindowInfo& w : platform::windowbus::enumWindows())
    if (w.title.starts_with(kLoaderTitlePrefix)) return true;
  return running(kLoaderProgram);
}

bool relayRunning() {
  reapEnded();
  return running(kRelayProgram);
}

bool startProgram(const std::string& commandLine, std::string* error) {
  reapEnded();
  if (commandLine.empty()) {
    if (error != nullptr) *error = "no program is set";
    return false;
  }
  // A started program gets no share of the platform's standard input.
  platform::process::SpawnOptions options;
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  options.stdinFd = nothing;
  const platform::process::SpawnResult started =
      platform::process::startCommandLine(commandLine, options);
  // The descriptor is needed only until the start returns, and it is closed before the result is
  // looked at, so a failed start does not leak it.
  if (nothing >= 0) ::close(nothing);
  if (!started) {
    if (error != nullptr) *error = started.error;
    return false;
  }
  startedPrograms().add(started.pid);
  return true;
}

std::vector<std::string> restartMissingPrograms(const std::string& loaderCommand,
                                                const std::string& relayCommand) {
  std::vector<std::string> started;
  // An empty command or a failed start returns false and is left out of the result; its reason is
  // dropped, as no error pointer is passed.
  if (!loaderRunning() && startProgram(loaderCommand)) started.push_back(loaderCommand);
  if (!relayRunning() && startProgram(relayCommand)) started.push_back(relayCommand);
  return started;
}

}  // namespace consolelink
