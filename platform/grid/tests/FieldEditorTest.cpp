// The grids' field editors on the offscreen platform, over every kind of
// field with NULLs among the rows: passing through a cell or inspector row
// writes nothing, an empty value is shown empty and given back as null,
// Escape gives a change up, and an inspector row converts what is typed
// and shows its value as its column does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QTest>
#include <QTimeZone>
#include <functional>
#include <ostream>

#include "grid/BandedView.h"
#include "grid/DataSet.h"
#include "grid/EditorText.h"
#include "grid/FieldEditor.h"
#include "grid/LookupCombo.h"
#include "grid/Messages.h"
#include "grid/VerticalGrid.h"

namespace platform::grid {
namespace {

struct ParseCase {
  const char* name;
  int type;
  const char* text;
  bool ok;
  QVariant expected;  // null of the type for an empty text
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

const QDate kDay(2024, 3, 12);

const ParseCase kParseCases[] = {
    {"EmptyDateIsNull", QMetaType::QDate, "", true, QVariant(QMetaType(QMetaType::QDate))},
    {"MaskBlanksAreNull", QMetaType::QDateTime, "  .  .       :  :  ", true,
     QVariant(QMetaType(QMetaType::QDateTime))},
    {"MaskSeparatorsAreNull", QMetaType::QDate, "..", true, QVariant(QMetaType(QMetaType::QDate))},
    {"DayMonthYear", QMetaType::QDate, "12.03.2024", true, kDay},
    {"ShortYear", QMetaType::QDate, "12.3.24", true, kDay},
    {"NoSuchDay", QMetaType::QDate, "31.02.2024", false, {}},
    {"MonthFirstIsNoDate", QMetaType::QDate, "03/12/2024", false, {}},
    {"PartOfADate", QMetaType::QDate, "12.03.", false, {}},
    {"DateTimeWithTime", QMetaType::QDateTime, "12.03.2024 10:05:07", true,
     QDateTime(kDay, QTime(10, 5, 7))},
    {"DateTimeWithoutTime", QMetaType::QDateTime, "12.03.2024", true, QDateTime(kDay, QTime(0, 0))},
    {"DateTimeMaskedTimeLeftBlank", QMetaType::QDateTime, "12.03.2024 ::", true,
     QDateTime(kDay, QTime(0, 0))},
    {"NoSuchHour", QMetaType::QDateTime, "12.03.2024 25:00:00", false, {}},
    {"EmptyNumberIsNull", QMetaType::Int, " ", true, QVariant(QMetaType(QMetaType::Int))},
    {"Integer", QMetaType::Int, "-42", true, QVariant(-42)},
    {"IntegerTooLarge", QMetaType::Int, "3000000000", false, {}},
    {"FractionIsNoInteger", QMetaType::Int, "2.5", false, {}},
    {"FractionWithComma", QMetaType::Double, "2,5", true, QVariant(2.5)},
    {"FractionWithPoint", QMetaType::Double, "0.5", true, QVariant(0.5)},
    {"DurationTextIsNoNumber", QMetaType::Double, "0 12:00:00", false, {}},
    {"Flag", QMetaType::Bool, "1", true, QVariant(true)},
    {"EmptyTextIsNull", QMetaType::QString, "", true, QVariant(QMetaType(QMetaType::QString))},
    {"TextAsTyped", QMetaType::QString, " a b ", true, QVariant(QString(" a b "))},
};

// Date-times compare as the wall-clock time they stand for: an hour that
// the autumn change repeats is two instants, and local time may pick either.
void expectSame(const QVariant& a, const QVariant& b) {
  if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
    const char* digits = "yyyy-MM-dd hh:mm:ss.zzz";
    EXPECT_EQ(a.toDateTime().toString(digits).toStdString(),
              b.toDateTime().toString(digits).toStdString());
  } else {
    EXPECT_EQ(a, b);
  }
}

void expectParsed(const ParseCase& c) {
  QVariant v;
  ASSERT_EQ(fieldValueOf(c.text, c.type, v), c.ok);
  if (!c.ok) return;
  EXPECT_EQ(v.isNull(), c.expected.isNull());
  EXPECT_EQ(v.typeId(), c.type);
  if (!c.expected.isNull()) expectSame(v, c.expected);
  // What the editor shows for the value reads back as the same value.
  QVariant again;
  ASSERT_TRUE(fieldValueOf(fieldEditText(v, c.type), c.type, again));
  EXPECT_EQ(again.isNull(), v.isNull());
  if (!v.isNull()) expectSame(again, v);
}

class FieldText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FieldText, TypedTextGivesItsValue) { expectParsed(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Kinds, FieldText, ::testing::ValuesIn(kParseCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Typed in a zone with daylight saving (CTest runs these suites with
// TZ=Europe/Berlin): a wall-clock time the spring change skips is no value;
// the hour the autumn change repeats is one.
const QDate kSpring(2026, 3, 29);
const ParseCase kZoneCases[] = {
    {"SpringGapIsNoTime", QMetaType::QDateTime, "29.03.2026 02:30:00", false, {}},
    {"SpringGapWithoutSeconds", QMetaType::QDateTime, "29.03.2026 02:00", false, {}},
    {"LastSecondBeforeTheGap", QMetaType::QDateTime, "29.03.2026 01:59:59", true,
     QDateTime(kSpring, QTime(1, 59, 59))},
    {"FirstTimeAfterTheGap", QMetaType::QDateTime, "29.03.2026 03:00:00", true,
     QDateTime(kSpring, QTime(3, 0))},
    {"RepeatedAutumnHour", QMetaType::QDateTime, "25.10.2026 02:30:00", true,
     QDateTime(QDate(2026, 10, 25), QTime(2, 30))},
    {"SpringDayIsADate", QMetaType::QDate, "29.03.2026", true, kSpring},
};

class FieldTextInBerlin : public ::testing::TestWithParam<ParseCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), "Europe/Berlin") << "run through CTest, which sets TZ";
  }
};

TEST_P(FieldTextInBerlin, TypedTextGivesItsValue) { expectParsed(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Clocks, FieldTextInBerlin, ::testing::ValuesIn(kZoneCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Days typed "d hh:mm:ss", as the compound filters' period columns take them.
QVariant durationOf(const QString& text) {
  const QStringList parts = text.trimmed().split(' ');
  const QTime t = QTime::fromString(parts.value(1, "00:00:00"), "hh:mm:ss");
  if (text.trimmed().isEmpty()) return {};
  return parts.value(0).toDouble() + (t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0);
}

// Every kind of field; the first row all NULL but its name.
class KindsGrid {
 public:
  static constexpr const char* kFields[] = {"name", "count", "amount", "born", "seen", "period"};

  KindsGrid() {
    ds_.openInMemory({{"name", QMetaType::QString, {}, false, {}},
                      {"count", QMetaType::Int, {}, false, {}},
                      {"amount", QMetaType::Double, {}, false, {}},
                      {"born", QMetaType::QDate, {}, false, {}},
                      {"seen", QMetaType::QDateTime, {}, false, {}},
                      {"period", QMetaType::Double, {}, false, {}}},
                     {{"empty", null(QMetaType::Int), null(QMetaType::Double),
                       null(QMetaType::QDate), null(QMetaType::QDateTime), null(QMetaType::Double)},
                      {"full", 3, 2.5, kDay, QDateTime(kDay, QTime(10, 0)), 1.5}});
    const int band = model_.addBand("Main");
    for (const char* f : kFields) {
      Column c;
      c.fieldName = c.caption = f;
      c.band = band;
      if (QString(f) == "period") {
        c.displayText = [](const QVariant& v) {
          return v.isNull() ? QString() : QString::number(v.toDouble());
        };
        c.editValue = durationOf;
      }
      model_.addColumn(c);
    }
    model_.setSource(&ds_);
    view_.setModels(&model_, &ds_);
    view_.setErrorHandler([this](const QString& text) { errors_ << text; });
    view_.resize(700, 200);
    for (int i = 0; i < model_.columnCount(); ++i) {
      const Column& c = model_.column(i);
      InspectorRow row;
      row.fieldName = row.caption = c.fieldName;
      row.displayText = c.displayText;
      row.editValue = c.editValue;
      inspectorModel_.addRow(row);
    }
    inspectorModel_.setDataSet(&ds_);
    inspector_.setGridModel(&inspectorModel_);
    inspector_.setErrorHandler([this](const QString& text) { errors_ << text; });
    inspector_.resize(300, 300);
  }

  static QVariant null(int type) { return QVariant(QMetaType(type)); }

  // Opens the editor of a record's cell.
  QWidget* openCell(int record, int column) {
    view_.show();
    const QModelIndex cell = view_.model()->index(model_.rowOfRecord(record), column);
    view_.setCurrentIndex(cell);
    view_.edit(cell);
    return openEditorOf(&view_);
  }
  QWidget* openRow(int record, int row) {
    ds_.setCurrent(record);
    inspector_.show();
    const QModelIndex at = inspector_.model()->index(row, 0);
    inspector_.setCurrentIndex(at);
    if (openEditorOf(&inspector_) == nullptr) inspector_.edit(at);
    return openEditorOf(&inspector_);
  }
  static void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::processEvents();
  }
  QVariantList stored(int record) const {
    QVariantList out;
    for (int f = 0; f < ds_.fieldCount(); ++f) out << ds_.originalValue(record, ds_.fieldName(f));
    return out;
  }

  DataSet ds_;
  BandedModel model_;
  BandedView view_;
  VerticalGridModel inspectorModel_;
  VerticalGrid inspector_;
  QStringList errors_;
};

enum class Leave { Tab, Enter, OtherRow, Taken };
const char* leaveName(Leave l) {
  switch (l) {
    case Leave::Tab:
      return "Tab";
    case Leave::Enter:
      return "Enter";
    case Leave::OtherRow:
      return "OtherRow";
    default:
      return "Taken";
  }
}

struct PassCase {
  int record;
  int column;
  Leave leave;
};

std::string passName(const ::testing::TestParamInfo<PassCase>& info) {
  return std::string(info.param.record == 0 ? "Null" : "Held") + KindsGrid::kFields[info.param.column] +
         leaveName(info.param.leave);
}

std::vector<PassCase> passCases(bool inspector) {
  std::vector<PassCase> out;
  for (int record : {0, 1})
    for (int column = 1; column < 6; ++column)
      for (Leave l : {Leave::Tab, Leave::Enter, Leave::OtherRow, Leave::Taken})
        if (!inspector || l != Leave::OtherRow) out.push_back({record, column, l});
  return out;
}

class PassingThrough : public ::testing::TestWithParam<PassCase> {};
class PassingThroughRows : public ::testing::TestWithParam<PassCase> {};

// The grid's cell: nothing typed, however the editor closes, nothing is
// written and no edit starts.
TEST_P(PassingThrough, GridCellWritesNothing) {
  const PassCase& c = GetParam();
  KindsGrid g;
  const QVariantList before = g.stored(c.record);
  QWidget* editor = g.openCell(c.record, c.column);
  ASSERT_NE(dynamic_cast<FieldEditor*>(editor), nullptr);
  // An empty value shows empty, whatever its kind.
  if (c.record == 0) {
    EXPECT_TRUE(static_cast<FieldEditor*>(editor)->text().remove('.').remove(':').trimmed().isEmpty());
  }
  switch (c.leave) {
    case Leave::Tab:
      KindsGrid::key(editor, Qt::Key_Tab);
      EXPECT_EQ(g.view_.currentIndex().column(), c.column + 1 < 6 ? c.column + 1 : 0)
          << "Tab moves on";
      break;
    case Leave::Enter:
      KindsGrid::key(editor, Qt::Key_Return);
      break;
    case Leave::OtherRow:
      g.view_.setCurrentIndex(g.view_.model()->index(g.model_.rowOfRecord(1 - c.record), 0));
      break;
    case Leave::Taken:
      g.view_.closeOpenEditor(true);
      break;
  }
  EXPECT_TRUE(g.ds_.isBrowse());
  EXPECT_EQ(g.stored(c.record), before);
  EXPECT_TRUE(g.errors_.isEmpty()) << g.errors_.join('\n').toStdString();
}

// The inspector's row (it shows one record): the same, Tab and Enter
// moving on to the next row.
TEST_P(PassingThroughRows, InspectorRowWritesNothing) {
  const PassCase& c = GetParam();
  KindsGrid g;
  const QVariantList before = g.stored(c.record);
  QWidget* editor = g.openRow(c.record, c.column);
  ASSERT_NE(dynamic_cast<FieldEditor*>(editor), nullptr);
  if (c.leave == Leave::Taken)
    g.inspector_.closeOpenEditor(true);
  else
    KindsGrid::key(editor, c.leave == Leave::Tab ? Qt::Key_Tab : Qt::Key_Return);
  EXPECT_TRUE(g.ds_.isBrowse());
  EXPECT_EQ(g.stored(c.record), before);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PassingThrough, ::testing::ValuesIn(passCases(false)),
                         passName);
INSTANTIATE_TEST_SUITE_P(EveryKind, PassingThroughRows, ::testing::ValuesIn(passCases(true)),
                         passName);

// An inspector row shows its value as the grid's cell does: dates
// day.month.year, date-times with the time, a NULL empty.
struct ShowCase {
  const char* name;
  int record;
  int column;
  const char* shown;
};

void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class Shown : public ::testing::TestWithParam<ShowCase> {};

TEST_P(Shown, InspectorRowAsTheGridCell) {
  const ShowCase& c = GetParam();
  KindsGrid g;
  ASSERT_TRUE(g.ds_.setCurrent(c.record));
  const QModelIndex row = g.inspector_.model()->index(c.column, 0);
  EXPECT_EQ(row.data(Qt::DisplayRole).toString().toStdString(), c.shown);
  const QModelIndex cell = g.view_.model()->index(g.model_.rowOfRecord(c.record), c.column);
  EXPECT_EQ(cell.data(Qt::DisplayRole).toString().toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Dates, Shown,
                         ::testing::Values(ShowCase{"NullDate", 0, 3, ""},
                                           ShowCase{"Date", 1, 3, "12.03.2024"},
                                           ShowCase{"NullDateTime", 0, 4, ""},
                                           ShowCase{"DateTime", 1, 4, "12.03.2024 10:00:00"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Typed or cleared into the grid or the inspector, then posted: the record
// holds what was typed, NULL where a value was cleared.
struct TypeCase {
  const char* name;
  bool inspector;
  int record;
  int column;
  const char* typed;  // nullptr: the value cleared
  QVariant expected;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

const TypeCase kTypeCases[] = {
    {"GridDateTyped", false, 0, 3, "12032024", kDay},
    {"GridDateCleared", false, 1, 3, nullptr, QVariant()},
    {"GridDateTimeCleared", false, 1, 4, nullptr, QVariant()},
    {"GridNumberCleared", false, 1, 1, nullptr, QVariant()},
    {"GridFractionWithComma", false, 0, 2, "2,5", 2.5},
    {"GridPeriodConverted", false, 0, 5, "0 12:00:00", 0.5},
    {"InspectorDateTimeTyped", true, 0, 4, "120320241005", QDateTime(kDay, QTime(10, 5))},
    {"InspectorDateTimeWithSeparators", true, 1, 4, "04.02.2001 05:06:07",
     QDateTime(QDate(2001, 2, 4), QTime(5, 6, 7))},
    {"GridDateWithSeparators", false, 0, 3, "04.02.2001", QDate(2001, 2, 4)},
    {"GridDateShortParts", false, 0, 3, "4.2.2001", QDate(2001, 2, 4)},
    {"InspectorNumberCleared", true, 1, 1, nullptr, QVariant()},
    {"InspectorDateCleared", true, 1, 3, nullptr, QVariant()},
    {"InspectorNumberTyped", true, 0, 1, "17", 17},
    // A row takes what is typed as its column does.
    {"InspectorPeriodConverted", true, 0, 5, "0 12:00:00", 0.5},
    {"InspectorPeriodDays", true, 0, 5, "3 00:00:00", 3.0},
};

class Typing : public ::testing::TestWithParam<TypeCase> {};

TEST_P(Typing, PostedRecordHoldsWhatWasTyped) {
  const TypeCase& c = GetParam();
  KindsGrid g;
  QWidget* editor = c.inspector ? g.openRow(c.record, c.column) : g.openCell(c.record, c.column);
  auto* field = dynamic_cast<FieldEditor*>(editor);
  ASSERT_NE(field, nullptr);
  if (c.typed == nullptr) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
  } else {
    field->selectAll();
    QTest::keyClicks(field, c.typed);
  }
  KindsGrid::key(editor, Qt::Key_Return);
  ASSERT_FALSE(g.ds_.isBrowse()) << g.errors_.join('\n').toStdString();
  ASSERT_TRUE(g.ds_.post());
  const QVariant v = g.ds_.originalValue(c.record, KindsGrid::kFields[c.column]);
  if (c.expected.isNull()) {
    EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
  } else {
    EXPECT_EQ(v, c.expected);
  }
  EXPECT_TRUE(g.errors_.isEmpty()) << g.errors_.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, Typing, ::testing::ValuesIn(kTypeCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A text that is no value is refused with the grid's message: Tab and
// Enter leave the editor open on it, Escape gives it up; an editor closed
// over it all the same says why.
TEST(FieldEditorRefusal, BadTextIsRefusedAndEscapeGivesItUp) {
  for (bool inspector : {false, true}) {
    SCOPED_TRACE(inspector ? "inspector" : "grid");
    KindsGrid g;
    auto* field = dynamic_cast<FieldEditor*>(inspector ? g.openRow(1, 3) : g.openCell(1, 3));
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "31022024");
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Tab}) {
      KindsGrid::key(field, k);
      EXPECT_EQ(openEditorOf(inspector ? static_cast<QAbstractItemView*>(&g.inspector_) : &g.view_),
                field);
    }
    EXPECT_EQ(g.errors_, QStringList(2, message(Message::InvalidInput)));
    KindsGrid::key(field, Qt::Key_Escape);
    EXPECT_TRUE(g.ds_.isBrowse());
    EXPECT_EQ(g.ds_.originalValue(1, "born"), QVariant(kDay));
    g.errors_.clear();
    field = dynamic_cast<FieldEditor*>(inspector ? g.openRow(1, 3) : g.openCell(1, 3));
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "12.13");
    if (inspector)
      g.inspector_.closeOpenEditor(true);
    else
      g.view_.closeOpenEditor(true);
    EXPECT_EQ(g.errors_, QStringList{message(Message::InvalidInput)});
    EXPECT_TRUE(g.ds_.isBrowse());
  }
}

// Up, Down, PgUp and PgDn off a cell with a refused text: the box, and the
// text stays open where it was typed.
TEST(FieldEditorRefusal, AMovingKeyOverARefusedTextSaysWhyAndStays) {
  for (Qt::Key k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}) {
    SCOPED_TRACE(QKeySequence(k).toString().toStdString());
    KindsGrid g;
    const int record = k == Qt::Key_Up || k == Qt::Key_PageUp ? 1 : 0;
    auto* field = dynamic_cast<FieldEditor*>(g.openCell(record, 1));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "99999999999");
    QTest::keyClick(field, k);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.errors_, QStringList{message(Message::InvalidInput)});
    EXPECT_EQ(openEditorOf(&g.view_), field);
    EXPECT_EQ(g.view_.currentIndex().row(), g.model_.rowOfRecord(record));
    EXPECT_EQ(g.ds_.current(), record);
  }
}

// A refused text over rows placed anew (a sort, a group) stays open over
// its own cell with the text typed, nothing stored; a filter that hides its
// record says why it goes.
TEST(FieldEditorRefusal, ARefusedTextOutlivesTheRowsPlacedAnew) {
  KindsGrid g;
  auto* field = dynamic_cast<FieldEditor*>(g.openCell(1, 1));
  ASSERT_NE(field, nullptr);
  field->selectAll();
  QTest::keyClicks(field, "99999999999");
  KindsGrid::key(field, Qt::Key_Tab);
  ASSERT_EQ(g.errors_, QStringList{message(Message::InvalidInput)});
  const struct {
    const char* name;
    std::function<void()> place;
  } steps[] = {
      {"a sort", [&] { g.model_.sortAlone(0, false); }},
      {"a group", [&] { g.model_.setGroupColumns({0}); }},
      {"no group", [&] { g.model_.setGroupColumns({}); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.place();
    QCoreApplication::processEvents();
    auto* open = dynamic_cast<FieldEditor*>(openEditorOf(&g.view_));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "99999999999");
    EXPECT_EQ(g.view_.currentIndex().row(), g.model_.rowOfRecord(1));
    EXPECT_EQ(g.view_.focusedColumn(), 1);
    EXPECT_EQ(g.ds_.state(), DataSet::State::Edit) << "its first key began the edit";
    EXPECT_EQ(g.ds_.originalValue(1, "count"), QVariant(3));
  }
  g.errors_.clear();
  g.model_.setFilterText(0, "empty");
  QCoreApplication::processEvents();
  EXPECT_EQ(openEditorOf(&g.view_), nullptr);
  EXPECT_EQ(g.errors_, QStringList{message(Message::InvalidInput)});
  EXPECT_EQ(g.ds_.originalValue(1, "count"), QVariant(3));
  EXPECT_TRUE(g.ds_.isBrowse()) << "the edit goes with the text that began it";
}

// A refused text left open in the inspector stops a click on the grid,
// on a data row or a group row: the box again, the focus and the data set
// where they were, the text still open.
TEST(FieldEditorRefusal, ARefusedTextInTheInspectorStopsAClickOnTheGrid) {
  for (bool groupRow : {false, true}) {
    SCOPED_TRACE(groupRow ? "a group row" : "a data row");
    KindsGrid g;
    if (groupRow) g.model_.setGroupColumns({0});
    g.view_.show();
    ASSERT_TRUE(g.ds_.setCurrent(1));
    auto* field = dynamic_cast<FieldEditor*>(g.openRow(1, 1));
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "99999999999");
    KindsGrid::key(field, Qt::Key_Tab);
    ASSERT_EQ(g.errors_.size(), 1);
    const int focused = g.model_.focusedRow();
    int target = -1;
    for (int r = 0; r < g.model_.rowCount() && target < 0; ++r)
      if ((g.model_.row(r).kind == BandedModel::Row::Group) == groupRow &&
          g.model_.row(r).record != 1)
        target = r;
    ASSERT_GE(target, 0);
    QTest::mouseClick(g.view_.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      g.view_.visualRect(g.view_.model()->index(target, 0)).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(g.errors_.size(), 2);
    EXPECT_EQ(g.ds_.current(), 1);
    EXPECT_EQ(g.model_.focusedRow(), focused);
    EXPECT_EQ(openEditorOf(&g.inspector_), field);
    EXPECT_EQ(field->text(), "99999999999");
    EXPECT_EQ(g.ds_.originalValue(1, "count"), QVariant(3));
  }
}

// A time the spring change skips is refused as an impossible date is, in
// the grid and the inspector alike, and the stored value stays.
TEST(FieldEditorRefusalInBerlin, TimeInTheSpringGapIsRefused) {
  ASSERT_EQ(QTimeZone::systemTimeZoneId(), "Europe/Berlin") << "run through CTest, which sets TZ";
  for (bool inspector : {false, true}) {
    SCOPED_TRACE(inspector ? "inspector" : "grid");
    KindsGrid g;
    auto* field = dynamic_cast<FieldEditor*>(inspector ? g.openRow(1, 4) : g.openCell(1, 4));
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "290320260230");
    KindsGrid::key(field, Qt::Key_Return);
    EXPECT_EQ(openEditorOf(inspector ? static_cast<QAbstractItemView*>(&g.inspector_) : &g.view_),
              field);
    EXPECT_EQ(g.errors_, QStringList{message(Message::InvalidInput)});
    KindsGrid::key(field, Qt::Key_Escape);
    EXPECT_TRUE(g.ds_.isBrowse());
    EXPECT_EQ(g.ds_.originalValue(1, "seen"), QVariant(QDateTime(kDay, QTime(10, 0))));
  }
}

// Escape: in an open editor the cell's own value comes back; with none open
// the record's change is given up, an insert dropped and the row before it
// current again.
TEST(FieldEditorEscape, GridAndInspectorGiveChangesUp) {
  for (bool inspector : {false, true}) {
    SCOPED_TRACE(inspector ? "inspector" : "grid");
    KindsGrid g;
    QWidget* view = inspector ? static_cast<QWidget*>(&g.inspector_) : &g.view_;
    // A first value entered puts the record in edit.
    QWidget* editor = inspector ? g.openRow(1, 1) : g.openCell(1, 1);
    auto* field = dynamic_cast<FieldEditor*>(editor);
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "9");
    KindsGrid::key(field, Qt::Key_Return);
    ASSERT_EQ(g.ds_.state(), DataSet::State::Edit);
    ASSERT_EQ(g.ds_.fieldValue("count"), QVariant(9));
    // A second one typed and given up in its editor.
    field = dynamic_cast<FieldEditor*>(inspector ? g.openRow(1, 2) : g.openCell(1, 2));
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "7");
    KindsGrid::key(field, Qt::Key_Escape);
    EXPECT_EQ(openEditorOf(static_cast<QAbstractItemView*>(view)), nullptr);
    EXPECT_EQ(g.ds_.fieldValue("amount"), QVariant(2.5));
    EXPECT_EQ(g.ds_.state(), DataSet::State::Edit);
    // With no editor open, Escape gives the record up.
    KindsGrid::key(view, Qt::Key_Escape);
    EXPECT_TRUE(g.ds_.isBrowse());
    EXPECT_EQ(g.ds_.fieldValue("count"), QVariant(3));
    EXPECT_EQ(g.ds_.originalValue(1, "count"), QVariant(3));
  }
}

