/*
 * Turns the parameters of a console-link object into the semicolon-separated settings text. The
 * two factories fill the same record, one from a message in hand and the other by asking the
 * platform; text() then checks and joins the values in the order of kSettingNames.
 */
#include "SettingsRecord.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "clientlib/NetObject.h"
#include "clientlib/TesqHost.h"

namespace consolelink {

namespace {

constexpr const char* kObjectType = "CAMRELAY_M";

}  // namespace

bool travelsAsText(std::size_t index) {
  // An index beyond the table throws std::out_of_range. The length test keeps to names such as
  // "x1" and "h2".
  const std::string name = kSettingNames.at(index);
  return name == "VideoFPS" || (name.size() == 2 && (name[0] == 'x' || name[0] == 'y' ||
                                                     name[0] == 'w' || name[0] == 'h'));
}

bool isWholeNumber(const std::string& text) {
  const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  // Refuses both an empty text and a lone minus.
  if (text.size() == start) return false;
  for (std::size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  // strtoll sets errno on overflow but does not clear it, so an older ERANGE would refuse a good
  // number. 99999999999 passes strtoll and fails the int range.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return errno == 0 && value >= std::numeric_limits<int>::min() &&
         value <= std::numeric_limits<int>::max();
}

SettingsRecord SettingsRecord::fromObject(const std::string& displayId, const Msg& object) {
  SettingsRecord r;
  r.displayId = displayId;
  for (std::size_t i = 0; i < kSettingNames.size(); ++i)
    r.values[i] = travelsAsText(i) ? object.GetParam(kSettingNames[i]).str()
                                   : std::to_string(object.GetParamInt(kSettingNames[i]));
  return r;
}

SettingsRecord SettingsRecord::fromPlatform(const std::string& displayId, ITesqHost& host,
                                            const std::string& objectId) {
  SettingsRecord r;
  r.displayId = displayId;
  for (std::size_t i = 0; i < kSettingNames.size(); ++i)
    r.values[i] =
        travelsAsText(i)
            ? host.GetParam(kObjectType, objectId.c_str(), kSettingNames[i]).str()
            : std::to_string(host.GetParamInt(kObjectType, objectId.c_str(), kSettingNames[i]));
  return r;
}

std::optional<std::string> SettingsRecord::text(std::string* bad) const {
  std::string out = displayId;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The other fields came from std::to_string and need no check.
    if (travelsAsText(i) && !isWholeNumber(values[i])) {
      if (bad != nullptr) *bad = kSettingNames[i];
      return std::nullopt;
    }
    out += ';';
    out += values[i];
  }
  // The cut ignores field borders: a display id of 250 characters leaves room for nine more,
  // ";1;1;0;50".
  if (out.size() > kSettingsBuffer - 1) out.resize(kSettingsBuffer - 1);
  return out;
}

}  // namespace consolelink
