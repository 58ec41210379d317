// The grid export read back: each format written from a small grid whose
// values hold markup characters, a quote, a TAB, a line break and Cyrillic
// text, then parsed by a reader of that format (HTML by Python's HTML
// parser, the workbook by Debian's xlrd, XML by Qt's stream reader).
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>

#include "grid/BandedModel.h"
#include "uGridExport.h"

namespace pg = platform::grid;

namespace {

using Rows = QList<QStringList>;

const QString kCyrillic = QString::fromUtf8("Пётр Иванов");
// Holds what could break a format: < & and quotes for the markup, the TAB and line break for the
// text file, a Cyrillic letter for the encoding.
const QString kTricky = QString::fromUtf8("a<b & \"c\"\td\nе'ж");

// Debian's interpreter first: its packages (python3-xlrd) are what the
// project installs.
QString python() {
  if (QFile::exists("/usr/bin/python3")) return "/usr/bin/python3";
  return QStandardPaths::findExecutable("python3");
}

// Runs a Python script on a file; its output is a JSON list of rows.
std::optional<Rows> runPython(const QString& script, const QString& path, QString* why) {
  QProcess p;
  // Script and path go as separate arguments without a shell, so neither needs quoting; the script
  // finds the path in sys.argv[1].
  p.start(python(), {"-c", script, path});
  // A timeout of 30 seconds, a failed start and a non-zero exit code count alike, and the error
  // output becomes the reason.
  if (!p.waitForFinished(30000) || p.exitCode() != 0) {
    *why = QString::fromUtf8(p.readAllStandardError());
    return std::nullopt;
  }
  Rows rows;
  for (const auto& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
    QStringList cells;
    // toString() gives empty text for a JSON number, so the scripts have to print every cell as a
    // string.
    for (const auto& cell : row.toArray()) cells << cell.toString();
    rows << cells;
  }
  return rows;
}

bool pythonHas(const QString& module) {
  if (python().isEmpty()) return false;
  QProcess p;
  p.start(python(), {"-c", "import " + module});
  return p.waitForFinished(30000) && p.exitCode() == 0;
}

// Collects the text of td and th cells row by row, with character references decoded and br turned
// into a line break. Text outside cells is dropped. The assertion makes the script fail, and with
// it runPython(), unless the page declares utf-8.
constexpr const char* kHtmlReader = R"(
import sys, json, html.parser
class P(html.parser.HTMLParser):
    def __init__(s):
        super().__init__(convert_charrefs=True); s.rows=[]; s.cell=None; s.charset=None
    def handle_starttag(s, tag, attrs):
        a = dict(attrs)
        if tag == 'meta' and 'charset=' in a.get('content', ''): s.charset = a['content'].split('charset=')[1]
        if tag == 'tr': s.rows.append([])
        if tag in ('td', 'th'): s.cell = ''
        if tag == 'br' and s.cell is not None: s.cell += '\n'
    def handle_endtag(s, tag):
        if tag in ('td', 'th'): s.rows[-1].append(s.cell); s.cell = None
    def handle_data(s, d):
        if s.cell is not None: s.cell += d
raw = open(sys.argv[1], 'rb').read()
p = P(); p.feed(raw.decode('utf-8'))
assert p.charset == 'utf-8', p.charset
print(json.dumps(p.rows))
)";

// Reads the sheets as one table: the first in full, later ones from their second row, since each
// repeats the captions. Excel holds numbers as floating point, so 3.0 is printed as "3" to match
// the grid, while 12.5 stays "12.5".
constexpr const char* kXlsReader = R"(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1])
rows = []
for si in range(book.nsheets):
    sh = book.sheet_by_index(si)
    for r in range(sh.nrows if si == 0 else 1, sh.nrows) if si else range(sh.nrows):
        out = []
        for c in range(sh.ncols):
            v = sh.cell_value(r, c)
            if isinstance(v, float): v = str(int(v)) if v == int(v) else repr(v)
            out.append(v)
        rows.append(out)
print(json.dumps(rows))
)";

