/*
 * Gives MFC's file classes a body over POSIX descriptors and, for CMemFile, over a byte buffer in
 * memory. CFile::Open translates the Windows path and flags into a descriptor that the other
 * methods use until Close. Failed reads, writes and seeks throw a CFileException built from errno,
 * while Open and the file time methods report failure by their result. Two conversion functions
 * carry times between FILETIME ticks of 100 ns since 1601 and nanoseconds since 1970.
 */
#include "mfc/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "winpath/WinPath.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr long long kEpochDifferenceSeconds = 11644473600LL;

// Several errno values share one cause; the exception carries the errno itself beside it, so the
// detail is not lost.
CFileException::Cause causeOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return CFileException::fileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return CFileException::accessDenied;
    case ENOSPC:
      return CFileException::diskFull;
    default:
      return CFileException::genericException;
  }
}

timespec toTimespec(const FILETIME& t) {
  const long long ns = unixNanosecondsFromFileTime(t);
  timespec out{};
  // Seconds rounded down, so that the nanoseconds are never negative.
  long long seconds = ns / 1000000000;
  long long rest = ns % 1000000000;
  // Division rounds towards zero: -1500000000 ns gives -1 and -500000000, which becomes -2 seconds
  // and 500000000 ns.
  if (rest < 0) {
    --seconds;
    rest += 1000000000;
  }
  out.tv_sec = static_cast<time_t>(seconds);
  out.tv_nsec = static_cast<long>(rest);
  return out;
}

}  // namespace

std::string nativeFilePath(const char* path) {
  std::string p = path != nullptr ? path : "";
  // A leading slash marks a path that is already native, so only its backslashes are turned:
  // /tmp\a.txt becomes /tmp/a.txt. Other paths, such as those with a drive, go through winpath.
  if (!p.empty() && p[0] == '/') {
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
  }
  return platform::winpath::toNative(p).string();
}

FILETIME fileTimeFromUnixNanoseconds(long long nanoseconds) {
  // 0 ns becomes 116444736000000000 ticks. FILETIME cannot hold times before 1601, so a negative
  // result is held at 0.
  const long long ticks = nanoseconds / 100 + kEpochDifferenceSeconds * 10000000LL;
  const auto u = static_cast<unsigned long long>(ticks < 0 ? 0 : ticks);
  return FILETIME{static_cast<DWORD>(u), static_cast<DWORD>(u >> 32)};
}

long long unixNanosecondsFromFileTime(const FILETIME& time) {
  const auto ticks =
      (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // Nanoseconds since 1970 fit a long long from about 1678 to 2262 only: a
  // time beyond (a zero FILETIME is 1601) is held at the nearest end.
  constexpr long long kEpochTicks = kEpochDifferenceSeconds * 10000000LL;
  constexpr long long kMaxTicks = std::numeric_limits<long long>::max() / 100;
  // Compared while still unsigned, because ticks from 2^63 up would turn negative in the cast. The
  // two limits also keep the final multiplication by 100 within a long long.
  const long long since1601 = ticks > static_cast<unsigned long long>(kMaxTicks + kEpochTicks)
                                  ? kMaxTicks + kEpochTicks
                                  : static_cast<long long>(ticks);
  const long long since1970 = std::max(since1601 - kEpochTicks, -kMaxTicks);
  return since1970 * 100;
}

CFile::~CFile() {
  if (fd_ >= 0) ::close(fd_);
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
  // An object can be opened again; the earlier descriptor is released first, even if the new open
  // then fails.
  Close();
  path_ = fileName;
  const std::string native = nativeFilePath(fileName);
  int flags = O_CLOEXEC;
  // The low two bits hold the access mode; a value that is neither write nor read-write opens for
  // reading. Apart from these, only modeCreate and modeNoTruncate are looked at.
  switch (openFlags & 3) {
    case modeWrite:
      flags |= O_WRONLY;
      break;
    case modeReadWrite:
      flags |= O_RDWR;
      break;
    default:
      flags |= O_RDONLY;
  }
  if ((openFlags & modeCreate) != 0) {
    flags |= O_CREAT;
    if ((openFlags & modeNoTruncate) == 0) flags |= O_TRUNC;
  }
  if (native.empty()) {
    if (error != nullptr) *error = CFileException(CFileException::fileNotFound, ENOENT, path_);
    return FALSE;
  }
  fd_ = ::open(native.c_str(), flags, 0644);
  if (fd_ < 0) {
    if (error != nullptr) *error = CFileException(causeOf(errno), errno, path_);
    return FALSE;
  }
  struct stat st {};
  // open accepts a directory for reading, so it is turned away here and reported like a file
  // without access.
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    if (error != nullptr) *error = CFileException(CFileException::accessDenied, EISDIR, path_);
    return FALSE;
  }
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  auto* out = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CFileException(causeOf(errno), errno, path_);
    // End of file is no error: the caller sees a count smaller than it asked for, which CArchive
    // turns into endOfFile where it needs all the bytes.
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  const auto* in = static_cast<const char*>(buffer);
  UINT done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CFileException(causeOf(errno), errno, path_);
    // write may take only part of the data, so the loop goes on from where it stopped.
    done += static_cast<UINT>(n);
  }
}

