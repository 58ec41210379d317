// The column-visibility dialog as the operator uses it on a grid: the tree
// it shows, a click on a tick image, a new group, a drop and the close.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "grid/BandedModel.h"
#include "uPrompter.h"
#include "uVslCol.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

class VslColDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/en-US", true));
  }
  static void TearDownTestSuite() { setI18n(nullptr); }
  void SetUp() override {
    setPrompter(&prompter_);
    main_ = view_.addBand(Txt(868));
    view_.addBand(Txt(748), true);
    for (const char* f : {"Name", "Phone"}) {
      pg::Column c;
      c.fieldName = c.caption = f;
      c.band = main_;
      view_.addColumn(c);
    }
    dialog_.Load(view_);
  }
  void TearDown() override { setPrompter(nullptr); }
  QTreeWidgetItem* band(int i) { return dialog_.tree()->topLevelItem(i); }

  TScriptedPrompter prompter_;
  pg::BandedModel view_;
  TfVslCol dialog_;
  int main_ = 0;
};

TEST_F(VslColDialogTest, TheTreeFollowsWhatTheOperatorDoes) {
  EXPECT_EQ(dialog_.objectName(), "fVslCol");
  EXPECT_EQ(dialog_.windowTitle(), Txt(528));
  struct Step {
    const char* action;
    std::function<void()> act;
    std::function<void()> check;
  } steps[] = {
      {"opened: the fixed band on top, the main band with its columns", [] {},
       [&] {
         ASSERT_EQ(dialog_.tree()->topLevelItemCount(), 2);
         EXPECT_EQ(band(0)->text(0), Txt(748));
         ASSERT_EQ(band(1)->childCount(), 2);
         EXPECT_EQ(band(1)->child(1)->text(0), "Phone");
       }},
      {"a click on Phone's image hides it", [&] { dialog_.ImageClicked(band(1)->child(1)); },
       [&] { EXPECT_FALSE(view_.column(1).visible); }},
      {"a new group is added to the tree",
       [&] {
         prompter_.answerInput(QString("Contacts"));
         dialog_.btAddClick();
       },
       [&] {
         ASSERT_EQ(dialog_.tree()->topLevelItemCount(), 3);
         EXPECT_EQ(band(2)->text(0), "Contacts");
       }},
      {"Name dragged onto the new group goes there",
       [&] {
         dialog_.tree()->setCurrentItem(band(1)->child(0));
         EXPECT_TRUE(dialog_.DropOn(band(2)));
       },
       [&] {
         EXPECT_EQ(view_.band(view_.column(0).band)->caption, "Contacts");
         EXPECT_EQ(band(2)->childCount(), 1);
       }},
      {"everything hidden and the dialog closed: Name comes back",
       [&] {
         dialog_.tree()->setCurrentItem(band(2));
         dialog_.btUnCheckClick();
         dialog_.reject();
       },
       [&] {
         EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(773)});
         EXPECT_EQ(view_.visibleColumns(), std::vector<int>{0});
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    prompter_.clear();
    s.act();
    s.check();
  }
}

// "Show all" and "Hide all" act on the columns the tree offers: a hidden key
// stays hidden, the time columns stay shown.
TEST_F(VslColDialogTest, ShowAllAndHideAllLeaveColumnsTheTreeDoesNotOffer) {
  pg::Column key;
  key.fieldName = key.caption = "Key";
  key.band = main_;
  key.visible = key.inChooser = false;
  const int keyColumn = view_.addColumn(key);
  pg::Column time;
  time.fieldName = time.caption = "10:00";
  time.band = main_;
  time.inChooser = false;
  const int timeColumn = view_.addColumn(time);
  dialog_.Load(view_);
  ASSERT_EQ(band(1)->childCount(), 2) << "the tree offers Name and Phone only";
  auto* hideAll = dialog_.findChild<QPushButton*>("btUnCheck");
  auto* showAll = dialog_.findChild<QPushButton*>("btCheckAll");
  ASSERT_NE(hideAll, nullptr);
  ASSERT_NE(showAll, nullptr);
  const struct {
    const char* action;
    QPushButton* button;
    bool offeredVisible;
  } steps[] = {{"Hide all", hideAll, false}, {"Show all", showAll, true}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.action);
    dialog_.tree()->setCurrentItem(band(1));
    s.button->click();
    EXPECT_EQ(view_.column(0).visible, s.offeredVisible);
    EXPECT_EQ(view_.column(1).visible, s.offeredVisible);
    EXPECT_FALSE(view_.column(keyColumn).visible) << "the key stays hidden";
    EXPECT_TRUE(view_.column(timeColumn).visible) << "the time column stays shown";
  }
}

}  // namespace
