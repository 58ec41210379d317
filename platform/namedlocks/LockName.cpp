/*
 * Maps an object's kind and name to a file path under the run folder. The name loses its session
 * prefix, is percent-encoded and, if still too long, is shortened with a hash. Processes meet on
 * the same object only by computing the same path, so a change to any of these steps separates old
 * and new builds.
 */
#include "namedlocks/LockName.h"

#include <cstdint>
#include <string_view>
#include <system_error>

#include "machine/Machine.h"

namespace platform::locks {

namespace {

constexpr std::size_t kMaxEncoded = 180;  // well under NAME_MAX with the kind
constexpr char kHex[] = "0123456789ABCDEF";

// Removes one prefix at most, matching case exactly.
std::string_view withoutSessionPrefix(std::string_view name) {
  for (std::string_view prefix : {std::string_view("Global\\"), std::string_view("Local\\")})
    if (name.substr(0, prefix.size()) == prefix) return name.substr(prefix.size());
  return name;
}

bool keep(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

std::uint64_t fnv1a(std::string_view s) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::filesystem::path lockFolder() {
  std::filesystem::path folder = runFolder() / "locks";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

std::string lockFileName(const std::string& kind, const std::string& objectName) {
  const std::string_view name = withoutSessionPrefix(objectName);
  std::string encoded;
  for (char c : name) {
    if (keep(c)) {
      encoded += c;
    } else {
      const auto u = static_cast<unsigned char>(c);
      encoded += '%';
      // High digit first: a backslash, 0x5C, becomes "%5C". The percent sign is itself encoded, so
      // different short names cannot collide.
      encoded += kHex[u >> 4];
      encoded += kHex[u & 0xF];
    }
  }
  if (encoded.size() > kMaxEncoded) {
    std::uint64_t h = fnv1a(name);
    std::string tail = "~";
    // Sixteen digits plus "~" make 17 characters, so 163 of the encoded name remain. An uncut name
    // never contains "~", which keeps the two forms apart.
    for (int shift = 60; shift >= 0; shift -= 4) tail += kHex[(h >> shift) & 0xF];
    encoded.resize(kMaxEncoded - tail.size());
    encoded += tail;
  }
  // The kind prefix also keeps the name from ever being "." or "..".
  return kind + "-" + encoded;
}

std::filesystem::path lockFilePath(const std::string& kind, const std::string& objectName) {
  return lockFolder() / lockFileName(kind, objectName);
}

}  // namespace platform::locks
