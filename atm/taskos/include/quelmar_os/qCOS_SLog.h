#pragma once
// qCOS_SLog: error entries in the Windows event log under a source name
// ("QUELMAR" by default); putInformation writes an information entry. The first string of every
// entry is the source name, the second the time stamp. Owned by its user; one thread at a time.
// Output operations answer 1 when the event was reported, else 0; none
// throws.

#include <cstdint>

#include "quelmar_os/qCOS_BLog.h"

class qCOS_SLog {
 public:
  static constexpr int kSourceSize = 256;

  explicit qCOS_SLog(const char* source);
  qCOS_SLog();
  virtual ~qCOS_SLog();
  qCOS_SLog(const qCOS_SLog&) = delete;
  qCOS_SLog& operator=(const qCOS_SLog&) = delete;

  void qCOS_SLog_Attach(const char* source);
  const char* qCOS_SLog_GetSource() const { return source_; }

  int qCOS_SLog_PutText(const char* text);
  int qCOS_SLog_PutText(const char* text1, const char* text2);
  int qCOS_SLog_PutLong(const char* text, long value);
  int qCOS_SLog_PutDump(const char* name, const void* data, std::uint32_t length);
  // As qCOS_SLog_PutText, as an information entry (what went well).
  int putInformation(const char* text1, const char* text2);

 protected:
  // Reports an error event (category 0, id 0) with the strings (the first
  // replaced by the source name) and the raw data.
  int qCOS_SLog_Event(const char** strings, int count, const void* data, std::uint32_t length);

 private:
  int report(std::uint16_t type, const char** strings, int count, const void* data,
             std::uint32_t length);

  char source_[kSourceSize] = {};
  qCOS_BLog stamp_;
};
