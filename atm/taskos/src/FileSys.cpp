/*
 * Wraps POSIX file calls for callers that hold Windows paths and expect Windows error codes. A
 * path goes through native(), which first makes the drive's folder and then translates the name;
 * the call's errno is then turned into the thread's last error, mostly by retried(). Opened files
 * are plain descriptors that the caller must hand to closeFile(). The read and write loops hide
 * short transfers, so a smaller count means end of file or a refusal.
 */
#include "FileSys.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>

#include "lasterror/LastError.h"
#include "winpath/WinPath.h"

namespace taskos::sys {

namespace {

// The machine's drives always exist, as they do under Windows: a drive's
// folder under the stand-in root is made on first use.
void ensureDrive(const char* windowsPath) {
  // "D:\x" gives drive D and "\x" gives drive c, while "\\server\x" and relative names give none.
  // The tests stop at the terminator of an empty or one-character path.
  char drive = 0;
  if (std::isalpha(static_cast<unsigned char>(windowsPath[0])) && windowsPath[1] == ':')
    drive = windowsPath[0];
  else if (windowsPath[0] == '\\' && windowsPath[1] != '\\')
    drive = 'c';
  if (drive == 0) return;
  // A failure here is dropped on purpose: the file call that follows fails on the missing folder
  // and reports that.
  std::error_code ec;
  std::filesystem::create_directories(platform::winpath::driveFolder(drive), ec);
}

std::string native(const char* windowsPath) {
  ensureDrive(windowsPath);
  return platform::winpath::toNative(windowsPath).string();
}

// Repeats the call while a signal interrupts it. The last error is set only on failure, so a
// success leaves the older value in place.
template <class Call>
auto retried(Call call) {
  decltype(call()) rc;
  do {
    rc = call();
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) platform::lasterror::setLastErrorFromErrno();
  return rc;
}

// Returns false so that a caller can store the code and return in one statement.
bool failed(std::uint32_t code) {
  platform::lasterror::setLastError(code);
  return false;
}

}  // namespace

int openFile(const char* windowsPath, int flags, mode_t mode) {
  if (windowsPath == nullptr || *windowsPath == '\0') {
    failed(platform::lasterror::kErrorPathNotFound);
    return -1;
  }
  // Translating the path can throw, for example when memory runs out; whatever is thrown becomes a
  // last error here and does not reach the caller.
  try {
    const std::string path = native(windowsPath);
    return retried([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
  } catch (...) {
    failed(platform::lasterror::kErrorNotEnoughMemory);
    return -1;
  }
}

int createOwnerOnly(const char* windowsPath) {
  if (windowsPath == nullptr || *windowsPath == '\0') {
    failed(platform::lasterror::kErrorPathNotFound);
    return -1;
  }
  try {
    const std::string path = native(windowsPath);
    // A missing old file is the normal case. Any other failure to unlink ends here, before a new
    // file is tried.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      platform::lasterror::setLastErrorFromErrno();
      return -1;
    }
    // O_EXCL makes the open fail if a file or link appears under the name after the unlink. The
    // mode 0600 only takes effect on a file that open itself creates, which is why the old one
    // cannot be reused.
    return retried([&] {
      return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
  } catch (...) {
    failed(platform::lasterror::kErrorNotEnoughMemory);
    return -1;
  }
}

bool closeFile(int fd) {
  // A descriptor is released by close(2) even when it reports an error:
  // retrying could close a descriptor that another thread just got.
  if (::close(fd) == 0) return true;
  platform::lasterror::setLastErrorFromErrno();
  return false;
}

long readUpTo(int fd, void* buffer, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t rc =
        retried([&] { return ::read(fd, static_cast<char*>(buffer) + done, n - done); });
    // An error discards the count of bytes already read, though they stay in the buffer and the
    // file position has moved.
    if (rc < 0) return -1;
    if (rc == 0) break;
    done += static_cast<std::size_t>(rc);
  }
  return static_cast<long>(done);
}

// A result below n is the only sign of failure. The last error is set when write fails, but not
// when it merely returns 0.
std::size_t writeAll(int fd, const void* buffer, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t rc =
        retried([&] { return ::write(fd, static_cast<const char*>(buffer) + done, n - done); });
    if (rc <= 0) break;
    done += static_cast<std::size_t>(rc);
  }
  return done;
}

// Uses pread, so the descriptor's own position neither matters nor moves. For n = 100 at offset
// 50, a first read of 60 bytes is followed by one of 40 at offset 110.
long readAt(int fd, void* buffer, std::size_t n, std::int64_t offset) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t rc = retried([&] {
      return ::pread(fd, static_cast<char*>(buffer) + done, n - done,
                     static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
    if (rc < 0) return -1;
    if (rc == 0) break;
    done += static_cast<std::size_t>(rc);
  }
  return static_cast<long>(done);
}

// The same stepping as readAt(), with pwrite; as in writeAll(), a short count tells of the
// failure.
std::size_t writeAt(int fd, const void* buffer, std::size_t n, std::int64_t offset) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t rc = retried([&] {
      return ::pwrite(fd, static_cast<const char*>(buffer) + done, n - done,
                      static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
    if (rc <= 0) break;
    done += static_cast<std::size_t>(rc);
  }
  return done;
}

std::int64_t seek(int fd, std::int64_t offset, int whence) {
  const off_t rc = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (rc < 0) platform::lasterror::setLastErrorFromErrno();
  return rc;
}

std::int64_t fileSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    platform::lasterror::setLastErrorFromErrno();
    return -1;
  }
  return st.st_size;
}

// A failed fstat also gives false, and the last error is left alone.
bool isRegularFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Follows symbolic links, so a dangling one does not exist. As native() makes the drive's folder
// first, asking for a drive's root creates it. The last error is not touched.
bool exists(const std::string& windowsPath) {
  struct stat st {};
  return ::stat(native(windowsPath.c_str()).c_str(), &st) == 0;
}

// Makes the last folder of the path only; its parents must exist. The process's umask narrows the
// mode 0777.
bool makeFolder(const std::string& windowsPath) {
  if (::mkdir(native(windowsPath.c_str()).c_str(), 0777) == 0) return true;
  platform::lasterror::setLastErrorFromErrno();
  return false;
}

bool removeFile(const char* windowsPath) {
  if (windowsPath == nullptr) return failed(platform::lasterror::kErrorInvalidParameter);
  if (::unlink(native(windowsPath).c_str()) == 0) return true;
  platform::lasterror::setLastErrorFromErrno();
  return false;
}

bool renameFile(const char* oldWindowsPath, const char* newWindowsPath) {
  if (oldWindowsPath == nullptr || newWindowsPath == nullptr)
    return failed(platform::lasterror::kErrorInvalidParameter);
  const std::string from = native(oldWindowsPath);
  const std::string to = native(newWindowsPath);
  // RENAME_NOREPLACE has the kernel test for the new name and rename in one step, so no file can
  // slip in between and be overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  platform::lasterror::setLastErrorFromErrno();
  return false;
}

}  // namespace taskos::sys
