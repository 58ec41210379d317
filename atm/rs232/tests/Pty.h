#pragma once
// The device side of a pseudo-terminal pair for the tests and the demo
// peer: owns the master descriptor; the serial library opens the slave
// path. The line is raw from the start, so that nothing is echoed or
// changed before the library sets it. Thread: one at a time.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) return;
    termios t{};
    if (::tcgetattr(master_, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(master_, TCSANOW, &t);
    }
    slave_ = name;
  }
  ~Pty() { close(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0 && !slave_.empty(); }
  const std::string& slavePath() const { return slave_; }
  int fd() const { return master_; }
  void close() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  bool write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t w = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno == EAGAIN) {
        if (!wait(POLLOUT, 10000)) return false;
        continue;
      }
      if (w <= 0) return false;
      done += static_cast<std::size_t>(w);
    }
    return true;
  }

  // Appends what comes within timeoutMs (at least one byte); false when
  // nothing comes.
  bool read(std::string& into, int timeoutMs) {
    if (!wait(POLLIN, timeoutMs)) return false;
    char chunk[4096];
    const ssize_t r = ::read(master_, chunk, sizeof chunk);
    if (r <= 0) return false;
    into.append(chunk, static_cast<std::size_t>(r));
    return true;
  }

  // Reads until `into` holds n bytes or nothing comes for timeoutMs.
  bool readExactly(std::string& into, std::size_t n, int timeoutMs) {
    while (into.size() < n)
      if (!read(into, timeoutMs)) return false;
    return into.size() == n;
  }

  // Reads until a byte `end` arrives; `into` holds everything up to and
  // including it, `rest` what came after it.
  bool readUntil(char end, std::string& into, std::string& rest, int timeoutMs) {
    into.swap(rest);
    rest.clear();
    for (;;) {
      const std::size_t at = into.find(end);
      if (at != std::string::npos) {
        rest = into.substr(at + 1);
        into.resize(at + 1);
        return true;
      }
      if (!read(into, timeoutMs)) return false;
    }
  }

 private:
  bool wait(short events, int timeoutMs) {
    pollfd p{master_, events, 0};
    int r;
    do {
      r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r == 1 && (p.revents & events) != 0;
  }

  int master_ = -1;
  std::string slave_;
};
