// The debug log's file: writing a batch under the named mutex, rotation
// into ".BAK", gzip archives of old backups and their purge.
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "clientlib/Debug.h"
#include "clientlib/DebugOutput.h"
#include "clientlib/Misc.h"

namespace fs = std::filesystem;

namespace KavrelLog {

namespace {

constexpr ULONGLONG kMegabyte = 1048576;
constexpr int kGzipLevel = 9;
constexpr std::int64_t kMsPerDay = 86400000;

void debugOutput(const char* format, const char* a, const char* b) {
  char text[1024];
  std::snprintf(text, sizeof text, format, a, b);
  kavrelmisc::OutputDebugText(text);
}

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Milliseconds since 1970 of FILETIME.
std::int64_t fileTimeMs(const FILETIME& t) {
  const std::int64_t ticks = (static_cast<std::int64_t>(t.dwHighDateTime) << 32) |
                             static_cast<std::int64_t>(t.dwLowDateTime);
  // FILETIME counts 100 ns ticks from 1601, so 10000 ticks make a millisecond, and 11644473600
  // seconds lie between 1601 and 1970. For example 116444736000000000 ticks give 0.
  return ticks / 10000 - 11644473600LL * 1000;
}

std::string stampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  // Local time in the fixed-width form that stampMs reads back: 31 January 2024, 09:05:07 gives
  // "20240131090507".
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return stamp;
}

// The local time of a "yyyymmddhhmmss" stamp in ms since 1970; -1 when it is none.
std::int64_t stampMs(const std::string& stamp) {
  // Exactly 14 digits are required, so the std::stoi calls below cannot throw on a foreign file
  // name.
  if (stamp.size() != 14 || stamp.find_first_not_of("0123456789") != std::string::npos) return -1;
  std::tm t{};
  t.tm_year = std::stoi(stamp.substr(0, 4)) - 1900;
  t.tm_mon = std::stoi(stamp.substr(4, 2)) - 1;
  t.tm_mday = std::stoi(stamp.substr(6, 2));
  t.tm_hour = std::stoi(stamp.substr(8, 2));
  t.tm_min = std::stoi(stamp.substr(10, 2));
  t.tm_sec = std::stoi(stamp.substr(12, 2));
  // Lets mktime work out whether daylight saving applied at that local time.
  t.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&t);
  return seconds == -1 ? -1 : static_cast<std::int64_t>(seconds) * 1000;
}

bool exists(const CString& path) {
  std::error_code ec;
  return fs::exists(nativeFilePath(path), ec);
}

}  // namespace

void CDebug::Flush() {
  if (level_.load() <= 0) return;
  std::deque<CString> batch;
  {
    kavrelmisc::LockHolder hold(queueLock_);
    // Taking the whole queue in one swap keeps queueLock_ held only briefly, so threads that log
    // do not wait for the file.
    batch.swap(queue_);
  }
  if (batch.empty()) return;
  // fileLock_ keeps this process's threads apart while they share file_; the named mutex taken in
  // openFile does the same between processes.
  fileLock_.Lock();
  const bool gotMutex = openFile();
  // The lines have already left queue_, so a batch is lost when the mutex or the file cannot be
  // had.
  if (gotMutex && file_.IsOpen()) {
    try {
      for (const CString& line : batch) file_.Write(line.GetString(), line.GetLength());
    } catch (const CFileException&) {
      // The rest of this batch is dropped.
    }
  }
  // Called even when nothing was written, because the mutex may be held although the file did not
  // open.
  closeFile(gotMutex);
  fileLock_.Unlock();
}

// Returns whether the mutex is held, not whether the file is open. The caller tests file_.IsOpen()
// as well and hands the result to closeFile, which releases the mutex.
bool CDebug::openFile() {
  if (level_.load() <= 0) return false;
  std::string why;
  switch (mutex_.acquire(kMutexWaitMs, &why)) {
    case platform::locks::WaitResult::acquired:
      break;
    case platform::locks::WaitResult::abandoned:
      kavrelmisc::OutputDebugText("CDebug got ownership of the abandoned mutex object\n");
      // An abandoned mutex does pass to this thread, so it must be released before false is
      // returned; closeFile would not do it.
      mutex_.release();
      return false;
    case platform::locks::WaitResult::timedOut:
      kavrelmisc::OutputDebugText("CDebug cannot get mutex ownership due to time-out\n");
      return false;
    case platform::locks::WaitResult::failed: {
      char text[128];
      std::snprintf(text, sizeof text, "CDebug ownership of the mutex object error (%d)\n",
                    static_cast<int>(mutex_.lastError() != 0 ? mutex_.lastError() : 31));
      kavrelmisc::OutputDebugText(text);
      return false;
    }
  }
  CFileException error(CFileException::none, 0, "");
  // modeNoTruncate keeps the contents of an existing log, which is why the position must then be
  // moved to the end.
  if (!file_.Open(
          logFilePath_,
          CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareDenyWrite,
          &error)) {
    debugOutput("CDebug Can't open LOG output file (%s) %s\n", logFilePath_,
                std::strerror(error.m_lOsError));
    return true;
  }
  // A new file's creation time is its birth, which the system keeps itself.
  try {
    file_.SeekToEnd();
  } catch (const CFileException& e) {
    debugOutput("CDebug Can't Seek LOG output file (%s) %s\n", logFilePath_,
                std::strerror(e.m_lOsError));
    // With the file closed, Flush skips its writes, which would otherwise start at the beginning
    // and overwrite old lines.
    file_.Close();
  }
  return true;
}

