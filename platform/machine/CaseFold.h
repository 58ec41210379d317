#pragma once
// Case folding for names that the Windows side compares without regard to
// case (paths, registry keys): ASCII, Latin-1 and Cyrillic letters in UTF-8.
// Locale-independent. Thread: any.

#include <string>
#include <string_view>

namespace platform {

// Lower-cases ASCII, Latin-1 (U+00C0..U+00DE) and Cyrillic (U+0400..U+042F
// and the paired letters U+0460..U+04FF) letters; every other byte sequence,
// invalid UTF-8 included, is copied unchanged.
std::string foldCase(std::string_view utf8);

inline bool equalsNoCase(std::string_view a, std::string_view b) {
  return foldCase(a) == foldCase(b);
}

}  // namespace platform
