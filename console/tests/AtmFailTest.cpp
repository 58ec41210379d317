// The failure decoding window as the operator pages, picks a start date,
// resizes and closes it, over a real database.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QKeyEvent>
#include <QTreeWidget>

#include "OperatorHand.h"
#include "ViewDatabase.h"
#include "WaitFor.h"
#include "uAtmFail.h"

namespace {

class AtmFailWindow : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    if (HasFatalFailure()) return;
    std::vector<std::pair<int, QString>> names;
    for (int c = 1; c <= 21; ++c) names.emplace_back(c, QString("cause %1").arg(c));
    palette_ = TCellPrm::Build(21, names);
    window_ = std::make_unique<TfAtmFail>(dm_);
  }
  void TearDown() override {
    window_.reset();
    ViewDatabase::TearDown();
  }
  // Five open failures from long ago with 90 causes each: 450 rows.
  void longOpenFailures() {
    for (int f = 0; f < 5; ++f) {
      const int fa = failure(1, -100000 + f, kOpen);
      exec(QString("insert into fail_cause (fa_id, ac_id, c_id, bd, ed)"
                   " select %1, 1, 1 + mod(g, 6), timestamp %2 + g * interval '1 minute',"
                   " timestamp '30000101' from generate_series(0, 89) as g")
               .arg(fa)
               .arg(ts(-100000 + f)));
    }
  }
  // What the control panel does when it opens the window for object 1.
  void open(double from) {
    const TAtmFailLogic::TPage p =
        window_->Logic().LoadPage(cell_, palette_, 1, at(from), at(0), {});
    const bool paged = p.rows >= TAtmFailLogic::kPageRows;
    if (paged) window_->StartPaging(cell_, p.last, at(from));
    window_->SetData("ATM 1", 1, paged, nullptr, palette_, at(0), at(from).msecsTo(at(0)),
                     at(from), cell_.GetFails());
    window_->show();
  }
  QPushButton* button(const char* name) { return window_->findChild<QPushButton*>(name); }
  QWidget* bottom() { return window_->findChild<QWidget*>("plBottom"); }
  int causeRows() {
    int n = 0;
    for (const auto& r : window_->Logic().Rows()) n += r.kind == TFailRow::Cause;
    return n;
  }

  TCellPrm palette_;
  TCell cell_;
  std::unique_ptr<TfAtmFail> window_;
};

TEST_F(AtmFailWindow, PagingButtonsAndEsc) {
  longOpenFailures();
  open(-2000);
  ASSERT_FALSE(bottom()->isHidden());
  EXPECT_EQ(window_->windowTitle(), "Расшифровка ошибок: ATM 1");
  struct Step {
    const char* action;
    bool backShown, forwardShown;
    int depth, causeRows;
    bool visible;
  };
  const Step steps[] = {
      {"start", false, true, 1, 200, true},  {">>", true, true, 2, 200, true},
      {">>", true, false, 3, 50, true},      {"<<", true, true, 2, 200, true},
      {"<<", false, true, 1, 200, true},     {"<<", false, true, 1, 200, true},
      {"Esc", false, true, 0, 200, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    const QString a = s.action;
    if (a == ">>") button("btNext")->click();
    if (a == "<<") button("btPrev")->click();
    if (a == "Esc") {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(window_.get(), &esc);
    }
    EXPECT_EQ(!button("btPrev")->isHidden(), s.backShown);
    EXPECT_EQ(!button("btNext")->isHidden(), s.forwardShown);
    EXPECT_EQ(window_->Logic().PageDepth(), s.depth);
    EXPECT_EQ(causeRows(), s.causeRows);
    EXPECT_EQ(window_->isVisible(), s.visible);
  }
}

TEST_F(AtmFailWindow, AStartDateInTheCalendarPagesAnewOrNotAtAll) {
  longOpenFailures();
  // Causes also begin late enough that a page from a chosen date holds few.
  open(-2000);
  auto* edit = window_->findChild<QDateTimeEdit*>("cxDateEdit");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->dateTime(), at(-2000));
  button("btNext")->click();
  ASSERT_EQ(window_->Logic().PageDepth(), 2);
  // A date after which no cause begins still lists the open ones: all 450
  // rows, so the paging starts again at that date.
  emit edit->calendarWidget()->clicked(at(-1000).date());
  EXPECT_FALSE(bottom()->isHidden());
  EXPECT_EQ(window_->Logic().PageDepth(), 1);
  EXPECT_TRUE(button("btPrev")->isHidden());
  EXPECT_EQ(window_->Logic().FirstPageStart().date(), at(-1000).date());

  // An object with few failures: one page, no bottom panel.
  window_->hide();
  const int fa = failure(1, -30, -10);
  cause(fa, 1, 2, -30, -10);
  exec("delete from fail_cause where fa_id<>" + QString::number(fa));
  open(-2000);
  EXPECT_TRUE(bottom()->isHidden());
  EXPECT_EQ(window_->Tree()->topLevelItemCount(), 1);
}

