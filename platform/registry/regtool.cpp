// regtool: reads and writes the stand-in registry from the command line, in
// the manner of Windows "reg". Exit code 0 on success, 1 with a message on
// stderr on failure.

#include <charconv>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/CaseFold.h"
#include "registry/KeyPath.h"
#include "registry/RegFile.h"
#include "registry/Registry.h"

namespace reg = platform::registry;

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  regtool query  KEY [/v name | /ve] [/s]\n"
    "  regtool add    KEY [/v name | /ve] [/t type] [/s separator] [/d data] [/f]\n"
    "  regtool delete KEY [/v name | /ve | /va] [/f]\n"
    "  regtool import FILE.reg\n"
    "KEY is ROOT[\\path], ROOT one of HKLM, HKCU, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER.\n"
    "Types: REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD,\n"
    "REG_BINARY, REG_NONE. DWORD and QWORD data is decimal or 0x hex; BINARY data is\n"
    "hex digits; MULTI_SZ items are separated by \\0 unless /s names a separator.\n"
    "Without /f, add asks before overwriting a value and delete asks before deleting.\n"
    "The registry is the stand-in machine's, under $STANDIN_ROOT (~/.standin-root).\n";

// A failure to report: message on stderr, exit code 1; a bad argument
// (showUsage) adds the usage and exits with 2.
struct Failure {
  std::string text;
  bool showUsage = false;
};

// Both helpers never return, so code after a check such as "if (!parts) fail(...)" may use the
// value without an else.
[[noreturn]] void usageError(const std::string& text) { throw Failure{text, true}; }
[[noreturn]] void fail(const std::string& text) { throw Failure{text, false}; }

struct Options {
  std::string key;
  // Unset means that no value was asked for, which is not the same as "", the default value.
  std::optional<std::string> name;  // "" for /ve
  bool allValues = false;           // /va
  bool recursive = false;           // query /s
  bool force = false;
  // Left unset when not given, so that take can spot a repeat and makeValue() can put in the
  // defaults.
  std::optional<std::string> type, data, separator;
};

// Accepts a slash or a dash and ignores ASCII case in arg, so "/VE" and "-ve" both match "ve". The
// name passed in must be lower case.
bool isOption(const std::string& arg, const char* name) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return false;
  std::string rest = arg.substr(1);
  for (char& c : rest)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return rest == name;
}

// Parses "KEY [options]" for query, add and delete.
Options parseOptions(const std::string& command, const std::vector<std::string>& args) {
  if (args.empty()) usageError("no key given");
  Options o;
  o.key = args[0];
  // Takes i by reference and moves it on to the argument, so that the loop does not read the
  // argument as an option. Hence "/d /f" stores "/f" as data.
  auto take = [&](size_t& i, std::optional<std::string>& slot, const char* what) {
    if (slot) usageError(std::string(what) + " given twice");
    if (i + 1 >= args.size()) usageError(std::string(what) + " needs an argument");
    slot = args[++i];
  };
  // The command decides what a letter means: /s is a plain flag for query but takes a separator
  // for add, and /f is unknown to query.
  const bool query = command == "query", add = command == "add", del = command == "delete";
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (isOption(a, "v")) {
      take(i, o.name, "/v");
    } else if (isOption(a, "ve")) {
      if (o.name) usageError("/v or /ve given twice");
      o.name = std::string();
    } else if (del && isOption(a, "va")) {
      o.allValues = true;
    } else if (query && isOption(a, "s")) {
      o.recursive = true;
    } else if (add && isOption(a, "s")) {
      take(i, o.separator, "/s");
    } else if (add && isOption(a, "t")) {
      take(i, o.type, "/t");
    } else if (add && isOption(a, "d")) {
      take(i, o.data, "/d");
    } else if ((add || del) && isOption(a, "f")) {
      o.force = true;
    } else {
      usageError("unknown option for " + command + ": " + a);
    }
  }
  // Checked after the loop, so the order of the options does not matter.
  if (o.allValues && o.name) usageError("/va cannot go with /v or /ve");
  return o;
}

