/*
 * Turns a port name into a device path and runs one serial line on a non-blocking descriptor.
 * Opening goes in a fixed order: take the device exclusively, read its termios, overlay the
 * settings, write them back, then set a rate that has no constant, and last the modem lines. The
 * descriptor is stored in fd_ only after all that, so a failed open leaves the object closed.
 * Reading and writing work on fd_ and report bytes moved, a would-block state or an error code.
 */
#include "SerialPort.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "lasterror/LastError.h"
#include "registry/RegKey.h"
#include "winpath/WinPath.h"

namespace rs232 {

namespace le = platform::lasterror;

namespace {

constexpr const char* kPortsKey = "SOFTWARE\\QUELMAR\\ZEL_RS232\\PORTS";

std::uint32_t lastErrno() { return le::fromErrno(errno); }

// "COMn" with n from 1: n, else 0.
int comNumber(const std::string& name) {
  // Four to six characters leave one to three digits, so n is at most 999 and cannot overflow.
  // "COM12" gives 1, then 1 * 10 + 2 = 12; "COM0" gives 0 and so counts as no port name.
  if (name.size() < 4 || name.size() > 6) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  int n = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// B0 doubles as the answer for a rate without a constant; open() then sends the number itself
// through setCustomBaudRate().
speed_t speedConstant(std::uint32_t rate) {
  switch (rate) {
    case 110:
      return B110;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B0;
  }
}

// The DCB fields that have a termios counterpart; raw mode always (the
// port is binary), the rest as the system has it.
bool lineSettings(termios& t, const Rs232Settings& s) {
  // Must come first: it clears IXON and PARENB and sets eight data bits, which would undo the
  // choices below.
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  // The fields are cleared before they are set because OR can only add bits: CS5 is zero on Linux,
  // so a leftover CS8 would win.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  switch (s.byteSize) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    case 8:
      t.c_cflag |= CS8;
      break;
    default:
      return false;
  }
  switch (s.parity) {
    case 0:
      break;
    case 1:
      t.c_cflag |= PARENB | PARODD;
      break;
    case 2:
      t.c_cflag |= PARENB;
      break;
    // CMSPAR makes the parity bit constant: with PARODD it is 1 (mark), without it, as in the next
    // case, 0 (space).
    case 3:
      t.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case 4:
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      return false;
  }
  // One and a half stop bits come nearest as two.
  if (s.stopBits == 1 || s.stopBits == 2)
    t.c_cflag |= CSTOPB;
  else if (s.stopBits != 0)
    return false;
  if (s.fParity && s.parity != 0) t.c_iflag |= INPCK;
  // CRTSCTS covers both directions at once, so either request turns on hardware flow control for
  // sending and receiving.
  if (s.fOutxCtsFlow || s.fRtsControl == 2) t.c_cflag |= CRTSCTS;
  if (s.fOutX) t.c_iflag |= IXON;
  if (s.fInX) t.c_iflag |= IXOFF;
  // Zero keeps the character the device already has.
  if (s.xonChar != 0) t.c_cc[VSTART] = s.xonChar;
  if (s.xoffChar != 0) t.c_cc[VSTOP] = s.xoffChar;
  // With VMIN at 0 an idle line could answer a read with 0, which read() takes for the end of the
  // line.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return true;
}

// DTR and RTS as asked; a device without modem lines (a pseudo-terminal)
// refuses, which is no failure of the port.
void modemLines(int fd, const Rs232Settings& s) {
  int dtr = TIOCM_DTR;
  ::ioctl(fd, s.fDtrControl == 0 ? TIOCMBIC : TIOCMBIS, &dtr);
  // Under handshake (2) the driver moves RTS itself, so it is not forced here.
  if (s.fRtsControl != 2) {
    int rts = TIOCM_RTS;
    ::ioctl(fd, s.fRtsControl == 0 ? TIOCMBIC : TIOCMBIS, &rts);
  }
}

}  // namespace

std::string devicePath(const std::string& portName) {
  std::string name = portName;
  // The prefix is four characters, so "\\.\COM5" becomes "COM5"; rfind from position 0 matches
  // only at the start.
  if (name.rfind("\\\\.\\", 0) == 0) name = name.substr(4);
  if (!name.empty() && name.front() == '/') return name;
  const int n = comNumber(name);
  if (n == 0) return platform::winpath::toNative(name).string();
  platform::registry::RegKey key;
  std::string mapped;
  if (key.open(platform::registry::Hive::LocalMachine, kPortsKey) ==
          platform::registry::kErrorSuccess &&
      key.queryString(name, mapped) == platform::registry::kErrorSuccess && !mapped.empty())
    return mapped;
  // Reached when the key or value is missing or empty. Windows counts ports from 1 and Linux from
  // 0, so COM5 is /dev/ttyS4.
  return "/dev/ttyS" + std::to_string(n - 1);
}

SerialPort::~SerialPort() { close(); }

std::uint32_t SerialPort::open(const std::string& device, const Rs232Settings& settings) {
  close();
  int fd = -1;
  do {
    // O_NONBLOCK also keeps the open from waiting for a carrier, and O_NOCTTY keeps the line from
    // becoming the controlling terminal.
    fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return lastErrno();
  if (!::isatty(fd)) {
    ::close(fd);
    return le::kErrorInvalidHandle;
  }
  // No sharing: a second open of the device is refused.
  if (::ioctl(fd, TIOCEXCL) != 0) {
    // Saved before ::close, which may change errno.
    const std::uint32_t error = lastErrno();
    ::close(fd);
    return error;
  }
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    const std::uint32_t error = lastErrno();
    ::close(fd);
    return error;
  }
  if (!lineSettings(t, settings)) {
    ::close(fd);
    return le::kErrorInvalidParameter;
  }
  const speed_t speed = speedConstant(settings.baudRate);
  if (speed != B0) {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    const std::uint32_t error = lastErrno();
    ::close(fd);
    return error;
  }
  // Comes after tcsetattr because setCustomBaudRate() reads the settings back from the line and
  // changes only the rate in them.
  if (speed == B0) {
    // A pseudo-terminal has no rate at all; only a real line must take it.
    const std::uint32_t error = setCustomBaudRate(fd, settings.baudRate);
    if (error != 0 && errno != ENOTTY && errno != EINVAL) {
      ::close(fd);
      return error;
    }
  }
  modemLines(fd, settings);
  fd_ = fd;
  return 0;
}

void SerialPort::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

SerialPort::Io SerialPort::read(std::uint8_t* buffer, std::size_t size) {
  Io io;
  if (fd_ < 0) {
    io.error = le::kErrorInvalidHandle;
    return io;
  }
  for (;;) {
    const ssize_t r = ::read(fd_, buffer, size);
    if (r > 0) {
      io.count = static_cast<std::size_t>(r);
      return io;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      io.wouldBlock = true;
      return io;
    }
    // The end of a line (a pseudo-terminal whose other side is gone) is a
    // read fault as much as an error is.
    io.error = r == 0 ? le::kErrorReadFault : lastErrno();
    return io;
  }
}

SerialPort::Io SerialPort::write(const std::uint8_t* data, std::size_t size) {
  Io io;
  if (fd_ < 0) {
    io.error = le::kErrorInvalidHandle;
    return io;
  }
  // The driver may take only a part. Of 10 bytes with 6 taken, the next round offers 4 from data +
  // 6. On a would-block or an error, count still tells how many went out, so the caller can go on
  // from there.
  while (io.count < size) {
    const ssize_t w = ::write(fd_, data + io.count, size - io.count);
    if (w > 0) {
      io.count += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      io.wouldBlock = true;
      return io;
    }
    io.error = w == 0 ? le::kErrorWriteFault : lastErrno();
    return io;
  }
  return io;
}

}  // namespace rs232
