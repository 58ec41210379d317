#pragma once
// The raw system calls of the window bus: Unix-domain SOCK_SEQPACKET sockets
// (one packet = one frame), peer credentials, epoll and the lock that tells
// a live window. Each descriptor has one owner, UniqueFd. Internal to
// platform_windowbus. Thread: owner.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace platform::windowbus::detail {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

struct PeerCredentials {
  pid_t pid = -1;
  uid_t uid = static_cast<uid_t>(-1);
};

// A non-blocking listening socket bound at `path`, connectable by any user
// (the peer check guards it). Invalid with a reason in `error`.
UniqueFd listenAt(const std::filesystem::path& path, std::string& error);

// Accepts one waiting connection (non-blocking); invalid when none waits.
UniqueFd acceptOne(int listenFd);

bool peerCredentials(int fd, PeerCredentials& peer);

// Connects to the socket at `path`, waiting at most `timeout` for room in
// its backlog; with a time-out of 0 it does not wait, and the descriptor is
// non-blocking. `refused` tells that no one listens there (stale window).
UniqueFd connectTo(const std::filesystem::path& path, std::chrono::milliseconds timeout,
                   bool& refused, std::string& error);

// A lock on the whole of the file at `path`, held while the descriptor
// stays open: the kernel drops it when the descriptor closes or the process
// dies (an open-file-description lock). The file is made, or taken over
// when it is there and its lock free. Invalid with a reason in `error`
// (also when someone holds it).
UniqueFd holdLock(const std::filesystem::path& path, std::string& error);

enum class LockProbe { held, free, unknown };
// Whether someone holds the lock of holdLock on `path`, found without taking
// it; free also when the file is missing, unknown when it cannot be opened.
LockProbe probeLock(const std::filesystem::path& path);

// One packet out; never raises SIGPIPE. False with a reason in `error`.
bool sendPacket(int fd, const void* data, std::size_t size, std::string& error);

// Result of receiving one packet.
enum class Receive { packet, wouldBlock, closed, tooLong, failed };

// Reads one packet into buf (non-blocking unless waitMs > 0, then waits that
// long). tooLong when the packet did not fit in `capacity`.
Receive receivePacket(int fd, void* buf, std::size_t capacity, std::size_t& size, int waitMs);

// epoll wrappers.
UniqueFd makeEpoll(std::string& error);
UniqueFd makeEventFd(std::string& error);
bool epollAdd(int epollFd, int fd);
void epollRemove(int epollFd, int fd);
// Ready descriptors (up to `capacity`), waiting at most waitMs (-1: forever).
int epollReady(int epollFd, int* fds, int capacity, int waitMs);
bool waitReadable(int fd, int waitMs);
// Waits until one of fds is readable; readable[i] tells which.
void waitAny(const int* fds, int count, int waitMs, bool* readable);
void signalEventFd(int fd);
// Empties an eventfd or a timerfd (both hold an 8-byte counter).
void drainEventFd(int fd);
// A non-blocking monotonic timerfd, readable once armed time has passed.
UniqueFd makeTimerFd(std::string& error);
// Fires once after `after` (at least 1 ns); disarmTimerFd stops it.
void armTimerFd(int fd, std::chrono::nanoseconds after);
void disarmTimerFd(int fd);

std::string systemText(int err);

}  // namespace platform::windowbus::detail
