#pragma once
// The display settings that message 48 carries, read from the platform's
// parameters of a console-link object, and their text. The positions and
// the frame rate travel as texts: each must be a whole number, since the
// console stops handling the message at the first field that is not one.
// Plain data; Thread: any.

#include <array>
#include <optional>
#include <string>

class Msg;
class ITesqHost;

namespace consolelink {

// Parameter names in the order of the settings text (after the display id).
inline constexpr std::array<const char*, 19> kSettingNames = {
    "comment", "View1", "x1",     "y1",     "w1",     "h1",      "View2",
    "x2",      "y2",    "w2",     "h2",     "AlrCam", "AlrSKD",  "AlrOPS",
    "AlrDet",  "AlrTerm", "AlrReserv", "VideoFPS", "WarnLiveVideo"};

// The settings text is formatted into this many characters, the last a zero.
inline constexpr std::size_t kSettingsBuffer = 260;

struct SettingsRecord {
  std::string displayId;
  std::array<std::string, kSettingNames.size()> values;  // as kSettingNames

  // Integers through atoi, texts as they stand.
  static SettingsRecord fromObject(const std::string& displayId, const Msg& object);
  static SettingsRecord fromPlatform(const std::string& displayId, ITesqHost& host,
                                     const std::string& objectId);

  // "%s;%d;%d;%s;...": at most kSettingsBuffer - 1 characters. nullopt, with
  // the offending parameter in *bad, when a position or the frame rate is
  // not a whole number.
  std::optional<std::string> text(std::string* bad = nullptr) const;
};

// Whether a setting travels as a text (positions and the frame rate).
bool travelsAsText(std::size_t index);
// A whole decimal number that fits an int, with an optional leading minus.
bool isWholeNumber(const std::string& text);

}  // namespace consolelink
