#include "machine/Machine.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

fs::path machineRoot() {
  fs::path root;
  if (const char* env = std::getenv(kRootVariable); env != nullptr && *env != '\0') {
    root = env;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    root = fs::path(home) / ".standin-root";
  } else {
    root = fs::temp_directory_path() / "standin-root";
  }
  // A folder that cannot be created raises no exception here; the caller gets the path all the
  // same.
  std::error_code ec;
  fs::create_directories(root, ec);
  return fs::absolute(root, ec);
}

fs::path machineFolder(const std::string& name) {
  fs::path p = machineRoot() / name;
  std::error_code ec;
  fs::create_directories(p, ec);
  return p;
}

fs::path runFolder() { return machineFolder("run"); }

std::string machineUserName() {
  if (const char* env = std::getenv("STANDIN_USER"); env != nullptr && *env != '\0') return env;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit. The buffer holds the strings that pw points to, so
  // the name must be copied out before it goes.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr)
    return found->pw_name;
  return {};
}

std::string machineComputerName() {
  if (const char* env = std::getenv("STANDIN_COMPUTERNAME"); env != nullptr && *env != '\0')
    return env;
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

}  // namespace platform
