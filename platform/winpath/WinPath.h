#pragma once
// Windows paths on the stand-in machine. Settings, registry values and
// messages keep their Windows form ("c:\system\x.ini"); a path becomes native
// only when a file is opened: backslashes become slashes, a drive letter "C:"
// becomes <root>/c, and each existing part is found without regard to case.
// Parts that do not exist keep the spelling given. Thread: any.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::winpath {

// The native path for a Windows path:
//   "C:\x\y"      -> <root>/c/x/y      (drive root, case of existing parts resolved)
//   "\x\y"        -> <root>/c/x/y      (root of the current drive, which is C:)
//   "\\srv\sh\x"  -> <root>/unc/srv/sh/x
//   "x\y"         -> x/y relative to the working folder, parts resolved there
//   "/x/y"        -> /x/y unchanged (already native)
// ".." never climbs above a drive root. A trailing separator is kept.
std::filesystem::path toNative(std::string_view windowsPath);

// The folder of drive letter `drive` (a..z, any case): <root>/<letter>.
std::filesystem::path driveFolder(char drive);

// The Windows form of a native path under the root ("<root>/c/x" -> "C:\x");
// a path outside the root keeps its native form.
std::string toWindows(const std::filesystem::path& nativePath);

// Creates the folder and its missing parents (missing parts with the spelling
// given). False with a system text in *error when that fails.
bool createFolders(std::string_view windowsPath, std::string* error = nullptr);

// Joins a Windows folder and a name with exactly one backslash between them.
std::string join(std::string_view folder, std::string_view name);

}  // namespace platform::winpath
