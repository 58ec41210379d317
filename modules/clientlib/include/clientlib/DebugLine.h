#pragma once
// The debug log's line format: a header of process, thread and time, then
// the caller's text, with the warning and error variants. The header and
// the caller's format become one format for the caller's arguments.
// Free functions and a value type; Thread: any.

#include <cstdint>

#include "mfc/String.h"

namespace KavrelLog {

enum class LineKind { log, warning, error };

// The header fields of one line.
struct LineHeader {
  unsigned long processId = 0;
  int priorityClass = 0;
  unsigned long threadId = 0;
  int threadPriority = 0;
  CString date;  // "dd-mm-yy"
  CString time;  // "hh:mm:ss"
  int millisecond = 0;
};

inline constexpr int kFormatBufferChars = 3996;
inline constexpr int kLineChars = 4096;

// The header of the calling thread, now.
LineHeader CurrentHeader();

// The format for the caller's arguments. Texts the log puts in (date, time,
// source file and version) have their '%' doubled, so that only the
// caller's format takes arguments. False when the result did not fit its
// buffer (then cut; an error line is then dropped by the caller).
bool BuildLineFormat(LineKind kind, const LineHeader& header, const char* callerFormat,
                     const char* sourceFile, int sourceLine, const char* version, CString& out);

// The source file's name after its last backslash.
const char* SourceFileName(const char* path);

}  // namespace KavrelLog
