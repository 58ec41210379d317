#pragma once
// A registry value: a Windows type code and its exact bytes. Text inside the
// program is UTF-8 and is stored as given, without a terminating NUL; a
// DWORD is four bytes, least significant first. Plain value; Thread: any.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

// The Windows codes (REG_*); any other code is kept as it is.
enum class ValueType : std::uint32_t {
  None = 0,          // REG_NONE
  String = 1,        // REG_SZ
  ExpandString = 2,  // REG_EXPAND_SZ
  Binary = 3,        // REG_BINARY
  Dword = 4,         // REG_DWORD
  MultiString = 7,   // REG_MULTI_SZ
  Qword = 11,        // REG_QWORD
};

// "REG_SZ" and so on; "0x<code>" for a code without a name.
std::string typeName(ValueType type);
// The type for a name such as "REG_DWORD" (ASCII case ignored).
std::optional<ValueType> typeFromName(std::string_view name);

struct Value {
  ValueType type = ValueType::None;
  std::vector<std::uint8_t> data;

  static Value text(std::string_view utf8, ValueType type = ValueType::String);
  static Value dword(std::uint32_t number);
  static Value qword(std::uint64_t number);
  static Value binary(std::vector<std::uint8_t> bytes);
  // Each item followed by a NUL, then one more NUL. Empty items are dropped:
  // a NUL pair ends the list.
  static Value multiText(const std::vector<std::string>& items);

  // REG_SZ or REG_EXPAND_SZ: the bytes up to the first NUL.
  std::optional<std::string> asText() const;
  // REG_DWORD of exactly four bytes.
  std::optional<std::uint32_t> asDword() const;
  // REG_QWORD of exactly eight bytes.
  std::optional<std::uint64_t> asQword() const;
  // REG_MULTI_SZ: the items up to the closing NUL pair (or the end).
  std::optional<std::vector<std::string>> asMultiText() const;

  friend bool operator==(const Value&, const Value&) = default;
};

struct NamedValue {
  std::string name;  // with the spelling it was created with; "" is the default value
  Value value;
};

}  // namespace platform::registry
