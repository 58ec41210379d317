// Grouping in the banded model: the rows it shows for one and two group
// columns, nulls, sorting inside groups, collapsing and expanding, group
// footers, and grouping kept in the layout lines.
#include <gtest/gtest.h>

#include <functional>

#include "grid/BandedModel.h"

namespace platform::grid {
namespace {

class BandedGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.addBand("Main");
    for (const char* f : {"id", "Name", "City", "Kind", "Amount"}) {
      Column c;
      c.fieldName = f;
      c.caption = f;
      model_.addColumn(c);
    }
    model_.column(col("Amount")).footer = SummaryKind::Sum;
    records_.append({1, "beta", "Oslo", "A", 10});
    records_.append({2, "Alpha", "Rome", "B", 2});
    records_.append({3, "gamma", "Oslo", "B", QVariant()});
    records_.append({4, "alpha2", "Rome", "B", 30});
    records_.append({5, "delta", QVariant(), "A", 7});
    records_.append({6, "Eps", "oslo", "A", 1});
    model_.setSource(&records_);
  }
  int col(const char* name) const { return model_.columnIndex(name); }
  // Each row as text: ">" per level and the group row's text, a record's
  // id, "=" and the amount's sum for a group footer.
  QStringList shown() const {
    QStringList out;
    for (int r = 0; r < model_.rowCount(); ++r) {
      const BandedModel::Row& row = model_.row(r);
      if (row.kind == BandedModel::Row::Group)
        out << QString(row.level + 1, '>') + model_.groupRowText(row);
      else if (row.kind == BandedModel::Row::Data)
        out << model_.value(row.record, col("id")).toString();
      else
        out << "=" + BandedModel::summaryText(model_.groupSummary(r, col("Amount")));
    }
    return out;
  }

  MemoryRecords records_{{"id", "name", "city", "kind", "amount"}};
  BandedModel model_;
};

struct GroupCase {
  const char* name;
  std::vector<const char*> groupBy;
  std::function<void(BandedModel&)> then;
  QStringList rows;
};

class BandedGrouping : public BandedGroupTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(BandedGrouping, ShowsTheseRows) {
  std::vector<int> columns;
  for (const char* c : GetParam().groupBy) columns.push_back(col(c));
  model_.setGroupColumns(columns);
  if (GetParam().then) GetParam().then(model_);
  EXPECT_EQ(shown(), GetParam().rows);
}

const QStringList kByCity{">City:  (1)", "5", ">City: Oslo (3)", "1", "3", "6",
                          ">City: Rome (2)", "2", "4"};

