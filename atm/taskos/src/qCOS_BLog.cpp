/*
 * Formats time-stamped text and hex dump lines into a char buffer that the caller supplies and
 * must keep alive, since only its address is stored. The text calls refresh stamp_ through
 * qCOS_BLog_Open and then overwrite the buffer from its start, while append adds behind what is
 * there. A dump of several lines points the object at a local line for a while, so two threads
 * must not use one object at once.
 */
#include "quelmar_os/qCOS_BLog.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
constexpr std::uint32_t kDumpBlock = 8;
}

qCOS_BLog::qCOS_BLog(char* target, std::size_t size) : target_(target), size_(size) {}
qCOS_BLog::qCOS_BLog() = default;
qCOS_BLog::~qCOS_BLog() = default;

void qCOS_BLog::qCOS_BLog_Attach(char* target, std::size_t size) {
  target_ = target;
  size_ = size;
}

void qCOS_BLog::makeStamp(char* buffer, std::size_t size) {
  qCOS_DTFormat(static_cast<long>(std::time(nullptr)))
      .qCOS_DTFormat_DTAscii(buffer, static_cast<int>(size));
}

int qCOS_BLog::qCOS_BLog_Open() {
  try {
    time_.qCOS_DTFormat_Attach(static_cast<long>(std::time(nullptr)));
    time_.qCOS_DTFormat_DTAscii(stamp_, kStampSize);
  } catch (...) {
  }
  return 1;
}

void qCOS_BLog::append(const char* text) {
  if (target_ == nullptr || size_ == 0) return;
  // The search stops at size_ - 1, so the room left for snprintf is at least 1 even when the
  // buffer is full.
  const std::size_t used = strnlen(target_, size_ - 1);
  std::snprintf(target_ + used, size_ - used, "%s\n", text);
}

int qCOS_BLog::qCOS_BLog_PutText(const char* text) {
  qCOS_BLog_Open();
  if (target_ != nullptr && size_ > 0)
    std::snprintf(target_, size_, "%s %s\n", stamp_, text != nullptr ? text : "");
  return 1;
}

int qCOS_BLog::qCOS_BLog_PutText(const char* text1, const char* text2) {
  qCOS_BLog_Open();
  if (target_ != nullptr && size_ > 0)
    std::snprintf(target_, size_, "%s %s %s\n", stamp_, text1 != nullptr ? text1 : "",
                  text2 != nullptr ? text2 : "");
  return 1;
}

int qCOS_BLog::qCOS_BLog_PutLong(const char* text, long value) {
  char number[24];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(value));
  return qCOS_BLog_PutText(text, number);
}

int qCOS_BLog::qCOS_BLog_PutDumpLine(std::uint32_t offset, const void* data, std::uint32_t count) {
  if (target_ == nullptr || size_ == 0) return 1;
  if (count > kDumpBlock) count = kDumpBlock;
  // `offset` counts from the start of the whole dump; `data` must not be null here, which the dump
  // methods check first.
  const auto* bytes = static_cast<const unsigned char*>(data) + offset;
  char line[kDumpLineSize + 8];
  int n = std::snprintf(line, sizeof line, ">>%08ld  ", static_cast<long>(offset));
  for (std::uint32_t i = 0; i < count; ++i)
    n += std::snprintf(line + n, sizeof line - n, " %02x ", bytes[i]);
  // A missing byte takes four blanks, the width of one printed byte, so the text column of a short
  // last line stays aligned.
  for (std::uint32_t i = count; i < kDumpBlock; ++i) {
    std::memcpy(line + n, "    ", 4);
    n += 4;
  }
  for (std::uint32_t i = 0; i < count; ++i)
    line[n++] = bytes[i] < 0x20 ? '.' : static_cast<char>(bytes[i]);
  line[n] = '\0';
  std::snprintf(target_, size_, "%s", line);
  return 1;
}

int qCOS_BLog::qCOS_BLog_PutDump(const char* name, const void* data, std::uint32_t length) {
  qCOS_BLog_PutText(name);
  if (data == nullptr || target_ == nullptr || size_ == 0) return 1;
  char* const target = target_;
  const std::size_t size = size_;
  char line[kDumpLineSize + 8];
  target_ = line;
  size_ = sizeof line;
  // Length 12 gives full = 8: the pass at 0 takes 8 bytes, the pass at 8 takes 12 - 8 = 4. Length
  // 16 gives full = 16, and the pass at 16 finds count 0 and stops.
  const std::uint32_t full = length / kDumpBlock * kDumpBlock;
  for (std::uint32_t at = 0; at <= length; at += kDumpBlock) {
    const std::uint32_t count = at < full ? kDumpBlock : length - full;
    if (count == 0) break;
    qCOS_BLog_PutDumpLine(at, data, count);
    // append writes to target_, so the caller's buffer is put back for it and the local line is
    // set again for the next pass.
    target_ = target;
    size_ = size;
    append(line);
    target_ = line;
    size_ = sizeof line;
  }
  target_ = target;
  size_ = size;
  return 1;
}
