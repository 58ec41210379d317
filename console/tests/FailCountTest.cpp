// The failure-count report where the operator uses it: opened from the
// main window's menu over a console database with a cause at midnight, the
// range asked at the first set-up, asked again with "Повторить" (answered
// and cancelled), cause columns shown and hidden by 0x414, a later report
// that keeps the last range, and the report's table gone with the report.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <functional>

#include "ToolBarItems.h"
#include "RefDbWindow.h"
#include "WaitFor.h"
#include "grid/BandedView.h"
#include "uDateDlgEx.h"
#include "uFailCount.h"
#include "uFormat.h"

namespace pg = platform::grid;

namespace {

// Answers the shared date-range dialog once it shows: the range, the
// causes to untick, and OK or Cancel; notes what the dialog looked like.
class TDateAnswer {
 public:
  TDateAnswer(QString from, QString to, QList<int> untick, bool ok)
      : from_(std::move(from)), to_(std::move(to)), untick_(std::move(untick)), ok_(ok) {
    // Polling starts in the constructor, so the object has to exist before the action that opens
    // the dialog. The answer then comes from whatever event loop is running at that time.
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start();
  }
  bool asked = false;
  // Starts as true, so the first step's check for a disabled Cancel passes only if the dialog was
  // really read.
  bool cancelEnabled = true;
  QString caption;

 private:
  void answer() {
    TfDateDlgEx* d = SharedDateDlgIfMade();
    // The shared dialog may not be made yet, or may be hidden since an earlier question. In both
    // cases the timer keeps running and looks again 5 ms later.
    if (d == nullptr || !d->isVisible()) return;
    // Stopped before the click, so one object gives one answer and a later opening of the same
    // dialog is left alone.
    timer_.stop();
    asked = true;
    // Read before the click, because the first step expects Cancel disabled while the dialog asks
    // and enabled once it has been answered.
    cancelEnabled = d->btCancel()->isEnabled();
    caption = d->plCpt()->text();
    d->etBd()->setText(from_);
    d->etEd()->setText(to_);
    const auto causes = d->Causes();
    // Row i of the list is taken to be causes[i], so the two must keep the same order. The causes
    // outside untick_ are ticked explicitly, so that an untick from an earlier answer does not
    // carry over.
    for (int i = 0; i < causes.size(); ++i)
      d->slCauses()->item(i)->setCheckState(untick_.contains(causes[i].c_id) ? Qt::Unchecked
                                                                             : Qt::Checked);
    (ok_ ? d->btOk() : d->btCancel())->click();
  }
  QString from_, to_;
  QList<int> untick_;
  bool ok_;
  QTimer timer_;
};

class FailCountWindowTest : public TDbWindowTest<FailCountWindowTest> {
 public:
  static constexpr const char* kDatabase = "fcwindow";

 protected:
  void registerForms() override { RegisterFailCountForm(dm_); }
  void prepare() override {
    // The identity column is overridden so that the causes can name failure 901. The 29th holds
    // cause 1 at midnight and cause 17 at noon, the 30th holds cause 2 at midnight, and object 2
    // has no failure, so its row stays at zeros.
    dm_.Exec(
        "delete from fail_cause; delete from fail_atm; delete from atm_list;"
        "insert into atm_list (ac_id, name, terminal_id) values (1, 'Первый', 'T1'),"
        " (2, 'Второй', 'T2');"
        "insert into fail_atm (fa_id, ac_id, bd, ed) overriding system value values"
        " (901, 1, '20260601', '30000101');"
        "insert into fail_cause (fa_id, ac_id, c_id, bd, ed) values"
        " (901, 1, 1, '20260629 00:00:00', '30000101'),"
        " (901, 1, 2, '20260630 00:00:00', '30000101'),"
        " (901, 1, 17, '20260629 12:00:00', '30000101')");
    showMain();
  }
  // Gives the first report found among the application's widgets, or null before one is made. With
  // two reports alive the choice is open, so the steps keep the pointer f instead of asking again.
  TfFailCount* report() const {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* f = dynamic_cast<TfFailCount*>(w)) return f;
    return nullptr;
  }
  // The shown rows as ac_id:AllCnt/c1/c2, in the grid's order.
  QStringList rows(TfFailCount* f) {
    const pg::BandedModel& m = f->logic().gv();
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
      // The model's texts are read by record number, which need not equal the position r at which
      // the row is shown.
      const int rec = m.row(r).record;
      out << QString("%1:%2/%3/%4")
                 .arg(m.displayText(rec, m.columnIndex("ac_id")),
                      m.displayText(rec, m.columnIndex("AllCnt")),
                      m.displayText(rec, m.columnIndex("c1")),
                      m.displayText(rec, m.columnIndex("c2")));
    }
    return out;
  }
  bool shown(TfFailCount* f, const char* field) {
    const pg::BandedModel& m = f->logic().gv();
    return m.column(m.columnIndex(field)).visible;
  }
  bool tableExists(const QString& name) {
    QSqlQuery q(dm_.cBase().database());
    return q.exec("select 1 from pg_class where relname = " + Glb::QuotedSQL(name)) && q.next();
  }

};

