#pragma once
// qCOS_FLog: appends stamped lines and byte dumps to a text file, opening
// and closing it for every call. The file name is cleaned on attach: in the
// file name every blank and ?|><*" becomes '_'; in its folders only ?|><*"
// does, so a folder with blanks (c:\Program Files\) stays as it is. Owned by
// its user; one thread at a time. Operations answer 1 when every write
// succeeded, else 0; none throws.

#include <cstdint>
#include <ctime>

#include "quelmar_os/qCOS_BLog.h"
#include "quelmar_os/qCOS_WIN32File.h"

class qCOS_FLog {
 public:
  static constexpr int kLineSize = 256;
  static constexpr int kNameSize = 1024;

  explicit qCOS_FLog(const char* name);
  qCOS_FLog();
  virtual ~qCOS_FLog();
  qCOS_FLog(const qCOS_FLog&) = delete;
  qCOS_FLog& operator=(const qCOS_FLog&) = delete;

  // Copies (at most 1,023 characters) and cleans the name.
  void qCOS_FLog_Attach(const char* name) { qCOS_FLog_Validate(name); }
  const char* qCOS_FLog_GetName() const { return name_; }
  void qCOS_FLog_SetDTime(std::time_t time) { time_ = time; }

  int qCOS_FLog_PutText(const char* text);
  int qCOS_FLog_PutText(const char* text1, const char* text2);
  int qCOS_FLog_PutLong(const char* text, long value);
  int qCOS_FLog_PutDump(const char* name, const void* data, std::uint32_t length);

 protected:
  void qCOS_FLog_Validate(const char* name);
  int qCOS_FLog_Open();
  void qCOS_FLog_Close();

 private:
  bool writeText(const char* text);
  int fail();

  qCOS_WIN32File file_;
  char line_[kLineSize] = {};
  std::time_t time_;
  qCOS_BLog stamp_;
  char name_[kNameSize] = {};
};
