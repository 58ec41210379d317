#pragma once
// Stand-in for prefstore.dll: the culture folder of the video platform comes
// from the HKLM setting below, and each call is recorded as an entry in the
// event log (source "prefstore"). Free functions, no state; no exceptions
// cross them. Thread: any.

#include <cstdint>
#include <string>

namespace platform::prefstore {

inline constexpr const char* kEventSource = "prefstore";
inline constexpr std::uint32_t kGetCultureDirectoryEventId = 1;
inline constexpr const char* kSettingsKey = "SOFTWARE\\ZelSoft\\HALVO\\HalvoService";
inline constexpr const char* kCulturePathValue = "CulturePath";

// The culture folder as the setting holds it (its Windows form kept); empty
// when the key or value is missing or cannot be read. Logs an information
// entry "GetCultureDirectoryA", <folder>; a setting that cannot be read adds a
// warning entry with the reason.
std::string GetCultureDirectoryA();

}  // namespace platform::prefstore
