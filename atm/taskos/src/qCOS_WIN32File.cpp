/*
 * Wraps one file descriptor for whole reads and writes, line reading and number output. The open
 * calls share one routine that first closes what was open before, and fd_ stays below zero while
 * nothing is open. Reads, writes and moves share the descriptor's single position. Reading a line
 * notes in eol_ whether a line feed ended it, and stepping back over that line depends on this.
 */
#include "quelmar_os/qCOS_WIN32File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "FileSys.h"
#include "lasterror/LastError.h"

qCOS_WIN32File::~qCOS_WIN32File() { qCOS_File_Close(); }

int qCOS_WIN32File::open(const char* name, int flags) {
  qCOS_File_Close();
  const int fd = taskos::sys::openFile(name, flags, 0666);
  if (fd < 0) return 0;
  // A folder opens under Linux, never as a file under Windows.
  if (!taskos::sys::isRegularFile(fd)) {
    taskos::sys::closeFile(fd);
    platform::lasterror::setLastError(platform::lasterror::kErrorAccessDenied);
    return 0;
  }
  fd_ = fd;
  return 1;
}

int qCOS_WIN32File::qCOS_File_OpenRead(const char* name) { return open(name, O_RDONLY); }

int qCOS_WIN32File::qCOS_File_OpenRewrite(const char* name) {
  return open(name, O_RDWR | O_CREAT | O_TRUNC);
}

int qCOS_WIN32File::qCOS_File_OpenAppend(const char* name) {
  if (open(name, O_RDWR | O_CREAT) == 0) return 0;
  // The position is set to the end only once, so a later move also shifts where writes go.
  if (taskos::sys::seek(fd_, 0, SEEK_END) < 0) {
    qCOS_File_Close();
    return 0;
  }
  return 1;
}

int qCOS_WIN32File::qCOS_File_Close() {
  if (fd_ < 0) return 0;
  const bool ok = taskos::sys::closeFile(fd_);
  // Dropped even when closing fails, so the same descriptor is not closed twice.
  fd_ = -1;
  return ok ? 1 : 0;
}

int qCOS_WIN32File::qCOS_File_Read(void* buffer, std::uint32_t n) {
  if (fd_ < 0 || buffer == nullptr) return 0;
  return taskos::sys::readUpTo(fd_, buffer, n) == static_cast<long>(n) ? 1 : 0;
}

int qCOS_WIN32File::qCOS_File_Readln(char* buffer, std::uint32_t& length) {
  // A length of 0 is turned away first, as length - 1 would wrap round to a huge count.
  if (length == 0 || fd_ < 0 || buffer == nullptr) return 0;
  const long got = taskos::sys::readUpTo(fd_, buffer, length - 1);
  if (got <= 0) return 0;
  const auto count = static_cast<std::size_t>(got);
  const auto* lf = static_cast<const char*>(std::memchr(buffer, '\n', count));
  if (lf == nullptr) {
    // No line feed within the room: the piece is returned as it is, and the next call goes on from
    // there.
    eol_ = 0;
    buffer[count] = '\0';
    length = static_cast<std::uint32_t>(count);
    return 1;
  }
  eol_ = 1;
  const auto lineEnd = static_cast<std::size_t>(lf - buffer);
  // The text ends at the first CR before the LF, so "A\rB\n" gives "A" and the B is skipped.
  const auto* cr = static_cast<const char*>(std::memchr(buffer, '\r', lineEnd));
  const std::size_t textLength = cr != nullptr ? static_cast<std::size_t>(cr - buffer) : lineEnd;
  buffer[textLength] = '\0';
  length = static_cast<std::uint32_t>(textLength);
  // Give back what was read beyond the LF, for the next line.
  const auto beyond = static_cast<std::int64_t>(count - lineEnd - 1);
  // For "AB\r\nCD" with all 6 bytes read, the LF is at 3, so 6 - 3 - 1 = 2 bytes are given back.
  if (beyond > 0) taskos::sys::seek(fd_, -beyond, SEEK_CUR);
  return 1;
}

int qCOS_WIN32File::qCOS_File_Write(const void* buffer, std::uint32_t n) {
  if (fd_ < 0 || (buffer == nullptr && n > 0)) return 0;
  return taskos::sys::writeAll(fd_, buffer, n) == n ? 1 : 0;
}

int qCOS_WIN32File::qCOS_File_Writeln() { return qCOS_File_Write("\r\n", 2); }

int qCOS_WIN32File::qCOS_File_WriteCh(char c) { return qCOS_File_Write(&c, 1); }

int qCOS_WIN32File::qCOS_File_WriteDec(int number) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d", number);
  return qCOS_File_Write(text, static_cast<std::uint32_t>(n));
}

int qCOS_WIN32File::qCOS_File_WriteHex(std::uint32_t number) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%08X", number);
  return qCOS_File_Write(text, static_cast<std::uint32_t>(n));
}

std::uint32_t qCOS_WIN32File::qCOS_File_Length(std::uint32_t* high) {
  if (fd_ < 0) return 0;
  const std::int64_t size = taskos::sys::fileSize(fd_);
  if (size < 0) return 0;
  const auto bits = static_cast<std::uint64_t>(size);
  // A size of 0x100000005 sets high to 1 and returns 5.
  if (high != nullptr) *high = static_cast<std::uint32_t>(bits >> 32);
  return static_cast<std::uint32_t>(bits & 0xFFFFFFFFu);
}

int qCOS_WIN32File::qCOS_File_Move(std::uint32_t position) {
  if (fd_ < 0) return 0;
  return taskos::sys::seek(fd_, position, SEEK_SET) < 0 ? 0 : 1;
}

int qCOS_WIN32File::qCOS_File_Popln(std::uint32_t n) {
  if (fd_ < 0) return 1;
  // The 2 stands for the CR and LF that reading stripped: after "AB\r\n", n is 2 and the step back
  // is 4.
  const std::int64_t back = static_cast<std::int64_t>(n) + (eol_ != 0 ? 2 : 0);
  taskos::sys::seek(fd_, -back, SEEK_CUR);
  return 1;
}

int qCOS_WIN32File::qCOS_File_Delete(const char* name) {
  try {
    return taskos::sys::removeFile(name) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int qCOS_WIN32File::qCOS_File_Rename(const char* oldName, const char* newName) {
  try {
    return taskos::sys::renameFile(oldName, newName) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
