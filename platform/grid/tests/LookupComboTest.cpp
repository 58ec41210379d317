// The lookup editor as the operator uses it on the offscreen platform: the
// key it was given, typed over, emptied or left alone, and the key it gives
// back.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>
#include <memory>
#include <ostream>

#include "grid/LookupCombo.h"
#include "grid/RecordSource.h"

namespace platform::grid {
namespace {

struct KeyCase {
  const char* name;
  QVariant held;      // the key the editor is given
  const char* typed;  // typed over the whole text; nullptr: untouched
  bool emptied;       // then the text is cleared
  bool taken;         // key() takes the text
  QVariant given;     // the key it gives back
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class LookupComboKey : public ::testing::TestWithParam<KeyCase> {
 protected:
  void SetUp() override {
    // Texts need not be unique: 1 and 3 both show "One".
    records_.append({1, "One"});
    records_.append({2, "Two"});
    records_.append({3, "One"});
    list_->source = &records_;
    list_->keyField = 0;
    list_->listFields = {1};
    combo_.setList(list_);
    combo_.show();
  }

  MemoryRecords records_{{"id", "name"}};
  std::shared_ptr<LookupList> list_ = std::make_shared<LookupList>();
  LookupCombo combo_;
};

TEST_P(LookupComboKey, GivesBackWhatItWasGivenUnlessTheOperatorChangedIt) {
  const KeyCase& c = GetParam();
  combo_.setKey(c.held);
  // The keys go where the operator's go: to the box, which hands them to
  // its text.
  combo_.setFocus();
  if (c.typed != nullptr) {
    QTest::keyClick(&combo_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&combo_, c.typed);
    ASSERT_EQ(combo_.currentText(), c.typed);
  }
  if (c.emptied) {
    QTest::keyClick(&combo_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&combo_, Qt::Key_Backspace);
    ASSERT_TRUE(combo_.currentText().isEmpty());
  }
  QVariant key(QStringLiteral("unset"));
  EXPECT_EQ(combo_.key(key), c.taken);
  if (c.taken) {
    EXPECT_EQ(key.isNull(), c.given.isNull()) << key.toString().toStdString();
    if (!c.given.isNull()) {
      EXPECT_EQ(key.toInt(), c.given.toInt());
    }
  }
}

const QVariant kNull;

const KeyCase kKeyCases[] = {
    {"ListedKeyUntouched", 1, nullptr, false, true, 1},
    {"ListedKeyEmptied", 1, nullptr, true, true, kNull},
    {"ListedKeyTypedOverThenEmptied", 1, "x", true, true, kNull},
    {"UnlistedKeyUntouched", 9, nullptr, false, true, 9},
    {"UnlistedKeyTypedOverThenEmptied", 9, "x", true, true, kNull},
    // The text of a key the list lacks is already empty: Backspace on it
    // still clears the key.
    {"UnlistedKeyEmptiedWithoutTyping", 9, nullptr, true, true, kNull},
    {"UnlistedKeyTypedOverWithAListedText", 9, "Two", false, true, 2},
    {"SharedTextRetypedKeepsItsOwnKey", 3, "One", false, true, 3},
    {"NoKeyUntouched", kNull, nullptr, false, true, kNull},
    {"NoKeyTypedOverThenEmptied", kNull, "x", true, true, kNull},
    {"ATextNotInTheListIsNotTaken", 1, "Three", false, false, kNull},
};

INSTANTIATE_TEST_SUITE_P(Lookup, LookupComboKey, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& p) {
                           return std::string(p.param.name);
                         });

// A pick from the list is a change even when the entry picked shows the
// same text as the one held: its key is another.
TEST_F(LookupComboKey, PickingAnotherEntryOfTheSameTextIsAChange) {
  int changes = 0;
  combo_.setChangeHook([&changes] { ++changes; });
  combo_.setKey(1);
  ASSERT_FALSE(combo_.changed());
  combo_.showPopup();
  QAbstractItemView* list = combo_.view();
  ASSERT_TRUE(list->isVisible());
  list->setCurrentIndex(list->model()->index(2, 0));
  QTest::keyClick(list->viewport(), Qt::Key_Return);
  ASSERT_EQ(combo_.currentText(), "One");
  EXPECT_TRUE(combo_.changed());
  EXPECT_EQ(changes, 1);
  QVariant key;
  ASSERT_TRUE(combo_.key(key));
  EXPECT_EQ(key.toInt(), 3);
}

}  // namespace
}  // namespace platform::grid
