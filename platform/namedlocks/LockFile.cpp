/*
 * Owns one file descriptor and uses it both for one-byte locks and for small reads and writes at
 * fixed offsets. Lock requests pass through setLock, which leaves the outcome in errno for the
 * callers to translate. A successful open has to come before the other operations, as they use fd_
 * unchecked.
 */
#include "namedlocks/LockFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform::locks::detail {

namespace {

int setLock(int fd, int cmd, short type, off_t byte) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  fl.l_pid = 0;  // required for OFD locks
  int rc;
  // A signal can interrupt the call, notably a waiting one, so it is repeated until it succeeds or
  // fails for another reason.
  do {
    rc = ::fcntl(fd, cmd, &fl);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1, so its destructor does not close the descriptor moved here.
LockFile::LockFile(LockFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool LockFile::open(const std::filesystem::path& file, int& err) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
  if (fd < 0) {
    err = errno;
    return false;
  }
  // The previous descriptor is closed only once the new one exists, so a failed open leaves the
  // object and its locks unchanged.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}

bool LockFile::tryLock(off_t byte, bool exclusive, int& err) {
  if (setLock(fd_, F_OFD_SETLK, exclusive ? F_WRLCK : F_RDLCK, byte) == 0) return true;
  err = (errno == EAGAIN || errno == EACCES) ? 0 : errno;
  return false;
}

bool LockFile::lockWait(off_t byte, bool exclusive, int& err) {
  if (setLock(fd_, F_OFD_SETLKW, exclusive ? F_WRLCK : F_RDLCK, byte) == 0) return true;
  err = errno;
  return false;
}

void LockFile::unlock(off_t byte) { setLock(fd_, F_OFD_SETLK, F_UNLCK, byte); }

bool LockFile::writeText(const std::string& text, int& err) {
  // Truncating removes the tail of a longer earlier text, and also any byte stored further on by
  // writeByte.
  if (::ftruncate(fd_, 0) != 0 ||
      ::pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    err = errno;
    return false;
  }
  return true;
}

bool LockFile::writeByte(off_t at, char value, int& err) {
  if (::pwrite(fd_, &value, 1, at) != 1) {
    err = errno;
    return false;
  }
  return true;
}

char LockFile::readByte(off_t at) const {
  char value = 0;
  return ::pread(fd_, &value, 1, at) == 1 ? value : 0;
}

std::string LockFile::readText() const {
  char buf[64];
  // At most 64 bytes come back; an empty file and a read error both give an empty string.
  const ssize_t n = ::pread(fd_, buf, sizeof buf, 0);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace platform::locks::detail
