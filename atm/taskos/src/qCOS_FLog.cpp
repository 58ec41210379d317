/*
 * Appends time-stamped text and hex dumps to a named file. Each Put call opens the file, writes
 * and closes it again, also on failure, so the file is not kept open from one Put to the next.
 * stamp_ is attached to line_: it supplies the time for the first line and formats each dump row
 * into line_, which is then written out.
 */
#include "quelmar_os/qCOS_FLog.h"

#include <cstdio>
#include <cstring>

#include "quelmar_data/qCDATA_Text.h"

namespace {

constexpr std::uint32_t kDumpBlock = 8;

// strchr also finds the terminating zero, so '\0' counts as bad; the loop in qCOS_FLog_Validate
// ends before it gets there.
bool badInName(char c) { return std::strchr("?|><*\"", c) != nullptr; }

}  // namespace

qCOS_FLog::qCOS_FLog(const char* name) : time_(std::time(nullptr)) { qCOS_FLog_Validate(name); }

qCOS_FLog::qCOS_FLog() : time_(std::time(nullptr)) { stamp_.qCOS_BLog_Attach(line_, kLineSize); }

qCOS_FLog::~qCOS_FLog() { qCOS_FLog_Close(); }

void qCOS_FLog::qCOS_FLog_Validate(const char* name) {
  stamp_.qCOS_BLog_Attach(line_, kLineSize);
  name_[0] = '\0';
  if (name == nullptr) return;
  qCDATA_Copy(name, name_, kNameSize);
  // Blanks are replaced only after the last backslash, the other bad characters everywhere: "C:\my
  // logs\a b?.txt" becomes "C:\my logs\a_b_.txt".
  char* const fileName = std::strrchr(name_, '\\');
  char* const start = fileName != nullptr ? fileName + 1 : name_;
  for (char* c = name_; *c != '\0'; ++c) {
    if (badInName(*c) || (c >= start && *c == ' ')) *c = '_';
  }
}

int qCOS_FLog::qCOS_FLog_Open() {
  if (file_.qCOS_File_OpenAppend(name_) == 0) return 0;
  // The time is taken once for each open, so a dump carries one stamp on its name line and none on
  // its rows.
  stamp_.qCOS_BLog_Open();
  return 1;
}

void qCOS_FLog::qCOS_FLog_Close() { file_.qCOS_File_Close(); }

bool qCOS_FLog::writeText(const char* text) {
  return file_.qCOS_File_Write(text, static_cast<std::uint32_t>(std::strlen(text))) == 1;
}

int qCOS_FLog::fail() {
  // Text written before the failure stays in the file; closing here lets the next Put open it
  // afresh.
  qCOS_FLog_Close();
  return 0;
}

int qCOS_FLog::qCOS_FLog_PutText(const char* text) {
  try {
    if (qCOS_FLog_Open() == 0) return 0;
    if (!writeText(stamp_.qCOS_BLog_Stamp()) || !writeText(" ") ||
        !writeText(text != nullptr ? text : "") || file_.qCOS_File_Writeln() == 0)
      return fail();
    qCOS_FLog_Close();
    return 1;
  } catch (...) {
    return fail();
  }
}

int qCOS_FLog::qCOS_FLog_PutText(const char* text1, const char* text2) {
  try {
    if (qCOS_FLog_Open() == 0) return 0;
    if (!writeText(stamp_.qCOS_BLog_Stamp()) || !writeText(" ") ||
        !writeText(text1 != nullptr ? text1 : "") || !writeText(" ") ||
        !writeText(text2 != nullptr ? text2 : "") || file_.qCOS_File_Writeln() == 0)
      return fail();
    qCOS_FLog_Close();
    return 1;
  } catch (...) {
    return fail();
  }
}

int qCOS_FLog::qCOS_FLog_PutLong(const char* text, long value) {
  char number[24];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(value));
  return qCOS_FLog_PutText(text, number);
}

int qCOS_FLog::qCOS_FLog_PutDump(const char* name, const void* data, std::uint32_t length) {
  try {
    if (qCOS_FLog_Open() == 0) return 0;
    if (!writeText(stamp_.qCOS_BLog_Stamp()) || !writeText(" ") ||
        !writeText(name != nullptr ? name : "") || file_.qCOS_File_Writeln() == 0)
      return fail();
    if (data != nullptr) {
      for (std::uint32_t at = 0; at < length; at += kDumpBlock) {
        // Length 20 gives rows at 0, 8 and 16 with 8, 8 and 4 bytes.
        const std::uint32_t count = length - at < kDumpBlock ? length - at : kDumpBlock;
        // The row replaces the text in line_ and has no line end, so qCOS_File_Writeln has to
        // follow.
        stamp_.qCOS_BLog_PutDumpLine(at, data, count);
        if (!writeText(line_) || file_.qCOS_File_Writeln() == 0) return fail();
      }
    }
    qCOS_FLog_Close();
    return 1;
  } catch (...) {
    return fail();
  }
}
