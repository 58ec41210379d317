#pragma once
// CString: an 8-bit text with the operations the modules use. Holds its
// characters in a std::string (no terminator counted in the length; embedded
// NULs are kept). Converts to const char* like LPCTSTR. Value type;
// Thread: one at a time per object.

#include <cstdarg>
#include <string>
#include <string_view>

#include "mfc/WinTypes.h"

class CString {
 public:
  CString() = default;
  CString(const char* text) : s_(text != nullptr ? text : "") {}  // NOLINT: implicit as in MFC
  CString(const char* text, int length) : s_(text, length > 0 ? length : 0) {}
  CString(std::string text) : s_(std::move(text)) {}  // NOLINT
  CString(std::string_view text) : s_(text) {}        // NOLINT

  operator const char*() const { return s_.c_str(); }  // NOLINT: LPCTSTR
  const char* GetString() const { return s_.c_str(); }
  const std::string& str() const { return s_; }

  int GetLength() const { return static_cast<int>(s_.size()); }
  BOOL IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int index) const { return s_.at(static_cast<size_t>(index)); }

  // printf-style; the whole result is kept, however long.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);

  CString& MakeUpper();  // ASCII letters
  CString& MakeLower();
  // Index of the first occurrence at or after start, or -1.
  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char ch) const;
  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;
  // 0 when equal, <0 or >0 as strcmp.
  int Compare(const char* other) const;
  int CompareNoCase(const char* other) const;  // ASCII case ignored

  CString& operator+=(const CString& more) {
    s_ += more.s_;
    return *this;
  }
  CString& operator+=(const char* more) {
    s_ += more != nullptr ? more : "";
    return *this;
  }
  CString& operator+=(char ch) {
    s_ += ch;
    return *this;
  }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const char* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
  friend bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

 private:
  std::string s_;
};
