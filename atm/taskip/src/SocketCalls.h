#pragma once
// The system calls of the TCP task and the link client, all in one place:
// EINTR is retried, "would block" is told apart from failure, and every send
// suppresses SIGPIPE. Plain functions on descriptors owned by the caller.
// Thread: any.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tcpcalls {

// A byte count moved; 0 the peer closed; kWouldBlock; kFailed (errno kept).
inline constexpr long kWouldBlock = -1;
inline constexpr long kFailed = -2;

long recvSome(int fd, void* buffer, std::size_t n);
long sendSome(int fd, const void* bytes, std::size_t n);
// Looks at the next byte without taking it: 1 there is one, 0 the peer
// closed, kWouldBlock or kFailed.
long peekByte(int fd);

bool setReuseAddress(int fd);
bool setKeepAlive(int fd, bool on);
bool setNonBlocking(int fd);
// Addresses and ports in network byte order.
bool bindTo(int fd, std::uint32_t address, std::uint16_t port);
bool listenOn(int fd, int backlog);
// A new non-blocking connection, or -1 with `status`: kWouldBlock when none
// is waiting, kRetry when this one could not be taken but the listening
// socket is sound (out of descriptors or buffers, a network error pending on
// the connection), kFailed when the listening socket itself fails.
inline constexpr long kRetry = -3;
int acceptOne(int fd, std::uint32_t& address, std::uint16_t& port, long& status);
// 0 connected, 1 in progress, -1 failed.
int connectStart(int fd, std::uint32_t address, std::uint16_t port);
// The pending error of a socket (SO_ERROR); 0 when none.
int pendingError(int fd);
// The local port (network order) the socket is bound to, 0 when none.
std::uint16_t localPort(int fd);
void shutdownBoth(int fd);
void shutdownSend(int fd);
void closeFd(int fd);

// The first IPv4 address of a name or a dotted address text; false when
// neither resolves.
bool resolve(const std::string& host, std::uint32_t& address);
// The computer's own name and its first IPv4 address.
bool ownAddress(std::uint32_t& address);
// A dotted address text; false when it is none.
bool parseAddress(const std::string& text, std::uint32_t& address);

enum class Wake { Ready, Stop, Timeout, Closed, Failed };
// Waits until fd is readable (or writable) or stopFd is readable, up to
// timeoutMs (negative: no limit). The stop wins when both are ready.
// fd below 0 waits for the stop alone.
Wake waitFor(int fd, bool readable, int stopFd, int timeoutMs);
// An error text of errno for the logs.
std::string lastErrorText();
int lastError();

}  // namespace tcpcalls
