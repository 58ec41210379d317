/*
 * Converts an entry to its one line of text and back, and reads whole logs. formatLine bounds and
 * escapes the strings, so a tab or newline inside them cannot be taken for a separator; parseLine
 * can therefore split at tabs first and unescape each string afterwards. readLog gets the file's
 * content from detail::readWhole, cuts it at newlines and hands each piece to parseLine. A line
 * that fails is counted and skipped, and reading goes on with the next one.
 */
#include "eventlog/EventLogReader.h"

#include <algorithm>
#include <charconv>

#include "eventlog/LogFile.h"

namespace platform::eventlog {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr char kEllipsis[] = "\xE2\x80\xA6";  // "…"

struct TypeName {
  std::uint16_t type;
  const char* name;
};
constexpr TypeName kTypeNames[] = {
    {EVENTLOG_SUCCESS, "SUCCESS"},
    {EVENTLOG_ERROR_TYPE, "ERROR"},
    {EVENTLOG_WARNING_TYPE, "WARNING"},
    {EVENTLOG_INFORMATION_TYPE, "INFORMATION"},
    {EVENTLOG_AUDIT_SUCCESS, "AUDIT_SUCCESS"},
    {EVENTLOG_AUDIT_FAILURE, "AUDIT_FAILURE"},
};

std::string typeName(std::uint16_t type) {
  for (const TypeName& t : kTypeNames)
    if (t.type == type) return t.name;
  // A type without a name is written in decimal, so 0x20 becomes "32", which parseType reads back
  // as a number.
  return std::to_string(type);
}

template <typename T>
bool parseNumber(const std::string& s, T& value) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The number must fill the whole field, so "12x" fails. from_chars also refuses what does not
  // fit the type: "70000" or "-1" for a 16-bit unsigned category.
  return ec == std::errc() && end == s.data() + s.size();
}

bool parseType(const std::string& s, std::uint16_t& type) {
  for (const TypeName& t : kTypeNames) {
    if (s == t.name) {
      type = t.type;
      return true;
    }
  }
  return parseNumber(s, type);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Cuts at a character boundary so that a cut string is still valid UTF-8.
std::string bounded(const std::string& s) {
  if (s.size() <= kMaxStringBytes) return s;
  // Leaves room for the three bytes of the ellipsis: 4096 - 3 = 4093. In a text of two-byte
  // letters, byte 4093 is the second half of one, so the loop below steps back to 4092 and the
  // result has 4095 bytes.
  std::size_t cut = kMaxStringBytes - (sizeof kEllipsis - 1);
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut) + kEllipsis;
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      // What follows the last tab is a field even when it is empty, so an entry without data still
      // yields its last field.
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

std::string escapeField(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      // The backslash must be escaped too; otherwise a backslash and a "t" in the text would come
      // back as a tab.
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // Bytes from 0x80 up are copied as they are, so UTF-8 text stays readable in the file. An
        // escape byte, 0x1B, becomes \x1b.
        if (u < 0x20 || u == 0x7F) {
          out += "\\x";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

bool unescapeField(const std::string& field, std::string& text) {
  text.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (c != '\\') {
      text += c;
      continue;
    }
    // A backslash at the end of the field has nothing to escape.
    if (++i >= field.size()) return false;
    switch (field[i]) {
      case '\\':
        text += '\\';
        break;
      case 't':
        text += '\t';
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 'x': {
        // Here i stands on the "x", and both hex digits must lie inside the field.
        if (i + 2 >= field.size()) return false;
        int hi = hexValue(field[i + 1]);
        int lo = hexValue(field[i + 2]);
        if (hi < 0 || lo < 0) return false;
        text += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

std::string formatLine(const Entry& entry) {
  // The count written is the bounded one. It must equal the number of string fields that follow,
  // because parseLine refuses the line otherwise.
  const std::size_t count = std::min(entry.strings.size(), kMaxStrings);
  std::string line = entry.timeStamp;
  line += '\t';
  line += typeName(entry.type);
  line += '\t';
  line += std::to_string(entry.category);
  line += '\t';
  line += std::to_string(entry.eventId);
  line += '\t';
  line += std::to_string(entry.processId);
  line += '\t';
  line += std::to_string(count);
  for (std::size_t i = 0; i < count; ++i) {
    line += '\t';
    line += escapeField(bounded(entry.strings[i]));
  }
  line += '\t';
  const std::size_t bytes = std::min(entry.data.size(), kMaxDataBytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    line += kHex[entry.data[i] >> 4];
    line += kHex[entry.data[i] & 0xF];
  }
  return line;
}

bool parseLine(const std::string& line, Entry& entry, std::string* error) {
  const std::vector<std::string> f = splitTabs(line);
  // Six leading fields and the data field make seven, the least a line has when it holds no
  // strings.
  if (f.size() < 7) return fail(error, "too few fields");
  // Parsed into a local entry, so a line that fails leaves the caller's entry untouched.
  Entry e;
  e.source = entry.source;
  e.timeStamp = f[0];
  if (!parseType(f[1], e.type)) return fail(error, "bad type: " + f[1]);
  if (!parseNumber(f[2], e.category)) return fail(error, "bad category: " + f[2]);
  if (!parseNumber(f[3], e.eventId)) return fail(error, "bad event id: " + f[3]);
  if (!parseNumber(f[4], e.processId)) return fail(error, "bad process id: " + f[4]);
  std::size_t count = 0;
  // The fields beyond the fixed seven are the strings: a line of eight fields must give a count of
  // 1. This also keeps f[6 + i] below the data field.
  if (!parseNumber(f[5], count) || count != f.size() - 7)
    return fail(error, "string count does not match the fields");
  for (std::size_t i = 0; i < count; ++i) {
    std::string s;
    if (!unescapeField(f[6 + i], s))
      return fail(error, "bad escape in string " + std::to_string(i));
    e.strings.push_back(std::move(s));
  }
  const std::string& hex = f.back();
  if (hex.size() % 2 != 0) return fail(error, "odd length of data");
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = hexValue(hex[i]);
    int lo = hexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return fail(error, "bad hex in data");
    e.data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  entry = std::move(e);
  return true;
}

ReadResult readLog(const std::string& source) {
  ReadResult r;
  std::string why;
  if (!isValidSourceName(source, &why)) {
    r.error = why;
    return r;
  }
  std::string content;
  bool missing = false;
  // A missing file returns true with empty content, so the loop below does not run and the result
  // is ok with no entries.
  if (!detail::readWhole(logFilePath(source), content, missing, r.error)) return r;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t nl = content.find('\n', start);
    if (nl == std::string::npos) {
      ++r.badLines;  // a last line without its newline was never finished
      break;
    }
    Entry e;
    e.source = source;
    if (parseLine(content.substr(start, nl - start), e))
      r.entries.push_back(std::move(e));
    else
      ++r.badLines;
    start = nl + 1;
  }
  r.ok = true;
  return r;
}

}  // namespace platform::eventlog
