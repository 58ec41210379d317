// The banded view over its model on the offscreen platform: band headers,
// group rows, the filter row, the footer, the selection order and the
// drawing hook, as the operator meets them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "grid/BandedView.h"
#include "grid/DataSet.h"

namespace platform::grid {
namespace {

class BandedViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const int main = model_.addBand("Main");
    for (const char* f : {"name", "city", "amount"}) {
      Column c;
      c.fieldName = c.caption = f;
      c.band = main;
      model_.addColumn(c);
    }
    model_.column(2).footer = SummaryKind::Sum;
    records_.append({"beta", "Oslo", 10});
    records_.append({"alpha", "Rome", 2});
    records_.append({"gamma", "Oslo", 5});
    model_.setSource(&records_);
    view_.setModels(&model_, nullptr);
    view_.resize(500, 300);
    view_.show();
  }
  void clickHeader(int viewColumn) {
    QHeaderView* h = view_.horizontalHeader();
    const QPoint at(h->sectionViewportPosition(viewColumn) + h->sectionSize(viewColumn) / 2,
                    h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
  }

  MemoryRecords records_{{"name", "city", "amount"}};
  BandedModel model_;
  BandedView view_;
};

// The footer's menu on a column: the column's kind ticked, a pick sets the
// column's summary, which the footer then shows.
TEST_F(BandedViewTest, TheFootersMenuChoosesAColumnsSummary) {
  view_.setFooterVisible(true);
  const struct {
    int column;
    const char* item;
    const char* ticked;  // before the pick
    QString shown;
  } cases[] = {
      {2, "footerMax", "footerSum", "10"},   {2, "footerMin", "footerMax", "2"},
      {2, "footerAverage", "footerMin", "5.67"}, {0, "footerCount", "footerNone", "3"},
      {0, "footerNone", "footerCount", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    std::unique_ptr<QMenu> menu(view_.footerMenu(c.column));
    ASSERT_EQ(menu->actions().size(), 6);
    auto* ticked = menu->findChild<QAction*>(c.ticked);
    ASSERT_NE(ticked, nullptr);
    EXPECT_TRUE(ticked->isChecked());
    auto* item = menu->findChild<QAction*>(c.item);
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(view_.footerText(c.column), c.shown);
  }
}

TEST_F(BandedViewTest, WhatTheOperatorDoesAndWhatTheViewShows) {
  const int plainHeader = view_.horizontalHeader()->sizeHint().height();
  std::set<std::pair<int, int>> drawn;
  view_.setDrawHook([&drawn](QPainter*, const QStyleOptionViewItem&, int record, int column) {
    drawn.insert({record, column});
    return false;
  });
  struct Step {
    const char* action;
    std::function<void()> act;
    std::function<void()> check;
  } steps[] = {
      {"band headers shown: a second header level", [&] { view_.setBandHeadersVisible(true); },
       [&] { EXPECT_EQ(view_.horizontalHeader()->sizeHint().height(), 2 * plainHeader); }},
      {"a click on a column header sorts by it",
       [&] { emit view_.horizontalHeader()->sectionClicked(0); },
       [&] { EXPECT_EQ(view_.model()->index(0, 0).data().toString(), "alpha"); }},
      {"grouped by city: group rows span the row", [&] { model_.setGroupColumns({1}); },
       [&] {
         EXPECT_EQ(view_.model()->rowCount(), 5);
         EXPECT_EQ(view_.columnSpan(0, 0), 3);
         EXPECT_TRUE(view_.model()->index(0, 0).data().toString().contains("Oslo (2)"));
       }},
      {"minus on a focused group row shuts it, plus opens it again",
       [&] {
         view_.setCurrentIndex(view_.model()->index(0, 0));
         // Sent, not typed: typing would make the window the active one.
         QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, "-");
         QCoreApplication::sendEvent(&view_, &minus);
         EXPECT_EQ(view_.model()->rowCount(), 3);
         EXPECT_TRUE(view_.model()->index(0, 0).data().toString().startsWith("+ city: Oslo"));
         QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, "+");
         QCoreApplication::sendEvent(&view_, &plus);
       },
       [&] { EXPECT_EQ(view_.model()->rowCount(), 5); }},
      {"group footers sum each group under its records",
       [&] { model_.setGroupFootersVisible(true); },
       [&] {
         ASSERT_EQ(view_.model()->rowCount(), 7);
         EXPECT_EQ(view_.model()->index(3, 2).data().toString(), "15.00");
         EXPECT_EQ(view_.model()->index(6, 2).data().toString(), "2.00");
         EXPECT_EQ(view_.columnSpan(3, 0), 1);
       }},
      {"the group-by box above the header holds a button per grouped column",
       [&] { view_.setGroupByBoxVisible(true); },
       [&] {
         ASSERT_NE(view_.groupByBox(), nullptr);
         auto* b = view_.groupByBox()->findChild<QPushButton*>("groupBy_1");
         ASSERT_NE(b, nullptr);
         EXPECT_EQ(b->text(), "city");
         EXPECT_LE(view_.groupByBox()->geometry().bottom(),
                   view_.horizontalHeader()->geometry().top());
         EXPECT_GT(view_.groupByBox()->height(), 0);
         view_.setGroupByBoxVisible(false);
       }},
      {"the footer sums the shown records",
       [&] {
         model_.setGroupColumns({});
         view_.setFooterVisible(true);
       },
       [&] { EXPECT_EQ(view_.footerText(2), "17.00"); }},
      {"typing in the filter row narrows the rows and the footer",
       [&] {
         view_.setFilterRowVisible(true);
         ASSERT_NE(view_.filterEdit(1), nullptr);
         QTest::keyClicks(view_.filterEdit(1), "OS");
       },
       [&] {
         EXPECT_EQ(view_.model()->rowCount(), 2);
         EXPECT_EQ(view_.footerText(2), "15.00");
         EXPECT_TRUE(view_.filterEdit(1)->hasFocus() || !view_.isActiveWindow());
       }},
      {"rows selected one after another keep that order",
       [&] {
         view_.filterEdit(1)->clear();
         model_.clearFilters();
         auto* sel = view_.selectionModel();
         const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
         sel->select(view_.model()->index(2, 0), flags);
         sel->select(view_.model()->index(0, 0), flags);
       },
       [&] {
         ASSERT_EQ(model_.selectedRecords().size(), 2u);
         EXPECT_EQ(model_.selectedRecords()[0], model_.row(2).record);
         EXPECT_EQ(model_.selectedRecords()[1], model_.row(0).record);
       }},
      {"a column moved to a fixed band stays at the left while the rest scrolls",
       [&] {
         const int fixed = model_.addBand("Fixed", true);
         model_.column(1).width = 400;
         model_.moveColumn(0, fixed, 0, 0);
         view_.horizontalScrollBar()->setValue(view_.horizontalScrollBar()->maximum());
         QCoreApplication::processEvents();
       },
       [&] {
         EXPECT_EQ(view_.fixedCount(), 1);
         ASSERT_NE(view_.fixedView(), nullptr);
         EXPECT_TRUE(view_.fixedView()->isVisible());
         EXPECT_EQ(view_.fixedView()->width(), view_.columnWidth(0));
         EXPECT_EQ(view_.fixedView()->x(), view_.viewport()->x());
         EXPECT_GT(view_.horizontalScrollBar()->value(), 0);
         EXPECT_EQ(view_.sectionX(0), 0);
         EXPECT_EQ(view_.fixedView()->model()->index(0, 0).data(),
                   view_.model()->index(0, 0).data());
       }},
      {"painting asks the hook for every shown data cell", [&] { view_.grab(); },
       [&] { EXPECT_EQ(drawn.size(), 9u); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    s.act();
    s.check();
  }
}

// What the column header lets the operator do with a column, by the
// column's flags: a header click (sorting), grouping and best fit.
struct HeaderCase {
  const char* name;
  std::function<void(BandedModel&)> arrange;
  std::function<void(BandedView&)> act;  // nullptr: a click on column 2's header
  std::function<void(const BandedModel&, const BandedView&)> check;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class BandedViewHeader : public BandedViewTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(BandedViewHeader, ObeysTheColumnsFlags) {
  const HeaderCase& c = GetParam();
  if (c.arrange) c.arrange(model_);
  view_.sync();
  if (c.act)
    c.act(view_);
  else
    clickHeader(2);
  c.check(model_, view_);
}

const HeaderCase kHeaderCases[] = {
    {"AClickSortsBy", nullptr, nullptr,
     [](const BandedModel& m, const BandedView& v) {
       EXPECT_EQ(m.sortColumn(), 2);
       EXPECT_EQ(v.model()->index(0, 0).data().toString(), "alpha");
     }},
    {"AClickOnAFixedColumnsHeaderSortsByIt",
     [](BandedModel& m) { m.moveColumn(2, m.addBand("Fixed", true), 0, 0); },
     [](BandedView& v) {
       QHeaderView* h = v.fixedView()->horizontalHeader();
       QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                         QPoint(h->sectionSize(0) / 2, h->height() / 2));
     },
     [](const BandedModel& m, const BandedView& v) {
       EXPECT_EQ(m.sortColumn(), 2);
       EXPECT_EQ(v.model()->index(0, 0).data().toString(), "2");
     }},
    {"AClickOnAColumnThatIsNotSortableLeavesTheOrder",
     [](BandedModel& m) { m.column(2).sortable = false; }, nullptr,
     [](const BandedModel& m, const BandedView& v) {
       EXPECT_EQ(m.sortColumn(), -1);
       EXPECT_EQ(v.model()->index(0, 0).data().toString(), "beta");
     }},
    {"AClickOnAThenByColumnTurnsItsOrderRound",
     [](BandedModel& m) {
       m.setSort(1, true);
       m.setSortThenBy({2});
     },
     nullptr,
     [](const BandedModel& m, const BandedView& v) {
       EXPECT_EQ(m.sortColumn(), 2);
       EXPECT_FALSE(m.sortAscending());
       EXPECT_TRUE(m.sortThenBy().empty());
       EXPECT_EQ(v.model()->index(0, 0).data().toString(), "beta");
     }},
    {"AClickOnAnotherColumnDropsTheThenBy",
     [](BandedModel& m) {
       m.setSort(1, false);
       m.setSortThenBy({0});
     },
     [](BandedView& v) { emit v.horizontalHeader()->sectionClicked(2); },
     [](const BandedModel& m, const BandedView&) {
       EXPECT_EQ(m.sortColumn(), 2);
       EXPECT_TRUE(m.sortAscending());
       EXPECT_TRUE(m.sortThenBy().empty());
       EXPECT_FALSE(m.sortedBy(0));
     }},
    {"AColumnThatMayNotBeGroupedByStaysOutOfTheGrouping",
     [](BandedModel& m) { m.column(1).groupable = false; },
     [](BandedView& v) {
       v.groupByColumn(1);
       v.groupByColumn(0);
     },
     [](const BandedModel& m, const BandedView&) {
       EXPECT_EQ(m.groupColumns(), std::vector<int>{0});
     }},
    {"AColumnOfFixedWidthKeepsItsWidthAndOffersNoEdgeToDrag",
     [](BandedModel& m) {
       m.column(0).resizable = false;
       m.column(0).width = 140;
       m.column(1).width = 140;
     },
     [](BandedView& v) { v.bestFit(); },
     [](const BandedModel&, const BandedView& v) {
       EXPECT_EQ(v.columnWidth(0), 140);
       EXPECT_LT(v.columnWidth(1), 140) << "the other columns are fitted";
       EXPECT_EQ(v.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
       EXPECT_EQ(v.horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
     }},
};

INSTANTIATE_TEST_SUITE_P(Flags, BandedViewHeader, ::testing::ValuesIn(kHeaderCases),
                         [](const ::testing::TestParamInfo<HeaderCase>& p) {
                           return std::string(p.param.name);
                         });

// Wherever the sort changes, the header marks the sorted column and its
// direction, and no column once the rows are unsorted.
struct SortMarkCase {
  const char* name;
  std::function<void(BandedModel&, BandedView&, const std::function<void(int)>& click)> act;
  int section;  // the view column marked; -1: no mark
  Qt::SortOrder order;
  bool fixed;  // the mark on the fixed columns' header
};

void PrintTo(const SortMarkCase& c, std::ostream* os) { *os << c.name; }

class BandedViewSortMark : public BandedViewTest,
                           public ::testing::WithParamInterface<SortMarkCase> {};

TEST_P(BandedViewSortMark, TheHeaderShowsTheSort) {
  const SortMarkCase& c = GetParam();
  c.act(model_, view_, [this](int viewColumn) { clickHeader(viewColumn); });
  QHeaderView* h = c.fixed ? view_.fixedView()->horizontalHeader() : view_.horizontalHeader();
  EXPECT_EQ(h->isSortIndicatorShown(), c.section >= 0);
  if (c.section < 0) return;
  EXPECT_EQ(h->sortIndicatorSection(), c.section);
  EXPECT_EQ(h->sortIndicatorOrder(), c.order);
}

const SortMarkCase kSortMarkCases[] = {
    {"AHeaderClick", [](BandedModel&, BandedView&, auto& click) { click(1); }, 1,
     Qt::AscendingOrder, false},
    {"ASecondClickTurnsItRound",
     [](BandedModel&, BandedView&, auto& click) {
       click(1);
       click(1);
     },
     1, Qt::DescendingOrder, false},
    {"AClickOnAnotherColumn",
     [](BandedModel&, BandedView&, auto& click) {
       click(1);
       click(2);
     },
     2, Qt::AscendingOrder, false},
    {"AClickOnAColumnThatIsNotSortableLeavesTheMark",
     [](BandedModel& m, BandedView&, auto& click) {
       m.column(2).sortable = false;
       click(0);
       click(2);
     },
     0, Qt::AscendingOrder, false},
    {"TheHeaderMenusDescendingSort",
     [](BandedModel& m, BandedView&, auto&) { m.sortAlone(0, false); }, 0, Qt::DescendingOrder,
     false},
    {"AThenByColumnLeavesTheMarkOnTheSortColumn",
     [](BandedModel& m, BandedView&, auto&) {
       m.setSort(1, false);
       m.setSortThenBy({2});
     },
     1, Qt::DescendingOrder, false},
    {"ARestoredLayout",
     [](BandedModel& m, BandedView&, auto& click) {
       m.sortAlone(1, false);
       const QStringList stored = m.storeLayout();
       click(0);
       ASSERT_TRUE(m.restoreLayout(stored));
     },
     1, Qt::DescendingOrder, false},
    {"ARestoredLayoutWithoutSort",
     [](BandedModel& m, BandedView&, auto& click) {
       const QStringList stored = m.storeLayout();
       click(0);
       ASSERT_TRUE(m.restoreLayout(stored));
     },
     -1, Qt::AscendingOrder, false},
    {"TheSortCleared",
     [](BandedModel& m, BandedView&, auto& click) {
       click(2);
       m.sortAlone(-1, true);
     },
     -1, Qt::AscendingOrder, false},
    {"TheSortedColumnHidden",
     [](BandedModel& m, BandedView&, auto& click) {
       click(1);
       m.setColumnVisible(1, false);
     },
     -1, Qt::AscendingOrder, false},
    {"AFixedColumnsHeaderClick",
     [](BandedModel& m, BandedView& v, auto&) {
       m.moveColumn(2, m.addBand("Fixed", true), 0, 0);
       QHeaderView* h = v.fixedView()->horizontalHeader();
       QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                         QPoint(h->sectionSize(0) / 2, h->height() / 2));
     },
     0, Qt::AscendingOrder, true},
};

INSTANTIATE_TEST_SUITE_P(Sorts, BandedViewSortMark, ::testing::ValuesIn(kSortMarkCases),
                         [](const ::testing::TestParamInfo<SortMarkCase>& p) {
                           return std::string(p.param.name);
                         });

// The mark is drawn in its own place, clear of the caption and of the
// filter mark.
TEST_F(BandedViewTest, TheSortMarkIsDrawnBesideTheCaption) {
  model_.column(0).filtering = true;
  view_.sync();
  QHeaderView* h = view_.horizontalHeader();
  const BandedView::HeaderCell plain = view_.headerCell(0);
  EXPECT_TRUE(plain.sortRect.isEmpty());
  const QImage unsorted = h->grab().toImage();
  model_.sortAlone(0, false);
  const BandedView::HeaderCell sorted = view_.headerCell(0);
  ASSERT_FALSE(sorted.sortRect.isEmpty());
  EXPECT_FALSE(sorted.captionRect.intersects(sorted.sortRect));
  EXPECT_LT(sorted.sortRect.right(), sorted.markRect.left());
  const QImage marked = h->grab().toImage();
  const QRect at = sorted.sortRect.intersected(marked.rect());
  EXPECT_NE(marked.copy(at), unsorted.copy(at)) << "the mark is painted";
}

// The spans of a mark's rows, top to bottom: from its leftmost to its
// rightmost pixel that differs from the picture without it.
std::vector<int> markSpans(const QImage& with, const QImage& without, const QRect& rect) {
  std::vector<int> spans;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    int left = -1, right = -1;
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) {
        if (left < 0) left = x;
        right = x;
      }
    if (left >= 0) spans.push_back(right - left + 1);
  }
  return spans;
}

// An ascending sort's mark points up, a descending one's down; the filter
// button's mark, set or not, is a funnel (a wide top over a stem), never a
// triangle of either direction.
TEST_F(BandedViewTest, TheSortMarkShowsTheDirectionAndTheFilterMarkIsNoArrow) {
  QHeaderView* h = view_.horizontalHeader();
  const QImage bare = h->grab().toImage();
  for (const bool ascending : {true, false}) {
    SCOPED_TRACE(ascending ? "ascending" : "descending");
    model_.sortAlone(0, ascending);
    const BandedView::HeaderCell cell = view_.headerCell(0);
    const std::vector<int> spans = markSpans(h->grab().toImage(), bare, cell.sortRect);
    ASSERT_GE(spans.size(), 3u);
    if (ascending)
      EXPECT_LT(spans.front() * 2, spans.back()) << "a point at the top";
    else
      EXPECT_GT(spans.front(), spans.back() * 2) << "a point at the bottom";
  }
  model_.sortAlone(-1, true);
  model_.column(1).filtering = false;
  view_.sync();
  const QImage plain = h->grab().toImage();
  model_.column(1).filtering = true;
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "filtered" : "not filtered");
    if (filtered) model_.setValueFilter(1, "Oslo");
    view_.sync();
    const BandedView::HeaderCell cell = view_.headerCell(1);
    ASSERT_FALSE(cell.markRect.isEmpty());
    const std::vector<int> spans = markSpans(h->grab().toImage(), plain, cell.markRect);
    ASSERT_GE(spans.size(), 6u);
    const std::vector<int> stem(spans.end() - 3, spans.end());
    EXPECT_EQ(stem, std::vector<int>(3, stem[0])) << "a stem of one width";
    EXPECT_GE(*std::max_element(spans.begin(), spans.end()), stem[0] * 3) << "under a wide top";
  }
}

