// The date-condition frame's rules: operations, conditions, descriptions,
// the red editors and when the owner is told.
#include <gtest/gtest.h>

#include "uClock.h"
#include "uDateFilterLogic.h"
#include "uFormat.h"
#include "ui18n.h"

namespace {

// The clock stands at 14.03.2026 15:30, so the named periods give fixed dates. notices_ counts how
// often the logic told its owner of a change.
class DateFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
    setConsoleClock(&clock_);
  }
  void TearDown() override {
    // The clock is a member that goes with the fixture, so its address is withdrawn before that.
    setConsoleClock(nullptr);
    setI18n(nullptr);
  }
  TFixedClock clock_{QDateTime(QDate(2026, 3, 14), QTime(15, 30))};
  int notices_ = 0;
  TDateFilterLogic f_{[this] { ++notices_; }};
};

TEST_F(DateFilterTest, EachOperationGivesItsCondition) {
  struct Case {
    const char* name;
    int op;
    const char* from;
    const char* to;
    const char* where;
    int endsOn;  // the operation the list shows afterwards
  } cases[] = {
      {"none", 0, "01.03.2026", "", "", 0},
      {"from", 1, "01.03.2026", "", " (bd>='20260301 00:00:00') ", 1},
      {"before", 2, "01.03.2026", "", " (bd<'20260301 00:00:00') ", 2},
      {"between one day", 3, "01.03.2026", "01.03.2026",
       " (bd>='20260301 00:00:00' and bd<'20260302 00:00:00') ", 3},
      {"on", 4, "28.02.2026", "", " (bd>='20260228 00:00:00' and bd<'20260301 00:00:00') ", 4},
      {"today", 5, "", "", " (bd>='20260314 00:00:00' and bd<'20260315 00:00:00') ", 4},
      {"yesterday", 6, "", "", " (bd>='20260313 00:00:00' and bd<'20260314 00:00:00') ", 4},
      {"a week", 7, "", "", " (bd>='20260307 00:00:00') ", 1},
      {"31 days", 8, "", "", " (bd>='20260211 00:00:00') ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so no operation or date carries over from the one before.
    TDateFilterLogic f;
    f.EditFrom(c.from);
    f.EditTo(c.to);
    f.ChooseOperation(c.op);
    // A named period ends as a plain operation with its date filled in: "today" as 4, "a week" as
    // 1 from 14 - 7 = 7 March.
    EXPECT_EQ(f.Operation(), c.endsOn);
    EXPECT_EQ(f.GetWhere("bd").toStdString(), c.where);
    EXPECT_EQ(f.IsSet(), c.op != 0);
    EXPECT_EQ(f.Description().isEmpty(), c.op == 0);
  }
}

TEST_F(DateFilterTest, DescriptionsAndTheFieldlessForm) {
  f_.EditFrom("01.03.2026");
  f_.EditTo("05.03.2026");
  f_.ChooseOperation(TDateFilterLogic::kBetween);
  // The upper bound is exclusive, so an end on 5 March becomes "before 6 March" and the whole last
  // day counts. Without a field name, %s is left in its place.
  EXPECT_EQ(f_.GetWhere(""), " (%s>='20260301 00:00:00' and %s<'20260306 00:00:00') ");
  EXPECT_EQ(f_.Description(), FormatText(Txt(770), {QString("01.03.2026"), QString("05.03.2026")}));
  EXPECT_EQ(TDateFilterLogic::ExactDay("bd", QDate(2026, 3, 1)), "bd='20260301 00:00:00'");
}

TEST_F(DateFilterTest, ABadDateIsRedUnsetAndNotReported) {
  f_.EditFrom("01.03.2026");
  f_.ChooseOperation(TDateFilterLogic::kFrom);
  // Typing the date while no operation was chosen reported nothing; the one notice is from
  // choosing the operation.
  ASSERT_EQ(notices_, 1);
  f_.EditFrom("45.13.2026");
  EXPECT_TRUE(f_.FromRed());
  EXPECT_FALSE(f_.IsSet());
  EXPECT_TRUE(f_.GetWhere("bd").isEmpty());
  EXPECT_EQ(notices_, 1);
  f_.EditFrom("02.03.2026");
  EXPECT_FALSE(f_.FromRed());
  EXPECT_EQ(notices_, 2);
  f_.EditFrom("02.03.2026");  // the same day again: nothing new
  EXPECT_EQ(notices_, 2);
  f_.ChooseOperation(TDateFilterLogic::kNone);  // always reported
  EXPECT_EQ(notices_, 3);
  EXPECT_TRUE(f_.GetWhere("bd").isEmpty());
}

TEST_F(DateFilterTest, ANamedPeriodIsReportedOnceAndSetInitNotAtAll) {
  f_.ChooseOperation(TDateFilterLogic::kToday);
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(f_.From().text, "14.03.2026");

  QString message;
  // The missing second date is filled with the clock's day, which gives the bound before 15 March.
  EXPECT_TRUE(f_.SetInit(Txt(368), QDate(2026, 1, 1), QDate(), message));
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(f_.Operation(), TDateFilterLogic::kBetween);
  EXPECT_EQ(f_.GetWhere("d"), " (d>='20260101 00:00:00' and d<'20260315 00:00:00') ");
  // Given no dates, this period works out its own start: 7 March, seven days before the clock's
  // day, as the last check shows.
  EXPECT_TRUE(f_.SetInit(Txt(372), QDate(), QDate(), message));
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(f_.Operation(), TDateFilterLogic::kFrom);

  // An unknown name is refused with a message, and the operation and date set before stay; the
  // 2025 date is not taken over.
  EXPECT_FALSE(f_.SetInit("no such", QDate(2025, 1, 1), QDate(), message));
  EXPECT_EQ(message, FormatText(Txt(772), {QString("TfrDateFilter.SetInit"), QString("no such")}));
  EXPECT_EQ(f_.Operation(), TDateFilterLogic::kFrom);
  EXPECT_EQ(f_.From().text, "07.03.2026");
}

}  // namespace
