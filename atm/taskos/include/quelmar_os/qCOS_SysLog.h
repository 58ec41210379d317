#pragma once
// qCOS_SysLog: the asynchronous system log. Any task packs a text, a number
// or bytes with a level into a qtCOS_SysRecord and posts it as
// qCOS_MSG_SYSLOG; the receiving (root) task writes it with qCOS_SysLog_Pop
// into the daily file "<folder><name>\yyyy-mm-dd.SYSLOG". Records come from
// one private heap of this library, so any thread and library may make and
// free them; the receiver of a posted record owns it. The object has no
// state; Thread: any.

#include <cstddef>
#include <cstdint>

#include "heaps/Heaps.h"

class qCOS_Task;

// The record as passed by pointer; its layout is fixed.
struct qtCOS_SysRecord {
  std::uint32_t kind;  // 1 text, 2 text and number, 3 two texts, 4 text and data
  std::uint32_t time;  // seconds since 1970
  std::uint32_t level;
  std::uint32_t number;  // kind 2: the number; kind 4: the data length
  char text[256];
  std::uint8_t data[1752];  // kind 3: the second text; kind 4: the bytes
};
static_assert(sizeof(qtCOS_SysRecord) == 2024);
static_assert(offsetof(qtCOS_SysRecord, text) == 16);
static_assert(offsetof(qtCOS_SysRecord, data) == 272);

class qCOS_SysLog {
 public:
  static constexpr std::uint32_t kText = 1;
  static constexpr std::uint32_t kNumber = 2;
  static constexpr std::uint32_t kTwoTexts = 3;
  static constexpr std::uint32_t kData = 4;
  static constexpr std::uint32_t kMaxData = 1752;

  // The private record heap; created with the first record.
  static platform::heaps::HeapHandle m_hHeap;

  // Each posts a new record to the task (nothing for a null task or when no
  // record can be had); a record whose post failed is freed at once.
  void qCOS_SysLog_Msg(qCOS_Task* task, std::uint32_t level, const char* text);
  void qCOS_SysLog_Txt(qCOS_Task* task, std::uint32_t level, const char* text, const char* text2);
  void qCOS_SysLog_Num(qCOS_Task* task, std::uint32_t level, const char* text,
                       std::uint32_t number);
  void qCOS_SysLog_Data(qCOS_Task* task, std::uint32_t level, const char* text, const void* data,
                        std::uint32_t length);

  // Writes the record into the daily file of `name` under `folder` (which
  // ends in '\') when its level is below the configured level (a configured
  // level of 0 writes nothing), then frees it in
  // every case. Thread: the receiving task's.
  void qCOS_SysLog_Pop(const char* name, const char* folder, std::uint32_t configuredLevel,
                       qtCOS_SysRecord* record);

  // Frees a record nobody will handle; null is ignored.
  static void freeRecord(qtCOS_SysRecord* record) { DeleteSysRecord(record); }

 protected:
  static qtCOS_SysRecord* NewSysRecord();
  static void DeleteSysRecord(qtCOS_SysRecord* record);

 private:
  void post(qCOS_Task* task, qtCOS_SysRecord* record);
};

// The operations on a temporary qCOS_SysLog; no exception escapes.
void qCOS_SYSLOGMSG(qCOS_Task* task, std::uint32_t level, const char* text);
void qCOS_SYSLOGTXT(qCOS_Task* task, std::uint32_t level, const char* text, const char* text2);
void qCOS_SYSLOGNUM(qCOS_Task* task, std::uint32_t level, const char* text, std::uint32_t number);
void qCOS_SYSLOGDATA(qCOS_Task* task, std::uint32_t level, const char* text, const void* data,
                     std::uint32_t length);