INSTANTIATE_TEST_SUITE_P(
    Cases, BandedGrouping,
    ::testing::Values(
        // The null city is a group of its own, first; "oslo" joins "Oslo".
        GroupCase{"OneColumnNullFirstWithoutCase", {"City"}, nullptr, kByCity},
        GroupCase{"SortedInsideTheGroups",
                  {"City"},
                  [](BandedModel& m) { m.setSort(m.columnIndex("Amount"), false); },
                  {">City:  (1)", "5", ">City: Oslo (3)", "1", "6", "3", ">City: Rome (2)", "4",
                   "2"}},
        GroupCase{"TwoColumns",
                  {"City", "Kind"},
                  nullptr,
                  {">City:  (1)", ">>Kind: A (1)", "5", ">City: Oslo (3)", ">>Kind: A (2)", "1",
                   "6", ">>Kind: B (1)", "3", ">City: Rome (2)", ">>Kind: B (2)", "2", "4"}},
        GroupCase{"NumbersByValueNullFirst",
                  {"Amount"},
                  nullptr,
                  {">Amount:  (1)", "3", ">Amount: 1 (1)", "6", ">Amount: 2 (1)", "2",
                   ">Amount: 7 (1)", "5", ">Amount: 10 (1)", "1", ">Amount: 30 (1)", "4"}},
        GroupCase{"RepeatedAndUnknownColumnsLeftOut",
                  {"City", "City", "NoSuch"}, nullptr, kByCity},
        GroupCase{"CollapseAll",
                  {"City", "Kind"},
                  [](BandedModel& m) { m.setAllExpanded(false); },
                  {">City:  (1)", ">City: Oslo (3)", ">City: Rome (2)"}},
        GroupCase{"CollapseAllThenExpandAll",
                  {"City"},
                  [](BandedModel& m) {
                    m.setAllExpanded(false);
                    m.setAllExpanded(true);
                  },
                  kByCity},
        GroupCase{"CollapseOneGroup",
                  {"City"},
                  [](BandedModel& m) { m.setGroupExpanded(2, false); },
                  {">City:  (1)", "5", ">City: Oslo (3)", ">City: Rome (2)", "2", "4"}},
        GroupCase{"FootersUnderOpenGroups",
                  {"City"},
                  [](BandedModel& m) {
                    m.setGroupFootersVisible(true);
                    m.setGroupExpanded(0, false);
                  },
                  {">City:  (1)", ">City: Oslo (3)", "1", "3", "6", "=11.00", ">City: Rome (2)",
                   "2", "4", "=32.00"}},
        GroupCase{"FootersOfTheSelection",
                  {"City"},
                  [](BandedModel& m) {
                    m.setGroupFootersVisible(true);
                    m.setSummarySelectedOnly(true);
                    m.select(0);  // record id 1
                    m.select(3);  // id 4
                  },
                  {">City:  (1)", "5", "=0.00", ">City: Oslo (3)", "1", "3", "6", "=10.00",
                   ">City: Rome (2)", "2", "4", "=30.00"}},
        GroupCase{"UngroupedAgain",
                  {"City"},
                  [](BandedModel& m) { m.setGroupColumns({}); },
                  {"1", "2", "3", "4", "5", "6"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BandedGroupTest, ExpandedRowsOpenEveryGroupAndCountTheSelection) {
  model_.setGroupColumns({col("City")});
  model_.setGroupFootersVisible(true);
  model_.setAllExpanded(false);
  std::vector<BandedModel::Row> rows = model_.expandedRows(false);
  ASSERT_EQ(rows.size(), 9u) << "three groups, six records, no footers";
  model_.select(5);
  EXPECT_TRUE(model_.selectedRecords().empty()) << "a record in a shut group is not selected";
  model_.setAllExpanded(true);
  model_.select(5);  // id 6, Oslo
  model_.select(2);  // id 3, Oslo
  rows = model_.expandedRows(true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(model_.groupRowText(rows[0]), "City: Oslo (2)");
  EXPECT_EQ(rows[1].record, 2) << "the shown order, not the selection's";
  EXPECT_EQ(rows[2].record, 5);
}

TEST_F(BandedGroupTest, LayoutLinesKeepGroupingFootersAndAlignment) {
  model_.setGroupColumns({col("Kind"), col("City")});
  model_.setGroupFootersVisible(true);
  model_.column(col("Amount")).align = Align::Right;
  const QStringList lines = model_.storeLayout();

  BandedModel other;
  other.addBand("Main");
  for (const char* f : {"id", "Name", "City", "Kind", "Amount"}) {
    Column c;
    c.fieldName = f;
    other.addColumn(c);
  }
  ASSERT_TRUE(other.restoreLayout(lines));
  EXPECT_EQ(other.groupColumns(), (std::vector<int>{3, 2}));
  EXPECT_TRUE(other.groupFootersVisible());
  EXPECT_EQ(other.column(4).align, Align::Right);
  EXPECT_EQ(other.column(2).align, Align::Default);

  // Lines of an older build carry no grouping: the grid keeps its own.
  QStringList old;
  for (const QString& l : lines)
    if (l.startsWith("col.") || l.startsWith("band")) old << l;
  other.setGroupColumns({2});
  ASSERT_TRUE(other.restoreLayout(old));
  EXPECT_EQ(other.groupColumns(), std::vector<int>{2});
  // A grouped field the grid lost, and a garbled alignment, are passed over.
  ASSERT_TRUE(other.restoreLayout({old.first(), "col.id=0,0,0,1,90", "group=Gone,City",
                                   "align.City=sideways"}));
  EXPECT_EQ(other.groupColumns(), std::vector<int>{2});
  EXPECT_EQ(other.column(2).align, Align::Default);
}

}  // namespace
}  // namespace platform::grid
