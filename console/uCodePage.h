#pragma once
// Texts that the console exchanges with other programs through files
// (atmtable.ini, request files) are in the Windows code page of the
// operator's language: 1251 for Russian. Inside the program everything is
// UTF-8. Thread: any.

#include <QByteArray>
#include <QString>

inline constexpr const char* kFileCodePage = "CP1251";

// Bytes in the code page as text; a UTF-8 byte-order mark makes it UTF-8.
QString FromCodePage(const QByteArray& bytes, const char* codePage = kFileCodePage);
// The text in the code page; a character the code page lacks becomes "?".
QByteArray ToCodePage(const QString& text, const char* codePage = kFileCodePage);
