// The TCP task's frame readers given bytes from a peer: the first byte picks
// the framing, the rest arrives on the socket; frames are read until the
// bytes run out. Nothing may be read or written outside the task's buffers.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "quelmar_ip/qCCommTcp.h"

namespace {

class Reader : public qCCommTcp {
 public:
  Reader() : qCCommTcp(nullptr, "FUZZ") {}
  using qCCommTcp::qCCommTcp_Read;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 65536) return 0;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  const int big = 1 << 20;
  ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  std::size_t done = 1;
  while (done < size) {
    const ssize_t w = ::send(fds[1], data + done, size - done, MSG_NOSIGNAL);
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  ::shutdown(fds[1], SHUT_WR);
  {
    Reader reader;
    reader.qCCommTcp_SetProto(data[0] % 10);
    reader.qCCommTcp_SetTimeout(1);
    reader.qCCommTcp_SetSocket(TcpSocket(fds[0]));
    // Each frame takes at least one byte; an empty one may take none but
    // its header, so the loop is bounded by the input.
    for (std::size_t i = 0; i <= size; ++i)
      if (reader.qCCommTcp_Read() < 0) break;
  }
  ::close(fds[1]);
  return 0;
}
