#pragma once
// The line format of the stand-in event log, and a reader for tests and
// tools. One entry is one line of tab-separated fields:
//   time  type  category  event-id  pid  string-count  string...  data-hex
// The type is a name (ERROR, WARNING, INFORMATION, AUDIT_SUCCESS,
// AUDIT_FAILURE, SUCCESS) or a decimal number; the data is lower-case hex,
// empty when there is none. Inside strings a backslash, tab, CR and newline
// are written \\ \t \r \n and other control bytes \xHH, so an entry never
// spans lines. Thread: any.

#include <string>
#include <vector>

#include "eventlog/EventLog.h"

namespace platform::eventlog {

// Escapes one string for a field, and back. unescapeField is false on a bad
// escape sequence.
std::string escapeField(const std::string& text);
bool unescapeField(const std::string& field, std::string& text);

// The line for an entry, without the newline. Applies the bounds of
// EventLog.h (kMaxStringBytes, kMaxStrings, kMaxDataBytes).
std::string formatLine(const Entry& entry);

// Parses a line written by formatLine (without its newline). The source is
// not part of the line; it is left as it was in `entry`.
bool parseLine(const std::string& line, Entry& entry, std::string* error = nullptr);

struct ReadResult {
  bool ok = false;
  std::string error;
  std::vector<Entry> entries;  // in file order
  std::size_t badLines = 0;    // lines that did not parse, skipped
};

// Reads every entry of a source's log (none when it has no file yet). Reads
// under a shared flock so that no half-written line is seen.
ReadResult readLog(const std::string& source);

}  // namespace platform::eventlog