// Turns the columns element and each row element into a list of cells, and a group element into a
// row with a single cell. A wrong encoding or a parse error goes to why while the rows read so far
// are still returned, so callers must check both.
Rows readXml(const QString& path, QString* why) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader r(&f);
  Rows rows;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartDocument() && r.documentEncoding().toString().toUpper() != "UTF-8")
      *why = "declared " + r.documentEncoding().toString();
    if (r.isStartElement() && (r.name() == u"columns" || r.name() == u"row")) rows << QStringList();
    // readElementText() reads on to the end tag and decodes the entities. It appends to the last
    // list, so a column or cell must stand inside a columns or row element.
    if (r.isStartElement() && (r.name() == u"column" || r.name() == u"cell"))
      rows.back() << r.readElementText();
    if (r.isStartElement() && r.name() == u"group") rows << QStringList{r.readElementText()};
  }
  if (r.hasError()) *why = r.errorString();
  return rows;
}

Rows readText(const QString& path, QString* why) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = f.readAll();
  // A missing mark is reported through why, and reading goes on; the three bytes skipped below are
  // the mark itself.
  if (!bytes.startsWith("\xEF\xBB\xBF")) *why = "no UTF-8 byte-order mark";
  const QString text = QString::fromUtf8(bytes.mid(3));
  Rows rows;
  // TAB and CRLF are pure separators here, so a cell that kept its own TAB would split in two. The
  // empty part after the last CRLF is skipped.
  for (const QString& line : text.split("\r\n", Qt::SkipEmptyParts)) rows << line.split('\t');
  return rows;
}

struct ExportCase {
  const char* name;
  TExportKind kind;
  const char* needs;  // the Python module the reader needs, or ""
  // Gives nullopt when the reader could not run. Rows may also come back together with a reason in
  // the second argument, which the tests count as a failure.
  std::function<std::optional<Rows>(const QString&, QString*)> read;
  bool oneLine;  // TAB and line breaks inside cells become blanks
  bool padsGroupRows;  // a group row has a cell under every column
};

// Builds one small grid for every format. expected() states what a reader should get back, and the
// parameter says which reader to use and how the format alters cells and group rows.
class GridExportRead : public ::testing::TestWithParam<ExportCase> {
 protected:
  GridExportRead() : records_({"id", "name", "note", "amount"}) {
    records_.append({1, kCyrillic, kTricky, 12.5});
    records_.append({2, "plain", QString(), 3});
    // 10000 characters are too many for a single record of an .xls file, so this cell has to be
    // continued over several.
    records_.append({3, QString(10000, QChar(0x0416)), "long", 0});
    const int band = model_.addBand("main");
    for (const char* f : {"id", "name", "note", "amount"}) {
      pg::Column c;
      c.fieldName = f;
      c.caption = f == QString("name") ? QString::fromUtf8("Имя <и> & \"фамилия\"") : QString(f);
      c.band = c.homeBand = band;
      model_.addColumn(c);
    }
    model_.setSource(&records_);
  }
  // The captions come first, so record n stands at index n. With selectedOnly just the first
  // record follows, the one the tests select.
  Rows expected(bool oneLine, bool selectedOnly) const {
    Rows rows{{"id", QString::fromUtf8("Имя <и> & \"фамилия\""), "note", "amount"}};
    rows << QStringList{"1", kCyrillic, kTricky, "12.5"};
    if (!selectedOnly) {
      rows << QStringList{"2", "plain", "", "3"};
      rows << QStringList{"3", QString(10000, QChar(0x0416)), "long", "0"};
    }
    // The caption row goes through the same replacement as the records.
    if (oneLine)
      for (QStringList& r : rows)
        for (QString& c : r) c.replace('\t', ' ').replace('\n', ' ');
    return rows;
  }

  pg::MemoryRecords records_;
  pg::BandedModel model_;
  QTemporaryDir dir_;
};