// A column's fit, by the header menu's best fit or by the grid's share of
// its width where the columns beside it give way: the caption whole, clear
// of the filter button and of the sort mark.
TEST(BandedViewFit, TheFitLeavesRoomForTheCaptionsMarks) {
  const QString caption = "Наименование объекта";
  MemoryRecords records{{"name", "note", "more"}};
  records.append({"beta", QString(100, 'w'), QString(100, 'w')});
  const struct {
    const char* name;
    bool sorted;
    bool autoWidth;
  } cases[] = {{"BestFit", false, false},
               {"BestFitSorted", true, false},
               {"TheGridsShareSorted", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BandedModel model;
    const int main = model.addBand("Main");
    for (const char* field : {"name", "note", "more"}) {
      Column col;
      col.fieldName = col.caption = field;
      col.band = main;
      col.filtering = true;
      col.autoWidth = c.autoWidth;
      model.addColumn(col);
    }
    model.column(0).caption = caption;
    model.setSource(&records);
    BandedView view;
    view.setModels(&model, nullptr);
    // Room for the caption and its marks in half the grid, the long texts
    // beside it taking the rest.
    view.resize(2 * view.horizontalHeader()->fontMetrics().horizontalAdvance(caption) + 150, 200);
    view.show();
    if (c.sorted) model.sortAlone(0, true);
    if (!c.autoWidth) view.bestFit(0);
    QCoreApplication::processEvents();
    const BandedView::HeaderCell cell = view.headerCell(0);
    EXPECT_EQ(cell.text.toStdString(), caption.toStdString());
    EXPECT_FALSE(cell.captionRect.intersects(cell.markRect));
    EXPECT_FALSE(cell.captionRect.intersects(cell.sortRect));
  }
}

// A column whose cells show and take a text for their value (a duration in
// days as hours): the editor starts with the shown text and the typed text
// is stored as the value it stands for.
TEST(BandedViewTypedText, TheEditorShowsTheTextAndStoresItsValue) {
  DataSet ds("tMem");
  ds.openInMemory({{"hours", QMetaType::Double, {}, false, {}}}, {{0.5}});
  BandedModel model;
  Column c;
  c.fieldName = c.caption = "hours";
  c.band = model.addBand("Main");
  c.displayText = [](const QVariant& v) { return QString::number(v.toDouble() * 24) + "h"; };
  c.editValue = [](const QString& text) { return QVariant(text.chopped(1).toDouble() / 24); };
  model.addColumn(c);
  model.setSource(&ds);
  BandedView view;
  view.setModels(&model, &ds);
  const QModelIndex cell = view.model()->index(0, 0);
  EXPECT_EQ(cell.data(Qt::EditRole).toString(), "12h");
  ASSERT_TRUE(view.model()->setData(cell, "6h", Qt::EditRole));
  EXPECT_DOUBLE_EQ(ds.fieldValue("hours").toDouble(), 0.25);
  EXPECT_TRUE(ds.post());
  EXPECT_EQ(view.model()->index(0, 0).data().toString(), "6h");
}

// Columns of no width of their own, at grid widths that leave room, that
// make the widest give way and that do not hold even the captions: whole
// and filling the grid; whole but for the widest, none below its caption;
// each its need, the grid scrolling. A column given a width keeps it.
TEST(BandedViewFit, ColumnsShareTheGridsWidthSoThatNothingIsCutWhileRoomIsLeft) {
  MemoryRecords records{{"name", "city", "note"}};
  records.append({"beta", "Oslo", QString(40, 'w')});
  records.append({"alpha", "Rome", "short"});
  BandedModel model;
  const int main = model.addBand("Main");
  for (const char* f : {"name", "city", "note"}) {
    Column c;
    c.fieldName = c.caption = f;
    c.band = main;
    c.autoWidth = true;
    model.addColumn(c);
  }
  model.setSource(&records);
  const struct {
    const char* name;
    int width;
    bool whole;   // every column as wide as its caption and cells need
    bool filled;  // the columns end at the grid's right edge
  } cases[] = {{"Room", 1400, true, true}, {"Tight", 200, false, true}, {"Narrow", 90, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BandedView view;
    view.setModels(&model, nullptr);
    view.resize(c.width, 200);
    view.show();
    QCoreApplication::processEvents();
    int used = 0;
    for (int v = 0; v < 3; ++v) {
      used += view.columnWidth(v);
      const BandedView::HeaderCell cell = view.headerCell(v);
      EXPECT_EQ(cell.text, cell.caption) << "every caption whole";
      EXPECT_FALSE(cell.captionRect.intersects(cell.markRect)) << "clear of the filter mark";
      const QAbstractItemView& items = view;
      if (c.whole) {
        EXPECT_GE(view.columnWidth(v), items.sizeHintForColumn(v)) << v;
      }
    }
    if (c.filled) {
      EXPECT_EQ(used, view.viewport()->width());
    } else {
      EXPECT_GT(used, view.viewport()->width()) << "the grid scrolls";
    }
  }
  // The operator's width is the column's own from then on.
  BandedView view;
  view.setModels(&model, nullptr);
  view.resize(900, 200);
  view.show();
  view.setColumnWidth(0, 77);
  view.resize(1000, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(view.columnWidth(0), 77);
  EXPECT_FALSE(model.column(0).autoWidth);
  // A stored layout keeps the fitted columns fitted.
  BandedModel other;
  other.addBand("Main");
  for (const char* f : {"name", "city", "note"}) {
    Column c;
    c.fieldName = c.caption = f;
    other.addColumn(c);
  }
  ASSERT_TRUE(other.restoreLayout(model.storeLayout()));
  EXPECT_FALSE(other.column(0).autoWidth);
  EXPECT_TRUE(other.column(1).autoWidth);
}

// A caption that does not fit its cell is cut at its end with an ellipsis,
// left of the filter mark; without the mark it may use the mark's place.
TEST(BandedViewFit, ACaptionIsCutAtItsEndAndNeverLiesUnderTheFilterMark) {
  const QFontMetrics fm(QApplication::font());
  const QString caption = "Количество (з.п.)";
  const QRect cell(0, 0, fm.horizontalAdvance(caption) / 2, 20);
  const BandedView::HeaderCell marked = BandedView::layoutHeaderCell(cell, caption, true, fm, 3);
  EXPECT_TRUE(marked.text.endsWith(QChar(0x2026)));
  EXPECT_TRUE(caption.startsWith(marked.text.chopped(1)));
  EXPECT_LT(marked.captionRect.right(), marked.markRect.left());
  EXPECT_LE(fm.horizontalAdvance(marked.text), marked.captionRect.width());
  const BandedView::HeaderCell plain = BandedView::layoutHeaderCell(cell, caption, false, fm, 3);
  EXPECT_TRUE(plain.markRect.isEmpty());
  EXPECT_GT(plain.captionRect.width(), marked.captionRect.width());
  const QRect wide(0, 0, fm.horizontalAdvance(caption) + 40, 20);
  EXPECT_EQ(BandedView::layoutHeaderCell(wide, caption, true, fm, 3).text, caption);
}

}  // namespace
}  // namespace platform::grid
