#include "process/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "machine/CaseFold.h"

extern char** environ;

namespace platform::process {

namespace fs = std::filesystem;

namespace {

std::string systemText(int err) { return std::strerror(err); }

bool endsWithExe(const std::string& s) {
  return s.size() > 4 && equalsNoCase(std::string_view(s).substr(s.size() - 4), ".exe");
}

// The reason a path cannot be run, or "" when it can.
std::string whyNotExecutable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return systemText(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (::access(path.c_str(), X_OK) != 0) return systemText(errno);
  return {};
}

bool checkExecutable(const std::string& path, bool allowExeSuffix, std::string& found,
                     std::string& why) {
  why = whyNotExecutable(path);
  if (why.empty()) {
    found = path;
    return true;
  }
  if (allowExeSuffix && endsWithExe(path)) {
    const std::string bare = path.substr(0, path.size() - 4);
    if (whyNotExecutable(bare).empty()) {
      found = bare;
      return true;
    }
  }
  return false;
}

// Copies of the caller's environment with the extra variables applied.
std::vector<std::string> childEnvironment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  for (const auto& [name, value] : extra) {
    const std::string prefix = name + "=";
    std::erase_if(env,
                  [&](const std::string& v) { return v.compare(0, prefix.size(), prefix) == 0; });
    env.push_back(prefix + value);
  }
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  p.reserve(strings.size() + 1);
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// RAII for the spawn attribute and file-action objects.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// The child starts as a Windows child would: no signals blocked or ignored,
// whatever the caller did with its own (a service ignoring SIGPIPE, say).
int prepare(SpawnSetup& s, const SpawnOptions& o) {
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  int rc = posix_spawnattr_setsigmask(&s.attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&s.attr, &all);
  if (rc == 0)
    rc = posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int fds[3] = {o.stdinFd, o.stdoutFd, o.stderrFd};
  for (int target = 0; rc == 0 && target < 3; ++target)
    if (fds[target] >= 0) rc = posix_spawn_file_actions_adddup2(&s.actions, fds[target], target);
  if (rc == 0 && !o.workingFolder.empty())
    rc = posix_spawn_file_actions_addchdir_np(&s.actions, o.workingFolder.c_str());
  return rc;
}

WaitResult fromStatus(int status) {
  WaitResult r;
  r.state = WaitState::exited;
  if (WIFEXITED(status)) {
    r.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
    r.exitCode = 128 + r.signal;
  }
  return r;
}

// Reaps a child of ours without blocking. Returns false when pid is not our child.
bool reapIfChild(pid_t pid, bool& ended, WaitResult& r) {
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return false;
  ended = got == pid;
  if (ended) r = fromStatus(status);
  return true;
}

// Waits for the end of any process without reaping it: a pidfd turns readable
// when the process exits. False when pidfds are not available.
bool waitPidfd(pid_t pid, std::uint32_t timeoutMs, bool& ended, std::string& error) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    if (errno == ESRCH) {
      ended = true;
      return true;
    }
    if (errno == ENOSYS || errno == EPERM) return false;
    error = "cannot watch process " + std::to_string(pid) + ": " + systemText(errno);
    ended = false;
    return true;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int rc;
  for (;;) {
    int waitMs = -1;
    if (timeoutMs != kInfinite) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      waitMs = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }
    pollfd p{fd, POLLIN, 0};
    rc = ::poll(&p, 1, waitMs);
    if (rc >= 0 || errno != EINTR) break;
  }
  if (rc < 0) error = "cannot wait for process " + std::to_string(pid) + ": " + systemText(errno);
  ended = rc > 0;
  ::close(fd);
  return true;
}

