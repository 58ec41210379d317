// The banded model without a display: bands and the fixed band, sorting,
// grouping, the filter row, summaries and the selection order.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>
#include <memory>

#include "grid/BandedModel.h"

namespace platform::grid {
namespace {

class BandedModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = model_.addBand("Main");
    fixed_ = model_.addBand("Fixed", true);
    for (const char* f : {"id", "Name", "City", "Amount"}) {
      Column c;
      c.fieldName = f;
      c.caption = f;
      c.band = main_;
      model_.addColumn(c);
    }
    add({1, "beta", "Oslo", 10});
    add({2, "Alpha", "Rome", 2});
    add({3, "gamma", "Oslo", QVariant()});
    add({4, "alpha2", "Rome", 30});
    model_.setSource(&records_);
  }
  void add(QVariantList r) { records_.append(std::move(r)); }
  std::vector<int> dataRecords() const {
    std::vector<int> out;
    for (int r = 0; r < model_.rowCount(); ++r)
      if (model_.row(r).kind == BandedModel::Row::Data) out.push_back(model_.row(r).record);
    return out;
  }

  MemoryRecords records_{{"ID", "name", "city", "amount"}};
  BandedModel model_;
  int main_ = 0, fixed_ = 0;
};

TEST_F(BandedModelTest, FixedBandComesFirstAndHiddenPartsAreLeftOut) {
  model_.moveColumn(model_.columnIndex("name"), fixed_, 0, 0);
  model_.setColumnVisible(model_.columnIndex("city"), false);
  EXPECT_EQ(model_.visibleColumns(), (std::vector<int>{1, 0, 3}));
  model_.setBandVisible(fixed_, false);
  EXPECT_EQ(model_.visibleColumns(), (std::vector<int>{0, 3}));
}

TEST_F(BandedModelTest, AFixedColumnGoesBackToItsHomeBand) {
  for (int c = 0; c < model_.columnCount(); ++c) model_.column(c).homeBand = main_;
  model_.moveColumn(1, fixed_, 0, 0);
  EXPECT_EQ(model_.bandColumns(main_), (std::vector<int>{0, 2, 3}));
  model_.moveToHomeBand(1);
  EXPECT_EQ(model_.bandColumns(main_), (std::vector<int>{0, 2, 3, 1}));
  EXPECT_TRUE(model_.bandColumns(fixed_).empty());
}

TEST_F(BandedModelTest, ColumnsOfABandGoByRowThenColumn) {
  model_.moveColumn(0, main_, 1, 0);  // id to the second row
  model_.moveColumn(3, main_, 0, 0);  // Amount to the front of the first
  EXPECT_EQ(model_.bandColumns(main_), (std::vector<int>{3, 1, 2, 0}));
  EXPECT_EQ(model_.column(2).colIndex, 2);
}

struct SortCase {
  const char* name;
  const char* column;
  bool ascending;
  std::vector<int> records;
};

