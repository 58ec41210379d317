/*
 * Writes a key and its two components as hex text into three files, below the folders KEY, COMP1
 * and COMP2 of the given name. The arguments are checked first, then the files are written in that
 * order. The first failure ends the call with 0, and files already written stay. Since the files
 * hold key values, they are made through createOwnerOnly.
 */
#include "quelmar_os/qCOS_SHOWKey.h"

#include <cstring>
#include <string>
#include <vector>

#include "FileSys.h"
#include "quelmar_data/qCDATA_Packer.h"
#include "quelmar_data/qCOS_DTFormat.h"
#include "quelmar_os/qCOS_Path.h"

namespace {

constexpr int kCheckLength = 3;
constexpr int kFieldSize = 40;

struct Line {
  const std::uint8_t* bytes;
  int length;
};

// Hex pairs separated by blanks, without a blank at the end, then CR LF.
std::string hexLine(const Line& line) {
  // Each byte takes two digits and a blank: 3 bytes fill 9 characters, and dropping the last blank
  // leaves 8, as in "12 34 56". The length must be at least 1, which qCOS_SHOWKey checks.
  std::string text(static_cast<std::size_t>(line.length) * 3, ' ');
  qCDATA_Packer::qCDATA_Packer_Unpack(text.data(), line.bytes, line.length, 1);
  text.pop_back();
  return text + "\r\n";
}

bool writeFile(const std::string& path, const std::vector<Line>& lines) {
  if (qCOS_CreatePath(path.c_str()) == 0) return false;
  const int fd = taskos::sys::createOwnerOnly(path.c_str());
  if (fd < 0) return false;
  bool ok = true;
  for (const Line& line : lines) {
    const std::string text = hexLine(line);
    if (taskos::sys::writeAll(fd, text.data(), text.size()) != text.size()) {
      ok = false;
      break;
    }
  }
  // closeFile stands first so that the descriptor is closed even after a failed write; a failed
  // close also makes the result false.
  return taskos::sys::closeFile(fd) && ok;
}

bool isPlainName(const char* name) {
  // The name becomes one folder in the path, so anything that could lead to another folder or
  // drive is refused.
  return *name != '\0' && std::strpbrk(name, "\\/:") == nullptr && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

}  // namespace

int qCOS_SHOWKey(const char* root, const char* name, const QKeyInfo* key, int length) {
  if (root == nullptr || name == nullptr || key == nullptr) return 0;
  if (length < 1 || length > kFieldSize || !isPlainName(name)) return 0;
  try {
    char stamp[16];
    // One stamp is taken for all three files, so the parts of one key can be matched by folder
    // name.
    qCOS_DTFormat().qCOS_DTFormat_DateYYYYMMDDHHMMSS(stamp, sizeof stamp);
    // The root is joined as it stands and must end with a backslash: "C:\K\" and "A" give
    // "C:\K\A\".
    const std::string base = std::string(root) + name + "\\";
    const std::string tail = std::string("\\") + stamp + "\\readme.txt";
    if (!writeFile(base + "KEY" + tail,
                   {{key->key, length}, {key->second, length}, {key->checkKey, kCheckLength}}))
      return 0;
    if (!writeFile(base + "COMP1" + tail, {{key->component1, length}, {key->check1, kCheckLength}}))
      return 0;
    if (!writeFile(base + "COMP2" + tail, {{key->component2, length}, {key->check2, kCheckLength}}))
      return 0;
    return 1;
  } catch (...) {
    return 0;
  }
}
