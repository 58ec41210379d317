#include "relayprogram/RunRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <poll.h>
#include <sys/inotify.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "machine/Machine.h"

namespace platform::relayprogram {

std::filesystem::path recordFile(const std::string& program) {
  return machineFolder("records") / (program + ".log");
}

bool appendRecord(const std::string& program, const std::string& line) {
  const std::string text = line + "\n";
  const int fd = ::open(recordFile(program).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

std::vector<std::string> readRecord(const std::string& program) {
  std::vector<std::string> lines;
  std::ifstream in(recordFile(program));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool waitForRecord(const std::string& program, const std::string& line, int timeoutMs) {
  auto has = [&] {
    const std::vector<std::string> lines = readRecord(program);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return has();
  ::inotify_add_watch(fd, recordFile(program).parent_path().c_str(), IN_CLOSE_WRITE | IN_MODIFY);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool found = has();
  while (!found) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
    char events[4096];
    while (::read(fd, events, sizeof events) > 0) {
    }
    found = has();
  }
  ::close(fd);
  return found || has();
}

}  // namespace platform::relayprogram
