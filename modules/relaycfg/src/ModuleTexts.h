#pragma once
// The module's texts by number. The wordings of the platform's language come
// from the platform's language library "camrelay_c.mdl.resources.dll" in the
// culture folder that the platform's settings library (prefstore.dll) names.
// The language library is a data file of numbered texts, read, never loaded
// as code; the settings library and the culture folder are taken from the
// platform's own folder only (InstallPath of the platform's machine
// settings), never from a search path. The library, once read, is kept for
// the rest of the process. Thread: any (the remembered library is guarded).

#include <map>
#include <optional>
#include <string>

namespace relaycfg {

inline constexpr const char* kPlatformKey = "SOFTWARE\\Kavrel\\Veltrane";
inline constexpr const char* kInstallPathValue = "InstallPath";
inline constexpr const char* kResourceLibraryName = "camrelay_c.mdl.resources.dll";
inline constexpr const char* kResourceError = "res error";

// The platform's folder (InstallPath, with a "\" appended); empty when unset.
std::string platformFolder();
// The culture folder that the platform's prefstore.dll gives (its Windows
// form); empty without the library, its export, or a folder inside the
// platform's folder.
std::string cultureFolder();

// The texts of a language file: "<number>\t<text>" lines in UTF-8, where
// "\n", "\t" and "\\" stand for a line break, a tab and a backslash; "#"
// lines, empty lines and malformed lines are skipped. nullopt when the file
// cannot be read.
std::optional<std::map<int, std::string>> readLanguageFile(const std::string& windowsPath);

// The text of the language library; "res error" while there is none (each
// call looks again until one is found), empty for a number it lacks.
std::string loadText(int id);

// The module's own texts: the language library's while a ResourceScope is
// open and the library is there, else the built-in Russian wordings.
std::string moduleText(int id);

// While it lives, the module's texts come from the language library when
// there is one (around a setup command). Not nested across threads.
class ResourceScope {
 public:
  ResourceScope();
  ~ResourceScope();
  ResourceScope(const ResourceScope&) = delete;
  ResourceScope& operator=(const ResourceScope&) = delete;

 private:
  bool previous_;
};

// Forgets the remembered library (for tests that change the platform).
void forgetLanguageLibrary();

}  // namespace relaycfg