// Without pidfds: look again with a growing pause.
void waitPolling(pid_t pid, std::uint32_t timeoutMs, bool& ended) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    WaitResult ignored;
    bool childEnded = false;
    if ((reapIfChild(pid, childEnded, ignored) && childEnded) || !isAlive(pid)) {
      ended = true;
      return;
    }
    if (timeoutMs != kInfinite && Clock::now() >= deadline) {
      ended = false;
      return;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace

bool findProgram(const std::string& program, bool allowExeSuffix, std::string& path,
                 std::string* error) {
  std::string why;
  if (program.empty()) {
    why = "no program given";
  } else if (program.find('/') != std::string::npos) {
    std::error_code ec;
    const std::string absolute = fs::absolute(program, ec).string();
    if (checkExecutable(ec ? program : absolute, allowExeSuffix, path, why)) return true;
    why = program + ": " + why;
  } else {
    const char* env = std::getenv("PATH");
    const std::string search = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
      std::size_t colon = search.find(':', start);
      std::string folder = search.substr(start, colon == std::string::npos ? colon : colon - start);
      if (folder.empty()) folder = ".";
      std::string ignored;
      if (checkExecutable(folder + "/" + program, allowExeSuffix, path, ignored)) return true;
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    why = program + ": not found in PATH";
  }
  if (error) *error = "cannot run " + why;
  return false;
}

SpawnResult spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  SpawnResult r;
  if (argv.empty()) {
    r.error = "no program given";
    return r;
  }
  std::string program;
  if (!findProgram(argv[0], false, program, &r.error)) return r;
  std::error_code ec;
  if (!options.workingFolder.empty() && !fs::is_directory(options.workingFolder, ec)) {
    r.error = "working folder " + options.workingFolder.string() + " does not exist";
    return r;
  }
  SpawnSetup setup;
  if (int rc = prepare(setup, options); rc != 0) {
    r.error = "cannot prepare the start of " + program + ": " + systemText(rc);
    return r;
  }
  std::vector<std::string> args = argv;
  std::vector<std::string> env = childEnvironment(options.environment);
  std::vector<char*> argp = pointers(args);
  std::vector<char*> envp = pointers(env);
  // glibc's posix_spawn returns only after the exec, and reports its failure.
  pid_t pid = -1;
  if (int rc =
          posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argp.data(), envp.data());
      rc != 0) {
    r.error = "cannot start " + program + ": " + systemText(rc);
    return r;
  }
  r.ok = true;
  r.pid = pid;
  r.exit.state = WaitState::running;
  r.exit.exitCode = -1;
  if (options.wait) r.exit = waitForExit(pid, options.waitTimeoutMs);
  return r;
}

WaitResult waitForExit(pid_t pid, std::uint32_t timeoutMs) {
  WaitResult r;
  if (pid <= 0) {
    r.error = "no process " + std::to_string(pid);
    return r;
  }
  bool ended = false;
  if (reapIfChild(pid, ended, r) && ended) return r;
  std::string error;
  if (!waitPidfd(pid, timeoutMs, ended, error)) waitPolling(pid, timeoutMs, ended);
  if (!error.empty()) {
    r.state = WaitState::failed;
    r.error = error;
    return r;
  }
  if (!ended) {
    r.state = WaitState::running;
    return r;
  }
  bool reaped = false;
  WaitResult child;
  if (reapIfChild(pid, reaped, child)) {
    if (reaped) return child;
    // The pidfd said it ended, so the zombie is there or about to be.
    for (;;) {
      int status = 0;
      pid_t got = ::waitpid(pid, &status, 0);
      if (got == pid) return fromStatus(status);
      if (got < 0 && errno != EINTR) break;
    }
  }
  r.state = WaitState::exited;
  r.exitCode = -1;
  return r;
}

Result terminate(pid_t pid, int signal) {
  Result r;
  if (pid <= 0) {
    r.error = "no process " + std::to_string(pid);
    return r;
  }
  if (::kill(pid, signal) != 0) {
    r.error = "cannot signal process " + std::to_string(pid) + ": " + systemText(errno);
    return r;
  }
  r.ok = true;
  return r;
}

void StartedChildren::reapEnded() {
  std::erase_if(pids_, [](pid_t pid) { return waitForExit(pid, 0).state != WaitState::running; });
}

}  // namespace platform::process
