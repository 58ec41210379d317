#pragma once
// qCOS_BLog: formats stamped log lines and byte dumps into a text buffer
// that the caller owns. Every output is bounded by the buffer size given
// with the buffer (a line that does not fit is cut). Owned by its user; one
// thread at a time. Output operations answer 1.

#include <cstddef>
#include <cstdint>

#include "quelmar_data/qCOS_DTFormat.h"

class qCOS_BLog {
 public:
  static constexpr int kStampSize = 192;
  // A dump line of 8 bytes is 52 characters.
  static constexpr int kDumpLineSize = 53;

  qCOS_BLog(char* target, std::size_t size);
  qCOS_BLog();
  virtual ~qCOS_BLog();
  qCOS_BLog(const qCOS_BLog&) = delete;
  qCOS_BLog& operator=(const qCOS_BLog&) = delete;

  void qCOS_BLog_Attach(char* target, std::size_t size);
  // Takes the current time into the stamp.
  int qCOS_BLog_Open();
  const char* qCOS_BLog_Stamp() const { return stamp_; }

  // "%s %s\n" (stamp, text), replacing what the target held.
  int qCOS_BLog_PutText(const char* text);
  int qCOS_BLog_PutText(const char* text1, const char* text2);
  int qCOS_BLog_PutLong(const char* text, long value);
  // A stamped header line with the name, then one dump line per 8 bytes.
  int qCOS_BLog_PutDump(const char* name, const void* data, std::uint32_t length);
  // One dump line of `count` (at most 8) bytes at data + offset.
  int qCOS_BLog_PutDumpLine(std::uint32_t offset, const void* data, std::uint32_t count);

  // The current local time in asctime's form without its line feed.
  static void makeStamp(char* buffer, std::size_t size);

 private:
  void append(const char* text);

  char* target_ = nullptr;
  std::size_t size_ = 0;
  qCOS_DTFormat time_;
  char stamp_[kStampSize] = {};
};
