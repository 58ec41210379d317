/*
 * Builds the format string for one log line. CurrentHeader collects process, thread and time data,
 * and BuildLineFormat prints them in front of the caller's format without expanding it. The result
 * is therefore itself a printf format, so texts put in by this code have their percent signs
 * doubled, and a result cut for length is trimmed back to its last whole directive.
 */
#include "clientlib/DebugLine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "clientlib/Misc.h"
#include "clientlib/Thread.h"
#include "threads/Threads.h"

namespace KavrelLog {

namespace {

// Priority classes print in decimal: the normal class 0x20 appears as 032.
constexpr const char* kLogFormat = "[%04lu:%03d:%04lu:%03d %s %s.%03d] %s\n";
constexpr const char* kWarningFormat = "[%04lu:%03d:%04lu:%03d %s %s.%03d] !WARNING! %s\n";
constexpr const char* kErrorFormat =
    "[%04lu:%03d:%04lu:%03d %s %s.%03d] #* ERROR *# %s (file:%s line:%d ver:%s)\n";

std::string escaped(const char* text) {
  std::string out;
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    out += *p;
    // A percent sign must survive the later formatting as plain text, so "50%" becomes "50%%".
    // Null gives an empty string.
    if (*p == '%') out += '%';
  }
  return out;
}

// The length of the format up to an unfinished directive that a cut left
// at its end.
size_t completeDirectivesEnd(const std::string& f) {
  // For "%d of %-5" the result is 6, where the unfinished "%-5" begins. A "%%" pair is stepped
  // over as a whole, so its second sign does not start a directive.
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    size_t j = i + 1;
    if (j < f.size() && f[j] == '%') {
      i = j;
      continue;
    }
    while (j < f.size() && std::strchr("-+ #0123456789.*hlLqjzt", f[j]) != nullptr) ++j;
    if (j >= f.size()) return i;
    i = j;
  }
  return f.size();
}

// Windows priority classes from the process's nice value.
int priorityClass() {
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
  if (nice <= -15) return 0x80;  // HIGH_PRIORITY_CLASS
  if (nice < 0) return 0x8000;   // ABOVE_NORMAL_PRIORITY_CLASS
  if (nice == 0) return 0x20;    // NORMAL_PRIORITY_CLASS
  if (nice < 15) return 0x4000;  // BELOW_NORMAL_PRIORITY_CLASS
  return 0x40;                   // IDLE_PRIORITY_CLASS
}

}  // namespace

LineHeader CurrentHeader() {
  LineHeader h;
  h.processId = static_cast<unsigned long>(::getpid());
  h.priorityClass = priorityClass();
  const std::uint32_t own = platform::threads::currentThreadId();
  // An id of 0 means the thread library has none for this thread; the kernel's id is used then.
  h.threadId = own != 0 ? own : static_cast<unsigned long>(::gettid());
  h.threadPriority = kavrelmisc::Thread::CurrentPriority();
  kavrelmisc::DateTime now;
  now.SetLocalNow();
  h.date = now.DateText(true);
  h.time = now.TimeText(false);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  h.millisecond = static_cast<int>(ms % 1000);
  return h;
}

const char* SourceFileName(const char* path) {
  if (path == nullptr) return "";
  // "C:\src\a.cpp" gives "a.cpp"; a path without a backslash comes back whole.
  const char* last = std::strrchr(path, '\\');
  return last != nullptr ? last + 1 : path;
}

// Sets out in every case; false tells the caller that the line did not fit or could not be
// formatted.
bool BuildLineFormat(LineKind kind, const LineHeader& h, const char* callerFormat,
                     const char* sourceFile, int sourceLine, const char* version, CString& out) {
  char buffer[kFormatBufferChars];
  const std::string date = escaped(h.date);
  const std::string time = escaped(h.time);
  const char* format = callerFormat != nullptr ? callerFormat : "";
  int n = 0;
  switch (kind) {
    case LineKind::log:
      // The caller's format is passed as an argument for %s, so its directives are copied and not
      // expanded here.
      n = std::snprintf(buffer, sizeof buffer, kLogFormat, h.processId, h.priorityClass, h.threadId,
                        h.threadPriority, date.c_str(), time.c_str(), h.millisecond, format);
      break;
    case LineKind::warning:
      n = std::snprintf(buffer, sizeof buffer, kWarningFormat, h.processId, h.priorityClass,
                        h.threadId, h.threadPriority, date.c_str(), time.c_str(), h.millisecond,
                        format);
      break;
    case LineKind::error:
      n = std::snprintf(buffer, sizeof buffer, kErrorFormat, h.processId, h.priorityClass,
                        h.threadId, h.threadPriority, date.c_str(), time.c_str(), h.millisecond,
                        format, escaped(SourceFileName(sourceFile)).c_str(), sourceLine,
                        escaped(version).c_str());
      break;
  }
  // snprintf returns the length the full text needs without its terminator, so a value equal to
  // the buffer size already means a cut.
  const bool fits = n >= 0 && n < static_cast<int>(sizeof buffer);
  std::string result = n >= 0 ? buffer : "";
  // A cut can fall inside a directive such as "%04", which the later formatting could not handle.
  // The cut also loses the closing line break.
  if (!fits) result.resize(completeDirectivesEnd(result));
  out = CString(result);
  return fits;
}

}  // namespace KavrelLog
