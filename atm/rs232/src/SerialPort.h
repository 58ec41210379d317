#pragma once
// SerialPort: one open serial device (a tty or the slave side of a
// pseudo-terminal), non-blocking, exclusive, in raw mode with the line
// settings of the settings file. Owns its descriptor and closes it when
// closed or destroyed; not copyable. The raw system calls on the device sit
// in this class's files (SerialBaud.cpp for the rates that need termios2).
// Thread: owner (the receiving thread).
//
// Failures answer a Windows error code (winerror.h values), 0 for success.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Rs232Settings.h"

namespace rs232 {

// The device path for a port name: a native path ("/dev/...") as given; a
// name "COMn" (also "\\.\COMn") as the registry maps it under
// HKLM\SOFTWARE\QUELMAR\ZEL_RS232\PORTS (value "COMn"), else /dev/ttyS<n-1>;
// any other name as a Windows path on the stand-in machine.
std::string devicePath(const std::string& portName);

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the device and sets the line; closed again when the line cannot
  // be set.
  std::uint32_t open(const std::string& device, const Rs232Settings& settings);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // What a non-blocking read or write did.
  struct Io {
    std::size_t count = 0;    // bytes moved
    bool wouldBlock = false;  // nothing more now
    std::uint32_t error = 0;  // a failure (0: none)
  };
  Io read(std::uint8_t* buffer, std::size_t size);
  Io write(const std::uint8_t* data, std::size_t size);

 private:
  int fd_ = -1;
};

// Sets a rate that has no Bnnn constant; 0 or a Windows error code.
std::uint32_t setCustomBaudRate(int fd, std::uint32_t rate);

}  // namespace rs232