// The first key that changes a cell's text puts its record in edit, in
// every view that opens an editor: the grid, its fixed columns, a lookup
// cell, the inspector. The text is not in the record until it is entered;
// Escape in the editor gives it up and the edit it began with it.
enum class Where { Grid, Fixed, Lookup, Inspector };
struct FirstKeyCase {
  const char* name;
  Where where;
};
void PrintTo(const FirstKeyCase& c, std::ostream* os) { *os << c.name; }
class FirstKey : public ::testing::TestWithParam<FirstKeyCase> {};

TEST_P(FirstKey, PutsTheRecordInEditAndEscapeGivesBoth) {
  const FirstKeyCase& c = GetParam();
  KindsGrid g;
  MemoryRecords counts({"id", "text"});
  counts.append({3, "three"});
  counts.append({9, "nine"});
  auto list = std::make_shared<LookupList>();
  list->source = &counts;
  list->listFields = {1};
  QAbstractItemView* view = &g.view_;
  QWidget* editor = nullptr;
  switch (c.where) {
    case Where::Grid:
      editor = g.openCell(1, 0);
      break;
    case Where::Fixed: {
      g.model_.moveColumn(0, g.model_.addBand("Fixed", true), 0, 0);
      g.view_.show();
      QCoreApplication::processEvents();
      view = g.view_.fixedView();
      ASSERT_NE(view, nullptr);
      const QModelIndex cell = view->model()->index(g.model_.rowOfRecord(1), 0);
      view->setCurrentIndex(cell);
      view->edit(cell);
      editor = openEditorOf(view);
      break;
    }
    case Where::Lookup:
      g.model_.column(1).editor = EditorKind::LookupCombo;
      g.model_.column(1).lookup = list;
      editor = g.openCell(1, 1);
      break;
    case Where::Inspector:
      view = &g.inspector_;
      editor = g.openRow(1, 0);
      break;
  }
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(dynamic_cast<LookupCombo*>(editor) != nullptr, c.where == Where::Lookup);
  QWidget* keys =
      qobject_cast<QLineEdit*>(editor) != nullptr ? editor : editor->findChild<QLineEdit*>();
  ASSERT_NE(keys, nullptr);
  ASSERT_TRUE(g.ds_.isBrowse()) << "an editor opened is no change";
  QTest::keyClick(keys, c.where == Where::Lookup ? 'n' : 'z');
  EXPECT_EQ(g.ds_.state(), DataSet::State::Edit);
  EXPECT_EQ(g.ds_.fieldValue("name"), QVariant("full")) << "not entered yet";
  EXPECT_EQ(g.ds_.fieldValue("count"), QVariant(3)) << "not entered yet";
  KindsGrid::key(keys, Qt::Key_Escape);
  EXPECT_EQ(openEditorOf(view), nullptr);
  EXPECT_TRUE(g.ds_.isBrowse());
  EXPECT_EQ(g.stored(1), (QVariantList{"full", 3, 2.5, kDay, QDateTime(kDay, QTime(10, 0)), 1.5}));
  EXPECT_TRUE(g.errors_.isEmpty()) << g.errors_.join('\n').toStdString();
}

