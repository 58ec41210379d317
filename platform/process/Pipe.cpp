#include "process/Pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "process/Process.h"

namespace platform::process {

namespace {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Writes with SIGPIPE blocked on this thread and takes back a SIGPIPE the
// write raised, so a gone reader is an EPIPE error and the process's signal
// handling stays as it was.
ssize_t writeNoSigpipe(int fd, const char* p, std::size_t n) {
  sigset_t pipeOnly;
  sigset_t old;
  sigset_t pending;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  ssize_t rc = ::write(fd, p, n);
  const int err = errno;
  if (rc < 0 && err == EPIPE && !wasPending) {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return rc;
}

}  // namespace

Pipe::Pipe() {
  if (::pipe2(fds_, O_CLOEXEC) != 0) {
    error_ = std::string("cannot create a pipe: ") + std::strerror(errno);
    fds_[0] = fds_[1] = -1;
  }
}

Pipe::~Pipe() {
  closeFd(fds_[0]);
  closeFd(fds_[1]);
}

void Pipe::closeRead() { closeFd(fds_[0]); }
void Pipe::closeWrite() { closeFd(fds_[1]); }

bool Pipe::readLine(std::string& line, std::uint32_t timeoutMs, std::string* error) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (const std::size_t nl = buffer_.find('\n'); nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return true;
    }
    if (fds_[0] < 0) return fail(error, "the read end is closed");
    int waitMs = -1;
    if (timeoutMs != kInfinite) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      waitMs = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p{fds_[0], POLLIN, 0};
    const int rc = ::poll(&p, 1, waitMs);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return fail(error, std::string("cannot wait on the pipe: ") + std::strerror(errno));
    if (rc == 0) return fail(error, "timed out");
    char buf[4096];
    const ssize_t n = ::read(fds_[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(error, std::string("cannot read the pipe: ") + std::strerror(errno));
    if (n == 0) return fail(error, "end of input");
    buffer_.append(buf, static_cast<std::size_t>(n));
  }
}

bool Pipe::writeAll(const std::string& text, std::string* error) {
  if (fds_[1] < 0) return fail(error, "the write end is closed");
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = writeNoSigpipe(fds_[1], text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(error, std::string("cannot write the pipe: ") + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace platform::process
