/*
 * Converts between program types and the raw bytes of a registry value, and between type codes and
 * their names. The makers set type and bytes together; each reader checks the type first and
 * answers nullopt when it does not fit. Both integer widths share one pair of templates, and both
 * name lookups share one table.
 */
#include "registry/Value.h"

#include <cstdio>

namespace platform::registry {

namespace {

struct TypeNameEntry {
  ValueType type;
  const char* name;
};

// A type without a row here prints as a hex code and cannot be found by name.
constexpr TypeNameEntry kTypeNames[] = {
    {ValueType::None, "REG_NONE"},
    {ValueType::String, "REG_SZ"},
    {ValueType::ExpandString, "REG_EXPAND_SZ"},
    {ValueType::Binary, "REG_BINARY"},
    {ValueType::Dword, "REG_DWORD"},
    {ValueType::MultiString, "REG_MULTI_SZ"},
    {ValueType::Qword, "REG_QWORD"},
};

bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Lowest byte first, whatever the machine's own order: the DWORD 0x12345678 becomes 78 56 34 12.
template <class Number>
Value littleEndian(ValueType type, Number number) {
  Value v{type, {}};
  for (size_t i = 0; i < sizeof(Number); ++i)
    v.data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
  return v;
}

template <class Number>
std::optional<Number> fromLittleEndian(const Value& v, ValueType type) {
  // The exact size is required, which also keeps the loop below within data.
  if (v.type != type || v.data.size() != sizeof(Number)) return std::nullopt;
  Number n = 0;
  // Widened before the shift: a byte would otherwise be promoted to int, too narrow for the upper
  // shifts of a QWORD.
  for (size_t i = 0; i < sizeof(Number); ++i) n |= static_cast<Number>(v.data[i]) << (8 * i);
  return n;
}

}  // namespace

std::string typeName(ValueType type) {
  for (const auto& e : kTypeNames)
    if (e.type == type) return e.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(type));
  return buf;
}

std::optional<ValueType> typeFromName(std::string_view name) {
  for (const auto& e : kTypeNames)
    if (equalsAsciiNoCase(name, e.name)) return e.type;
  return std::nullopt;
}

Value Value::text(std::string_view utf8, ValueType type) {
  return Value{type, std::vector<std::uint8_t>(utf8.begin(), utf8.end())};
}

Value Value::dword(std::uint32_t number) { return littleEndian(ValueType::Dword, number); }

Value Value::qword(std::uint64_t number) { return littleEndian(ValueType::Qword, number); }

Value Value::binary(std::vector<std::uint8_t> bytes) {
  return Value{ValueType::Binary, std::move(bytes)};
}

Value Value::multiText(const std::vector<std::string>& items) {
  Value v{ValueType::MultiString, {}};
  for (const auto& item : items) {
    if (item.empty()) continue;
    v.data.insert(v.data.end(), item.begin(), item.end());
    v.data.push_back(0);
  }
  // Closes the list: {"a", "b"} gives a 0 b 0 0, and an empty list a single 0.
  v.data.push_back(0);
  return v;
}

std::optional<std::string> Value::asText() const {
  if (type != ValueType::String && type != ValueType::ExpandString) return std::nullopt;
  std::string s(data.begin(), data.end());
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

std::optional<std::uint32_t> Value::asDword() const {
  return fromLittleEndian<std::uint32_t>(*this, ValueType::Dword);
}

std::optional<std::uint64_t> Value::asQword() const {
  return fromLittleEndian<std::uint64_t>(*this, ValueType::Qword);
}

std::optional<std::vector<std::string>> Value::asMultiText() const {
  if (type != ValueType::MultiString) return std::nullopt;
  std::vector<std::string> items;
  std::string current;
  for (std::uint8_t b : data) {
    if (b != 0) {
      current += static_cast<char>(b);
      continue;
    }
    // A NUL with nothing collected before it is the end mark; bytes after it are ignored.
    if (current.empty()) break;
    items.push_back(std::move(current));
    // A moved-from string has no specified content, so it is emptied before reuse.
    current.clear();
  }
  // Keeps a last item whose closing NUL is absent.
  if (!current.empty()) items.push_back(std::move(current));
  return items;
}

}  // namespace platform::registry
