/*
 * Hands log entries from the calling thread to a task that writes them later. The Msg, Txt, Num
 * and Data methods each pack a heap record, tag it with its kind and post it as qCOS_MSG_SYSLOG;
 * Pop, on the receiving side, appends it to a file named by date and frees it. Ownership travels
 * with the message: the sender frees a record that could not be queued, and the receiver frees the
 * rest.
 */
#include "quelmar_os/qCOS_SysLog.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "quelmar_data/qCDATA_Text.h"
#include "quelmar_data/qCOS_DTFormat.h"
#include "quelmar_os/qCOS_FLog.h"
#include "quelmar_os/qCOS_Heap.h"
#include "quelmar_os/qCOS_Path.h"
#include "quelmar_os/qCOS_Task.h"
#include "threads/Threads.h"

// Shared by all instances, because a record is allocated through one qCOS_SysLog object and may be
// freed through another.
platform::heaps::HeapHandle qCOS_SysLog::m_hHeap = nullptr;

qtCOS_SysRecord* qCOS_SysLog::NewSysRecord() {
  return static_cast<qtCOS_SysRecord*>(qCOS_HeapAlloc(&m_hHeap, sizeof(qtCOS_SysRecord)));
}

void qCOS_SysLog::DeleteSysRecord(qtCOS_SysRecord* record) { qCOS_HeapFree(&m_hHeap, record); }

void qCOS_SysLog::post(qCOS_Task* task, qtCOS_SysRecord* record) {
  int posted = 0;
  try {
    // This can block: PutMsg makes up to 10 tries with pauses growing from 10 to 100 ms, about 550
    // ms in all.
    posted = task->qCOS_Task_PutMsg(qCOS_MSG_SYSLOG, 0, reinterpret_cast<TaskLParam>(record));
  } catch (const platform::threads::ThreadExit&) {
    // The record is freed before the exception goes on, because it has to travel up to end the
    // thread.
    DeleteSysRecord(record);
    throw;
  } catch (...) {
    posted = 0;
  }
  // Once queued, the record belongs to the receiver, which may already have freed it, so it is not
  // touched here.
  if (posted == 0) DeleteSysRecord(record);
}

namespace {

// Sets the fields common to all kinds; number and data stay unset unless the caller fills them for
// its kind.
void fill(qtCOS_SysRecord* r, std::uint32_t kind, std::uint32_t level, const char* text) {
  r->kind = kind;
  r->time = static_cast<std::uint32_t>(std::time(nullptr));
  r->level = level;
  qCDATA_Copy(text != nullptr ? text : "", r->text, sizeof r->text);
}

}  // namespace

void qCOS_SysLog::qCOS_SysLog_Msg(qCOS_Task* task, std::uint32_t level, const char* text) {
  if (task == nullptr) return;
  qtCOS_SysRecord* r = NewSysRecord();
  if (r == nullptr) return;
  fill(r, kText, level, text);
  post(task, r);
}

void qCOS_SysLog::qCOS_SysLog_Txt(qCOS_Task* task, std::uint32_t level, const char* text,
                                  const char* text2) {
  if (task == nullptr) return;
  qtCOS_SysRecord* r = NewSysRecord();
  if (r == nullptr) return;
  fill(r, kTwoTexts, level, text);
  // The record has one text field, so the second text travels in the data bytes and Pop reads it
  // back as characters.
  qCDATA_Copy(text2 != nullptr ? text2 : "", reinterpret_cast<char*>(r->data), sizeof r->data);
  post(task, r);
}

void qCOS_SysLog::qCOS_SysLog_Num(qCOS_Task* task, std::uint32_t level, const char* text,
                                  std::uint32_t number) {
  if (task == nullptr) return;
  qtCOS_SysRecord* r = NewSysRecord();
  if (r == nullptr) return;
  fill(r, kNumber, level, text);
  r->number = number;
  post(task, r);
}

