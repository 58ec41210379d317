// Rates without a Bnnn constant go through termios2, whose header cannot sit
// beside <termios.h>.

#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cerrno>
#include <cstdint>

#include "lasterror/LastError.h"

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace rs232 {

std::uint32_t setCustomBaudRate(int fd, std::uint32_t rate) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return platform::lasterror::fromErrno(errno);
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
  t.c_cflag |= BOTHER;
  t.c_ispeed = rate;
  t.c_ospeed = rate;
  if (ioctl(fd, TCSETS2, &t) != 0) return platform::lasterror::fromErrno(errno);
  return 0;
}

}  // namespace rs232
