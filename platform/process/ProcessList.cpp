#include "process/ProcessList.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "machine/CaseFold.h"
#include "process/Process.h"

namespace platform::process {

namespace {

constexpr std::size_t kCommLength = 15;  // TASK_COMM_LEN - 1

std::string baseName(const std::string& path) {
  const std::size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Folded base name without a ".exe" ending.
std::string comparable(const std::string& name) {
  std::string s = foldCase(baseName(name));
  if (s.size() > 4 && s.compare(s.size() - 4, 4, ".exe") == 0) s.resize(s.size() - 4);
  return s;
}

// A /proc file of a process may vanish or fail half-way when the process
// ends: plain reads, and whatever was read.
std::string readFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::string readLink(const std::string& path) {
  char buf[4096];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string target(buf, static_cast<std::size_t>(n));
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.size() > kDeleted.size() &&
      target.compare(target.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    target.resize(target.size() - kDeleted.size());
  return target;
}

// The kernel keeps the first 15 bytes of the file name as comm, ".exe"
// included when the file has one. A cut comm matches every longer name with
// its start, so it counts only when nothing better is known (allowCut).
bool commMatches(const std::string& comm, const std::string& imageName, bool allowCut) {
  if (imageNameMatches(comm, imageName)) return true;
  if (!allowCut || comm.size() != kCommLength) return false;
  const std::string bare = baseName(imageName);
  const std::string stem = bare.size() > 4 && equalsNoCase(bare.substr(bare.size() - 4), ".exe")
                               ? bare.substr(0, bare.size() - 4)
                               : bare;
  for (const std::string& full : {stem, stem + ".exe"})
    if (full.size() > kCommLength && equalsNoCase(full.substr(0, kCommLength), comm)) return true;
  return false;
}

// State letter from /proc/<pid>/stat; the name in parentheses may hold blanks.
char processState(const std::string& folder) {
  const std::string stat = readFile(folder + "/stat");
  const std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return '?';
  return stat[paren + 2];
}

bool matches(const std::string& folder, const std::string& imageName) {
  const std::string exe = readLink(folder + "/exe");
  if (!exe.empty() && imageNameMatches(exe, imageName)) return true;
  const std::string cmdline = readFile(folder + "/cmdline");
  const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
  if (!argv0.empty() && imageNameMatches(argv0, imageName)) return true;
  std::string comm = readFile(folder + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return !comm.empty() && commMatches(comm, imageName, exe.empty() && argv0.empty());
}

// One owner for the /proc listing.
class ProcDir {
 public:
  ProcDir() : dir_(::opendir("/proc")) {}
  ~ProcDir() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  ProcDir(const ProcDir&) = delete;
  ProcDir& operator=(const ProcDir&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

}  // namespace

bool isAlive(pid_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  // A zombie still answers kill(); /proc tells it apart.
  const char state = processState("/proc/" + std::to_string(pid));
  if (state == '?') return ::kill(pid, 0) == 0 || errno == EPERM;
  return state != 'Z' && state != 'X';
}

bool imageNameMatches(const std::string& name, const std::string& imageName) {
  const std::string a = comparable(name);
  return !a.empty() && a == comparable(imageName);
}

std::vector<pid_t> findByImageName(const std::string& imageName) {
  std::vector<pid_t> pids;
  if (comparable(imageName).empty()) return pids;
  ProcDir proc;
  if (proc.get() == nullptr) return pids;
  while (dirent* e = ::readdir(proc.get())) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || end == e->d_name || *end != '\0') continue;
    const std::string folder = std::string("/proc/") + e->d_name;
    const char state = processState(folder);
    if (state == 'Z' || state == 'X' || state == '?') continue;
    if (matches(folder, imageName)) pids.push_back(static_cast<pid_t>(pid));
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

namespace {

// The value of STANDIN_ROOT in a NUL-separated environment block; nullopt
// when the block does not set it.
std::optional<std::string> rootOf(const std::string& environment) {
  constexpr std::string_view kName = "STANDIN_ROOT=";
  for (std::size_t at = 0; at < environment.size();) {
    const std::size_t end = std::min(environment.find('\0', at), environment.size());
    const std::string_view entry(environment.data() + at, end - at);
    if (entry.starts_with(kName)) return std::string(entry.substr(kName.size()));
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::vector<pid_t> findOnThisMachine(const std::string& imageName) {
  const char* own = std::getenv("STANDIN_ROOT");
  const std::optional<std::string> ours = own != nullptr ? std::optional<std::string>(own)
                                                         : std::nullopt;
  std::vector<pid_t> pids = findByImageName(imageName);
  std::erase_if(pids, [&](pid_t pid) {
    const std::string environment = readFile("/proc/" + std::to_string(pid) + "/environ");
    return environment.empty() || rootOf(environment) != ours;
  });
  return pids;
}

}  // namespace platform::process
