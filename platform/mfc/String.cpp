/*
 * Implements formatting, case change, search, slicing and comparison over the std::string member
 * s_. Slices are returned as new strings, while formatting and case change rewrite s_ in place.
 * Positions and counts are checked before they are cast to size_t, since a negative int would
 * become a huge value.
 */
#include "mfc/String.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
  // The measuring pass uses up its va_list, so it gets a copy and args stays fresh for the second
  // pass.
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed < 0) {
    s_.clear();
    return;
  }
  // One extra byte holds the terminator, which resize then drops: "%d" with 12345 needs 5, gets 6
  // and ends as length 5.
  std::string out(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(needed));
  s_ = std::move(out);
}

CString& CString::MakeUpper() {
  for (char& c : s_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : s_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return *this;
}

int CString::Find(char ch, int start) const {
  // A start equal to the length passes: a character is not found there, but an empty substring is.
  if (start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
  const size_t at = s_.find(ch, static_cast<size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const {
  if (sub == nullptr || start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
  const size_t at = s_.find(sub, static_cast<size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
  const size_t at = s_.rfind(ch);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString CString::Left(int count) const {
  if (count <= 0) return {};
  return CString(s_.substr(0, static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  // Count is not shortened to match: Mid(-2, 3) of "abcdef" gives "abc".
  if (first < 0) first = 0;
  if (count <= 0 || static_cast<size_t>(first) >= s_.size()) return {};
  return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
  if (count <= 0) return {};
  if (static_cast<size_t>(count) >= s_.size()) return *this;
  return CString(s_.substr(s_.size() - static_cast<size_t>(count)));
}

int CString::Compare(const char* other) const {
  // Stops at the first NUL, unlike operator== between two CStrings, which compares the whole
  // contents.
  return std::strcmp(s_.c_str(), other != nullptr ? other : "");
}

int CString::CompareNoCase(const char* other) const {
  return ::strcasecmp(s_.c_str(), other != nullptr ? other : "");
}
