#pragma once
// Test helper: a helper program in another process, talked to line by line
// over its stdin and stdout. Waits for it on destruction (after closing its
// stdin, which tells it to end; killed when it does not). Needs
// platform_process. Thread: the test's.

#include <cstdint>
#include <string>
#include <vector>

#include "process/Pipe.h"
#include "process/Process.h"

namespace platform::testing {

class ChildProcess {
 public:
  static constexpr std::uint32_t kPatienceMs = 10000;

  explicit ChildProcess(const std::vector<std::string>& argv) {
    process::SpawnOptions options;
    options.stdinFd = in_.readFd();
    options.stdoutFd = out_.writeFd();
    const process::SpawnResult r = process::spawn(argv, options);
    error_ = r.error;
    pid_ = r.pid;
    in_.closeRead();
    out_.closeWrite();
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      in_.closeWrite();
      // One that does not end with its input (a stand-in that runs until it
      // is told to stop) is not left running after a failed test.
      if (process::waitForExit(pid_, kPatienceMs).state == process::WaitState::running) {
        process::terminate(pid_);
        process::waitForExit(pid_, kPatienceMs);
      }
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

  // The next line it writes, or the reason in brackets when none comes.
  std::string reply() {
    std::string line;
    std::string error;
    return out_.readLine(line, kPatienceMs, &error) ? line : "(" + error + ")";
  }
  std::string ask(const std::string& command) {
    in_.writeAll(command + "\n");
    return reply();
  }
  // SIGKILL, and wait until the kernel has buried it (and what it held).
  bool kill() {
    const bool ok = process::terminate(pid_).ok &&
                    process::waitForExit(pid_, kPatienceMs).state == process::WaitState::exited;
    pid_ = -1;
    return ok;
  }

 private:
  process::Pipe in_;
  process::Pipe out_;
  pid_t pid_ = -1;
  std::string error_;
};

}  // namespace platform::testing
