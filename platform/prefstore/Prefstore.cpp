#include "prefstore/Prefstore.h"

#include <exception>

#include "eventlog/EventLog.h"
#include "registry/RegKey.h"

namespace platform::prefstore {
namespace {

namespace reg = platform::registry;

// The folder, or empty; *problem is set when the setting exists but could not
// be read (a missing setting is normal and no problem).
std::string readCulturePath(std::string& problem) {
  reg::RegKey key;
  std::string folder;
  reg::LStatus status = key.open(reg::Hive::LocalMachine, kSettingsKey);
  if (status == reg::kErrorSuccess) status = key.queryString(kCulturePathValue, folder);
  if (status == reg::kErrorSuccess || status == reg::kErrorFileNotFound) return folder;
  problem = std::string("cannot read HKLM\\") + kSettingsKey + " " + kCulturePathValue + ": " +
            (status == reg::kErrorInvalidData ? "not a text" : key.lastErrorText());
  return {};
}

}  // namespace

std::string GetCultureDirectoryA() {
  try {
    std::string problem;
    std::string folder = readCulturePath(problem);
    if (!problem.empty())
      eventlog::reportEvent(kEventSource, eventlog::EVENTLOG_WARNING_TYPE, 0,
                            kGetCultureDirectoryEventId, {"GetCultureDirectoryA", problem});
    eventlog::reportEvent(kEventSource, eventlog::EVENTLOG_INFORMATION_TYPE, 0,
                          kGetCultureDirectoryEventId, {"GetCultureDirectoryA", folder});
    return folder;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace platform::prefstore