// The steps are one story: each starts from the state the one before it left, so they cannot be
// reordered or run alone. What they share is declared outside them, since the lambdas capture it
// by reference.
TEST_F(FailCountWindowTest, EachActionAndItsEffect) {
  TfFailCount* f = nullptr;
  std::unique_ptr<TDateAnswer> answer;
  QString table;
  const TWalkStep steps[] = {
      {"the menu item makes the report, which first asks for a range it must get",
       [&] {
         answer = std::make_unique<TDateAnswer>("29.06.2026", "29.06.2026", QList<int>{}, true);
         fMain_->findChild<QAction*>("aFailCount")->trigger();
         ASSERT_TRUE(waitFor([&] { return report() != nullptr && report()->isVisible(); }));
         f = report();
         QCoreApplication::processEvents();
       },
       [&] {
         EXPECT_TRUE(answer->asked);
         EXPECT_FALSE(answer->cancelEnabled);
         EXPECT_EQ(answer->caption, Txt(458));
         // The dialog is shared, so a Cancel left disabled here would also lock the later
         // questions.
         EXPECT_TRUE(SharedDateDlgIfMade()->btCancel()->isEnabled());
         // A cause at midnight counts in the day it starts; cause 17 counts
         // in all without a column of its own.
         EXPECT_EQ(rows(f), (QStringList{"1:2/1/0", "2:0/0/0"}));
         EXPECT_EQ(f->etPeriod()->text(), FormatText(Txt(459), {"29.06.2026", "29.06.2026"}));
         EXPECT_TRUE(shown(f, "c1"));
         EXPECT_TRUE(shown(f, "c2"));
         EXPECT_TRUE(HeaderCaptionsWhole(*f->gv()));
         // Kept for the last step, when the report has been freed and f may no longer be used.
         table = f->Logic().Table().Name();
         EXPECT_TRUE(tableExists(table));
       }},
      {"repeated for the next day without cause 1: counts and columns follow",
       [&] {
         answer = std::make_unique<TDateAnswer>("30.06.2026", "30.06.2026", QList<int>{1}, true);
         f->btRepeat()->click();
         QCoreApplication::processEvents();
       },
       [&] {
         EXPECT_EQ(answer->caption, Txt(458));
         EXPECT_TRUE(answer->cancelEnabled);
         // Only cause 2 began on the 30th, so object 1 has 1 in all, 0 for the hidden cause 1 and
         // 1 for cause 2.
         EXPECT_EQ(rows(f), (QStringList{"1:1/0/1", "2:0/0/0"}));
         EXPECT_FALSE(shown(f, "c1"));
         EXPECT_TRUE(shown(f, "c2"));
         EXPECT_EQ(f->etPeriod()->text(), FormatText(Txt(459), {"30.06.2026", "30.06.2026"}));
       }},
      {"repeated and cancelled: the report and the dialog stay as they were",
       [&] {
         // The new range is typed and the causes are all ticked before Cancel is clicked, so the
         // checks below can tell a restored dialog from an untouched one.
         answer = std::make_unique<TDateAnswer>("01.06.2026", "30.06.2026", QList<int>{}, false);
         f->btRepeat()->click();
         QCoreApplication::processEvents();
       },
       [&] {
         EXPECT_TRUE(answer->asked);
         // Had the cancelled range been taken, the whole of June would give 1:3/1/1.
         EXPECT_EQ(rows(f), (QStringList{"1:1/0/1", "2:0/0/0"}));
         EXPECT_EQ(f->etPeriod()->text(), FormatText(Txt(459), {"30.06.2026", "30.06.2026"}));
         EXPECT_EQ(SharedDateDlgIfMade()->etBd()->text(), "30.06.2026");
         // The first item is cause 1, unticked in the step before and ticked again by the
         // cancelled answer.
         EXPECT_EQ(SharedDateDlgIfMade()->slCauses()->item(0)->checkState(), Qt::Unchecked);
       }},
      {"0x414 with lParam 1 shows a cause column",
       [&] {
         // The message is posted, not sent, so the column changes only when the events are
         // processed below.
         PostWinMessage(f, TfFailCount::kMsgShowColumn, 5, 1);
         PostWinMessage(f, TfFailCount::kMsgShowColumn, 17, 1);  // no such column
         QCoreApplication::processEvents();
       },
       [&] { EXPECT_TRUE(shown(f, "c5")); }},
      {"0x414 with lParam -1 hides it",
       [&] {
         PostWinMessage(f, TfFailCount::kMsgShowColumn, 5, -1);
         QCoreApplication::processEvents();
       },
       [&] { EXPECT_FALSE(shown(f, "c5")); }},
      {"a later report takes the last range without asking",
       [&] {
         // This answer is a tripwire: if the dialog showed, asked would turn true, and its January
         // range would bring the counts to zero.
         answer = std::make_unique<TDateAnswer>("01.01.2026", "01.01.2026", QList<int>{}, true);
         TfFailCount later(dm_);
         // This report is not opened from the menu, so the test delivers the message itself. The
         // send is synchronous, and the call after it runs whatever the handler posted.
         TWinMessageEvent finish(WinMsg::kMsg466, 0, 0);
         QCoreApplication::sendEvent(&later, &finish);
         QCoreApplication::processEvents();
         EXPECT_EQ(rows(&later), (QStringList{"1:1/0/1", "2:0/0/0"}));
       },
       [&] { EXPECT_FALSE(answer->asked); }},
      {"the report's table goes with the report", [&] { uForms::FreeForms(); },
       [&] { EXPECT_FALSE(tableExists(table)); }},
  };
  walk(steps);
}

}  // namespace
