#pragma once
// The registration record of a window: a small text file next to its socket,
// replaced atomically (temporary file + rename) so a reader never sees half
// of it. Internal to platform_windowbus. Thread: any.

#include <filesystem>
#include <optional>
#include <string>

#include "windowbus/WindowBus.h"

namespace platform::windowbus::detail {

inline constexpr const char* kRecordSuffix = ".win";
inline constexpr const char* kSocketSuffix = ".sock";
// Beside the record: the file whose lock the live window holds.
inline constexpr const char* kLockSuffix = ".lock";

inline std::filesystem::path lockFileOf(const std::filesystem::path& record) {
  std::filesystem::path lock = record;
  return lock.replace_extension(kLockSuffix);
}

std::string recordText(const WindowInfo& window);
std::optional<WindowInfo> parseRecord(const std::string& text);

bool writeRecord(const std::filesystem::path& file, const WindowInfo& window, std::string& error);
std::optional<WindowInfo> readRecord(const std::filesystem::path& file);

}  // namespace platform::windowbus::detail
