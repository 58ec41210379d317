#pragma once
// The export of a grid's table to a file: HTML, Excel (.xls), XML or text.
// What is written is what the grid shows: its shown columns under their
// captions, its rows in their order as if every group were open (the
// selected rows only, when asked), each group row a row of its own with
// "Caption: value (count)" in its first cell. HTML and XML escape every value and
// declare UTF-8, which they are written in; the text file is UTF-8 with a
// byte-order mark, cells split by TAB, a TAB or line break inside a cell
// made a blank. The file appears whole or not at all. Thread: owner of the
// model.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace platform::grid {
class BandedModel;
}

enum class TExportKind { Html = 0, Excel = 1, Xml = 2, Text = 3 };

struct TExportTable {
  QString title;
  QStringList fields;
  QStringList captions;
  QList<QVariantList> values;  // numbers kept as numbers, others as shown
  QList<QStringList> texts;    // as shown
  QList<int> groupLevels;      // per row: -1 a record, else a group row's depth
  bool isGroup(qsizetype row) const { return groupLevels.value(row, -1) >= 0; }
};

class TGridExport {
 public:
  // The default extension of a kind: "html", "xls", "xml", "txt"; empty for
  // a kind that is none of them.
  static QString Extension(int kind);
  static TExportTable Table(const platform::grid::BandedModel& view, const QString& title,
                            bool selectedOnly);
  static QByteArray Html(const TExportTable& t);
  static QByteArray Xml(const TExportTable& t);
  static QByteArray Text(const TExportTable& t);
  static QByteArray Excel(const TExportTable& t);
  // Writes the file; false with the reason.
  static bool Write(const TExportTable& t, int kind, const QString& path, QString* error);
};
