/*
 * Reads the debug log's settings from the registry and writes the shared values back, so that
 * defaults become visible there for editing. The loadTime layout uses the platform key alone. The
 * other layout reads the Debug key below it and lets a key named after the program override single
 * values. LayeredValues carries out this order of default, shared value and program value.
 */
#include "clientlib/DebugSettings.h"

#include <cstdlib>

#include "clientlib/RegistryKey.h"

namespace KavrelLog {

namespace {

constexpr DWORD kKeyRead = 0x20019;  // KEY_READ

// A value of the Debug key, written back there, then overridden by the
// per-program key (when it has one) without being written back.
class LayeredValues {
 public:
  LayeredValues(RegistryKey& shared, RegistryKey* own) : shared_(shared), own_(own) {}

  int number(const char* name, int fallback) {
    int value = shared_.GetInt(name, fallback);
    shared_.SetInt(name, value);
    // With 48 in the shared key and 12 in the program's, the result is 12 while the shared key
    // keeps 48. An empty program value counts as absent.
    if (own_ != nullptr && !own_->GetString(name).IsEmpty()) value = own_->GetInt(name, value);
    return value;
  }
  DWORD dword(const char* name, DWORD fallback) {
    DWORD value = fallback;
    // Sets the fallback again in case the failed read changed the variable.
    if (!shared_.GetDword(name, value)) value = fallback;
    shared_.SetDword(name, value);
    if (own_ != nullptr) {
      DWORD mine = 0;
      // Presence is decided by the read's success, so a program value of 0 does override.
      if (own_->GetDword(name, mine)) value = mine;
    }
    return value;
  }
  CString text(const char* name, const char* fallback) {
    CString value = shared_.GetString(name, fallback);
    shared_.SetString(name, value);
    if (own_ != nullptr) {
      const CString mine = own_->GetString(name);
      if (!mine.IsEmpty()) value = mine;
    }
    return value;
  }

 private:
  RegistryKey& shared_;
  RegistryKey* own_;
};

}  // namespace

DebugSettings ReadDebugSettings(DebugLayout layout, const char* programName,
                                const char* hostFolder) {
  DebugSettings s;
  if (layout == DebugLayout::loadTime) {
    RegistryKey key(kPlatformKey, true);
    // No program key in this layout, so the shared value is final.
    LayeredValues values(key, nullptr);
    s.level = values.number("Debug", 0);
    s.time = values.number("DebugTime", 48);
    s.size = values.number("DebugSize", 1);
    s.zipDays = values.number("DebugZipDays", 0);
    s.options = values.dword("DebugOptions", 1);
    s.extension = values.text("DebugExtension", "LOG");
    s.queueMaxLines = values.number("DebugQueueMaxLines", 500);
    s.flushPeriod = values.number("DebugFlushPeriod", 500);
    return s;
  }
  int rootLevel = 0;
  {
    const RegistryKey root(kPlatformKey, false, 0, kKeyRead);
    // Serves only as the default for DebugLevel below; text that is not a number gives 0.
    rootLevel = std::atoi(root.GetString("Debug", "0"));
  }
  CString debugPath;
  debugPath.Format("%s\\Debug", kPlatformKey);
  CString programPath;
  programPath.Format("%s\\Debug\\%s", kPlatformKey, programName != nullptr ? programName : "");
  RegistryKey debug(debugPath, true);
  RegistryKey program(programPath, true);
  LayeredValues values(debug, &program);
  s.level = values.number("DebugLevel", rootLevel);
  s.time = values.number("DebugTime", 48);
  s.size = values.number("DebugSize", 1);
  s.zipDays = values.number("DebugZipDays", 0);
  s.options = values.dword("DebugOptions", 1);
  // Extension and queue length have other defaults here than in the loadTime layout: "log" and
  // 1000 instead of "LOG" and 500.
  s.extension = values.text("DebugExtension", "log");
  s.queueMaxLines = values.number("DebugQueueMaxLines", 1000);
  s.flushPeriod = values.number("DebugFlushPeriod", 500);
  // The filter comes from the program's key alone and the path from the Debug key alone; neither
  // is written back.
  s.filter = program.GetString("Filter");
  s.path = debug.GetString("Path", hostFolder);
  return s;
}

}  // namespace KavrelLog
