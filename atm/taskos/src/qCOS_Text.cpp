/*
 * Looks up a message text by number or name: the first line of a file called key plus .txt in a
 * folder, with a suffix appended. When no line can be read, the key and a blank stand in for the
 * text. The folder is joined to the key as it is, so it must bring its own closing separator.
 */
#include "quelmar_os/qCOS_Text.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "quelmar_data/qCDATA_Text.h"
#include "quelmar_os/qCOS_WIN32File.h"

namespace {

constexpr std::uint32_t kLineRoom = 256;

bool readFirstLine(const std::string& file, char* out, int size) {
  qCOS_WIN32File text;
  if (text.qCOS_File_OpenRead(file.c_str()) == 0) return false;
  char line[kLineRoom];
  std::uint32_t length = sizeof line;
  if (text.qCOS_File_Readln(line, length) == 0) return false;
  qCDATA_Copy(line, out, size);
  return true;
}

// Refuses path separators, a colon and the dot names, so that a name stays within the folder it is
// joined to.
bool isPlainName(const char* name) {
  return *name != '\0' && std::strpbrk(name, "\\/:") == nullptr && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

void lookUp(const char* folder, const std::string& key, bool readable, char* out, int size,
            const char* suffix) {
  if (out == nullptr || size < 1) return;
  try {
    const std::string file = std::string(folder != nullptr ? folder : "") + key + ".txt";
    if (!readable || !readFirstLine(file, out, size)) qCDATA_Copy((key + " ").c_str(), out, size);
  } catch (...) {
    // Leaves an empty string, since the suffix is appended to whatever out holds.
    qCDATA_Copy("", out, size);
  }
  qCDATA_STRCAT(suffix, out, size);
}

}  // namespace

void qCOS_STRUP(char* text) { qCDATA_Strupr(text); }

void qCOS_GetCodeMsg(const char* folder, int code, char* out, int size, const char* suffix) {
  lookUp(folder, std::to_string(code), true, out, size, suffix);
}

void qCOS_GetCodeMsg(const char* folder, const char* name, char* out, int size,
                     const char* suffix) {
  if (name == nullptr) name = "";
  lookUp(folder, name, isPlainName(name), out, size, suffix);
}
