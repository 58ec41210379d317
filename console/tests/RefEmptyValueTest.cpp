// A list window over rows with NULLs, where the operator passes through
// fields without typing, clears a value, or gives a change up with Escape:
// passing through stores nothing, a cleared value is stored as NULL, and
// Escape drops what was typed. A number its field refuses keeps the view it
// was typed in until it is mended or given up, from any view of the list.
#include <gtest/gtest.h>

#include <QPointer>
#include <QSplitter>
#include <QSqlQuery>
#include <QTest>
#include <functional>

#include "ListHand.h"
#include "OperatorHand.h"
#include "RefDbWindow.h"
#include "grid/FieldEditor.h"
#include "grid/Messages.h"
#include "grid/Navigator.h"
#include "grid/VerticalGrid.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

class RefEmptyValueTest : public TDbWindowTest<RefEmptyValueTest> {
 public:
  static constexpr const char* kDatabase = "refempty";

 protected:
  void registerForms() override { RegisterReferenceForms(dm_); }
  void prepare() override {
    dm_.Exec(
        "delete from atm_service_type;"
        "insert into atm_service_type (ast_id, name, arrival, recovery) overriding system value"
        " values (1, 'Fast', null, null), (2, 'Slow', 4, 8)");
    showMain();
  }
  void TearDown() override {
    if (TfRefRcd* editor = RecordEditorIfMade()) editor->hide();
    TDbWindowTest::TearDown();
  }
  TListHand types() { return {openFromMenu<TfRef>("miAtmServiceType", "atm_service_type")}; }
  std::string stored() {
    return tableRows(dm_.cBase().database(),
                     "select ast_id, name, arrival, recovery from atm_service_type order by ast_id")
        .join(" ")
        .toStdString();
  }
  std::string boxes() const { return prompter_.messageTexts().join(" | ").toStdString(); }
};

// The inspector or the record editor of a service type's row, its editor
// open on the first field shown.
pg::VerticalGrid* rowsOf(const TListHand& list, bool recordEditor) {
  if (recordEditor) {
    TfRefRcd* editor = list.openRecordEditor();
    return editor != nullptr ? editor->vg() : nullptr;
  }
  list.openInspector();
  return list.ref->vg();
}

// The open editor of a field's row, nothing typed.
pg::FieldEditor* openRow(pg::VerticalGrid* vg, const char* field) {
  const int v = rowOfField(vg, field);
  if (v < 0) return nullptr;
  vg->setFocus();
  vg->setCurrentIndex(vg->model()->index(v, 0));
  QCoreApplication::processEvents();
  if (pg::openEditorOf(vg) == nullptr) vg->edit(vg->model()->index(v, 0));
  return dynamic_cast<pg::FieldEditor*>(pg::openEditorOf(vg));
}

