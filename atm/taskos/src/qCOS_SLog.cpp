/*
 * Sends entries to the event log under a source name. The Put calls refresh stamp_, build a list
 * of source, time and texts, and hand it to report, which opens the event source for that one
 * entry. qCOS_SLog_Event logs errors, putInformation logs information, and a dump travels as
 * binary data beside the strings. An invalid source or an exception gives 0.
 */
#include "quelmar_os/qCOS_SLog.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "eventlog/EventLog.h"
#include "quelmar_data/qCDATA_Text.h"

namespace {
constexpr const char* kDefaultSource = "QUELMAR";
}

qCOS_SLog::qCOS_SLog(const char* source) { qCOS_SLog_Attach(source); }
qCOS_SLog::qCOS_SLog() { qCOS_SLog_Attach(kDefaultSource); }
qCOS_SLog::~qCOS_SLog() = default;

void qCOS_SLog::qCOS_SLog_Attach(const char* source) {
  qCDATA_Copy(source != nullptr ? source : "", source_, kSourceSize);
}

int qCOS_SLog::qCOS_SLog_Event(const char** strings, int count, const void* data,
                               std::uint32_t length) {
  return report(platform::eventlog::EVENTLOG_ERROR_TYPE, strings, count, data, length);
}

int qCOS_SLog::report(std::uint16_t type, const char** strings, int count, const void* data,
                      std::uint32_t length) {
  try {
    namespace el = platform::eventlog;
    const el::EventSource source(source_);
    if (!source.valid()) return 0;
    std::vector<std::string> texts;
    // Entry 0 is replaced by source_ whatever the caller put there, and a null entry becomes an
    // empty string. `strings` must hold at least `count` entries.
    for (int i = 0; i < count; ++i)
      texts.emplace_back(i == 0 ? source_ : (strings[i] != nullptr ? strings[i] : ""));
    std::span<const std::uint8_t> bytes;
    // With null data the length is ignored and the entry carries no bytes.
    if (data != nullptr) bytes = {static_cast<const std::uint8_t*>(data), length};
    return source.report(type, 0, 0, texts, bytes) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int qCOS_SLog::qCOS_SLog_PutText(const char* text) {
  // Only the time of this qCOS_BLog is used, so it needs no target buffer. It must be refreshed
  // before the entry is sent, or the entry would show an earlier time.
  stamp_.qCOS_BLog_Open();
  const char* strings[] = {source_, stamp_.qCOS_BLog_Stamp(), text};
  return qCOS_SLog_Event(strings, 3, nullptr, 0);
}

int qCOS_SLog::qCOS_SLog_PutText(const char* text1, const char* text2) {
  stamp_.qCOS_BLog_Open();
  const char* strings[] = {source_, stamp_.qCOS_BLog_Stamp(), text1, text2};
  return qCOS_SLog_Event(strings, 4, nullptr, 0);
}

int qCOS_SLog::putInformation(const char* text1, const char* text2) {
  stamp_.qCOS_BLog_Open();
  const char* strings[] = {source_, stamp_.qCOS_BLog_Stamp(), text1, text2};
  return report(platform::eventlog::EVENTLOG_INFORMATION_TYPE, strings, 4, nullptr, 0);
}

int qCOS_SLog::qCOS_SLog_PutLong(const char* text, long value) {
  char number[24];
  // The value passes through int, so where long has 64 bits only the low 32 are logged: 4294967297
  // appears as 1.
  std::snprintf(number, sizeof number, "%d", static_cast<int>(value));
  return qCOS_SLog_PutText(text, number);
}

int qCOS_SLog::qCOS_SLog_PutDump(const char* name, const void* data, std::uint32_t length) {
  stamp_.qCOS_BLog_Open();
  // The name goes into the strings, while the dumped bytes are passed on raw and not formatted as
  // hex.
  const char* strings[] = {source_, stamp_.qCOS_BLog_Stamp(), name};
  return qCOS_SLog_Event(strings, 3, data, length);
}
