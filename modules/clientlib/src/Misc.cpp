/*
 * Supplies calendar values, Windows-style path handling and gzip packing. DateTime is filled from
 * the system clock through setNow and turned into text or into milliseconds since 1601. The path
 * functions take drive, network or native paths apart as text and convert them with nativeFilePath
 * only to reach the file system. Most failures show in the return value, as 0, false or an empty
 * or error text.
 */
#include "clientlib/Misc.h"

#include <crypto++/files.h>
#include <crypto++/gzip.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "mfc/File.h"
#include "winpath/WinPath.h"

namespace fs = std::filesystem;

namespace kavrelmisc {

namespace {

constexpr std::int64_t kMillisecondsTo1970 = 11644473600LL * 1000;

void fromTm(DateTime& d, const std::tm& t, int millisecond) {
  d.year = static_cast<WORD>(t.tm_year + 1900);
  d.month = static_cast<WORD>(t.tm_mon + 1);
  d.day = static_cast<WORD>(t.tm_mday);
  d.hour = static_cast<WORD>(t.tm_hour);
  d.minute = static_cast<WORD>(t.tm_min);
  d.second = static_cast<WORD>(t.tm_sec);
  d.millisecond = static_cast<WORD>(millisecond);
}

template <class Convert>
void setNow(DateTime& d, Convert convert) {
  // One clock reading supplies both parts, so they cannot fall on different sides of a second:
  // 1700000000123 ms gives 1700000000 seconds and 123 ms.
  const auto now = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm t{};
  convert(&seconds, &t);
  fromTm(d, t, static_cast<int>(ms % 1000));
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The 0 makes IsValidDate reject each day of such a month.
  if (month < 1 || month > 12) return 0;
  // 2024 and 2000 are leap years, 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

void DateTime::SetUtcNow() { setNow(*this, gmtime_r); }
void DateTime::SetLocalNow() { setNow(*this, localtime_r); }

bool DateTime::IsValidDate() const {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool DateTime::IsValidTime() const {
  return hour <= 23 && minute < 60 && second < 60 && millisecond < 1000;
}

std::int64_t DateTime::Milliseconds() const {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // The fields are read as local time, with mktime finding out about daylight saving.
  t.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&t);
  // Shifts the start from 1970 to 1601: the moment 1970 began in UTC gives 11644473600000.
  return static_cast<std::int64_t>(seconds) * 1000 + millisecond + kMillisecondsTo1970;
}

CString DateTime::DateText(bool dayFirst) const {
  // Year 9999 is treated like a missing date and gives an empty text.
  if (IsEmpty() || !IsValidDate() || year == 9999) return {};
  int shown = year;
  // 2024 is shown as 24 and 1999 as 99, while 1950 and earlier keep all their digits. 31 January
  // 2024 thus reads "31-01-24" with the day first and "01-31-24" otherwise.
  if (year >= 2000) {
    shown = year - 2000;
  } else if (year >= 1951) {
    shown = year - 1900;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2d-%.2d-%.2d", dayFirst ? day : month,
                dayFirst ? month : day, shown);
  return buffer;
}

CString DateTime::TimeText(bool withMilliseconds) const {
  if (!IsValidTime()) return {};
  char buffer[32];
  if (withMilliseconds) {
    std::snprintf(buffer, sizeof buffer, "%.2d:%.2d:%.2d.%03d", hour, minute, second, millisecond);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2d:%.2d:%.2d", hour, minute, second);
  }
  return buffer;
}

}  // namespace kavrelmisc

CString misc_GetModuleDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Failure comes back as a message in place of the folder, so a test for an empty result does not
  // catch it.
  if (ec || exe.empty()) return "error in misc_GetModuleDir";
  const std::string name = platform::winpath::toWindows(exe);
  // A backslash anywhere decides for backslashes; otherwise the path is cut at its last slash. The
  // result has no separator at its end.
  const size_t last = name.find_last_of(name.find('\\') != std::string::npos ? '\\' : '/');
  if (last == std::string::npos || last == 0) return "error in misc_GetModuleDir1";
  return CString(name.substr(0, last));
}

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isFolder(const std::string& windowsPath) {
  std::error_code ec;
  return fs::is_directory(nativeFilePath(windowsPath.c_str()), ec);
}

// Length of the prefix that is never created (drive, network share, the
// native root), or -1 when the path ends within a network prefix.
int prefixLength(const std::string& p) {
  // "\\srv\share\dir" gives 12, the start of "dir"; "\\srv\share" has no separator after the share
  // and gives -1.
  if (p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1])) {
    size_t at = 2;
    for (int part = 0; part < 2; ++part) {
      while (at < p.size() && !isSeparator(p[at])) ++at;
      if (at >= p.size()) return -1;
      ++at;  // past the separator after the server, then the share
    }
    return static_cast<int>(at);
  }
  // "C:\logs" gives 3 and "C:logs" gives 2.
  if (p.size() >= 2 && p[1] == ':') return p.size() >= 3 && isSeparator(p[2]) ? 3 : 2;
  if (!p.empty() && isSeparator(p[0])) return 1;
  return 0;
}

}  // namespace

