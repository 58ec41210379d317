/*
 * Drains one non-blocking inotify descriptor into a caller's byte vector and waits for more with
 * poll. readPending() returns as soon as the kernel's queue is empty, so a caller sleeps in
 * waitEither() or waitMore() between reads. System error texts are built straight after the failed
 * call, while errno still belongs to it.
 */
#include "DirectoryWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kReadSize = 64 * 1024;  // many events per read

std::string systemText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A signal restarts the wait with the full ms, so the total can be longer than asked; -1 still
// means no limit.
int pollRetrying(pollfd* fds, nfds_t count, int ms) {
  for (;;) {
    const int n = ::poll(fds, count, ms);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Errors and hang-ups count as ready, so the caller goes on to a read that reports them instead of
// sleeping again.
bool ready(const pollfd& p) { return (p.revents & (POLLIN | POLLERR | POLLHUP)) != 0; }

}  // namespace

std::unique_ptr<DirectoryWatch> DirectoryWatch::open(const std::string& folder, std::uint32_t mask,
                                                     std::string& error) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) {
    error = systemText("inotify_init1");
    return nullptr;
  }
  // The object owns the descriptor before the watch is added, so the failure return below closes
  // it.
  std::unique_ptr<DirectoryWatch> watch(new DirectoryWatch(fd));
  // The folder's own removal ends the watch; IN_ONLYDIR refuses a file.
  if (::inotify_add_watch(fd, folder.c_str(), mask | IN_ONLYDIR | IN_DELETE_SELF) < 0) {
    error = systemText("inotify_add_watch");
    return nullptr;
  }
  return watch;
}

DirectoryWatch::~DirectoryWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool DirectoryWatch::readPending(std::vector<std::uint8_t>& out, std::size_t limit,
                                 std::string& error) {
  // The limit is tested between reads, so the last one may pass it: with a limit of 1, one read
  // can still add up to 65536 bytes.
  std::size_t added = 0;
  while (added < limit) {
    // Whole events only, so each read starts on an event's boundary.
    const std::size_t old = out.size();
    out.resize(old + kReadSize);
    const ssize_t n = ::read(fd_, out.data() + old, kReadSize);
    // Cuts the vector back to the bytes that came, so a failed read leaves no filler behind.
    out.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
      error = n < 0 ? systemText("read") : std::string("read: no data");
      return false;
    }
    added += static_cast<std::size_t>(n);
  }
  return true;
}

bool DirectoryWatch::waitMore(int ms) const {
  pollfd p{fd_, POLLIN, 0};
  return pollRetrying(&p, 1, ms) == 1 && ready(p);
}

DirectoryWatch::Wake DirectoryWatch::waitEither(int first, int second) {
  pollfd p[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
  // With no time limit a result of 0 is not expected; it is treated as a failure like -1.
  if (pollRetrying(p, 2, -1) <= 0) return Wake::kFailed;
  if (ready(p[0])) return Wake::kFirst;
  if (ready(p[1])) return Wake::kSecond;
  return Wake::kFailed;
}
