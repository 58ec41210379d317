#pragma once
// A file replaced whole and durably: written beside the old one, flushed to
// disk, renamed over it, and the rename flushed with its folder, so that
// after a power loss the file is the old one or the new one, never empty or
// half written. The raw file system calls of that sit in SyncedFile.cpp.
// Thread: any.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::winpath {

// Writes `bytes` to `file` (native path, made or emptied) and flushes it to
// disk. False with "<file>: <system text>" in *error.
bool writeFileSynced(const std::filesystem::path& file, std::string_view bytes,
                     std::string* error);

// Writes `bytes` to `temp` as writeFileSynced does, renames it over `target`
// (native paths in one folder) and flushes the folder. False with the file
// and the system text in *error; a temporary file left by a failure is
// removed. Once renamed the file is written: a folder that cannot be
// flushed then is a warning in the event log (source kSyncedFileSource),
// and the result is true.
bool replaceFileSynced(const std::filesystem::path& target, const std::filesystem::path& temp,
                       std::string_view bytes, std::string* error);

inline constexpr const char* kSyncedFileSource = "SyncedFile";

namespace detail {
// The flush of a folder (fsync of its descriptor), replaceable so that a
// test can make it fail; returns the one it replaces.
using FolderSync = int (*)(int fd);
FolderSync setFolderSync(FolderSync sync);
}  // namespace detail

}  // namespace platform::winpath
