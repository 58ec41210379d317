/*
 * Turns .reg text into an ordered list of changes and writes such a list to the hive stores. The
 * text is first joined into logical lines; Parser then walks them, and the key line last read
 * decides where the value lines after it belong. A line that does not fit throws ParseError from
 * any depth, and parseRegFile turns it into a Status, so the caller gets the whole list or none of
 * it. applyRegFile is a separate second step that sorts the list by hive and gives each store its
 * share in one call.
 */
#include "registry/RegFile.h"

#include <optional>

namespace platform::registry {

namespace {

struct Line {
  std::string text;
  // The first physical line of a wrapped one, so an error in a long hex list names the line where
  // the value starts.
  int number;
};

struct ParseError {
  int line;
  std::string text;
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Folds only s, and only ASCII, so prefix must be given in lower case: "DWORD:1" matches "dword:",
// but a prefix of "DWORD:" would match nothing.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes 1 to 8 digits, so the shifts cannot push a digit out of the 32 bits. "1F" goes from 1 to 1
// * 16 + 15 = 31; an empty text is refused, not read as 0.
std::optional<std::uint32_t> parseHex32(std::string_view s) {
  if (s.empty() || s.size() > 8) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : s) {
    int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    n = (n << 4) | static_cast<std::uint32_t>(d);
  }
  return n;
}

// Physical lines become logical ones: a line that ends in a backslash goes on
// in the next (regedit wraps long hex lists so).
std::vector<Line> logicalLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<Line> lines;
  bool continued = false;
  int number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    ++number;
    start = end + 1;
    // The indent of a continuation line is layout, not data: "hex:01,02,\" followed by "  03"
    // becomes "hex:01,02,03".
    std::string_view part = continued ? trim(raw) : raw;
    if (continued) {
      lines.back().text += part;
    } else {
      lines.push_back({std::string(part), number});
    }
    std::string_view whole = trim(lines.back().text);
    // A comment that happens to end in a backslash must not swallow the line after it. The test
    // looks at the joined text, so a list can run over many lines.
    continued = !whole.empty() && whole.front() != ';' && whole.back() == '\\';
    if (continued) {
      whole.remove_suffix(1);
      // whole points into the string being replaced, so a separate copy is built before the
      // assignment.
      lines.back().text = std::string(whole);
    }
  }
  return lines;
}

class Parser {
 public:
  // Meant for one run per Parser, since section_ and changes_ carry state from line to line and
  // the list is moved out at the end.
  std::vector<RegFileChange> run(std::string_view text) {
    bool first = true;
    for (const Line& line : logicalLines(text)) {
      line_ = line.number;
      std::string_view s = trim(line.text);
      if (s.empty() || s.front() == ';') continue;
      // The header counts only as the first line that is neither blank nor a comment, and must
      // match exactly. Further down it falls through to the failure below.
      if (first && (s == "Windows Registry Editor Version 5.00" || s == "REGEDIT4")) {
        first = false;
        continue;
      }
      first = false;
      if (s.front() == '[') {
        keyLine(s);
      } else if (s.front() == '"' || s.front() == '@') {
        valueLine(s);
      } else {
        fail("not a key, a value or a comment: " + std::string(s.substr(0, 60)));
      }
    }
    return std::move(changes_);
  }

 private:
  [[noreturn]] void fail(std::string text) const { throw ParseError{line_, std::move(text)}; }

  void add(Hive hive, Change change) { changes_.push_back({hive, std::move(change), line_}); }

  // The caller passes a trimmed line that starts with '[', so with ']' at the end it has at least
  // two characters. Text after the bracket, even a comment, fails the line.
  void keyLine(std::string_view s) {
    if (s.back() != ']') fail("a key line must end with ']'");
    s = trim(s.substr(1, s.size() - 2));
    bool remove = !s.empty() && s.front() == '-';
    if (remove) s.remove_prefix(1);
    auto rooted = parseRootedKey(s);
    if (!rooted) fail(rooted.errorText());
    auto parts = splitKeyPath(rooted.value().path);
    if (!parts) fail(parts.errorText());
    // Split and joined again so that the change and the section hold the path with single
    // backslashes.
    std::string path = joinKeyPath(parts.value());
    Hive hive = rooted.value().hive;
    if (remove) {
      // "[-HKCU\]" splits into no parts and would name the whole hive. The same path without the
      // minus is accepted, since values may sit at the root.
      if (path.empty()) fail("a root key cannot be deleted");
      // The true allows for a missing key, so a file that removes old keys can be imported twice.
      add(hive, Change::deleteKey(path, true));
      // Values after a deleted key have no key to go to; with no section set, valueLine refuses
      // them instead of adding them to an earlier key.
      section_.reset();
    } else {
      add(hive, Change::createKey(path));
      section_ = Section{hive, path};
    }
  }

  // A quoted text from s[i] == '"'; i ends after the closing quote.
  std::string quoted(std::string_view s, size_t& i) const {
    std::string out;
    for (++i; i < s.size(); ++i) {
      char c = s[i];
      if (c == '"') {
        ++i;
        return out;
      }
      if (c == '\\') {
        // A backslash as the last character escapes nothing, so it ends in the "not closed"
        // failure.
        if (i + 1 >= s.size()) break;
        char next = s[++i];
        if (next != '\\' && next != '"')
          fail(std::string("unknown escape \\") + next + " (only \\\\ and \\\" are allowed)");
        c = next;
      }
      out += c;
    }
    fail("a quoted text is not closed");
  }