void CDebug::closeFile(bool gotMutex) {
  if (file_.IsOpen() && level_.load() > 0) {
    bool rotateIt = false;
    bool empty = false;
    try {
      file_.Flush();
      const ULONGLONG length = file_.GetLength();
      empty = length == 0;
      // With a size of 1 the log rotates once it is longer than 1048576 bytes; exactly that length
      // still stays.
      if (length > static_cast<ULONGLONG>(settings_.size) * kMegabyte) rotateIt = true;
      FILETIME created{};
      if (!rotateIt && settings_.time != 0 && file_.GetFileTimes(&created, nullptr, nullptr)) {
        // Whole hours, rounded down: with a limit of 48, a file aged 48 h 59 min gives 48 and
        // stays, and one aged 49 h rotates. A limit of 0 turns the age test off.
        const std::int64_t hours = (nowMs() - fileTimeMs(created)) / 3600000;
        rotateIt = hours > settings_.time;
      }
    } catch (const CFileException&) {
      // Closed below as it is.
    }
    // The file is closed before it is removed or renamed, while the mutex is still held, so that
    // no other process using the mutex opens the log in between.
    file_.Close();
    if (empty) {
      std::remove(nativeFilePath(logFilePath_).c_str());
    } else if (rotateIt) {
      rotate();
    }
  } else if (file_.IsOpen()) {
    file_.Close();
  }
  if (gotMutex) mutex_.release();
}

// Keeps a single ".BAK". An older one is first packed into a stamped archive when zipDays is not
// 0, then removed to make room for the rename. The log must be closed by now; the next openFile
// creates a new one.
void CDebug::rotate() {
  CString backup;
  backup.Format("%s.BAK", logFilePath_.GetString());
  if (exists(backup)) {
    if (settings_.zipDays != 0) {
      purgeArchives();
      CString archive;
      archive.Format("%s.%s.GZ", logFilePath_.GetString(), stampNow().c_str());
      GzipFile(backup, archive, kGzipLevel);
    }
    std::remove(nativeFilePath(backup).c_str());
  }
  std::error_code ec;
  fs::rename(nativeFilePath(logFilePath_), nativeFilePath(backup), ec);
}

// Removes archives older than zipDays, judging age by the stamp in the name and not by the file's
// own times.
void CDebug::purgeArchives() {
  const fs::path log = nativeFilePath(logFilePath_);
  const std::string prefix = log.filename().string() + ".";
  // For example 7 days give 604800000 ms.
  const std::int64_t keepMs = static_cast<std::int64_t>(settings_.zipDays) * kMsPerDay;
  const std::int64_t now = nowMs();
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields an empty loop instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(log.parent_path(), ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    // "<log file>.*.GZ", matched as Windows does, without regard to case.
    if (name.size() < prefix.size() + 3 ||
        strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) != 0 ||
        strcasecmp(name.c_str() + name.size() - 3, ".GZ") != 0)
      continue;
    // The third dot-separated part is the stamp.
    size_t first = name.find('.');
    size_t second = first == std::string::npos ? first : name.find('.', first + 1);
    if (second == std::string::npos) continue;
    const size_t third = name.find('.', second + 1);
    // In "app.log.20240131090507.GZ" the second dot follows "log" and the third precedes "GZ",
    // which leaves the 14 digits between them.
    const std::string stamp = name.substr(
        second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    const std::int64_t at = stampMs(stamp);
    // stampMs gives -1 for a part that is no stamp, so such files are kept.
    if (at >= 0 && now - at > keepMs) fs::remove(entry.path(), ec);
  }
}

bool CDebug::SaveCopy(const char* fileName) {
  // Flushed first so that lines still in the queue get into the copy. A null or empty name stops
  // after that and counts as success.
  Flush();
  if (fileName == nullptr || *fileName == '\0') return true;
  std::error_code ec;
  return fs::copy_file(nativeFilePath(logFilePath_), nativeFilePath(fileName),
                       fs::copy_options::overwrite_existing, ec);
}

}  // namespace KavrelLog