TEST_F(RefEmptyValueTest, EnterThroughEveryRowStoresNothing) {
  for (bool recordEditor : {false, true})
    for (int id : {1, 2}) {
      SCOPED_TRACE(std::string(recordEditor ? "record editor" : "inspector") + " row " +
                   std::to_string(id));
      const std::string before = stored();
      const TListHand list = types();
      ASSERT_NE(list.ref, nullptr);
      ASSERT_TRUE(list.click(id));
      pg::VerticalGrid* vg = rowsOf(list, recordEditor);
      ASSERT_NE(vg, nullptr);
      pg::FieldEditor* cell = openRow(vg, "name");
      ASSERT_NE(cell, nullptr);
      // Enter goes on from row to row; on the record editor's last row it
      // posts, which with nothing typed is nothing.
      for (int row = 0; row < 3; ++row) {
        QWidget* open = pg::openEditorOf(vg);
        ASSERT_NE(open, nullptr) << row;
        QTest::keyClick(open, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(list.data().isBrowse()) << "an edit started at row " << row;
      }
      EXPECT_EQ(stored(), before);
      EXPECT_EQ(boxes(), "");
      if (TfRefRcd* editor = RecordEditorIfMade()) editor->hide();
    }
}

struct TClearCase {
  const char* name;
  bool recordEditor;
  const char* field;
  const char* typed;  // nullptr: the value cleared
  const char* after;
};

void PrintTo(const TClearCase& c, std::ostream* os) { *os << c.name; }

class RefClearTest : public RefEmptyValueTest, public ::testing::WithParamInterface<TClearCase> {};

// Typed or cleared in row 2 (Slow/4/8), entered and posted.
TEST_P(RefClearTest, WhatIsEnteredIsStoredAndAClearedNumberIsNull) {
  const TClearCase& c = GetParam();
  const TListHand list = types();
  ASSERT_NE(list.ref, nullptr);
  ASSERT_TRUE(list.click(2));
  pg::VerticalGrid* vg = rowsOf(list, c.recordEditor);
  ASSERT_NE(vg, nullptr);
  pg::FieldEditor* cell = openRow(vg, c.field);
  ASSERT_NE(cell, nullptr);
  cell->selectAll();
  if (c.typed == nullptr)
    QTest::keyClick(cell, Qt::Key_Delete);
  else
    QTest::keyClicks(cell, c.typed);
  QTest::keyClick(cell, Qt::Key_Tab);
  QCoreApplication::processEvents();
  ASSERT_FALSE(list.data().isBrowse()) << boxes();
  list.ref->nvRef()->perform(pg::Navigator::Post);
  QCoreApplication::processEvents();
  EXPECT_EQ(stored(), std::string("1/Fast/-/- ") + c.after);
  EXPECT_EQ(boxes(), "");
}

const TClearCase kClearCases[] = {
    {"InspectorNumberCleared", false, "arrival", nullptr, "2/Slow/-/8"},
    {"RecordEditorNumberCleared", true, "recovery", nullptr, "2/Slow/4/-"},
    {"InspectorNumberTyped", false, "arrival", "12", "2/Slow/12/8"},
};

INSTANTIATE_TEST_SUITE_P(Fields, RefClearTest, ::testing::ValuesIn(kClearCases),
                         [](const ::testing::TestParamInfo<TClearCase>& p) {
                           return std::string(p.param.name);
                         });

// A number that is no number is refused with the grid's box and stored as
// it was; Escape then gives the text up.
TEST_F(RefEmptyValueTest, EscapeGivesUpTheCellAndThenTheRecord) {
  const TListHand list = types();
  ASSERT_NE(list.ref, nullptr);
  ASSERT_TRUE(list.click(2));
  const struct {
    const char* name;
    bool inspector;
  } where[] = {{"grid", false}, {"inspector", true}};
  for (const auto& w : where) {
    SCOPED_TRACE(w.name);
    QAbstractItemView* view = w.inspector ? static_cast<QAbstractItemView*>(list.ref->vg())
                                          : list.ref->gv();
    auto openField = [&](const char* field) -> pg::FieldEditor* {
      if (w.inspector) return openRow(list.ref->vg(), field);
      pg::BandedView* gv = list.ref->gv();
      const QModelIndex at = gv->model()->index(list.model().focusedRow(),
                                                gv->viewColumn(list.column(field)));
      gv->setFocus();
      gv->setCurrentIndex(at);
      gv->edit(at);
      return dynamic_cast<pg::FieldEditor*>(pg::openEditorOf(gv));
    };
    if (w.inspector) list.openInspector();
    // One value entered: the row is in edit.
    pg::FieldEditor* cell = openField("arrival");
    ASSERT_NE(cell, nullptr);
    cell->selectAll();
    QTest::keyClicks(cell, "5");
    QTest::keyClick(cell, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(list.data().state(), pg::DataSet::State::Edit);
    // Another typed and given up in its editor: the cell's value comes back.
    cell = openField("recovery");
    ASSERT_NE(cell, nullptr);
    cell->selectAll();
    QTest::keyClicks(cell, "9");
    QTest::keyClick(cell, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.data().fieldValue("recovery").toInt(), 8);
    EXPECT_EQ(list.data().state(), pg::DataSet::State::Edit);
    // No editor open: Escape gives the record up.
    QTest::keyClick(view, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.data().isBrowse());
    EXPECT_EQ(list.data().fieldValue("arrival").toInt(), 4);
    EXPECT_EQ(stored(), "1/Fast/-/- 2/Slow/4/8");
    EXPECT_EQ(boxes(), "");
  }
}

// A number beyond its type typed into the last row, after a value entered
// in another: Down or Enter there (the record editor's posting keys), a
// click on another row, the grid's Post: each says 658 and stops, the
// editor open with the text, nothing of the record posted.
TEST_F(RefEmptyValueTest, ARefusedNumberStopsEveryStepThatWouldTakeIt) {
  const TListHand list = types();
  ASSERT_NE(list.ref, nullptr);
  const struct {
    const char* name;
    bool recordEditor;
    std::function<void(pg::VerticalGrid*, QWidget*)> end;
  } cases[] = {
      {"Down in the record editor", true,
       [](pg::VerticalGrid*, QWidget* cell) { QTest::keyClick(cell, Qt::Key_Down); }},
      {"Enter in the record editor", true,
       [](pg::VerticalGrid*, QWidget* cell) { QTest::keyClick(cell, Qt::Key_Return); }},
      {"a click on another row of the record editor", true,
       [](pg::VerticalGrid* vg, QWidget*) {
         QTest::mouseClick(vg->viewport(), Qt::LeftButton, {},
                           vg->visualRect(vg->model()->index(0, 0)).center());
       }},
      {"Up in the inspector", false,
       [](pg::VerticalGrid*, QWidget* cell) { QTest::keyClick(cell, Qt::Key_Up); }},
      {"the record editor's Post", true,
       [](pg::VerticalGrid* vg, QWidget*) {
         if (auto* editor = dynamic_cast<TfRefRcd*>(vg->window()))
           editor->nav()->button(pg::Navigator::Post)->click();
       }},
  };
  const QString refused = pg::message(pg::Message::InvalidInput);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompter_.clear();
    ASSERT_TRUE(list.click(2));
    pg::VerticalGrid* vg = rowsOf(list, c.recordEditor);
    ASSERT_NE(vg, nullptr);
    typeCell(vg, "arrival", "5", Qt::Key_Return);
    ASSERT_EQ(list.data().state(), pg::DataSet::State::Edit);
    const int last = vg->model()->rowCount() - 1;
    ASSERT_EQ(vg->gridModel()->row(vg->modelRow(last)).fieldName, "recovery");
    pg::FieldEditor* cell = openRow(vg, "recovery");
    ASSERT_NE(cell, nullptr);
    cell->selectAll();
    QTest::keyClicks(cell, "99999999999");
    c.end(vg, cell);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes(), refused.toStdString());
    EXPECT_EQ(pg::openEditorOf(vg), cell) << "the editor stays open";
    EXPECT_EQ(cell->text(), "99999999999");
    EXPECT_EQ(vg->currentIndex().row(), last);
    EXPECT_EQ(list.data().state(), pg::DataSet::State::Edit);
    EXPECT_EQ(stored(), "1/Fast/-/- 2/Slow/4/8");
    // Escape gives the text up, then the record.
    QTest::keyClick(cell, Qt::Key_Escape);
    QCoreApplication::processEvents();
    list.data().cancel();
    if (TfRefRcd* editor = RecordEditorIfMade()) editor->hide();
  }
}

