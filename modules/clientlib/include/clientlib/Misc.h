#pragma once
// Small helpers of the client library that the file transfer and the debug
// log rely on: the host program's folder, a date-and-time value with its text
// forms, folder creation with all parents, a drive's root and free space,
// and gzip compression of one file. Paths are Windows paths of the stand-in
// machine. Free functions and a value type; Thread: any.

#include <cstdint>

#include "mfc/String.h"

namespace kavrelmisc {

// Date and time, each field two bytes; all zero when cleared.
struct DateTime {
  WORD year = 0;
  WORD month = 0;
  WORD day = 0;
  WORD hour = 0;
  WORD minute = 0;
  WORD second = 0;
  WORD millisecond = 0;

  void Clear() { *this = DateTime{}; }
  void SetUtcNow();
  void SetLocalNow();
  bool IsEmpty() const { return year == 0 && month == 0 && day == 0; }
  bool IsValidDate() const;
  bool IsValidTime() const;
  // The value read as local time, as UTC milliseconds since 1601-01-01.
  std::int64_t Milliseconds() const;
  // "dd-mm-yy" (day first) or "mm-dd-yy"; years up to 1950 in full; empty
  // for an empty or invalid date and for the year 9999.
  CString DateText(bool dayFirst = true) const;
  // "hh:mm:ss.zzz" or "hh:mm:ss"; empty for an invalid time.
  CString TimeText(bool withMilliseconds = true) const;
};
static_assert(sizeof(DateTime) == 14);

// Days in a month of a year (February with 29 in leap years); 0 for a bad month.
int DaysInMonth(int year, int month);

}  // namespace kavrelmisc

// The host program's folder, without its last backslash: the Windows form
// when the program lives on the stand-in machine's drives, else its native
// folder. "error in misc_GetModuleDir" when the program's file is unknown.
CString misc_GetModuleDir();

// 1 when the folder exists or was made with every missing parent, else 0.
// The prefix of the path is not created: the server and share of a network
// path, the drive of a drive path; a path of a single backslash gives 0.
int misc_MakeFolderPath(const char* path);

// "\\srv\share\" of a network path, else the text up to the first separator
// (both "\" and "/" count), or the whole path when there is none.
CString misc_GetDriveRoot(const char* path);

// Free megabytes (1,048,576 bytes) available to the caller on the path's
// volume; 0 when that cannot be asked.
int misc_GetFreeMegabytes(const char* path);

// Writes the source file gzip-compressed (RFC 1952) to the target with the
// given deflate level, a 2^15-byte window and incompressible-data detection.
// False when the source cannot be read or the target written (the target
// may then be partly written).
bool GzipFile(const char* sourcePath, const char* targetPath, int level);
