/*
 * Copies, trims, compares and pads C strings inside sizes given by the caller, and formats
 * amounts. Sizes count the terminator, except the width of qCDATA_COPYALIGN, which needs one byte
 * more. The copying helpers use memmove, so source and target may overlap. Amounts are trimmed of
 * leading zeros, grouped in a std::string and stored back only if the result fits.
 */
#include "quelmar_data/qCDATA_Text.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// Answers 0 only when the text was cut or size is below 1. With size 4, "abc" fits and gives 1,
// while "abcd" leaves "abc" and gives 0.
int qCDATA_Copy(const char* src, char* dst, int size) {
  if (src == nullptr || dst == nullptr) return 1;
  if (size < 1) return 0;
  const std::size_t room = static_cast<std::size_t>(size);
  // The search stops at size, so a source without a terminator is not read beyond it.
  const std::size_t length = strnlen(src, room);
  if (length < room) {
    std::memmove(dst, src, length + 1);
    return 1;
  }
  std::memmove(dst, src, room - 1);
  dst[room - 1] = '\0';
  return 0;
}

void qCDATA_STRCAT(const char* src, char* dst, int size) {
  if (src == nullptr || dst == nullptr || size < 1) return;
  const std::size_t used = strnlen(dst, static_cast<std::size_t>(size));
  // A dst without a terminator inside its size has no room left.
  if (used >= static_cast<std::size_t>(size)) return;
  qCDATA_Copy(src, dst + used, size - static_cast<int>(used));
}

int qCDATA_MemCopy(const void* src, void* dst, int max, int n) {
  if (src == nullptr || dst == nullptr || n <= 0 || max <= 0) return 0;
  const int count = n < max ? n : max;
  std::memmove(dst, src, static_cast<std::size_t>(count));
  return count;
}

// Writes width + 1 bytes. A text that is too long loses its left part when right-aligned: "12345"
// in width 3 gives "345", otherwise "123". "42" in width 5, right-aligned with fill '0', gives
// "00042".
void qCDATA_COPYALIGN(char* dst, int width, const char* src, int srcLen, char fill, int right) {
  if (dst == nullptr) return;
  if (width < 0) width = 0;
  if (src == nullptr) src = "";
  if (srcLen < 0) srcLen = 0;
  // Never read past the end of src, whatever srcLen claims.
  srcLen = static_cast<int>(strnlen(src, static_cast<std::size_t>(srcLen)));
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t n = static_cast<std::size_t>(srcLen);
  if (n >= w) {
    std::memmove(dst, src + (right != 0 ? n - w : 0), w);
  } else if (right != 0) {
    // The text moves before the fill is written, since src may lie in dst and would be
    // overwritten.
    std::memmove(dst + (w - n), src, n);
    std::memset(dst, fill, w - n);
  } else {
    std::memmove(dst, src, n);
    std::memset(dst + n, fill, w - n);
  }
  dst[w] = '\0';
}

char* qCDATA_TrimRight(char* s) {
  if (s == nullptr) return s;
  std::size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') --n;
  s[n] = '\0';
  return s;
}