// What hides a view holding a refused number typed into a service type's
// arrival, and not entered.
struct THideCase {
  const char* name;
  bool recordEditor;  // typed there, else in the inspector
  std::function<void(const TListHand&, pg::VerticalGrid*)> hide;
};

void PrintTo(const THideCase& c, std::ostream* os) { *os << c.name; }

class RefHideRefusedTest : public RefEmptyValueTest,
                           public ::testing::WithParamInterface<THideCase> {};

// Hiding the view would take the text: it stays shown with its editor, the
// box says why and the focus is back in the editor. Escape on the grid then
// gives the text up, and the window is the operator's again.
TEST_P(RefHideRefusedTest, TheViewStaysAndEscapeOnTheGridGivesTheTextUp) {
  const THideCase& c = GetParam();
  const TListHand list = types();
  ASSERT_NE(list.ref, nullptr);
  ASSERT_TRUE(list.click(2));
  pg::VerticalGrid* vg = rowsOf(list, c.recordEditor);
  ASSERT_NE(vg, nullptr);
  vg->window()->activateWindow();
  QCoreApplication::processEvents();
  typeCell(vg, "arrival", "99999999999");
  const QPointer<QWidget> cell = pg::openEditorOf(vg);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(boxes(), "");
  c.hide(list, vg);
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes(), pg::message(pg::Message::InvalidInput).toStdString());
  EXPECT_TRUE(vg->isVisible() && vg->width() > 0) << "the view was hidden";
  if (!c.recordEditor) {
    EXPECT_TRUE(list.ref->InspectorOpen());
    EXPECT_TRUE(list.ref->findChild<QToolButton*>("btInspector")->isChecked());
  }
  ASSERT_FALSE(cell.isNull());
  EXPECT_EQ(pg::openEditorOf(vg), cell.data());
  EXPECT_EQ(qobject_cast<QLineEdit*>(cell.data())->text(), "99999999999");
  EXPECT_EQ(QApplication::focusWidget(), cell.data()) << "the focus is not back in the editor";

  prompter_.clear();
  list.ref->window()->activateWindow();
  QTest::keyClick(list.ref->gv(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(cell.isNull() || !cell->isVisible()) << "the text was not given up";
  EXPECT_FALSE(list.data().typing());
  EXPECT_TRUE(list.data().isBrowse());
  ASSERT_TRUE(list.click(1));
  QCoreApplication::processEvents();
  EXPECT_EQ(list.data().current(), list.data().locate({1}));
  list.ref->parentWidget()->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(list.ref->isVisible()) << "the window did not close";
  EXPECT_EQ(stored(), "1/Fast/-/- 2/Slow/4/8");
  EXPECT_EQ(boxes(), "");
}

const THideCase kHideCases[] = {
    {"InspectorButton", false,
     [](const TListHand& list, pg::VerticalGrid*) {
       list.ref->findChild<QToolButton*>("btInspector")->click();
     }},
    {"SplitterCollapsed", false,
     [](const TListHand& list, pg::VerticalGrid*) { dragSplitterShut(list.ref->spInspector()); }},
    {"RecordEditorClosed", true,
     [](const TListHand&, pg::VerticalGrid* vg) { vg->window()->close(); }},
    {"RecordEditorLeftForTheGrid", true,
     [](const TListHand& list, pg::VerticalGrid*) {
       list.ref->window()->activateWindow();
       QCoreApplication::processEvents();
       ASSERT_TRUE(list.click(1));
     }},
};

INSTANTIATE_TEST_SUITE_P(Views, RefHideRefusedTest, ::testing::ValuesIn(kHideCases),
                         [](const ::testing::TestParamInfo<THideCase>& p) {
                           return std::string(p.param.name);
                         });

// A refused number in the record editor keeps the data set on its record
// when a filter hides every row; once the text goes, the data set follows
// the grid, which shows none.
TEST_F(RefEmptyValueTest, ARefusedTextGoneUnderAHidingFilterLeavesNoRecordCurrent) {
  dm_.Exec("delete from atm_model; insert into atm_model (am_id, name) values (1, 'Alpha')");
  const struct {
    const char* name;
    std::function<void(const TListHand&)> drop;
  } cases[] = {
      {"the record editor shown for another window",
       [this](const TListHand&) {
         const TListHand models{openFromMenu<TfRef>("miAtmModel", "atm_model")};
         ASSERT_NE(models.ref, nullptr);
         ASSERT_TRUE(models.click(1));
         models.openRecordEditor();
       }},
      {"Escape on the grid",
       [](const TListHand& list) { QTest::keyClick(list.ref->gv(), Qt::Key_Escape); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TListHand list = types();
    ASSERT_NE(list.ref, nullptr);
    list.filter("name", "");
    ASSERT_TRUE(list.click(2));
    TfRefRcd* editor = list.openRecordEditor();
    ASSERT_NE(editor, nullptr);
    typeCell(editor->vg(), "arrival", "99999999999", Qt::Key_Tab);
    list.filter("name", "zzz");
    QCoreApplication::processEvents();
    ASSERT_EQ(list.model().focusedRecord(), -1);
    ASSERT_TRUE(list.data().typing());
    prompter_.clear();
    c.drop(list);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list.data().typing());
    EXPECT_EQ(list.data().current(), -1) << "the data set stands on a record no row shows";
    EXPECT_EQ(list.model().focusedRecord(), -1);
    EXPECT_EQ(stored(), "1/Fast/-/- 2/Slow/4/8");
    list.filter("name", "");
    editor->hide();
  }
}

}  // namespace