ULONGLONG CFile::Seek(long long offset, UINT from) {
  // Any value other than current or end counts from the start of the file.
  const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
  const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (at < 0) throw CFileException(causeOf(errno), errno, path_);
  return static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetLength() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw CFileException(causeOf(errno), errno, path_);
  return static_cast<ULONGLONG>(st.st_size);
}

ULONGLONG CFile::GetPosition() const {
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) throw CFileException(causeOf(errno), errno, path_);
  return static_cast<ULONGLONG>(at);
}

void CFile::Flush() {
  // Waits for the disk, and CArchive::Close comes through here as well, so frequent calls are
  // costly.
  if (fd_ >= 0) ::fdatasync(fd_);
}

void CFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the file as closed, so that a second Close or the destructor does not close a descriptor
  // number that has since been reused.
  fd_ = -1;
}

BOOL CFile::GetFileTimes(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) const {
  struct statx sx {};
  // The empty path with AT_EMPTY_PATH asks about the open descriptor itself, so a rename in the
  // meantime does not matter.
  if (fd_ < 0 || ::statx(fd_, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return FALSE;
  auto ns = [](const statx_timestamp& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  // Not every file system records a creation time; the mask tells, and the time of the last status
  // change takes its place.
  if (creation != nullptr)
    *creation = fileTimeFromUnixNanoseconds((sx.stx_mask & STATX_BTIME) != 0 ? ns(sx.stx_btime)
                                                                             : ns(sx.stx_ctime));
  if (lastAccess != nullptr) *lastAccess = fileTimeFromUnixNanoseconds(ns(sx.stx_atime));
  if (lastWrite != nullptr) *lastWrite = fileTimeFromUnixNanoseconds(ns(sx.stx_mtime));
  return TRUE;
}

// The creation time is accepted but not applied, since futimens sets only the access and
// modification times.
BOOL CFile::SetFileTimes(const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  if (fd_ < 0) return FALSE;
  timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves a time untouched, so each slot changes only when a known time replaces it
  // below.
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = times[0];
  // A zero time means "not known" (a sender that could not read it sends
  // zeros): that time stays as the file has it, as SetFileTime does.
  const auto known = [](const FILETIME* t) {
    return t != nullptr && (t->dwLowDateTime != 0 || t->dwHighDateTime != 0);
  };
  if (known(lastAccess)) times[0] = toTimespec(*lastAccess);
  if (known(lastWrite)) times[1] = toTimespec(*lastWrite);
  return ::futimens(fd_, times) == 0 ? TRUE : FALSE;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  // Seek may leave pos_ beyond the end; the inner min keeps the unsigned subtraction from
  // wrapping, and the read then gives 0 bytes.
  const size_t n = std::min<size_t>(count, bytes_.size() - std::min(pos_, bytes_.size()));
  if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  // Writing past the end fills the gap with zeros: with 10 bytes held, a Seek to 15 and a Write of
  // 2 give 17 bytes.
  if (pos_ + count > bytes_.size()) bytes_.resize(pos_ + count);
  if (count > 0) std::memcpy(bytes_.data() + pos_, buffer, count);
  pos_ += count;
}

ULONGLONG CMemFile::Seek(long long offset, UINT from) {
  const long long base = from == current ? static_cast<long long>(pos_)
                         : from == end   ? static_cast<long long>(bytes_.size())
                                         : 0;
  const long long at = base + offset;
  // Only a position before the start is refused; one past the end is kept and does not grow the
  // buffer until a Write.
  if (at < 0) throw CFileException(CFileException::genericException, EINVAL, {});
  pos_ = static_cast<size_t>(at);
  return pos_;
}
