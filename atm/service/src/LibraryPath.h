#pragma once
// Where a task library named in the settings is loaded from. A ".dll" name
// becomes the native ".so"; a name with a folder is taken as given when
// absolute and under the service's own folder when relative; a bare name is
// looked for in the service's own folder and then in the library folder
// setting, never in the current folder. Thread: any.

#include <string>
#include <vector>

namespace zelservice {

// The folder of the running program (with no closing slash).
std::string programFolder();
// The native file name for a library name from the settings.
std::string nativeLibraryName(const std::string& name);
// The paths to try, in order.
std::vector<std::string> libraryCandidates(const std::string& name, const std::string& ownFolder,
                                           const std::string& libraryFolder);

}  // namespace zelservice