int misc_MakeFolderPath(const char* path) {
  const std::string p = path != nullptr ? path : "";
  // 259 characters are the Windows MAX_PATH of 260 less the terminator.
  if (p.empty() || p.size() > 259) return 0;
  if (p.size() == 1 && isSeparator(p[0])) return 0;
  if (isFolder(p)) return 1;
  const int prefix = prefixLength(p);
  if (prefix < 0) return 0;
  if (p.size() >= 2 && p[1] == ':') {
    // The machine's drives exist, even before anything was put on them.
    std::error_code ec;
    fs::create_directories(platform::winpath::driveFolder(p[0]), ec);
  }
  // Nothing follows the drive or share, so there is no folder left to create.
  if (static_cast<size_t>(prefix) >= p.size()) return 1;
  // Runs one step past the last character so that a final part without a separator is created too.
  // "C:\a\b" makes "C:\a" at 4 and "C:\a\b" at 6.
  for (size_t at = static_cast<size_t>(prefix); at <= p.size(); ++at) {
    if (at < p.size() && !isSeparator(p[at])) continue;
    // Skips empty parts, which come from doubled separators or one at the end.
    if (at == static_cast<size_t>(prefix) || isSeparator(p[at - 1])) continue;
    const std::string part = p.substr(0, at);
    if (isFolder(part)) continue;
    std::error_code ec;
    // Another process may create the folder after the test above; that counts as success, so the
    // folder is looked for again.
    if (!fs::create_directory(nativeFilePath(part.c_str()), ec) && !isFolder(part)) return 0;
  }
  return isFolder(p) ? 1 : 0;
}

// Returns the root with its separator: "C:\logs\a.txt" gives "C:\" and "\\srv\share\dir" gives
// "\\srv\share\". A text without a separator, or a network path that ends before one follows the
// share, comes back itself. Results are limited to 259 characters.
CString misc_GetDriveRoot(const char* path) {
  const std::string p = path != nullptr ? path : "";
  size_t doubled = std::string::npos;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    if (isSeparator(p[i]) && isSeparator(p[i + 1])) {
      doubled = i;
      break;
    }
  }
  if (doubled != std::string::npos) {
    // Past the server name, then the share name, to the separator after it.
    size_t at = doubled + 2;
    for (int part = 0; part < 2; ++part) {
      while (at < p.size() && !isSeparator(p[at])) ++at;
      if (at >= p.size()) return CString(p.substr(0, 259));
      // Steps over the separator after the server only; after the share, at stays on it and at + 1
      // below includes it.
      if (part == 0) ++at;
    }
    return CString(p.substr(0, std::min<size_t>(at + 1, 259)));
  }
  for (size_t i = 0; i < p.size(); ++i)
    if (isSeparator(p[i])) return CString(p.substr(0, std::min<size_t>(i + 1, 259)));
  return CString(p.substr(0, 259));
}

int misc_GetFreeMegabytes(const char* path) {
  std::error_code ec;
  fs::path native = nativeFilePath(path);
  // The volume of the nearest folder that exists.
  while (!native.empty() && !fs::exists(native, ec)) {
    const fs::path parent = native.parent_path();
    // A root is its own parent, so without this the loop would not end.
    if (parent == native) break;
    native = parent;
  }
  struct statvfs vfs {};
  // A volume that cannot be queried gives 0, the same as a full one.
  if (native.empty() || ::statvfs(native.c_str(), &vfs) != 0) return 0;
  // Counts the blocks open to ordinary users, in 64 bits: 262144 blocks of 4096 bytes give 1024
  // megabytes.
  const unsigned long long bytes =
      static_cast<unsigned long long>(vfs.f_bavail) * static_cast<unsigned long long>(vfs.f_frsize);
  // Capped at the largest int so that a huge volume does not turn negative.
  return static_cast<int>(std::min<unsigned long long>(bytes / 1048576ULL, 0x7FFFFFFF));
}

bool GzipFile(const char* sourcePath, const char* targetPath, int level) {
  try {
    const std::string source = nativeFilePath(sourcePath);
    const std::string target = nativeFilePath(targetPath);
    // No target is made for a source that cannot be read.
    if (::access(source.c_str(), R_OK) != 0) return false;
    // The true makes the constructor pump the whole file through at once. Each Crypto++ filter
    // owns the one attached to it, so the objects made with new are deleted along with the
    // FileSource.
    CryptoPP::FileSource(source.c_str(), true,
                         new CryptoPP::Gzip(new CryptoPP::FileSink(target.c_str(), true),
                                            static_cast<unsigned int>(level), 15, true));
    return true;
  } catch (const CryptoPP::Exception&) {
    return false;
  }
}
