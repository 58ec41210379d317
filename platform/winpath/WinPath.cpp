/*
 * Translates between Windows paths and native paths under machineRoot(). toNative picks a starting
 * folder from the prefix, splits the rest at the separators and lets walk append the parts one by
 * one, looking up the spelling on disk. createFolders builds on that result, while toWindows
 * compares canonical paths and join only edits text. No state is kept here, so a result reflects
 * the file system at the moment of the call.
 */
#include "winpath/WinPath.h"

#include <cctype>
#include <system_error>
#include <vector>

#include "machine/CaseFold.h"
#include "machine/Machine.h"

namespace platform::winpath {

namespace fs = std::filesystem;

namespace {

// Runs of separators collapse and outer ones vanish, so "\a\\b\" gives a and b; toNative has to
// remember a trailing one itself.
std::vector<std::string> splitParts(std::string_view s) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

// The entry of `folder` whose name equals `name` without regard to case; the
// exact spelling wins when it exists.
std::string resolvePart(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (fs::exists(folder / name, ec)) return name;
  const std::string want = foldCase(name);
  // Among entries differing only in case the first one listed wins, in no defined order. A folder
  // that cannot be read ends the loop, and the name stays as given.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string have = it->path().filename().string();
    if (foldCase(have) == want) return have;
  }
  return name;
}

// Appends parts to base, resolving case while the folders exist. ".." at the
// base itself is dropped for a drive root (clamp) and kept for a relative path.
fs::path walk(fs::path base, const std::vector<std::string>& parts, bool clamp) {
  size_t depth = 0;
  bool resolving = true;
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (depth > 0) {
        base = base.parent_path();
        --depth;
        // Back in a parent that may exist: in "c:\temp\..\system" a missing temp turned lookups
        // off, yet system must still find SYSTEM.
        resolving = true;
      } else if (!clamp) {
        base /= "..";
      }
      continue;
    }
    std::error_code ec;
    // An empty base means the working folder, searched as "." without putting "./" into the
    // result.
    base /= resolving ? resolvePart(base.empty() ? fs::path(".") : base, part) : part;
    ++depth;
    if (resolving && !fs::is_directory(base, ec)) resolving = false;
  }
  return base;
}

bool endsWithSeparator(std::string_view s) {
  return !s.empty() && (s.back() == '\\' || s.back() == '/');
}

}  // namespace

fs::path driveFolder(char drive) {
  char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(drive)));
  return machineRoot() / std::string(1, letter);
}

fs::path toNative(std::string_view p) {
  fs::path result;
  const bool trailing = endsWithSeparator(p) && p.size() > 1;
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    result = walk(driveFolder(p[0]), splitParts(p.substr(2)), true);
  } else if (p.size() >= 2 && p[0] == '\\' && (p[1] == '\\' || p[1] == '/')) {
    fs::path unc = machineRoot() / "unc";
    result = walk(unc, splitParts(p.substr(2)), true);
  } else if (!p.empty() && p[0] == '\\') {
    result = walk(driveFolder('c'), splitParts(p), true);
  } else if (!p.empty() && p[0] == '/') {
    return fs::path(std::string(p));
  } else {
    result = walk(fs::path(), splitParts(p), false);
  }
  // A path such as ".\" leaves nothing, and a slash added to nothing would name the native root.
  if (trailing && !result.empty()) result += "/";
  return result;
}

std::string toWindows(const fs::path& nativePath) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(machineRoot(), ec);
  // Both sides are made canonical, so a root reached through a symbolic link still matches; a
  // missing tail is accepted.
  const fs::path abs = fs::weakly_canonical(fs::absolute(nativePath, ec), ec);
  auto rel = abs.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") return nativePath.string();
  auto it = rel.begin();
  std::string first = it->string();
  // A drive is a single letter; the root itself (".") and the unc folder come back native.
  if (first.size() != 1 || !std::isalpha(static_cast<unsigned char>(first[0])))
    return nativePath.string();
  std::string out(1, static_cast<char>(std::toupper(static_cast<unsigned char>(first[0]))));
  out += ":";
  ++it;
  if (it == rel.end()) return out + "\\";
  for (; it != rel.end(); ++it) {
    if (it->empty()) continue;
    out += "\\";
    out += it->string();
  }
  return out;
}

bool createFolders(std::string_view windowsPath, std::string* error) {
  std::error_code ec;
  fs::path target = toNative(windowsPath);
  fs::create_directories(target, ec);
  // create_directories also returns false for folders that already exist, so ec alone tells a
  // failure.
  if (ec) {
    if (error) *error = target.string() + ": " + ec.message();
    return false;
  }
  return true;
}

std::string join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  while (!out.empty() && (out.back() == '\\' || out.back() == '/')) out.pop_back();
  size_t start = 0;
  while (start < name.size() && (name[start] == '\\' || name[start] == '/')) ++start;
  if (!out.empty()) out += '\\';
  out += name.substr(start);
  return out;
}

}  // namespace platform::winpath