TEST_F(AtmFailWindow, TheStartDateChangesOnlyThroughTheCalendar) {
  longOpenFailures();
  open(-2000);
  auto* edit = window_->findChild<QDateTimeEdit*>("cxDateEdit");
  ASSERT_NE(edit, nullptr);
  button("btNext")->click();
  ASSERT_EQ(window_->Logic().PageDepth(), 2);
  tryToChangeWithoutCalendar(edit);
  QCoreApplication::processEvents();
  EXPECT_EQ(edit->dateTime(), at(-2000));
  EXPECT_EQ(window_->Logic().PageDepth(), 2);
  // Another day looked at in the calendar, then Escape: nothing is picked.
  ASSERT_TRUE(openCalendar(edit));
  auto* days = edit->calendarWidget()->findChild<QTableView*>("qt_calendar_calendarview");
  ASSERT_NE(days, nullptr);
  QTest::keyClick(days, Qt::Key_Left);
  QTest::keyClick(days, Qt::Key_Escape);
  ASSERT_TRUE(waitFor([&] { return !edit->calendarWidget()->isVisible(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(edit->dateTime(), at(-2000));
  EXPECT_EQ(window_->Logic().PageDepth(), 2);
  // Enter on a day picks it: the paging starts again from it.
  ASSERT_TRUE(openCalendar(edit));
  QTest::keyClick(days, Qt::Key_Left);
  QTest::keyClick(days, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_FALSE(edit->calendarWidget()->isVisible());
  EXPECT_EQ(edit->date(), at(-2000).date().addDays(-1));
  EXPECT_EQ(window_->Logic().PageDepth(), 1);
  EXPECT_EQ(window_->Logic().FirstPageStart().date(), at(-2000).date().addDays(-1));
}

TEST_F(AtmFailWindow, TheBarColumnTakesTheRestOfTheWidth) {
  const int fa = failure(1, -30, -10);
  cause(fa, 1, 2, -30, -10);
  open(-60);
  window_->resize(900, 300);
  QCoreApplication::processEvents();
  QTreeWidget* tree = window_->Tree();
  int fixed = 0;
  for (int c = 0; c < 4; ++c) fixed += tree->columnWidth(c);
  EXPECT_EQ(tree->columnWidth(4), tree->width() - fixed - 35);
  EXPECT_EQ(tree->headerItem()->text(4),
            at(-30).toString("dd.MM.yyyy hh:mm:ss") + " - " +
                at(-10).toString("dd.MM.yyyy hh:mm:ss") + ", сбоев: 1");
}

// A record that no longer holds is found while painting; the window closes
// after the paint, not inside it.
TEST_F(AtmFailWindow, AStaleRecordClosesTheWindowAfterThePaint) {
  TvFailAtm fails(1);
  fails[0].Id = 3;
  fails[0].Begin = at(-30);
  fails[0].End = at(-10);
  fails[0].Causes = {{5, at(-10), at(-30), 2, {}}};  // ends before it begins
  window_->SetData("ATM 1", 1, false, nullptr, palette_, at(0), 3600000, at(-60), fails);
  window_->show();
  QImage picture = window_->grab().toImage();
  EXPECT_FALSE(picture.isNull());
  EXPECT_TRUE(window_->isVisible()) << "still open while it paints";
  EXPECT_TRUE(waitFor([&] { return !window_->isVisible(); }));
}

}  // namespace
