// A data-aware banded view on the offscreen platform: whatever changes the
// rows under the focus (a filter, a sort, a shut group, a delete), the data
// set stands on the row the grid shows focused, or on none, and the
// selection holds only rows in sight.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <ostream>

#include "grid/BandedView.h"
#include "grid/DataSet.h"
#include "grid/EditorText.h"

namespace platform::grid {
namespace {

// Four records over two cities; the name and the city as columns.
class FocusGrid {
 public:
  FocusGrid() {
    ds_.openInMemory(
        {{"name", QMetaType::QString, {}, false, {}}, {"city", QMetaType::QString, {}, false, {}}},
        {{"beta", "Oslo"}, {"alpha", "Rome"}, {"gamma", "Oslo"}, {"delta", "Rome"}});
    const int band = model_.addBand("Main");
    for (const char* f : {"name", "city"}) {
      Column c;
      c.fieldName = c.caption = f;
      c.band = band;
      model_.addColumn(c);
    }
    model_.setSource(&ds_);
    view_.setModels(&model_, &ds_);
    view_.resize(500, 300);
    view_.show();
  }

  // A click on the data row of a name, or on the group row of a city.
  void click(const QString& text, Qt::KeyboardModifiers mods = {}) {
    for (int r = 0; r < model_.rowCount(); ++r) {
      const BandedModel::Row& row = model_.row(r);
      const bool hit = row.kind == BandedModel::Row::Data
                           ? model_.displayText(row.record, 0) == text
                           : row.kind == BandedModel::Row::Group && row.groupText == text;
      if (!hit) continue;
      const QRect cell = view_.visualRect(view_.model()->index(r, 0));
      QTest::mouseClick(view_.viewport(), Qt::LeftButton, mods, cell.center());
      return;
    }
    ADD_FAILURE() << "no row shows " << text.toStdString();
  }
  // Sent, not typed: typing would make the window the active one.
  void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QCoreApplication::sendEvent(&view_, &press);
  }
  // The filter drop-down's pick of a value of a column.
  void pickValue(int column, const QString& value) {
    const QStringList list = view_.filterDropDown(column);
    ASSERT_TRUE(list.contains(value)) << value.toStdString();
    view_.pickFilterEntry(column, list, int(list.indexOf(value)));
  }
  void typeFilter(int column, const QString& text) {
    view_.setFilterRowVisible(true);
    ASSERT_NE(view_.filterEdit(column), nullptr);
    QTest::keyClicks(view_.filterEdit(column), text);
  }
  void sortByName() { emit view_.horizontalHeader()->sectionClicked(view_.viewColumn(0)); }

  // The name of the data set's current record; empty for none.
  QString current() const {
    return ds_.current() < 0 ? QString() : ds_.fieldValue("name").toString();
  }
  QStringList selected() const {
    QStringList names;
    for (int record : model_.selectedRecords()) names << model_.displayText(record, 0);
    return names;
  }
  // The name in the row the view shows focused; empty for none or a group row.
  QString shownFocused() const {
    const int r = view_.currentIndex().row();
    if (r < 0 || model_.row(r).kind != BandedModel::Row::Data) return QString();
    return model_.displayText(model_.row(r).record, 0);
  }