TEST_P(GridExportRead, TheFileReadsBackAsTheGridShowedIt) {
  const ExportCase& c = GetParam();
  if (python().isEmpty() && *c.needs != 0) GTEST_SKIP() << "python3 is not installed";
  if (*c.needs != 0 && !pythonHas(c.needs))
    GTEST_SKIP() << "the reader needs the Python module " << c.needs
                 << " (Debian package python3-" << c.needs << ", see scripts/install-deps)";
  for (bool selectedOnly : {false, true}) {
    SCOPED_TRACE(selectedOnly ? "selected rows" : "all rows");
    // The model is shared by both rounds, as is the file name below, so the second round also has
    // to replace the longer file of the first.
    model_.clearSelection();
    if (selectedOnly) model_.select(0);
    const QString path =
        dir_.filePath(QString("table1.") + TGridExport::Extension(int(c.kind)));
    QString error;
    ASSERT_TRUE(TGridExport::Write(TGridExport::Table(model_, "Objects", selectedOnly),
                                   int(c.kind), path, &error))
        << error.toStdString();
    QString why;
    const std::optional<Rows> rows = c.read(path, &why);
    ASSERT_TRUE(rows.has_value()) << why.toStdString();
    // Checked apart from the rows, because the XML and text readers can report a problem and still
    // return data.
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    EXPECT_EQ(*rows, expected(c.oneLine, selectedOnly));
  }
}

