#pragma once
// Text and byte helpers of the ATM-side libraries: bounded copies (every
// copy into a buffer is limited by the size the caller gives), trimming,
// upper-casing for code page 1251, comparison and amount formatting. Plain
// functions without state; Thread: any.

#include <cstdint>

// Copies src into dst of `size` bytes. 1 when the whole text fit (also when
// src or dst is null: nothing is copied); 0 when it was cut to size - 1
// characters (or size is below 1: nothing is written).
int qCDATA_Copy(const char* src, char* dst, int size);
// Appends src to the text in dst so that dst, terminator included, stays
// within size bytes; a null src does nothing.
void qCDATA_STRCAT(const char* src, char* dst, int size);
// Copies min(n, max) bytes and answers the count; 0 when n is 0 or below or
// src or dst is null.
int qCDATA_MemCopy(const void* src, void* dst, int max, int n);
// Makes dst (room: width + 1) a text of exactly width characters from the
// first srcLen characters of src (fewer when src ends sooner): cut, or padded
// with `fill`; right-aligned when `right` is not 0.
void qCDATA_COPYALIGN(char* dst, int width, const char* src, int srcLen, char fill, int right);

// Remove blanks (0x20 only) at the end, at the start, or both; TrimZero
// removes leading '0' characters. Each answers s (null unchanged).
char* qCDATA_TrimRight(char* s);
char* qCDATA_TrimLeft(char* s);
char* qCDATA_Trim(char* s);
char* qCDATA_TrimZero(char* s);
// Upper-cases in place: the C run time's conversion for the current locale,
// then the bytes 0xE0 to 0xFF (the small Cyrillic letters of code page 1251)
// become 0xC0 to 0xDF. Null does nothing.
char* qCDATA_Strupr(char* s);

// Compare as unsigned bytes (texts) or signed numbers. With 0x8000 in flags:
// -1, 0 or 1 as a is before, equal to or after b; without it the signs are
// swapped. A null a gives 0 with a null b, else 1; a null b gives -1.
inline constexpr int kCompareAscending = 0x8000;
int qCDATA_CompareText(const char* a, const char* b, int flags);
int qCDATA_CompareLong(long a, long b, int flags);

// Formats value with the printf format into dst of `size` bytes, then turns
// leading blanks among the first n characters into '0'.
void qCDATA_Amount(char* dst, int size, const char* format, double value, int n);
// s (a buffer of `size` bytes) holds digits: leading zeros go ("0" when none
// is left), then the digits are grouped by three with blanks ("1 234 567").
// When the grouped text would need 120 characters or more, or more than
// size, only the leading zeros are removed. An empty text stays empty.
void qCDATA_FormatAmount(char* s, int size);
// With minor units not 0 the last two digits are the minor part: "123456"
// gives "1 234.56", "5" gives "0.05". When that does not fit size, only the
// leading zeros are removed.
void qCDATA_FormatAmount(char* s, int size, int minorUnits);
