#pragma once
// CFile over a file descriptor, and CMemFile in memory: the files that the
// modules' archives read and write. Paths are Windows paths of the stand-in
// machine (mapped by nativeFilePath when the file is opened). Share modes are
// accepted and not enforced: the native system has no such locks. A file is
// not copyable; one thread at a time.

#include <sys/types.h>

#include <vector>

#include "mfc/Object.h"
#include "mfc/String.h"

// The native path for a path the modules hold: a native absolute path ("/x")
// keeps its place with backslashes turned into slashes; anything else is a
// Windows path of the stand-in machine.
std::string nativeFilePath(const char* path);

// An error of a file or archive operation, thrown as MFC does.
class CFileException {
 public:
  enum Cause { none, genericException, fileNotFound, accessDenied, endOfFile, diskFull };
  CFileException(Cause cause, int osError, CString fileName)
      : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}
  Cause m_cause;
  int m_lOsError;
  CString m_strFileName;
};

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)

 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // False (with the cause in *error when given) when the file cannot be opened.
  virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(long long offset, UINT from);
  virtual ULONGLONG GetLength() const;
  virtual ULONGLONG GetPosition() const;
  virtual void Flush();
  virtual void Close();

  BOOL IsOpen() const { return fd_ >= 0; }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  const CString& GetFilePath() const { return path_; }

  // Creation, last-access and last-write times (GetFileTime, SetFileTime;
  // null pointers and zero times are skipped). The native system keeps no settable creation
  // time: the birth time is read where the file system has one (else the
  // change time), and a creation time to set is accepted and not kept.
  BOOL GetFileTimes(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) const;
  BOOL SetFileTimes(const FILETIME* creation, const FILETIME* lastAccess,
                    const FILETIME* lastWrite);

 private:
  int fd_ = -1;
  CString path_;
};

// A CFile in memory, growing as it is written.
class CMemFile : public CFile {
 public:
  CMemFile() = default;
  explicit CMemFile(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}

  BOOL Open(const char*, UINT, CFileException* = nullptr) override { return TRUE; }
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(long long offset, UINT from) override;
  ULONGLONG GetLength() const override { return bytes_.size(); }
  ULONGLONG GetPosition() const override { return pos_; }
  void Flush() override {}
  void Close() override {}

  const std::vector<BYTE>& bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
  size_t pos_ = 0;
};

// FILETIME from and to nanoseconds since 1970-01-01 (UTC).
FILETIME fileTimeFromUnixNanoseconds(long long nanoseconds);
long long unixNanosecondsFromFileTime(const FILETIME& time);