void qCOS_SysLog::qCOS_SysLog_Data(qCOS_Task* task, std::uint32_t level, const char* text,
                                   const void* data, std::uint32_t length) {
  if (task == nullptr) return;
  qtCOS_SysRecord* r = NewSysRecord();
  if (r == nullptr) return;
  fill(r, kData, level, text);
  // The length is settled before the copy: at most kMaxData bytes, and none for null data. The
  // count really copied goes into number, where Pop finds the size of the dump.
  if (length > kMaxData) length = kMaxData;
  if (data == nullptr) length = 0;
  if (length > 0) std::memcpy(r->data, data, length);
  r->number = length;
  post(task, r);
}

void qCOS_SysLog::qCOS_SysLog_Pop(const char* name, const char* folder,
                                  std::uint32_t configuredLevel, qtCOS_SysRecord* record) {
  if (record == nullptr) return;
  try {
    // A configured level of 0 turns writing off. Otherwise lower levels pass: with 3 configured,
    // levels 0 to 2 are written and 3 is dropped.
    if (configuredLevel != 0 && record->level < configuredLevel) {
      char date[16];
      // The day comes from the record, not the clock, so an entry posted just before midnight and
      // popped after it still goes to its own day's file.
      qCOS_DTFormat(static_cast<long>(record->time)).qCOS_DTFormat_Date(date, sizeof date);
      char path[qCOS_FLog::kNameSize];
      // No separator is put between folder and name, so the folder has to bring its own; the name
      // becomes the last directory above the dated file.
      std::snprintf(path, sizeof path, "%s%s\\%s.SYSLOG", folder != nullptr ? folder : "",
                    name != nullptr ? name : "", date);
      qCOS_FLog log(path);
      // The folders made are those of the path the log opens (cleaned the
      // same way), so that the file finds its folder.
      qCOS_CreatePath(log.qCOS_FLog_GetName());
      log.qCOS_FLog_SetDTime(static_cast<std::time_t>(record->time));
      // Forces an end to the text before it is read as a C string.
      record->text[sizeof record->text - 1] = '\0';
      switch (record->kind) {
        case kText:
          log.qCOS_FLog_PutText(record->text);
          break;
        case kNumber:
          log.qCOS_FLog_PutLong(record->text, static_cast<long>(record->number));
          break;
        case kTwoTexts:
          record->data[sizeof record->data - 1] = 0;
          log.qCOS_FLog_PutText(record->text, reinterpret_cast<const char*>(record->data));
          break;
        case kData:
          // The count is bounded again on reading, so the dump stays within the data field
          // whatever number holds.
          log.qCOS_FLog_PutDump(record->text, record->data,
                                record->number > kMaxData ? kMaxData : record->number);
          break;
        default:
          break;
      }
    }
  } catch (...) {
    // Freed below in every case.
  }
  DeleteSysRecord(record);
}

// Logging must not disturb its caller, so failures are swallowed here and in the three functions
// below; ThreadExit passes, since swallowing it would keep a stopping thread running.
void qCOS_SYSLOGMSG(qCOS_Task* task, std::uint32_t level, const char* text) {
  try {
    qCOS_SysLog().qCOS_SysLog_Msg(task, level, text);
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
  }
}

void qCOS_SYSLOGTXT(qCOS_Task* task, std::uint32_t level, const char* text, const char* text2) {
  try {
    qCOS_SysLog().qCOS_SysLog_Txt(task, level, text, text2);
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
  }
}

void qCOS_SYSLOGNUM(qCOS_Task* task, std::uint32_t level, const char* text, std::uint32_t number) {
  try {
    qCOS_SysLog().qCOS_SysLog_Num(task, level, text, number);
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
  }
}

// The bytes are copied into the record before this returns, so the caller may reuse its buffer at
// once.
void qCOS_SYSLOGDATA(qCOS_Task* task, std::uint32_t level, const char* text, const void* data,
                     std::uint32_t length) {
  try {
    qCOS_SysLog().qCOS_SysLog_Data(task, level, text, data, length);
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
  }
}
