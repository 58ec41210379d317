/*
 * Appends to and reads log files with plain POSIX calls. Each call opens the file anew, takes a
 * flock, moves the bytes in a loop and leaves it to FileFd to close the descriptor on every way
 * out. A failure comes back as false, with the file and the system's reason in the error text.
 */
#include "eventlog/LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::eventlog::detail {

namespace {

std::string systemText(const char* what, const std::filesystem::path& file, int err) {
  return std::string(what) + " " + file.string() + ": " + std::strerror(err);
}

// One owner for the descriptor; closing also drops the flock.
class FileFd {
 public:
  explicit FileFd(int fd) : fd_(fd) {}
  ~FileFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice, the second time perhaps one since reused by
  // another thread.
  FileFd(const FileFd&) = delete;
  FileFd& operator=(const FileFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

int lockRetrying(int fd, int how) {
  int rc;
  do {
    // A signal can interrupt the wait for the lock, which is no failure, so the call is repeated.
    rc = ::flock(fd, how);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

bool appendLine(const std::filesystem::path& file, const std::string& line, std::string& error) {
  FileFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    error = systemText("cannot open", file, errno);
    return false;
  }
  // O_APPEND alone keeps one write() whole on a local file; the lock also
  // covers a short write and lets readers see only whole lines.
  if (lockRetrying(fd.get(), LOCK_EX) != 0) {
    error = systemText("cannot lock", file, errno);
    return false;
  }
  const char* p = line.data();
  std::size_t left = line.size();
  // write() may take fewer bytes than asked. The rest goes out while the lock is still held, so no
  // other appendLine can get in between.
  while (left > 0) {
    ssize_t n = ::write(fd.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = systemText("cannot write", file, errno);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool readWhole(const std::filesystem::path& file, std::string& content, bool& missing,
               std::string& error) {
  content.clear();
  missing = false;
  FileFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // A source that has logged nothing yet has no file; this counts as success with empty content.
    if (errno == ENOENT) {
      missing = true;
      return true;
    }
    error = systemText("cannot open", file, errno);
    return false;
  }
  // Shared, so readers do not block each other but do wait for a running append.
  if (lockRetrying(fd.get(), LOCK_SH) != 0) {
    error = systemText("cannot lock", file, errno);
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = systemText("cannot read", file, errno);
      return false;
    }
    if (n == 0) break;
    content.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace platform::eventlog::detail