class BandedSort : public BandedModelTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(BandedSort, OrdersTheRecords) {
  model_.setSort(model_.columnIndex(GetParam().column), GetParam().ascending);
  EXPECT_EQ(dataRecords(), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandedSort,
    ::testing::Values(SortCase{"TextIgnoresCase", "name", true, {1, 3, 0, 2}},
                      SortCase{"TextDescending", "name", false, {2, 0, 3, 1}},
                      SortCase{"NumbersByValueNullFirst", "amount", true, {2, 1, 0, 3}},
                      SortCase{"EqualKeysKeepTheirOrder", "city", true, {0, 2, 1, 3}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BandedModelTest, GroupRowsStandAboveTheirRecordsAndCollapse) {
  model_.setGroupColumns({model_.columnIndex("city")});
  ASSERT_EQ(model_.rowCount(), 6);
  EXPECT_EQ(model_.row(0).kind, BandedModel::Row::Group);
  EXPECT_EQ(model_.row(0).groupText, "Oslo");
  EXPECT_EQ(model_.row(0).count, 2);
  EXPECT_EQ(model_.row(3).groupText, "Rome");
  EXPECT_EQ(dataRecords(), (std::vector<int>{0, 2, 1, 3}));
  model_.setGroupExpanded(0, false);
  EXPECT_EQ(model_.rowCount(), 4);
  EXPECT_EQ(model_.rowOfRecord(0), -1);
  model_.setAllExpanded(true);
  EXPECT_EQ(model_.rowCount(), 6);
}

TEST_F(BandedModelTest, FilterRowKeepsRecordsContainingTheTextInAnyCase) {
  model_.setFilterText(model_.columnIndex("name"), "ALPHA");
  EXPECT_EQ(dataRecords(), (std::vector<int>{1, 3}));
  model_.setFilterText(model_.columnIndex("city"), "rom");
  EXPECT_EQ(model_.filteredCount(), 2);
  model_.setFilterText(model_.columnIndex("city"), "oslo");
  EXPECT_EQ(model_.filteredCount(), 0);
  model_.clearFilters();
  EXPECT_EQ(model_.filteredCount(), 4);
}

TEST_F(BandedModelTest, TheDropDownOffersTheValuesTheOtherFiltersLeaveAndPicksOne) {
  const int city = model_.columnIndex("city");
  EXPECT_EQ(model_.filterValues(city), (QStringList{"Oslo", "Rome"}));
  model_.setFilterText(model_.columnIndex("name"), "alpha");
  EXPECT_EQ(model_.filterValues(city), QStringList{"Rome"});
  model_.clearFilters();
  model_.setValueFilter(city, QString("OSLO"));
  EXPECT_EQ(dataRecords(), (std::vector<int>{0, 2}));
  // Its own pick does not narrow its list.
  EXPECT_EQ(model_.filterValues(city), (QStringList{"Oslo", "Rome"}));
  model_.setValueFilter(city, std::nullopt);
  EXPECT_EQ(model_.filteredCount(), 4);
}

TEST_F(BandedModelTest, ExcludedValuesLeaveTheirRecordsOutUntilTheFiltersAreCleared) {
  const int city = model_.columnIndex("city");
  EXPECT_FALSE(model_.filtered());
  model_.setExcludedValues(city, {"ROME", "Paris"});
  EXPECT_TRUE(model_.filtered());
  EXPECT_EQ(dataRecords(), (std::vector<int>{0, 2}));
  EXPECT_EQ(model_.excludedValues(city), (QStringList{"ROME", "Paris"}));
  model_.clearFilters();
  EXPECT_FALSE(model_.filtered());
  EXPECT_EQ(model_.filteredCount(), 4);
}

struct SummaryCase {
  const char* name;
  SummaryKind kind;
  QVariant expected;
};

class BandedSummary : public BandedModelTest, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(BandedSummary, FooterOverFilteredRecordsSkipsNulls) {
  const int amount = model_.columnIndex("amount");
  model_.column(amount).footer = GetParam().kind;
  EXPECT_EQ(model_.summary(amount).toDouble(), GetParam().expected.toDouble());
}

INSTANTIATE_TEST_SUITE_P(Cases, BandedSummary,
                         ::testing::Values(SummaryCase{"Count", SummaryKind::Count, 3},
                                           SummaryCase{"Sum", SummaryKind::Sum, 42},
                                           SummaryCase{"Min", SummaryKind::Min, 2},
                                           SummaryCase{"Max", SummaryKind::Max, 30},
                                           SummaryCase{"Average", SummaryKind::Average, 14}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(BandedModelTest, SelectionKeepsTheOrderItWasMadeIn) {
  model_.select(3);
  model_.select(0);
  model_.select(2);
  model_.select(0, false);
  model_.select(1);
  model_.select(3);  // again: no second entry
  EXPECT_EQ(model_.selectedRecords(), (std::vector<int>{3, 2, 1}));
  model_.reload();
  EXPECT_TRUE(model_.selectedRecords().empty());
}

TEST_F(BandedModelTest, FocusFollowsTheRecordThroughASort) {
  model_.focusRecord(2);
  model_.setSort(model_.columnIndex("name"), false);
  EXPECT_EQ(model_.focusedRecord(), 2);
  EXPECT_EQ(model_.focusedRow(), 0);
}

TEST_F(BandedModelTest, LayoutLinesRestoreBandsPlacesVisibilityAndWidths) {
  model_.moveColumn(1, fixed_, 0, 0);
  model_.setColumnVisible(2, false);
  model_.column(3).width = 250;
  const QStringList lines = model_.storeLayout();

  BandedModel other;
  other.addBand("Main");
  other.addBand("Fixed", true);
  for (const char* f : {"id", "Name", "City", "Amount"}) {
    Column c;
    c.fieldName = f;
    other.addColumn(c);
  }
  ASSERT_TRUE(other.restoreLayout(lines));
  EXPECT_EQ(other.visibleColumns(), model_.visibleColumns());
  EXPECT_EQ(other.column(3).width, 250);
  EXPECT_FALSE(other.restoreLayout({"unrelated=1"}));
}

// Each column's summary kind goes into the layout; a layout of an older build,
// without summary lines, leaves the summaries as they are.
TEST_F(BandedModelTest, LayoutLinesKeepTheSummaryKinds) {
  const struct {
    const char* name;
    bool stored;  // the layout comes from this build
    SummaryKind amount, city;
  } cases[] = {
      {"stored with the layout", true, SummaryKind::Average, SummaryKind::Count},
      {"older layout", false, SummaryKind::Min, SummaryKind::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model_.setFooterSummary(3, SummaryKind::Average);
    model_.setFooterSummary(2, SummaryKind::Count);
    QStringList lines = model_.storeLayout();
    if (!c.stored) lines = lines.filter(QRegularExpression("^(?!sum\\.)"));
    model_.setFooterSummary(3, SummaryKind::Min);
    model_.setFooterSummary(2, SummaryKind::None);
    ASSERT_TRUE(model_.restoreLayout(lines));
    EXPECT_EQ(model_.column(3).footer, c.amount);
    EXPECT_EQ(model_.column(2).footer, c.city);
  }
  EXPECT_TRUE(model_.restoreLayout({"col.name=0,0,1,1,100", "sum.name=damaged", "sum.ID=s"}));
  EXPECT_EQ(model_.column(1).footer, SummaryKind::None) << "a damaged kind is none";
  EXPECT_EQ(model_.column(0).footer, SummaryKind::Sum);
  EXPECT_EQ(model_.column(3).footer, SummaryKind::None) << "a column the layout does not name";
}

struct LayoutLineCase {
  const char* name;
  const char* line;
  bool applied;
  int width;  // of City afterwards; its width before is 100
};

class BandedModelLayoutLineTest : public BandedModelTest,
                                  public ::testing::WithParamInterface<LayoutLineCase> {};

TEST_P(BandedModelLayoutLineTest, DamagedLinesAreSkippedAndSizesClamped) {
  const LayoutLineCase& c = GetParam();
  const int city = model_.columnIndex("City");
  model_.column(city).width = 100;
  EXPECT_EQ(model_.restoreLayout({c.line, "col.Name=0,0,1,1,150"}), true)
      << "the good line applies whatever the other holds";
  EXPECT_EQ(model_.column(model_.columnIndex("Name")).width, 150);
  EXPECT_EQ(model_.restoreLayout({c.line}), c.applied);
  EXPECT_EQ(model_.column(city).width, c.width);
  EXPECT_GE(model_.column(city).rowIndex, 0);
  EXPECT_GE(model_.column(city).colIndex, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BandedModelLayoutLineTest,
    ::testing::Values(
        LayoutLineCase{"Good", "col.City=0,0,2,1,120", true, 120},
        LayoutLineCase{"WidthNotANumber", "col.City=0,0,2,1,wide", false, 100},
        LayoutLineCase{"BandNotANumber", "col.City=x,0,2,1,120", false, 100},
        LayoutLineCase{"NoSuchBand", "col.City=9,0,2,1,120", false, 100},
        LayoutLineCase{"VisibilityGarbled", "col.City=0,0,2,yes,120", false, 100},
        LayoutLineCase{"FieldMissing", "col.City=0,0,2,120", false, 100},
        LayoutLineCase{"TooNarrow", "col.City=0,0,2,1,-40", true, BandedModel::kMinColumnWidth},
        LayoutLineCase{"TooWide", "col.City=0,0,2,1,999999", true, BandedModel::kMaxColumnWidth},
        LayoutLineCase{"NegativePlace", "col.City=0,-3,-7,1,120", true, 120}),
    [](const ::testing::TestParamInfo<LayoutLineCase>& p) { return std::string(p.param.name); });

// Bands left to right, each with its columns in place order; a leading '-'
// marks what is hidden.
QString arrangement(const BandedModel& m) {
  QStringList bands;
  for (const Band& b : m.bands()) {
    QStringList cols;
    for (int c : m.bandColumns(b.id))
      cols << (m.column(c).visible ? "" : "-") + m.column(c).fieldName;
    bands << (b.visible ? "" : "-") + b.caption + "(" + cols.join(' ') + ")";
  }
  return bands.join(' ');
}

// The grid as a window builds it at the next start: its own bands (the
// fixed one hidden, a spare one empty) and every column in the main band.
std::unique_ptr<BandedModel> freshGrid() {
  auto m = std::make_unique<BandedModel>();
  const int main = m->addBand("Main");
  m->band(m->addBand("Fixed", true))->visible = false;
  m->addBand("Spare");
  for (const char* f : {"id", "Name", "City", "Amount"}) {
    Column c;
    c.fieldName = f;
    c.band = main;
    m->addColumn(c);
  }
  return m;
}

struct BandLayoutCase {
  const char* name;
  std::function<void(BandedModel&, int mainBand, int fixedBand)> arrange;
  const char* restored;
};

class BandedModelBandLayoutTest : public BandedModelTest,
                                  public ::testing::WithParamInterface<BandLayoutCase> {};

TEST_P(BandedModelBandLayoutTest, BandsComeBackByCaptionInTheirPlaces) {
  const BandLayoutCase& c = GetParam();
  c.arrange(model_, main_, fixed_);
  auto grid = freshGrid();
  ASSERT_TRUE(grid->restoreLayout(model_.storeLayout()));
  EXPECT_EQ(arrangement(*grid), c.restored);
  EXPECT_EQ(arrangement(*grid), arrangement(model_)) << "as it was stored";
}

INSTANTIATE_TEST_SUITE_P(
    Bands, BandedModelBandLayoutTest,
    ::testing::Values(
        BandLayoutCase{"Unchanged", [](BandedModel&, int, int) {},
                       "Main(id Name City Amount) Fixed()"},
        BandLayoutCase{"AFixedColumnStaysInTheShownFixedBand",
                       [](BandedModel& m, int, int fixed) { m.moveColumn(1, fixed, 0, 0); },
                       "Main(id City Amount) Fixed(Name)"},
        BandLayoutCase{"AnAddedBandIsMadeAgain",
                       [](BandedModel& m, int, int fixed) {
                         m.setBandVisible(fixed, false);
                         m.moveColumn(2, m.addBand("Extra"), 0, 0);
                       },
                       "Main(id Name Amount) -Fixed() Extra(City)"},
        BandLayoutCase{"AHiddenBandStaysHidden",
                       [](BandedModel& m, int, int) {
                         const int extra = m.addBand("Extra");
                         m.moveColumn(2, extra, 0, 0);
                         m.setBandVisible(extra, false);
                       },
                       "Main(id Name Amount) Fixed() -Extra(City)"},
        BandLayoutCase{"ABandMovedBeforeTheMainBandKeepsItsPlace",
                       [](BandedModel& m, int, int) {
                         const int extra = m.addBand("Extra");
                         m.moveColumn(2, extra, 0, 0);
                         m.moveBand(extra, 0);
                       },
                       "Extra(City) Main(id Name Amount) Fixed()"},
        BandLayoutCase{"AnEmptyBandTheLayoutNamesIsKept",
                       [](BandedModel& m, int, int) { m.addBand("Empty, for later"); },
                       "Main(id Name City Amount) Fixed() Empty, for later()"},
        BandLayoutCase{"HiddenColumnsStayHidden",
                       [](BandedModel& m, int, int) { m.setColumnVisible(3, false); },
                       "Main(id Name City -Amount) Fixed()"}),
    [](const ::testing::TestParamInfo<BandLayoutCase>& p) { return std::string(p.param.name); });

TEST_F(BandedModelTest, AnUnnamedBandThatKeepsAColumnIsNotRemoved) {
  auto grid = freshGrid();
  grid->moveColumn(grid->columnIndex("Amount"), grid->findBand("Spare"), 0, 0);
  ASSERT_TRUE(grid->restoreLayout({"band0=Main,1,0", "col.id=0,0,0,1,100"}));
  EXPECT_EQ(arrangement(*grid), "Main(id Name City) Spare(Amount)");
}

TEST_F(BandedModelTest, ALayoutHidingEveryColumnShowsTheFirstOfferedOneWithItsBand) {
  auto grid = freshGrid();
  grid->column(0).inChooser = false;  // id is never offered
  ASSERT_TRUE(grid->restoreLayout({"band0=Main,0,0", "band1=Fixed,0,1", "col.id=0,0,0,0,100",
                                   "col.Name=0,0,1,0,100", "col.City=0,0,2,0,100",
                                   "col.Amount=0,0,3,0,100"}));
  EXPECT_EQ(arrangement(*grid), "Main(-id Name -City -Amount) -Fixed()");
  EXPECT_EQ(grid->visibleColumns(), std::vector<int>{1});
}

struct SortLayoutCase {
  const char* name;
  // The lines loaded, made from the fixture's grid.
  std::function<QStringList(BandedModel&)> lines;
  QStringList sortedBy;  // sort column first, by field
  bool ascending;
  std::vector<int> records;  // in row order; empty: not looked at
};

class BandedModelSortLayoutTest : public BandedModelTest,
                                  public ::testing::WithParamInterface<SortLayoutCase> {};

// The grid that loads is sorted by Amount, descending, before.
TEST_P(BandedModelSortLayoutTest, TheSortComesBackInSortIndexOrder) {
  const SortLayoutCase& c = GetParam();
  auto grid = freshGrid();
  grid->setSource(&records_);
  grid->setSort(grid->columnIndex("Amount"), false);
  ASSERT_TRUE(grid->restoreLayout(c.lines(model_)));
  QStringList sortedBy;
  if (grid->sortColumn() >= 0) sortedBy << grid->column(grid->sortColumn()).fieldName;
  for (int col : grid->sortThenBy()) sortedBy << grid->column(col).fieldName;
  EXPECT_EQ(sortedBy, c.sortedBy);
  EXPECT_EQ(grid->sortAscending(), c.ascending);
  if (c.records.empty()) return;
  std::vector<int> records;
  for (int r = 0; r < grid->rowCount(); ++r) records.push_back(grid->row(r).record);
  EXPECT_EQ(records, c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Sorts, BandedModelSortLayoutTest,
    ::testing::Values(
        SortLayoutCase{"OneColumnDescending",
                       [](BandedModel& m) {
                         m.setSort(m.columnIndex("Name"), false);
                         return m.storeLayout();
                       },
                       {"Name"}, false, {2, 0, 3, 1}},
        SortLayoutCase{"TwoColumnsKeepTheirOrder",
                       [](BandedModel& m) {
                         m.setSort(m.columnIndex("City"), true);
                         m.setSortThenBy({m.columnIndex("Name")});
                         return m.storeLayout();
                       },
                       {"City", "Name"}, true, {0, 2, 1, 3}},
        SortLayoutCase{"TwoColumnsDescending",
                       [](BandedModel& m) {
                         m.setSort(m.columnIndex("City"), false);
                         m.setSortThenBy({m.columnIndex("Name")});
                         return m.storeLayout();
                       },
                       {"City", "Name"}, false, {3, 1, 2, 0}},
        SortLayoutCase{"UnsortedReplacesTheSort",
                       [](BandedModel& m) { return m.storeLayout(); }, {}, false, {0, 1, 2, 3}},
        SortLayoutCase{"AnOlderLayoutWithoutSortKeepsIt",
                       [](BandedModel& m) { return m.storeLayout().filter("col."); },
                       {"Amount"}, false, {}},
        SortLayoutCase{"AFieldTheGridLacksIsPassedOver",
                       [](BandedModel& m) {
                         return m.storeLayout().filter("col.") << "sort=Gone,City:d,Name:d";
                       },
                       {"City", "Name"}, false, {3, 1, 2, 0}}),
    [](const ::testing::TestParamInfo<SortLayoutCase>& p) { return std::string(p.param.name); });

TEST_F(BandedModelTest, ABandWithColumnsIsNotRemoved) {
  EXPECT_FALSE(model_.removeBand(main_));
  const int extra = model_.addBand("Extra");
  EXPECT_EQ(model_.findBand("EXTRA"), extra);
  EXPECT_TRUE(model_.removeBand(extra));
  EXPECT_EQ(model_.findBand("Extra"), -1);
}

}  // namespace
}  // namespace platform::grid
