#pragma once
// ShellExecute with the default verb: a document is opened with the
// machine's program for it. The stand-in machine names that program in the
// variable STANDIN_OPENER (a program path or name, started with the file
// as its one argument); without it the desktop's xdg-open is used. Started
// with an argument vector, never through a shell, and not waited for; the
// ended ones are reaped at the next call. Thread: any.

#include <filesystem>

#include "process/Process.h"

namespace platform::process {

inline constexpr const char* kOpenerVariable = "STANDIN_OPENER";

SpawnResult openDocument(const std::filesystem::path& file);

}  // namespace platform::process
