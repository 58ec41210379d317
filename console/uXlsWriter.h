#pragma once
// A workbook in Excel's binary format (BIFF8, the format of Excel 97 to
// 2003 ".xls" files) inside an OLE compound file, written from a table of
// values: numbers as numbers, everything else as text in the shared string
// table. A sheet holds at most 65,535 rows under its caption row; longer
// tables go on over further sheets. Columns past the 256th are left out.
// Plain functions. Thread: any.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace xls {

inline constexpr int kMaxDataRows = 65535;
inline constexpr int kMaxColumns = 256;

// The bytes of an .xls file: sheets named after sheetName (cut to Excel's
// 31 characters, forbidden characters made blanks; "(2)", "(3)" after the
// first when the table needs more than one sheet).
QByteArray Workbook(const QString& sheetName, const QStringList& captions,
                    const QList<QVariantList>& rows);

// An OLE compound file (version 3, 512-byte sectors) holding one stream;
// empty when the stream is too long for a file without extra allocation
// sectors (about 6.8 MB).
QByteArray CompoundFile(const QString& streamName, const QByteArray& stream);

}  // namespace xls