namespace {

char* dropLeading(char* s, char c) {
  if (s == nullptr) return s;
  std::size_t skip = 0;
  while (s[skip] == c) ++skip;
  // The + 1 takes the terminator along.
  if (skip > 0) std::memmove(s, s + skip, std::strlen(s + skip) + 1);
  return s;
}

// Without the kCompareAscending bit the sign is turned round, which gives descending order.
int ordered(int sign, int flags) { return (flags & kCompareAscending) != 0 ? sign : -sign; }

// Digits grouped by three from the right with one blank between groups.
std::string grouped(const std::string& digits) {
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A blank goes in where the digits left are a multiple of three: "1234567" gets one before 2
    // and one before 5, giving "1 234 567".
    if (i > 0 && (n - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

constexpr std::size_t kGroupedLimit = 120;

// The major part as the one-argument form formats it; the trimmed digits
// when the grouped text would be too long.
std::string formattedMajor(const std::string& trimmed) {
  if (trimmed.empty()) return "0";
  std::string out = grouped(trimmed);
  // 89 digits group to 118 characters and pass; 90 make 119 and stay ungrouped.
  return out.size() + 1 >= kGroupedLimit ? trimmed : out;
}

void store(char* s, int size, const std::string& text, const std::string& fallback) {
  if (text.size() < static_cast<std::size_t>(size))
    std::memcpy(s, text.c_str(), text.size() + 1);
  else
    qCDATA_Copy(fallback.c_str(), s, size);
}

}  // namespace

char* qCDATA_TrimLeft(char* s) { return dropLeading(s, ' '); }

char* qCDATA_Trim(char* s) { return qCDATA_TrimLeft(qCDATA_TrimRight(s)); }

// A text of zeros alone becomes empty.
char* qCDATA_TrimZero(char* s) { return dropLeading(s, '0'); }

char* qCDATA_Strupr(char* s) {
  if (s == nullptr) return s;
  for (char* p = s; *p != '\0'; ++p) {
    // toupper is undefined for negative values, which a plain char can hold.
    auto c = static_cast<unsigned char>(*p);
    c = static_cast<unsigned char>(std::toupper(c));
    // Treats the text as single-byte characters: 0xE9 becomes 0xC9 when toupper has left it alone.
    if (c >= 0xE0) c = static_cast<unsigned char>(c - 0x20);
    *p = static_cast<char>(c);
  }
  return s;
}

int qCDATA_CompareText(const char* a, const char* b, int flags) {
  // Nulls bypass ordered(), so they sort last in both directions.
  if (a == nullptr) return b == nullptr ? 0 : 1;
  if (b == nullptr) return -1;
  // strcmp compares as unsigned characters.
  const int c = std::strcmp(a, b);
  return ordered(c < 0 ? -1 : (c > 0 ? 1 : 0), flags);
}

int qCDATA_CompareLong(long a, long b, int flags) {
  // Compared rather than subtracted, as a difference could overflow.
  return ordered(a < b ? -1 : (a > b ? 1 : 0), flags);
}

// The format must take exactly one double.
void qCDATA_Amount(char* dst, int size, const char* format, double value, int n) {
  if (dst == nullptr || format == nullptr || size < 1) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(dst, static_cast<std::size_t>(size), format, value);
#pragma GCC diagnostic pop
  // Only leading blanks change: "%8.2f" with 12.5 and n = 8 turns "   12.50" into "00012.50".
  for (int i = 0; i < n && dst[i] == ' '; ++i) dst[i] = '0';
}

void qCDATA_FormatAmount(char* s, int size) { qCDATA_FormatAmount(s, size, 0); }

// The text is taken as a run of digits. Any non-zero minorUnits sets the last two apart: "0012345"
// becomes "123.45"; with 0 it becomes "12 345".
void qCDATA_FormatAmount(char* s, int size, int minorUnits) {
  if (s == nullptr || size < 1 || s[0] == '\0') return;
  std::string trimmed(s, strnlen(s, static_cast<std::size_t>(size)));
  const std::size_t firstDigit = trimmed.find_first_not_of('0');
  trimmed.erase(0, firstDigit == std::string::npos ? trimmed.size() : firstDigit);
  if (minorUnits == 0) {
    store(s, size, formattedMajor(trimmed), trimmed);
    return;
  }
  std::string major;
  std::string minor;
  if (trimmed.size() >= 2) {
    major = trimmed.substr(0, trimmed.size() - 2);
    minor = trimmed.substr(trimmed.size() - 2);
  } else {
    // One digit is padded, so "5" ends as "0.05", and zeros alone as "0.00".
    minor = trimmed.empty() ? "00" : "0" + trimmed;
  }
  // If this does not fit, the ungrouped digits without the point are stored instead.
  store(s, size, formattedMajor(major) + "." + minor, trimmed);
}