struct Target {
  reg::Hive hive;
  std::string path;  // normalised
  std::shared_ptr<reg::Store> store;
};

// The key is checked in full before the store is opened, as opening creates a missing file and a
// mistyped key should not get that far.
Target openTarget(const std::string& key) {
  auto rooted = reg::parseRootedKey(key);
  if (!rooted) fail(rooted.errorText());
  auto parts = reg::splitKeyPath(rooted.value().path);
  if (!parts) fail(parts.errorText());
  auto store = reg::Store::open(rooted.value().hive);
  if (!store) fail(store.errorText());
  return {rooted.value().hive, reg::joinKeyPath(parts.value()), store.value()};
}

std::string display(reg::Hive hive, const std::string& path) {
  return path.empty() ? std::string(reg::hiveName(hive))
                      : std::string(reg::hiveName(hive)) + "\\" + path;
}

// Two upper-case digits a byte, without spaces, so 0x1F becomes 1F; parseHexBytes() reads the same
// form.
std::string hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (auto b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Each reader answers nullopt unless type and size fit, so the first that fits decides. A
// REG_DWORD of three bytes fits none and is shown as hex, like binary data.
std::string formatData(const reg::Value& v) {
  if (auto text = v.asText()) return *text;
  std::ostringstream out;
  if (auto n = v.asDword()) {
    out << "0x" << std::hex << *n;
    return out.str();
  }
  if (auto q = v.asQword()) {
    out << "0x" << std::hex << *q;
    return out.str();
  }
  if (auto items = v.asMultiText()) {
    // Joined by a backslash and a zero as two characters, the separator that add expects by
    // default.
    for (size_t i = 0; i < items->size(); ++i) out << (i ? "\\0" : "") << (*items)[i];
    return out.str();
  }
  return hex(v.data);
}

void printValue(const reg::NamedValue& v) {
  std::cout << "    " << (v.name.empty() ? "(Default)" : v.name) << "    "
            << reg::typeName(v.value.type) << "    " << formatData(v.value) << "\n";
}

// Anything but a leading y or Y is a no, and so is end of input, so a script without input never
// agrees by accident.
bool confirm(const std::string& question) {
  std::cout << question << " (Yes/No)? " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// Unwraps a store result or ends the command through fail() with the store's message.
template <class T>
T need(reg::Result<T> r) {
  if (!r) fail(r.errorText());
  return std::move(r.value());
}

void need(const reg::Status& s) {
  if (!s) fail(s.text());
}

// Prints one key (and with /s everything below it); returns how many values
// matched when a value name is asked for.
size_t queryKey(const Target& t, const std::string& path, const Options& o, bool top) {
  // The two lists come from separate transactions, so another process may change the key between
  // them.
  auto values = need(t.store->values(path));
  auto subKeys = need(t.store->subKeys(path));
  size_t matched = 0;
  std::vector<reg::NamedValue> shown;
  for (auto& v : values) {
    if (o.name && !platform::equalsNoCase(v.name, *o.name)) continue;
    shown.push_back(std::move(v));
  }
  matched = shown.size();
  // In a search by name a key without a match prints nothing, not even its heading; without a name
  // each visited key gets one.
  if (!shown.empty() || !o.name) {
    std::cout << "\n" << display(t.hive, path) << "\n";
    for (const auto& v : shown) printValue(v);
  }
  // The root has an empty path, so its children must not start with a backslash.
  auto child = [&](const std::string& name) { return path.empty() ? name : path + "\\" + name; };
  if (o.recursive) {
    // The counts of the lower keys are added up, so the top call returns the total for the whole
    // tree.
    for (const auto& k : subKeys) matched += queryKey(t, child(k), o, false);
  } else if (top && !o.name) {
    if (!subKeys.empty()) std::cout << "\n";
    for (const auto& k : subKeys) std::cout << display(t.hive, child(k)) << "\n";
  }
  return matched;
}

int queryCommand(const Options& o) {
  Target t = openTarget(o.key);
  if (!need(t.store->keyExists(t.path))) fail("key " + display(t.hive, t.path) + " does not exist");
  // One name in one key is a direct lookup, where a missing value is an error. With /s, keys that
  // lack the name are normal, and it is an error only if the total is 0.
  if (o.name && !o.recursive) {
    auto v = need(t.store->readValue(t.path, *o.name));
    std::cout << "\n" << display(t.hive, t.path) << "\n";
    printValue({*o.name, v});
  } else {
    size_t matched = queryKey(t, t.path, o, true);
    if (o.name && matched == 0) fail("no value '" + *o.name + "' in or below the key");
    if (o.name) std::cout << "\nEnd of search: " << matched << " match(es) found.\n";
  }
  std::cout << "\n";
  return 0;
}

// Reads the whole text as an unsigned number: "0x10" gives 16, and "010" gives 10 because a
// leading zero does not mean octal.
template <class Number>
Number parseNumber(const std::string& text, const char* type) {
  std::string_view s = text;
  int base = 10;
  // A bare "0x" is too short for the prefix; it is read as decimal, stops at the x and fails
  // below.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  Number n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n, base);
  // from_chars stops at the first character it cannot use, so the end has to be compared to refuse
  // "12ab". A number too big for the type, such as 4294967296 for a DWORD, sets ec.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size())
    fail(std::string("bad ") + type + " data '" + text + "' (decimal or 0x hex, not negative)");
  return n;
}

std::vector<std::uint8_t> parseHexBytes(const std::string& text) {
  if (text.size() % 2 != 0) fail("binary data needs an even number of hex digits");
  std::vector<std::uint8_t> out;
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned byte = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    // With "1g" from_chars succeeds after one digit, so the end is checked as well.
    if (ec != std::errc() || end != text.data() + i + 2) fail("bad hex digits in binary data");
    out.push_back(static_cast<std::uint8_t>(byte));
  }
  return out;
}

reg::Value makeValue(const Options& o) {
  auto type = reg::typeFromName(o.type.value_or("REG_SZ"));
  // An unset type became REG_SZ, which is known, so o.type holds a value whenever this fails.
  if (!type) fail("unknown type " + *o.type);
  // Without /d the data is empty: fine for text, bytes and lists, but refused by parseNumber() for
  // the number types.
  const std::string data = o.data.value_or("");
  if (o.separator && *type != reg::ValueType::MultiString)
    usageError("/s goes with REG_MULTI_SZ only");
  switch (*type) {
    case reg::ValueType::String:
    case reg::ValueType::ExpandString:
      return reg::Value::text(data, *type);
    case reg::ValueType::Dword:
      return reg::Value::dword(parseNumber<std::uint32_t>(data, "REG_DWORD"));
    case reg::ValueType::Qword:
      return reg::Value::qword(parseNumber<std::uint64_t>(data, "REG_QWORD"));
    case reg::ValueType::MultiString: {
      const std::string sep = o.separator.value_or("\\0");
      // find() matches an empty separator at start without moving on, so the loop below would
      // never end.
      if (sep.empty()) usageError("the separator may not be empty");
      std::vector<std::string> items;
      size_t start = 0;
      // With the default separator, a\0b has its match at 1: "a" is taken and start moves to 3,
      // past both characters. The rest, "b", is added after the loop. A separator at the end
      // leaves an empty item, which multiText() drops.
      for (size_t at; (at = data.find(sep, start)) != std::string::npos; start = at + sep.size())
        items.push_back(data.substr(start, at - start));
      items.push_back(data.substr(start));
      return reg::Value::multiText(items);
    }
    // REG_BINARY and REG_NONE get here. Other codes cannot, as typeFromName() gives back named
    // types alone.
    default:
      return reg::Value{*type, parseHexBytes(data)};
  }
}

// Takes a copy because the name may be filled in here.
int addCommand(Options o) {
  // As with reg: data or a type without a name is for the default value.
  if (!o.name && (o.type || o.data)) o.name = std::string();
  if (!o.name && o.separator) usageError("/s needs a value");
  Target t = openTarget(o.key);
  // The key comes first because writing a value needs an existing one. Both go into one apply(),
  // so a failed write does not leave a new key behind.
  std::vector<reg::Change> changes{reg::Change::createKey(t.path)};
  if (o.name) {
    // Built before the question, so bad data is reported without first asking about an overwrite.
    reg::Value value = makeValue(o);
    // The read fails when the key or the value is not there, so a new value raises no question.
    if (!o.force && t.store->readValue(t.path, *o.name).ok() &&
        !confirm("Value " + (o.name->empty() ? std::string("(Default)") : *o.name) +
                 " exists, overwrite"))
      fail("the operation was cancelled");
    changes.push_back(reg::Change::writeValue(t.path, *o.name, std::move(value)));
  }
  need(t.store->apply(changes));
  std::cout << "The operation completed successfully.\n";
  return 0;
}

int deleteCommand(const Options& o) {
  Target t = openTarget(o.key);
  const std::string where = display(t.hive, t.path);
  if (o.name) {
    if (!o.force &&
        !confirm("Delete the registry value " +
                 (o.name->empty() ? std::string("(Default)") : *o.name) + " in " + where))
      fail("the operation was cancelled");
    need(t.store->deleteValue(t.path, *o.name));
  } else if (o.allValues) {
    if (!o.force && !confirm("Delete all values under the registry key " + where))
      fail("the operation was cancelled");
    // Gathered into one apply(), so the values are deleted together or not at all; the key and its
    // subkeys stay.
    std::vector<reg::Change> changes;
    for (const auto& v : need(t.store->values(t.path)))
      changes.push_back(reg::Change::deleteValue(t.path, v.name));
    need(t.store->apply(changes));
  } else {
    // The store refuses this too; testing here avoids asking about something that cannot be done.
    if (t.path.empty()) fail("a root key cannot be deleted");
    if (!o.force && !confirm("Permanently delete the registry key " + where))
      fail("the operation was cancelled");
    need(t.store->deleteKey(t.path));
  }
  std::cout << "The operation completed successfully.\n";
  return 0;
}

int importCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) usageError("import takes one file");
  // Binary mode hands the bytes to the parser as they are in the file.
  std::ifstream in(args[0], std::ios::binary);
  if (!in) fail("cannot read " + args[0]);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) fail("cannot read " + args[0]);
  // The whole text is parsed before anything is applied, so a mistake on the last line leaves the
  // registry as it was.
  auto changes = reg::parseRegFile(text.str());
  if (!changes) fail(args[0] + ": " + changes.errorText() + "; nothing was imported");
  need(reg::applyRegFile(changes.value()));
  std::cout << "The operation completed successfully.\n";
  return 0;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) usageError("no command given");
  if (isOption(args[0], "?") || isOption(args[0], "h") || args[0] == "help" ||
      args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return 0;
  }
  std::string command = args[0];
  // Commands are matched in lower case, so "QUERY" works; messages still quote the word as typed.
  for (char& c : command)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "import") return importCommand(rest);
  // Must come before parseOptions(), which expects one of the three names and would otherwise
  // blame the options of an unknown command.
  if (command != "query" && command != "add" && command != "delete")
    usageError("unknown command " + args[0]);
  Options o = parseOptions(command, rest);
  if (command == "query") return queryCommand(o);
  if (command == "add") return addCommand(std::move(o));
  return deleteCommand(o);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Failure& f) {
    std::cerr << "ERROR: " << f.text << "\n";
    if (f.showUsage) {
      std::cerr << kUsage;
      return 2;
    }
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << "\n";
  }
  // Reached from both handlers, except for a usage error, which has already returned 2.
  return 1;
}
