#pragma once
// Where a message-filter plug-in may come from: the folder named by the
// setting HKLM\SOFTWARE\QUELMAR\PLUGIN "FOLDER" (a Windows or a native
// path), and the file in it for a library name. Thread: any.

#include <string>

namespace taskos::plugin {

// The native, absolute plug-in folder; empty with the reason in `error`
// when the setting is missing or names no absolute folder.
std::string folderFromSetting(std::string& error);

// The native file to load for `name`: a bare name (".dll" becomes ".so")
// in `folder`, or an absolute path that lies in `folder`. Empty with the
// reason in `error` for a relative name with a folder part, a name with
// "..", or a path outside the folder.
std::string resolve(const std::string& name, const std::string& folder, std::string& error);

}  // namespace taskos::plugin
