// The header menu's operations on a grid's model: fixing columns to the left
// band and back, the summaries of the selection, collapsing and expanding
// groups.
#include <gtest/gtest.h>

#include <functional>

#include "grid/BandedModel.h"
#include "uGridMenuLogic.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

class GridMenuModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/en-US", true));
  }
  static void TearDownTestSuite() { setI18n(nullptr); }
  GridMenuModel() : records_({"a", "b", "c", "d", "e"}) {
    records_.append({"x", 1, 3, 0, 0});
    records_.append({"x", 2, 4, 0, 0});
    records_.append({"y", 3, 5, 0, 0});
    main_ = model_.addBand("main");
    fixed_ = model_.addBand("fixed", true);
    model_.band(fixed_)->visible = false;
    for (const char* f : {"a", "b", "c", "d", "e"}) {
      pg::Column c;
      c.fieldName = c.caption = f;
      c.band = c.homeBand = main_;
      c.tag = -4;  // the inspector's: always shown there
      model_.addColumn(c);
    }
    model_.setSource(&records_);
  }
  // The fields of a band, left to right.
  QStringList band(int id) const {
    QStringList out;
    for (int c : model_.bandColumns(id)) out << model_.column(c).fieldName;
    return out;
  }
  int col(const char* field) const { return model_.columnIndex(field); }

  pg::MemoryRecords records_;
  pg::BandedModel model_;
  int main_ = 0, fixed_ = 0;
};

struct FixCase {
  const char* name;
  std::vector<const char*> fix;  // fixed in this order
  QStringList fixedBand;
  QStringList mainWhileFixed;
};

class GridMenuFix : public GridMenuModel, public ::testing::WithParamInterface<FixCase> {};

TEST_P(GridMenuFix, UnfixingPutsEveryColumnBackWhereItStood) {
  const FixCase& c = GetParam();
  for (const char* f : c.fix) EXPECT_TRUE(GridMenu::FixColumn(model_, col(f)).isEmpty());
  EXPECT_EQ(band(fixed_), c.fixedBand);
  EXPECT_EQ(band(main_), c.mainWhileFixed);
  EXPECT_TRUE(GridMenu::FixedBandShown(model_));
  GridMenu::ShowFixedBand(model_, false);
  EXPECT_FALSE(GridMenu::FixedBandShown(model_));
  EXPECT_TRUE(band(fixed_).isEmpty());
  EXPECT_EQ(band(main_), (QStringList{"a", "b", "c", "d", "e"}));
  for (int i = 0; i < model_.columnCount(); ++i)
    EXPECT_EQ(model_.column(i).tag, -4) << "the tag stays the inspector's";
}

INSTANTIATE_TEST_SUITE_P(
    Columns, GridMenuFix,
    ::testing::Values(FixCase{"OneAtIndexThree", {"d"}, {"d"}, {"a", "b", "c", "e"}},
                      FixCase{"TwoInOrder", {"b", "d"}, {"b", "d"}, {"a", "c", "e"}},
                      FixCase{"TwoAgainstOrder", {"d", "a"}, {"d", "a"}, {"b", "c", "e"}},
                      FixCase{"TheFirstAndTheLast", {"a", "e"}, {"a", "e"}, {"b", "c", "d"}},
                      FixCase{"AllOfThem", {"c", "a", "e", "b", "d"}, {"c", "a", "e", "b", "d"}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GridMenuModel, FixingTwiceOrAnImmovableColumnChangesNothing) {
  EXPECT_TRUE(GridMenu::FixColumn(model_, col("c")).isEmpty());
  EXPECT_TRUE(GridMenu::FixColumn(model_, col("c")).isEmpty());
  EXPECT_EQ(band(fixed_), QStringList{"c"});
  model_.column(col("b")).movable = false;
  const QString refused = GridMenu::FixColumn(model_, col("b"));
  EXPECT_TRUE(refused.contains("\"b\"")) << refused.toStdString();
  EXPECT_EQ(band(fixed_), QStringList{"c"});
}

TEST_F(GridMenuModel, AColumnBornInTheFixedBandGoesToTheMainBand) {
  model_.moveColumn(col("e"), fixed_, 0, 0);
  model_.column(col("e")).homeBand = fixed_;
  GridMenu::ShowFixedBand(model_, true);
  GridMenu::ShowFixedBand(model_, false);
  EXPECT_EQ(band(main_), (QStringList{"a", "b", "c", "d", "e"})) << "it is not lost";
}

TEST_F(GridMenuModel, SummariesOfTheSelectionAndGroupsOpenAndShut) {
  const int b = col("b");
  model_.column(b).footer = pg::SummaryKind::Sum;
  EXPECT_EQ(model_.summary(b).toInt(), 6);
  model_.select(0);
  model_.select(2);
  EXPECT_EQ(model_.summary(b).toInt(), 6) << "all rows until asked";
  model_.setSummarySelectedOnly(true);
  EXPECT_EQ(model_.summary(b).toInt(), 4);
  model_.clearSelection();
  EXPECT_EQ(model_.summary(b).toInt(), 6) << "no selection: all rows";
  model_.setGroupColumns({col("a")});
  model_.setAllExpanded(false);
  EXPECT_EQ(model_.rowCount(), 2);
  model_.setAllExpanded(true);
  EXPECT_EQ(model_.rowCount(), 5);
}

}  // namespace
