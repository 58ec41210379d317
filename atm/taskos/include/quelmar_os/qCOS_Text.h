#pragma once
// Upper case for code page 1251 texts and message texts looked up by code in
// text files. Plain functions; Thread: any.

// The runtime's upper-case conversion for the current locale, then the small
// Cyrillic letters of code page 1251 (0xE0 to 0xFF) become capitals. Null
// does nothing.
void qCOS_STRUP(char* text);

// The first line of the file "%s%d.txt" (folder, code) into out (at most
// size - 1 characters), or "%d " of the code when it cannot be read; then
// the suffix is appended within size bytes.
void qCOS_GetCodeMsg(const char* folder, int code, char* out, int size, const char* suffix);
// The same with the file "%s%s.txt" (folder, name) and "%s " of the name. A
// name that is not a plain file name (a path separator, "." or "..") reads no
// file.
void qCOS_GetCodeMsg(const char* folder, const char* name, char* out, int size, const char* suffix);
