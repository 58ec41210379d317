#pragma once
// The raw file calls of the event log: append one line under an exclusive
// flock, read a whole file under a shared one. Internal to platform_eventlog.
// Thread: any.

#include <filesystem>
#include <string>

namespace platform::eventlog::detail {

// Appends `line` (which ends in '\n') with O_APPEND under LOCK_EX.
bool appendLine(const std::filesystem::path& file, const std::string& line, std::string& error);

// Reads the file under LOCK_SH; a missing file reads as empty and sets *missing.
bool readWhole(const std::filesystem::path& file, std::string& content, bool& missing,
               std::string& error);

}  // namespace platform::eventlog::detail