  DataSet ds_;
  BandedModel model_;
  BandedView view_;
};

struct FocusCase {
  const char* name;
  std::function<void(FocusGrid&)> act;
  QString current;       // the data set's record after it; empty: none
  QStringList selected;  // the model's selection after it
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class BandedFocus : public ::testing::TestWithParam<FocusCase> {};

TEST_P(BandedFocus, TheDataSetStandsOnTheRowInSight) {
  const FocusCase& c = GetParam();
  FocusGrid grid;
  c.act(grid);
  QCoreApplication::processEvents();
  EXPECT_EQ(grid.current(), c.current);
  EXPECT_EQ(grid.selected(), c.selected);
  // What the grid shows focused is what the data set stands on.
  EXPECT_EQ(grid.shownFocused(), grid.current());
  for (const QString& name : grid.selected()) {
    const int record = grid.ds_.locate({name});
    EXPECT_GE(grid.model_.rowOfRecord(record), 0) << name.toStdString() << " is out of sight";
  }
}

const FocusCase kFocusCases[] = {
    {"TheHeadersValueFilter",
     [](FocusGrid& g) {
       g.click("alpha");
       g.pickValue(0, "gamma");
     },
     "gamma",
     {}},
    {"TheFilterRow",
     [](FocusGrid& g) {
       g.click("alpha");
       g.typeFilter(0, "gam");
     },
     "gamma",
     {}},
    {"AFilterNoRowPasses",
     [](FocusGrid& g) {
       g.click("alpha");
       g.typeFilter(0, "zz");
     },
     "",
     {}},
    {"AFilterKeepsTheSelectedRowsInSight",
     [](FocusGrid& g) {
       g.click("gamma");
       g.click("alpha", Qt::ControlModifier);
       g.pickValue(0, "gamma");
     },
     "gamma",
     {"gamma"}},
    {"ASortWhileAGroupRowIsFocused",
     [](FocusGrid& g) {
       g.model_.setGroupColumns({1});
       g.click("alpha");
       g.key(Qt::Key_Up);
       g.sortByName();
     },
     "",
     {}},
    {"AGroupShutWithAClick",
     [](FocusGrid& g) {
       g.model_.setGroupColumns({1});
       g.click("alpha");
       g.click("Rome");
     },
     "",
     {}},
    {"AGroupShutWithTheKeyboardDropsItsSelectedRows",
     [](FocusGrid& g) {
       g.model_.setGroupColumns({1});
       g.click("beta");
       g.click("gamma", Qt::ControlModifier);
       g.key(Qt::Key_Up, Qt::ControlModifier);
       g.key(Qt::Key_Up, Qt::ControlModifier);
       g.key(Qt::Key_Left);
     },
     "",
     {}},
    {"EveryGroupShut",
     [](FocusGrid& g) {
       g.model_.setGroupColumns({1});
       g.click("alpha");
       g.model_.setAllExpanded(false);
     },
     "",
     {}},
    {"ADeleteInAFilteredList",
     [](FocusGrid& g) {
       g.pickValue(1, "Oslo");
       g.click("beta");
       ASSERT_TRUE(g.ds_.remove());
     },
     "gamma",
     {}},
};

INSTANTIATE_TEST_SUITE_P(RowsChanged, BandedFocus, ::testing::ValuesIn(kFocusCases),
                         [](const ::testing::TestParamInfo<FocusCase>& p) {
                           return std::string(p.param.name);
                         });

// With a group row focused the data set stands on no record: an edit (the
// inspector's typing) and a delete refuse, and no new record comes of them.
TEST(BandedFocusNone, NothingIsEditedOrDeletedWhileNoRecordIsFocused) {
  FocusGrid grid;
  grid.model_.setGroupColumns({1});
  grid.click("alpha");
  grid.key(Qt::Key_Up);
  ASSERT_EQ(grid.ds_.current(), -1);
  QString error;
  EXPECT_FALSE(grid.ds_.edit(&error));
  EXPECT_FALSE(grid.ds_.remove(&error));
  EXPECT_EQ(grid.ds_.recordCount(), 4);
  EXPECT_TRUE(grid.ds_.isBrowse());
}

// Tab through the cells of rows without typing: each editor closes on the
// value it was given, which changes nothing and starts no edit.
TEST(BandedFocusNone, TabbingThroughCellsStartsNoEdit) {
  FocusGrid grid;
  grid.click("alpha");
  grid.view_.edit(grid.view_.currentIndex());
  for (int tab = 0; tab < 3; ++tab) {
    SCOPED_TRACE(tab);
    QWidget* editor = openEditorOf(&grid.view_);
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid.ds_.isBrowse()) << "no edit of " << grid.current().toStdString();
  }
  EXPECT_EQ(grid.ds_.value(grid.ds_.locate({"alpha"}), 1).toString(), "Rome");
}

// The filter row hidden while its box holds the keys leaves them in the
// grid, not nowhere in the window.
TEST(BandedFocusNone, HidingTheFilterRowLeavesTheKeysInTheGrid) {
  FocusGrid grid;
  grid.click("alpha");
  grid.typeFilter(0, "a");
  grid.view_.filterEdit(0)->setFocus();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), grid.view_.filterEdit(0));
  grid.view_.setFilterRowVisible(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), &grid.view_);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_FALSE(grid.current().isEmpty());
}

}  // namespace
}  // namespace platform::grid
