// The column-visibility rules over a banded grid: the tree, ticking, the
// band buttons, dragging, adding and removing bands, and the check at close.
#include <gtest/gtest.h>

#include "uPrompter.h"
#include "uVslColLogic.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

class VslColLogicTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/en-US", true));
  }
  static void TearDownTestSuite() { setI18n(nullptr); }
  void SetUp() override {
    setPrompter(&prompter_);
    main_ = view_.addBand(Txt(868));
    fixed_ = view_.addBand(Txt(748), true);
    for (const char* f : {"id", "Name", "Phone"}) {
      pg::Column c;
      c.fieldName = c.caption = f;
      c.band = main_;
      view_.addColumn(c);
    }
    view_.column(0).inChooser = false;
  }
  void TearDown() override { setPrompter(nullptr); }
  QStringList captions(const TVslNode& band) {
    QStringList out;
    for (const TVslNode& c : band.children) out << c.caption;
    return out;
  }

  TScriptedPrompter prompter_;
  pg::BandedModel view_;
  TVslColLogic logic_{view_};
  int main_ = 0, fixed_ = 0;
};

TEST_F(VslColLogicTest, TreeHasFixedBandsFirstAndColumnsByRowThenColumn) {
  view_.column(1).colIndex = 10;
  view_.column(2).colIndex = 2;
  const auto tree = logic_.Fill();
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].band, fixed_);
  EXPECT_EQ(tree[1].band, main_);
  EXPECT_EQ(captions(tree[1]), (QStringList{"Phone", "Name"}));  // id is not offered
}

TEST_F(VslColLogicTest, BandImageFollowsItsColumns) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int image;
  } cases[] = {
      {"all shown", [] {}, 1},
      {"one hidden", [this] { logic_.ToggleColumn(2); }, 2},
      {"band hidden", [this] { logic_.ToggleBand(main_); }, 0},
      {"hidden band ticked again", [this] { logic_.ToggleBand(main_); }, 2},
      {"all shown again", [this] { logic_.CheckAll(main_); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(logic_.BandImage(main_), c.image);
  }
  logic_.UnCheckAll(main_);
  EXPECT_EQ(view_.visibleColumns(), std::vector<int>{0}) << "id is not offered: it stays";
}

TEST_F(VslColLogicTest, ClosingWithNothingVisibleBringsTheFirstOfferedColumnBack) {
  logic_.UnCheckAll(main_);
  logic_.ToggleBand(main_);
  logic_.Close();
  EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(773)});
  // The band comes back with the first offered column and with id, which
  // the buttons never hid.
  EXPECT_EQ(view_.visibleColumns(), (std::vector<int>{0, 1}));
  logic_.Close();
  EXPECT_EQ(prompter_.messageTexts().size(), 1);
}

TEST_F(VslColLogicTest, AddingABandChecksItsCaption) {
  struct Case {
    const char* name;
    std::optional<QString> answer;
    bool added;
    QString message;
  } cases[] = {
      {"cancelled", std::nullopt, false, {}},
      {"blank", QString("  "), false, Txt(777)},
      {"same caption other case", Txt(868).toUpper(), false, Txt(778)},
      {"new", QString(" Contacts "), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter_.clear();
    prompter_.answerInput(c.answer);
    const size_t before = view_.bands().size();
    EXPECT_EQ(logic_.AddBand(), c.added);
    EXPECT_EQ(view_.bands().size(), before + (c.added ? 1 : 0));
    EXPECT_EQ(prompter_.messageTexts().value(0), c.message);
  }
  EXPECT_GE(view_.findBand("contacts"), 0);
}

TEST_F(VslColLogicTest, OnlyAnEmptyAddedBandIsRemoved) {
  const int extra = view_.addBand("Extra");
  struct Case {
    const char* name;
    std::optional<TVslNode> selected;
    QString message;
    bool removed;
  } cases[] = {
      {"nothing selected", std::nullopt, Txt(779), false},
      {"a column", TVslNode{main_, 1, {}, 0, {}}, Txt(779), false},
      {"band with columns", TVslNode{main_, -1, {}, 0, {}}, Txt(780), false},
      {"fixed band", TVslNode{fixed_, -1, {}, 0, {}}, Txt(781), false},
      {"empty band", TVslNode{extra, -1, {}, 0, {}}, "Remove the group \"Extra\"?", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter_.clear();
    prompter_.answerMessage(TModalResult::Yes);
    EXPECT_EQ(logic_.DeleteBand(c.selected ? &*c.selected : nullptr), c.removed);
    EXPECT_EQ(prompter_.messageTexts().value(0), c.message);
  }
  EXPECT_EQ(view_.findBand("Extra"), -1);
  // The main band, emptied, still stays.
  for (int c = 0; c < view_.columnCount(); ++c) view_.moveColumn(c, fixed_, 0, 0);
  prompter_.clear();
  const TVslNode emptied{main_, -1, {}, 0, {}};
  EXPECT_FALSE(logic_.DeleteBand(&emptied));
  EXPECT_EQ(prompter_.messageTexts().value(0), Txt(781));
}

TEST_F(VslColLogicTest, DraggingMovesColumnsAndBands) {
  const TVslNode name{main_, 1, "Name", 0, {}}, phone{main_, 2, "Phone", 0, {}};
  const TVslNode mainBand{main_, -1, {}, 0, {}}, fixedBand{fixed_, -1, {}, 0, {}};
  EXPECT_FALSE(logic_.CanDrop(mainBand, name));
  EXPECT_FALSE(logic_.CanDrop(mainBand, fixedBand));
  EXPECT_FALSE(logic_.CanDrop(name, name));

  // Onto the node right after it: that node comes in front.
  logic_.Drop(name, phone);
  EXPECT_EQ(captions(logic_.Fill()[1]), (QStringList{"Phone", "Name"}));
  // The last column dropped on its own band stays in it.
  logic_.Drop(name, mainBand);
  EXPECT_EQ(view_.column(1).band, main_);
  // A column dropped on another band goes there.
  logic_.Drop(phone, fixedBand);
  EXPECT_EQ(view_.column(2).band, fixed_);
  EXPECT_EQ(view_.visibleColumns().front(), 2);

  const int extra = view_.addBand("Extra");
  logic_.Drop(TVslNode{extra, -1, {}, 0, {}}, mainBand);
  EXPECT_EQ(view_.bandIndex(extra), view_.bandIndex(main_) - 1);
}

}  // namespace
