/*
 * Turns typed text and stored parameter lists into checked values, and picks free ports and system
 * ids. The number rules build on each other: cleanPort adds the upper limit to significantNumber,
 * and portForFile adds the zero case to cleanPort. Refused input comes back as nullopt or false,
 * so the caller decides what to keep or report.
 */
#include "DeviceSettings.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace relaycfg {
namespace {

bool allDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string slotParam(const char* name, int slot) { return name + std::to_string(slot); }

int firstFreePort(int first, const std::vector<std::string>& used) {
  int candidate = first;
  // Each match raises the candidate and restarts the scan, since an entry already passed may equal
  // the new one. With first 7777 and used "7778", "7777" the result is 7779.
  for (size_t i = 0; i < used.size();) {
    if (std::atoi(used[i].c_str()) == candidate) {
      ++candidate;
      i = 0;
    } else {
      ++i;
    }
  }
  return candidate;
}

std::string firstFreeSystemId(const std::vector<std::string>& used) {
  for (int id = kFirstSystemId; id <= kLastSystemId; ++id) {
    const std::string text = std::to_string(id);
    bool taken = false;
    for (const std::string& u : used) taken = taken || u == text;
    if (!taken) return text;
  }
  return std::to_string(kLastSystemId);
}

// Only digits may name the device file: a typed separator or letter would
// put another name (or another folder) into the path.
std::optional<std::string> cleanSystemId(const std::string& typed) {
  std::string out;
  for (char c : typed)
    if (c != ' ') out += c;
  // Nine digits are the most that surely fit an int.
  if (out.size() > 9 || !allDigits(out)) return std::nullopt;
  return out;
}

std::optional<int> significantNumber(const std::string& typed, size_t maxDigits) {
  const size_t first = typed.find_first_not_of('0');
  // Empty text and zeros alone both end here, so 0 is never returned as a number.
  if (first == std::string::npos) return std::nullopt;
  const std::string digits = typed.substr(first);
  if (digits.size() > maxDigits || !allDigits(digits)) return std::nullopt;
  return std::atoi(digits.c_str());
}

std::optional<int> cleanPort(const std::string& typed) {
  const std::optional<int> value = significantNumber(typed, 5);
  if (value && *value > kMaxPort) return std::nullopt;
  return value;
}

bool portForFile(const std::string& typed) {
  if (typed.empty() || !allDigits(typed)) return false;
  // Zeros alone need their own test because cleanPort refuses them.
  return typed.find_first_not_of('0') == std::string::npos || cleanPort(typed).has_value();
}

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) out.push_back(part);
  // getline yields no entry after a final comma, so "5," would otherwise lose its empty second
  // entry.
  if (text.back() == ',') out.emplace_back();
  return out;
}

std::string joinList(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : ",") + items[i];
  return out;
}

std::vector<Camera> camerasFrom(const std::string& ids, const std::string& days,
                                const std::string& titles) {
  const std::vector<std::string> numbers = splitList(ids), dayList = splitList(days),
                                 flags = splitList(titles);
  std::vector<Camera> out;
  // The caption flags set the length. Ids "5,7", days "30" and flags "1,0" give camera 5 with 30
  // days and captions, and camera 7 with 0 days and none.
  for (size_t i = 0; i < flags.size() && out.size() < kMaxCameras; ++i) {
    Camera c;
    if (i < numbers.size()) c.number = numbers[i];
    if (i < dayList.size()) c.days = std::atoi(dayList[i].c_str());
    c.captions = std::atoi(flags[i].c_str()) != 0;
    out.push_back(std::move(c));
  }
  return out;
}

std::string cameraLine(const Camera& camera, const std::string& captionsText) {
  // The days column narrows as the number grows: "12" leaves a width of 6. Beyond 8 characters the
  // width turns negative, which printf takes as left-aligned.
  const int width = 8 - static_cast<int>(camera.number.size());
  char line[128];
  std::snprintf(line, sizeof line, "    %-20s%*d  %s", camera.number.c_str(), width, camera.days,
                camera.captions ? captionsText.c_str() : " ");
  return line;
}

// 4.10.1 is later than 4.8.3: the parts are numbers, not digits to glue.
bool isNewPlatformVersion(const std::string& installVersion) {
  constexpr int kNew[3] = {4, 8, 3};
  std::istringstream in(installVersion);
  std::string part;
  for (int i = 0; i < 3; ++i) {
    int value = 0;  // a missing part counts as 0
    if (std::getline(in, part, '.')) {
      if (!allDigits(part) || part.size() > 9) return false;
      value = std::atoi(part.c_str());
    }
    // The first differing part decides and later parts aren't read: "5" is new at once, while
    // "4.8" fails on its third part, 0 against 3.
    if (value != kNew[i]) return value > kNew[i];
  }
  return true;
}

}  // namespace relaycfg