  void endOfValue(std::string_view rest) const {
    rest = trim(rest);
    if (!rest.empty() && rest.front() != ';')
      fail("unexpected text after the value: " + std::string(rest.substr(0, 40)));
  }

  void valueLine(std::string_view s) {
    if (!section_) fail("a value outside a key section");
    size_t i = 0;
    std::string name;
    if (s.front() == '@') {
      // The name stays empty, which stands for the default value; a quoted "" gives the same name.
      i = 1;
    } else {
      name = quoted(s, i);
      if (Status ok = checkValueName(name); !ok) fail(ok.text());
    }
    std::string_view rest = trim(s.substr(i));
    if (rest.empty() || rest.front() != '=') fail("'=' expected after the value name");
    rest = trim(rest.substr(1));
    const std::string& key = section_->path;
    // Tested before data(), which knows no "-" form. An empty rest passes this test and fails
    // there as unknown data.
    if (rest.substr(0, 1) == "-") {
      endOfValue(rest.substr(1));
      add(section_->hive, Change::deleteValue(key, name, true));
      return;
    }
    add(section_->hive, Change::writeValue(key, name, data(rest)));
  }

  Value data(std::string_view rest) const {
    // Quoted text is handled before the cut at ';' below, because a semicolon inside the quotes
    // belongs to the text.
    if (!rest.empty() && rest.front() == '"') {
      size_t i = 0;
      std::string text = quoted(rest, i);
      endOfValue(rest.substr(i));
      return Value::text(text);
    }
    std::string_view body = rest.substr(0, rest.find(';'));
    if (startsWithNoCase(body, "dword:")) {
      auto n = parseHex32(trim(body.substr(6)));
      if (!n) fail("a dword needs 1 to 8 hex digits: " + std::string(trim(body.substr(6))));
      return Value::dword(*n);
    }
    ValueType type = ValueType::Binary;
    if (startsWithNoCase(body, "hex(")) {
      // The type code is hex as well. For "hex(b):00" close is 5, the code is "b" = 11, and
      // dropping close + 2 = 7 characters leaves "00".
      size_t close = body.find("):");
      auto code =
          close == std::string_view::npos ? std::nullopt : parseHex32(body.substr(4, close - 4));
      if (!code) fail("bad hex(type): prefix");
      type = static_cast<ValueType>(*code);
      body.remove_prefix(close + 2);
    } else if (startsWithNoCase(body, "hex:")) {
      body.remove_prefix(4);
    } else {
      fail("unknown value data: " + std::string(rest.substr(0, 40)));
    }
    return Value{type, bytes(body)};
  }

  std::vector<std::uint8_t> bytes(std::string_view list) const {
    std::vector<std::uint8_t> out;
    list = trim(list);
    // "hex:" with nothing after it is a valid value of no bytes.
    if (list.empty()) return out;
    size_t start = 0;
    // The <= gives a list that ends in a comma one more, empty item, which parseHex32 refuses;
    // "01," and "01,,02" both fail.
    while (start <= list.size()) {
      size_t comma = list.find(',', start);
      if (comma == std::string_view::npos) comma = list.size();
      std::string_view item = trim(list.substr(start, comma - start));
      // Two digits at most, so the narrowing to a byte below loses nothing; "1, ff" gives 1 and
      // 255.
      auto n = item.size() <= 2 ? parseHex32(item) : std::nullopt;
      if (!n) fail("bad hex byte '" + std::string(item.substr(0, 10)) + "'");
      out.push_back(static_cast<std::uint8_t>(*n));
      start = comma + 1;
    }
    return out;
  }

  struct Section {
    Hive hive;
    std::string path;
  };
  // Empty until the first key line and again after a delete line.
  std::optional<Section> section_;
  std::vector<RegFileChange> changes_;
  int line_ = 0;
};

}  // namespace

Result<std::vector<RegFileChange>> parseRegFile(std::string_view text) {
  try {
    return Parser().run(text);
  } catch (const ParseError& e) {
    return Status(Error::InvalidArgument, "line " + std::to_string(e.line) + ": " + e.text);
  }
}

Status applyRegFile(const std::vector<RegFileChange>& changes) {
  constexpr Hive kHives[] = {Hive::LocalMachine, Hive::CurrentUser};
  std::vector<Change> perHive[2];
  // The index must match kHives. File order is kept within a hive but not between hives: the HKLM
  // changes go first wherever they stand in the file.
  for (const auto& c : changes) perHive[c.hive == Hive::LocalMachine ? 0 : 1].push_back(c.change);
  // Every store is opened before the first change, so that a damaged or
  // unusable file stops the import while nothing is written yet.
  std::shared_ptr<Store> stores[2];
  for (int h = 0; h < 2; ++h) {
    if (perHive[h].empty()) continue;
    auto store = Store::open(kHives[h]);
    if (!store) return store.status();
    stores[h] = store.value();
  }
  std::string written;
  for (int h = 0; h < 2; ++h) {
    if (!stores[h]) continue;
    Status s = stores[h]->apply(perHive[h]);
    if (!s) {
      if (written.empty()) return s;
      // Each hive has its own transaction, so a failure in the second cannot undo the first; the
      // text tells the user what has already changed.
      return Status(s.error(), s.text() + " (the changes to " + written + " were made)");
    }
    written = hiveName(kHives[h]);
  }
  return {};
}

}  // namespace platform::registry