// Grouped by the note (and shut): every group is written open, its group row
// a row of its own above its records.
TEST_P(GridExportRead, AGroupedGridIsWrittenWithEveryGroupOpen) {
  const ExportCase& c = GetParam();
  if (*c.needs != 0 && !pythonHas(c.needs)) GTEST_SKIP() << "no reader: " << c.needs;
  model_.setGroupColumns({model_.columnIndex("note")});
  for (bool selectedOnly : {false, true}) {
    SCOPED_TRACE(selectedOnly ? "selected rows" : "all rows");
    // Shut, but for the selected rows: only rows in sight are selected.
    model_.setAllExpanded(selectedOnly);
    model_.clearSelection();
    // The index means the record and not the line on the screen: record 0 stands under the second
    // group, yet it is the one expected in the file.
    if (selectedOnly) model_.select(0);
    const QString path = dir_.filePath(QString("grouped.") + TGridExport::Extension(int(c.kind)));
    QString error;
    ASSERT_TRUE(TGridExport::Write(TGridExport::Table(model_, "Objects", selectedOnly),
                                   int(c.kind), path, &error))
        << error.toStdString();
    QString why;
    const std::optional<Rows> rows = c.read(path, &why);
    ASSERT_TRUE(rows.has_value()) << why.toStdString();
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    const Rows all = expected(c.oneLine, selectedOnly);
    // Every note occurs once, so each group counts one record, as in "note: long (1)". Formats
    // with padding fill the row up to the four columns.
    auto group = [&](const QString& value) {
      QStringList row{"note: " + value + " (1)"};
      if (c.oneLine) row[0].replace('\t', ' ').replace('\n', ' ');
      while (c.padsGroupRows && row.size() < 4) row << QString();
      return row;
    };
    // The empty note sorts first, then the tricky one, then "long".
    const Rows want = selectedOnly ? Rows{all[0], group(kTricky), all[1]}
                                   : Rows{all[0], group(""), all[2], group(kTricky), all[1],
                                          group("long"), all[3]};
    EXPECT_EQ(*rows, want);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, GridExportRead,
    ::testing::Values(
        ExportCase{"Html", TExportKind::Html, "html",
                   [](const QString& p, QString* w) { return runPython(kHtmlReader, p, w); },
                   false, false},
        ExportCase{"Excel", TExportKind::Excel, "xlrd",
                   [](const QString& p, QString* w) { return runPython(kXlsReader, p, w); },
                   false, true},
        ExportCase{"Xml", TExportKind::Xml, "",
                   [](const QString& p, QString* w) { return std::optional(readXml(p, w)); },
                   false, false},
        ExportCase{"Text", TExportKind::Text, "",
                   [](const QString& p, QString* w) { return std::optional(readText(p, w)); },
                   true, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A table longer than a sheet goes on over a second one under the same
// captions.
TEST(GridExportExcel, ALongTableGoesOnOverASecondSheet) {
  if (!pythonHas("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed (scripts/install-deps)";
  pg::MemoryRecords records({"n"});
  // The values equal their record numbers, so the last cell of a sheet tells where the table was
  // cut.
  for (int i = 0; i < 70000; ++i) records.append({i});
  pg::BandedModel model;
  pg::Column c;
  c.fieldName = c.caption = "n";
  c.band = c.homeBand = model.addBand("main");
  model.addColumn(c);
  model.setSource(&records);
  QTemporaryDir dir;
  const QString path = dir.filePath("long.xls");
  QString error;
  ASSERT_TRUE(TGridExport::Write(TGridExport::Table(model, "Long", false), 1, path, &error));
  QString why;
  // A summary per sheet is enough here: name, row count, caption and last value. kXlsReader would
  // hide the place of the break by joining the sheets.
  const auto rows = runPython(
      "import sys, json, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1])\n"
      "print(json.dumps([[s.name, str(s.nrows), s.cell_value(0, 0), str(int(s.cell_value(s.nrows - "
      "1, 0)))] for s in b.sheets()]))",
      path, &why);
  ASSERT_TRUE(rows.has_value()) << why.toStdString();
  // A sheet takes 65536 rows, one of them the captions, so the first holds 65535 records, 0 to
  // 65534. The other 4465 and a second caption row make 4466.
  EXPECT_EQ(*rows, (Rows{{"Long", "65536", "n", "65534"}, {"Long (2)", "4466", "n", "69999"}}));
}

// Many texts, most of them once and some over and over (and long ones that
// spread over records), each cell reads back as its own text.
TEST(GridExportExcel, ManyRepeatedAndDistinctTextsReadBackCellByCell) {
  if (!pythonHas("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed (scripts/install-deps)";
  pg::MemoryRecords records({"name", "kind", "note"});
  Rows expected{{"name", "kind", "note"}};
  for (int i = 0; i < 20000; ++i) {
    // The kinds repeat seven values. Every third note is "note 0" and the others are distinct,
    // except that each thousandth row has a long text, growing from 5000 characters to 6900 at row
    // 19000.
    const QStringList row{QString("Объект %1").arg(i), QString("kind %1").arg(i % 7),
                          i % 1000 == 0 ? QString(5000 + i / 10, QChar(u'а' + i % 30))
                                        : QString("note %1").arg(i % 3 ? i : 0)};
    records.append({row[0], row[1], row[2]});
    expected << row;
  }
  pg::BandedModel model;
  const int band = model.addBand("main");
  for (const char* field : {"name", "kind", "note"}) {
    pg::Column c;
    c.fieldName = c.caption = field;
    c.band = c.homeBand = band;
    model.addColumn(c);
  }
  model.setSource(&records);
  QTemporaryDir dir;
  const QString path = dir.filePath("texts.xls");
  QString error;
  ASSERT_TRUE(TGridExport::Write(TGridExport::Table(model, "Texts", false), 1, path, &error))
      << error.toStdString();
  QString why;
  const auto rows = runPython(kXlsReader, path, &why);
  ASSERT_TRUE(rows.has_value()) << why.toStdString();
  // The sizes must agree before the loop below indexes both lists with the same r.
  ASSERT_EQ(rows->size(), expected.size());
  // Comparing row by row stops at the first difference and prints that row alone, not 20000 of
  // them.
  for (qsizetype r = 0; r < rows->size(); ++r)
    ASSERT_EQ((*rows)[r].join(" | ").toStdString(), expected[r].join(" | ").toStdString())
        << "row " << r;
}

TEST(GridExportKinds, OnlyTheFourKindsHaveAnExtension) {
  EXPECT_EQ(TGridExport::Extension(0), "html");
  EXPECT_EQ(TGridExport::Extension(1), "xls");
  EXPECT_EQ(TGridExport::Extension(2), "xml");
  EXPECT_EQ(TGridExport::Extension(3), "txt");
  EXPECT_TRUE(TGridExport::Extension(4).isEmpty());
  QString error;
  // An unknown kind is refused with an error text, even for an empty table.
  EXPECT_FALSE(TGridExport::Write({}, 4, "/tmp/never", &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
