/*
 * Lower-cases UTF-8 text without a locale. foldCase walks the bytes, folds ASCII on the spot, and
 * decodes two-byte sequences so that foldCodePoint can map them and appendUtf8 can write them
 * back.
 */
#include "machine/CaseFold.h"

namespace platform {

namespace {

char32_t foldCodePoint(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  // U+00D7 is the multiplication sign, which sits among the capitals and has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x0410 && c <= 0x042F) return c + 32;    // А..Я
  if (c >= 0x0400 && c <= 0x040F) return c + 80;    // Ѐ..Џ (Ё among them)
  if (c >= 0x0460 && c <= 0x04FF) {                 // paired historic/extended letters
    if (c == 0x04C0) return 0x04CF;
    // Here the capitals are odd, so U+04C1 gives U+04C2; outside this stretch the even code point
    // moves up, so U+0460 gives U+0461.
    if (c >= 0x04C1 && c <= 0x04CE) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string foldCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>((b >= 'A' && b <= 'Z') ? b + 32 : b);
      ++i;
      continue;
    }
    // Only two-byte sequences hold letters we fold (U+0080..U+07FF).
    if ((b & 0xE0) == 0xC0 && i + 1 < s.size() &&
        (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      char32_t c = (static_cast<char32_t>(b & 0x1F) << 6) |
                   (static_cast<unsigned char>(s[i + 1]) & 0x3F);
      // An overlong form such as C1 81 decodes to 0x41; it stays as raw bytes instead of becoming
      // a letter.
      if (c >= 0x80) {
        appendUtf8(out, foldCodePoint(c));
        i += 2;
        continue;
      }
    }
    out += s[i];
    ++i;
  }
  return out;
}

}  // namespace platform
