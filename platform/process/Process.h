#pragma once
// Starting and ending processes on the stand-in machine (CreateProcess,
// WinExec, WaitForSingleObject on a process, TerminateProcess). Programs
// start through posix_spawn with an argument vector, never through a shell.
// A child that is not waited for stays a zombie until waitForExit() reaps it.
// No exceptions cross this interface. Thread: any.

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace platform::process {

inline constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

struct Result {
  bool ok = false;
  std::string error;
  explicit operator bool() const { return ok; }
};

struct SpawnOptions {
  std::filesystem::path workingFolder;  // empty: the caller's
  // Added to the caller's environment, replacing a variable of the same name.
  std::vector<std::pair<std::string, std::string>> environment;
  bool wait = false;  // wait for the exit before returning
  std::uint32_t waitTimeoutMs = kInfinite;
  // Descriptors the child gets as its standard input, output and error
  // (borrowed, dup'ed in the child); -1 inherits the caller's.
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
};

enum class WaitState {
  running,  // not waited for, or still running when the time-out passed
  exited,   // ended; exitCode/signal tell how when it was our child
  failed,   // the wait itself failed (see error)
};

struct WaitResult {
  WaitState state = WaitState::failed;
  int exitCode = -1;  // exit status; 128 + signal when a signal ended it; -1 unknown
  int signal = 0;     // the signal that ended it, else 0
  std::string error;
};

struct SpawnResult {
  bool ok = false;  // started; a missing or non-executable program is an error
  std::string error;
  pid_t pid = -1;
  WaitResult exit;  // state running unless options.wait
  explicit operator bool() const { return ok; }
};

// Starts argv[0] with arguments argv (argv[0] included, as the child sees
// it). A program without '/' is looked up in PATH; a relative path is taken
// from the caller's working folder, not from options.workingFolder.
SpawnResult spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Waits up to timeoutMs for a process to end (0 polls). A child of ours is
// reaped and its exit code reported; another process's code is unknown (-1).
WaitResult waitForExit(pid_t pid, std::uint32_t timeoutMs = kInfinite);

// Children started and never waited for (a program that outlives the
// call that started it): each one that has ended is reaped at the next
// call, so none stays a zombie. Thread: the one that starts them.
class StartedChildren {
 public:
  void add(pid_t pid) { pids_.push_back(pid); }
  void reapEnded();

 private:
  std::vector<pid_t> pids_;
};

// TerminateProcess: sends `signal` (SIGKILL by default; SIGTERM asks politely).
Result terminate(pid_t pid, int signal = SIGKILL);

// True while the process exists and is not a zombie.
bool isAlive(pid_t pid);

// The file a program name or path runs: a name without '/' is looked up in
// PATH. With allowExeSuffix, "x.exe" that does not exist also finds "x".
// False with a reason in *error when there is no such executable file.
bool findProgram(const std::string& program, bool allowExeSuffix, std::string& path,
                 std::string* error = nullptr);

}  // namespace platform::process