const FirstKeyCase kFirstKeyCases[] = {
    {"GridCell", Where::Grid},
    {"FixedColumnCell", Where::Fixed},
    {"LookupCell", Where::Lookup},
    {"InspectorRow", Where::Inspector},
};
INSTANTIATE_TEST_SUITE_P(Views, FirstKey, ::testing::ValuesIn(kFirstKeyCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A new row left with nothing typed, then a click on another row or a
// moving key: the row is given up, not posted (no before-post event that
// would refuse it), and the grid shows the rows it had.
TEST(UntouchedInsert, AMoveOffItDropsTheRow) {
  for (const bool click : {true, false}) {
    SCOPED_TRACE(click ? "a click on another row" : "Up");
    KindsGrid g;
    int posts = 0;
    g.ds_.events().beforePost = [&](DataSet&, QString& error) {
      ++posts;
      error = "name required";
      return false;
    };
    g.view_.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(g.ds_.insert());
    QCoreApplication::processEvents();
    ASSERT_EQ(g.model_.rowCount(), 3);
    const int row = g.model_.rowOfRecord(2);
    g.view_.setCurrentIndex(g.view_.model()->index(row, 1));
    if (click)
      QTest::mouseClick(g.view_.viewport(), Qt::LeftButton, {},
                        g.view_.visualRect(g.view_.model()->index(0, 1)).center());
    else
      KindsGrid::key(&g.view_, Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(posts, 0);
    EXPECT_TRUE(g.errors_.isEmpty()) << g.errors_.join('\n').toStdString();
    EXPECT_TRUE(g.ds_.isBrowse());
    EXPECT_EQ(g.ds_.recordCount(), 2);
    EXPECT_EQ(g.model_.rowCount(), 2);
    EXPECT_EQ(g.view_.model()->rowCount(), 2);
    const int to = click ? 0 : 1;
    EXPECT_EQ(g.ds_.current(), g.model_.row(to).record);
    EXPECT_EQ(g.model_.focusedRecord(), g.ds_.current());
  }
}

// A text typed for a record and left in its editor goes with the record
// when it is deleted, or with its change when that is given up: the re-read
// that follows (which takes every editor still open) writes it nowhere. A
// refused delete leaves it, and the re-read takes it into its own record.
enum class Drop { Remove, RefusedRemove, CancelInsert, CancelEdit };
struct DropCase {
  const char* name;
  Drop how;
  bool inspector;
};
class DroppingTheRecord : public ::testing::TestWithParam<DropCase> {};

TEST_P(DroppingTheRecord, TextTypedForItLandsNowhereElse) {
  const DropCase& c = GetParam();
  KindsGrid g;
  if (c.how == Drop::RefusedRemove)
    g.ds_.events().beforeDelete = [](DataSet&, QString& error) {
      error = "refused";
      return false;
    };
  int record = 1;
  if (c.how == Drop::CancelEdit) {
    // A first value entered puts the record in edit.
    auto* count = dynamic_cast<FieldEditor*>(c.inspector ? g.openRow(1, 1) : g.openCell(1, 1));
    ASSERT_NE(count, nullptr);
    count->selectAll();
    QTest::keyClicks(count, "9");
    KindsGrid::key(count, Qt::Key_Return);
    ASSERT_EQ(g.ds_.state(), DataSet::State::Edit);
  }
  if (c.how == Drop::CancelInsert) {
    g.ds_.setCurrent(0);
    ASSERT_TRUE(g.ds_.insert());
    record = g.ds_.current();
  }
  auto* name = dynamic_cast<FieldEditor*>(c.inspector ? g.openRow(record, 0) : g.openCell(record, 0));
  ASSERT_NE(name, nullptr);
  name->selectAll();
  QTest::keyClicks(name, "typed");
  QString error;
  switch (c.how) {
    case Drop::Remove:
    case Drop::RefusedRemove:
      EXPECT_EQ(g.ds_.remove(&error), c.how == Drop::Remove);
      break;
    case Drop::CancelInsert:
    case Drop::CancelEdit:
      g.ds_.cancel();
      break;
  }
  // What a window's re-read does first: every editor still open is taken.
  g.view_.closeOpenEditor(true);
  g.inspector_.closeOpenEditor(true);
  ASSERT_TRUE(g.ds_.refresh(&error)) << error.toStdString();
  EXPECT_TRUE(g.ds_.isBrowse());
  QStringList names;
  for (int r = 0; r < g.ds_.recordCount(); ++r) names << g.ds_.originalValue(r, "name").toString();
  const QStringList expected = c.how == Drop::Remove          ? QStringList{"empty"}
                               : c.how == Drop::RefusedRemove ? QStringList{"empty", "typed"}
                                                              : QStringList{"empty", "full"};
  EXPECT_EQ(names, expected);
  if (c.how == Drop::CancelEdit) {
    EXPECT_EQ(g.ds_.originalValue(1, "count"), QVariant(3));
  }
}

const DropCase kDropCases[] = {
    {"GridRemove", Drop::Remove, false},
    {"InspectorRemove", Drop::Remove, true},
    {"GridRefusedRemove", Drop::RefusedRemove, false},
    {"InspectorRefusedRemove", Drop::RefusedRemove, true},
    {"GridCancelInsert", Drop::CancelInsert, false},
    {"InspectorCancelInsert", Drop::CancelInsert, true},
    {"GridCancelEdit", Drop::CancelEdit, false},
    {"InspectorCancelEdit", Drop::CancelEdit, true},
};
INSTANTIATE_TEST_SUITE_P(Ways, DroppingTheRecord, ::testing::ValuesIn(kDropCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace platform::grid
