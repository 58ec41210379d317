#pragma once
// The debug log's settings, read from the platform's registry key once,
// when the log is built, and written back where the log keeps them in
// force. Two layouts: the modules' (a "Debug" key with a per-program
// sub-key) and the older one of the ATM-object module (every value right
// under the platform key). Value type and free functions; Thread: any.

#include "mfc/String.h"
#include "mfc/WinTypes.h"

namespace KavrelLog {

inline constexpr const char* kPlatformKey = "SOFTWARE\\Kavrel\\Veltrane";

enum class DebugLayout {
  modules,   // SOFTWARE\Kavrel\Veltrane\Debug and its per-program key
  loadTime,  // the older build: every value under SOFTWARE\Kavrel\Veltrane
};

struct DebugSettings {
  int level = 0;          // DebugLevel ("Debug" in the older build)
  int time = 48;          // DebugTime, hours
  int size = 1;           // DebugSize, megabytes
  int zipDays = 0;        // DebugZipDays
  DWORD options = 1;      // DebugOptions
  CString extension;      // DebugExtension
  int queueMaxLines = 0;  // DebugQueueMaxLines
  int flushPeriod = 500;  // DebugFlushPeriod, milliseconds
  CString filter;         // Filter (modules only)
  CString path;           // Path (modules only): the log's folder
};

// Reads the settings of the program (its name in lower case), creating the
// keys when missing and writing back the values the layout keeps there.
// `hostFolder` is the default Path.
DebugSettings ReadDebugSettings(DebugLayout layout, const char* programName,
                                const char* hostFolder);

}  // namespace KavrelLog
