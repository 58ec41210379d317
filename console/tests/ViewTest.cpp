// The history panel window on a real database: its object table and time
// columns, what each button and message does, the reload flag, moving in
// time, the status bar, row marks and ignoring, and the settings it keeps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <optional>

#include "OperatorHand.h"
#include "ToolBarItems.h"
#include "ViewDatabase.h"
#include "WaitFor.h"
#include "grid/BandedView.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"
#include "uAppData.h"
#include "uAtmFail.h"
#include "uAtmFailLogic.h"
#include "uDateTimeDlg.h"
#include "uDraw.h"
#include "uForms.h"
#include "uLegend.h"
#include "uMain.h"
#include "uMessages.h"
#include "uPrompter.h"
#include "uStorer.h"
#include "uView.h"
#include "uView2.h"
#include "uViewBar.h"
#include "uViewSettings.h"
#include "uFormat.h"

namespace pg = platform::grid;

// GoogleTest finds PrintTo through the namespace of the argument's type. QDateTime is in the
// global namespace, so this must stay outside the unnamed one; otherwise a failed comparison would
// not print a readable time. Milliseconds are included because two times may differ in them alone.
void PrintTo(const QDateTime& t, std::ostream* os) {
  *os << t.toString("yyyy-MM-dd hh:mm:ss.zzz").toStdString();
}

namespace {

constexpr qint64 kQuarter = 15 * 60'000;

// Runs the event loop for a set time and not until something happens, so a test can also show that
// nothing follows. A single pass would not do, since posted messages can start loads whose results
// arrive in later events.
void runEvents(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Leaves out the year and the milliseconds, so it suits the moves in this file, which stay within
// one year, and keeps the failure texts short.
std::string text(const QDateTime& t) { return t.toString("dd.MM hh:mm:ss").toStdString(); }

// Looks through the whole widget tree by object name and class. It returns null when the name is
// unknown or belongs to another kind of widget, and the callers use the result directly.
QToolButton* tool(QWidget& w, const char* name) { return w.findChild<QToolButton*>(name); }

// The begin of the first and of the last visible time column.
std::pair<QDateTime, QDateTime> columns(TfView& v) {
  // The time columns follow the object columns and run to the end of the grid, so the last column
  // of the model is also the last time column.
  const int first = TfView::kFirstTimeColumn;
  const int last = v.logic().gv().columnCount() - 1;
  return {v.Draw().GetColDate(first), v.Draw().GetColDate(last)};
}

// Focuses the cell of object `ac` in grid column `column` and waits until it
// is painted focused, which is when the panel learns of it.
void focusCell(TfView& v, int ac, int column) {
  // A model row and a record number are different things once the grid is sorted or filtered, so
  // the object is looked up through row(r).record. An object that is filtered out is not found,
  // and then the focus stays on the record it was on.
  pg::BandedModel& m = v.logic().gv();
  const pg::DataSet& q = v.logic().qRef();
  for (int r = 0; r < m.rowCount(); ++r)
    if (q.value(m.row(r).record, q.fieldIndex("ac_id")).toInt() == ac) m.focusRecord(m.row(r).record);
  v.gv()->setFocusedColumn(column);
  // The panel reads its focused cell while painting, so setting the focus is not enough: a repaint
  // has to be asked for and waited on.
  v.gv()->viewport()->update();
  EXPECT_TRUE(waitFor([&] { return v.Draw().GetFocusedColBegin() == v.Draw().GetColDate(column); }));
}

}  // namespace

class ViewWindow : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    // A quit asked for outside the application's loop (earlier tests) would
    // end the date dialog's loop at once; a loop of its own clears it.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // From here on message boxes are answered by the prompter, which records their texts. It is in
    // place before a panel exists, so no box can wait for a real operator.
    setPrompter(&prompter_);
    // Reads the global settings afresh, so column count, column width and reload interval do not
    // depend on what an earlier test set.
    AppData::LoadParams();
    // A day of loads; four objects whose terminal ids run against ac_id.
    exec("update sys_constant set basestate=1, firstload=" + ts(-24 * 60));
    // Object 1 gets terminal T4 and object 4 gets T1, so the grid lists 4, 3, 2, 1 while the
    // object table numbers 1, 2, 3, 4 as 0 to 3. A test that mixes up row and id then fails.
    for (int ac = 1; ac <= 4; ++ac)
      exec(QString("insert into atm_list (ac_id, terminal_id, name) values (%1, 'T%2', 'ATM %1')")
               .arg(ac)
               .arg(5 - ac));
    // Object 2 has failed for 45 minutes, with cause 3 open. Object 3 had a failure from five to
    // four hours before the load, which lies inside the window but is over. Objects 1 and 4 have
    // none.
    const int fa = failure(2, -45, kOpen);
    cause(fa, 2, 3, -45, kOpen);
    failure(3, -300, -240);
  }
  void TearDown() override {
    // The panel goes first: while closing it stores its settings and drops its table, for which it
    // still needs the database. The prompter is taken out before the member it points to is
    // destroyed.
    view_.reset();
    setPrompter(nullptr);
    ViewDatabase::TearDown();
  }
  TfView& shown() {
    // The new panel is built before the old one in view_ is destroyed. A test that wants the
    // second panel to read what the first one stored must therefore call view_.reset() before
    // calling this again.
    view_ = std::make_unique<TfView>(dm_);
    view_->resize(1200, 400);
    view_->show();
    EXPECT_TRUE(waitFor([&] { return view_->Loads() > 0; }));
    // As the display settings leave it: refreshed, to the end while
    // auto-refresh is down.
    view_->RefreshView(false);
    // Two loads have run by now, one on showing and one from the refresh. Tests take their count
    // of loads after this point, so neither is mistaken for the effect of an action.
    EXPECT_TRUE(waitFor([&] { return view_->Loads() > 1; }));
    return *view_;
  }
  // Runs an action and waits for the loads it causes.
  void settle() { runEvents(100); }

  platform::testing::TempRoot root_;
  TScriptedPrompter prompter_;
  // Declared after the prompter and the temporary root, so it is destroyed before them if a test
  // ends with the panel still open.
  std::unique_ptr<TfView> view_;
};

TEST_F(ViewWindow, ObjectTableAndTimeColumnsAtTheEnd) {
  TfView& v = shown();
  EXPECT_EQ(v.windowTitle(), Txt(237));
  EXPECT_TRUE(v.windowFlags().testFlag(Qt::FramelessWindowHint));
  const pg::DataSet& q = v.logic().qRef();
  ASSERT_EQ(q.recordCount(), 4);
  EXPECT_EQ(q.value(0, q.fieldIndex("terminal_id")).toString(), "T1");
  EXPECT_EQ(q.value(0, q.fieldIndex("ac_id")).toInt(), 4);
  // With 20 time columns of 15 minutes the first one begins 19 * 15 = 285 minutes before the load,
  // at 07:15, and the last at 12:00. It is 19 steps and not 20, since the last column holds the
  // load time itself.
  EXPECT_EQ(v.logic().gv().columnCount(), TfView::kFirstTimeColumn + ViewSettings().VIEWCOLSCOUNT);
  EXPECT_EQ(v.Window(), (view::TTimeWindow{at(-24 * 60), at(0)}));
  const auto [first, last] = columns(v);
  EXPECT_EQ(last, at(0)) << "the last column holds the window end";
  EXPECT_EQ(first, at(-19 * 15));
  EXPECT_EQ(v.logic().gv().column(TfView::kFirstTimeColumn).caption, at(-19 * 15).toString("hh:mm"));
  // The object with the open failure is at id 1 (ac_id 2), whatever its row.
  EXPECT_NE(v.ViewLogic().State(1)->OpenFailId, 0);
  EXPECT_EQ(scalar("select count(*) from pg_tables where tablename='" + v.ViewLogic().Table() + "'")
                .toInt(),
            1);
  EXPECT_EQ(v.StatusBar()->Text(3), at(0).toString("dd.MM.yyyy hh:mm:ss"));
}

// What each button, list and message of the panel does.
using TSql = std::function<void(const QString&)>;
// One row of the table below. The statements run through a function that is passed in, because the
// lambdas are made outside the fixture and cannot reach its exec. The check gets the number of
// loads counted before the action.
struct ViewAction {
  const char* name;
  std::function<void(TfView&, const TSql&)> act;
  std::function<void(TfView&, int loadsBefore)> check;
};

// Gives GoogleTest a readable name for the parameter; without it the struct would be printed as
// raw bytes.
void PrintTo(const ViewAction& a, std::ostream* os) { *os << a.name; }

// The parameter comes in through WithParamInterface because ViewWindow already is a test fixture.
// Deriving from TestWithParam as well would bring in the Test base class twice.
class ViewActions : public ViewWindow, public ::testing::WithParamInterface<ViewAction> {};

// The action runs, its posted messages and loads get time to finish, and then the check sees the
// panel. An assertion that stops inside act ends just that lambda, so the check still runs.
TEST_P(ViewActions, Effect) {
  TfView& v = shown();
  const int before = v.Loads();
  GetParam().act(v, [this](const QString& sql) { exec(sql); });
  settle();
  GetParam().check(v, before);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, ViewActions,
    ::testing::Values(
        ViewAction{"ReloadButtonLoads", [](TfView& v, const TSql&) { tool(v, "tbReload")->click(); },
                   [](TfView& v, int before) { EXPECT_EQ(v.Loads(), before + 1); }},
        ViewAction{"EndButtonLoadsAtTheEnd",
                   [](TfView& v, const TSql&) {
                     // Going to a date outside the visible columns costs one load and the end
                     // button another, hence two. Without the first move the end button would have
                     // nothing to prove, as the panel opens at the end.
                     v.Go2Date(v.Window().Start.addSecs(3600));
                     tool(v, "tbEnd")->click();
                   },
                   [](TfView& v, int before) {
                     EXPECT_EQ(v.Loads(), before + 2);
                     EXPECT_EQ(columns(v).second, v.Window().End);
                   }},
        ViewAction{"RefreshNotForcedWithAutoRefreshUp",
                   [](TfView& v, const TSql&) {
                     tool(v, "btAutoReview")->setChecked(false);
                     v.RefreshView(false);
                   },
                   [](TfView& v, int before) { EXPECT_EQ(v.Loads(), before); }},
        ViewAction{"RefreshForcedLoads", [](TfView& v, const TSql&) { v.RefreshView(true); },
                   [](TfView& v, int before) { EXPECT_EQ(v.Loads(), before + 1); }},
        ViewAction{"AutoRefreshDownLoads",
                   [](TfView& v, const TSql&) {
                     // Letting the button up loads nothing and pressing it down loads once, so the
                     // pair adds a single load.
                     tool(v, "btAutoReview")->setChecked(false);
                     tool(v, "btAutoReview")->setChecked(true);
                   },
                   [](TfView& v, int before) { EXPECT_EQ(v.Loads(), before + 1); }},
        ViewAction{"IgnoredButtonListsOnlyTheIgnored",
                   [](TfView& v, const TSql& sql) {
                     // Object 3 is put on the list behind the panel's back, so the single row
                     // found later shows that the button reads the list from the database again.
                     sql("insert into atm_ignore (ai_ac_id) values (3)");
                     tool(v, "tbIgnore")->click();
                   },
                   [](TfView& v, int before) {
                     EXPECT_EQ(v.Loads(), before + 1);
                     ASSERT_EQ(v.logic().qRef().recordCount(), 1);
                     EXPECT_EQ(v.ViewLogic().Counts().Objects, 0);
                     EXPECT_EQ(v.StatusBar()->Text(8), "");
                   }},
        ViewAction{"FilterButtonKeepsOnlyPassingRows",
                   [](TfView& v, const TSql&) { tool(v, "btFilter")->click(); },
                   [](TfView& v, int before) {
                     EXPECT_EQ(v.Loads(), before + 1);
                     EXPECT_EQ(v.logic().gv().rowCount(), 1) << "only the object failing now";
                     EXPECT_TRUE(v.findChild<QComboBox*>("cbFilter")->isEnabled());
                   }},
        ViewAction{"AFocusedObjectTheFilterNowHidesGivesTheFirstRow",
                   [](TfView& v, const TSql& sql) {
                     // Object 4 gets an open failure with a cause, so that two objects pass the
                     // filter at first. Then 2 is focused and its failure ended, which leaves 4
                     // alone after the reload. The two loads are those of the filter button and of
                     // the reload button.
                     sql("insert into fail_atm (ac_id, bd, ed) values"
                         " (4, '20260630 11:30:00', '30000101')");
                     sql("insert into fail_cause (fa_id, ac_id, c_id, bd, ed)"
                         " select fa_id, 4, 3, bd, ed from fail_atm where ac_id=4");
                     tool(v, "btFilter")->click();
                     pg::BandedModel& m = v.logic().gv();
                     const pg::DataSet& q = v.logic().qRef();
                     for (int r = 0; r < m.rowCount(); ++r)
                       if (q.value(m.row(r).record, q.fieldIndex("ac_id")).toInt() == 2)
                         m.focusRecord(m.row(r).record);
                     // Object 2's failure ends: it no longer passes the filter.
                     sql("update fail_atm set ed='20260630 11:55:00' where ac_id=2");
                     sql("update fail_cause set ed='20260630 11:55:00' where ac_id=2");
                     tool(v, "tbReload")->click();
                   },
                   [](TfView& v, int before) {
                     EXPECT_EQ(v.Loads(), before + 2);
                     pg::BandedModel& m = v.logic().gv();
                     const pg::DataSet& q = v.logic().qRef();
                     ASSERT_EQ(m.rowCount(), 1);
                     // The focused record is gone from the rows, so the panel has to choose
                     // another. Without a focus this would be negative, and the value lookup on
                     // the next line would have no record.
                     ASSERT_GE(m.focusedRecord(), 0) << "the first row is focused";
                     EXPECT_EQ(q.value(m.focusedRecord(), q.fieldIndex("ac_id")).toInt(), 4);
                   }},
        ViewAction{"ReloadAtTheEndShowsTheLastColumnsNewTime",
                   [](TfView& v, const TSql& sql) {
                     // The panel must know its focused cell before the load time moves. The new
                     // load shifts the last column from 12:00 to 12:15 while its index stays the
                     // same, so a panel that watched the index alone would keep showing 12:00.
                     ASSERT_TRUE(waitFor([&] { return v.CurCellTime() == columns(v).second; }));
                     sql("update sys_constant set lastload='20260630 12:15:00'");
                     tool(v, "tbReload")->click();
                   },
                   [](TfView& v, int before) {
                     EXPECT_EQ(v.Loads(), before + 1);
                     const QDateTime last = columns(v).second;
                     ASSERT_EQ(last, QDateTime(QDate(2026, 6, 30), QTime(12, 15)));
                     EXPECT_EQ(v.gv()->focusedColumn(), v.logic().gv().columnCount() - 1);
                     EXPECT_TRUE(waitFor([&] { return v.CurCellTime() == last; }));
                     EXPECT_EQ(v.StatusBar()->Text(1), last.toString("dd.MM.yyyy hh:mm"));
                   }},
        ViewAction{"FiltersChangedRefillsTheList",
                   [](TfView& v, const TSql& sql) {
                     sql("insert into compound_filter (filtername) values ('Long')");
                     // The message is posted and not sent, so it is handled while the test
                     // settles. The list holds nine entries before, and the new filter is added as
                     // the tenth, at index 9.
                     PostWinMessage(&v, WinMsg::kFiltersChanged);
                   },
                   [](TfView& v, int) {
                     auto* cb = v.findChild<QComboBox*>("cbFilter");
                     ASSERT_EQ(cb->count(), 10);
                     EXPECT_EQ(cb->itemText(9), "Long");
                   }},
        ViewAction{"OptionsChangedReloadsWithTheNewSettings",
                   [](TfView& v, const TSql&) {
                     // The interval is given in minutes and the timer runs in milliseconds, so 3
                     // becomes 180'000. The new column count must reach both the grid and the list
                     // of headers kept for drawing.
                     ViewSettings().RELOAD = 3;
                     ViewSettings().VIEWCOLSCOUNT = 10;
                     PostWinMessage(&v, WinMsg::kOptionsChanged);
                   },
                   [](TfView& v, int before) {
                     EXPECT_EQ(v.Loads(), before + 1);
                     EXPECT_EQ(v.ReloadTimer()->interval(), 3 * 60000);
                     EXPECT_TRUE(v.ReloadTimer()->isActive());
                     EXPECT_EQ(v.logic().gv().columnCount(), TfView::kFirstTimeColumn + 10);
                     EXPECT_EQ(v.Draw().Headers().size(), 10u);
                     // The settings belong to the process and not to the panel; reading them again
                     // undoes the two values set by this case.
                     AppData::LoadParams();
                   }},
        ViewAction{"Go2EndMessageLoads",
                   [](TfView& v, const TSql&) { PostWinMessage(&v, ViewMsg::kGo2End); },
                   [](TfView& v, int before) { EXPECT_EQ(v.Loads(), before + 1); }},
        ViewAction{"ScrollLeftMessageMovesSixTimesTenPixels",
                   [](TfView& v, const TSql&) {
                     // Between the second and the last time column: no shift.
                     v.gv()->horizontalScrollBar()->setValue(1000);
                     PostWinMessage(&v, ViewMsg::kScroll, 1);
                   },
                   [](TfView& v, int) {
                     EXPECT_EQ(v.gv()->horizontalScrollBar()->value(), 940);
                   }},
        ViewAction{"ScrollRightMessage",
                   [](TfView& v, const TSql&) {
                     // Parameter 0 scrolls right and 1 scrolls left, by 60 pixels each time.
                     // Starting from 1000 leaves room on both sides, so neither end of the scroll
                     // bar cuts the step short.
                     v.gv()->horizontalScrollBar()->setValue(1000);
                     PostWinMessage(&v, ViewMsg::kScroll, 0);
                   },
                   [](TfView& v, int) {
                     EXPECT_EQ(v.gv()->horizontalScrollBar()->value(), 1060);
                   }},
        ViewAction{"CloseIsRefused", [](TfView& v, const TSql&) { EXPECT_FALSE(v.close()); },
                   [](TfView& v, int) { EXPECT_TRUE(v.isVisible()); }},
        ViewAction{"LegendButtonShowsTheLegendAndHidingClosesIt",
                   [](TfView& v, const TSql&) { tool(v, "tbLegend")->click(); },
                   [](TfView& v, int) {
                     auto* legend = v.findChild<TfLegend*>();
                     ASSERT_NE(legend, nullptr);
                     EXPECT_TRUE(legend->isVisible());
                     // The legend is a window of its own above the others, so hiding the panel has
                     // to hide it as well.
                     v.hide();
                     EXPECT_FALSE(legend->isVisible());
                   }},
        ViewAction{"LegendShowsMinimisableInTheMiddleOfTheScreen",
                   [](TfView& v, const TSql&) {
                     // Moves the panel into the corner, so that the middle of the screen and the
                     // middle of the panel are different places and the check can tell them apart.
                     v.move(0, 0);
                     tool(v, "tbLegend")->click();
                   },
                   [](TfView& v, int) {
                     auto* legend = v.findChild<TfLegend*>();
                     ASSERT_NE(legend, nullptr);
                     EXPECT_TRUE(legend->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
                     EXPECT_TRUE(legend->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
                     const QPoint middle = v.screen()->geometry().center();
                     // An odd width or height cannot be halved exactly, so a distance of two
                     // pixels in total is allowed.
                     EXPECT_LE((legend->frameGeometry().center() - middle).manhattanLength(), 2);
                     // Moved by the operator, it stays there when shown again.
                     legend->move(10, 20);
                     legend->hide();
                     tool(v, "tbLegend")->click();
                     EXPECT_EQ(legend->pos(), QPoint(10, 20));
                   }},
        ViewAction{"HiddenPanelDoesNotLoad",
                   [](TfView& v, const TSql&) {
                     v.hide();
                     tool(v, "tbReload")->click();
                   },
                   [](TfView& v, int before) { EXPECT_EQ(v.Loads(), before); }},
        ViewAction{"AFailureWindowShowingStopsLoads",
                   [](TfView& v, const TSql&) {
                     // The panel asks through this function whether a failure window of the
                     // control panel is showing. While the answer is yes the reload button has no
                     // effect, so the count stays the same.
                     v.ControlPanelFailWindowShowing = [] { return true; };
                     tool(v, "tbReload")->click();
                   },
                   [](TfView& v, int before) { EXPECT_EQ(v.Loads(), before); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ViewWindow, AReloadAskedForDuringALoadRunsOnceAfterIt) {
  TfView& v = shown();
  const int before = v.Loads();
  // The load is begun by hand, so the panel takes itself to be loading for as long as the test
  // needs. The three messages are sent and not posted, which means that they are handled before
  // the count is compared.
  v.ViewLogic().BeginLoad();
  for (int i = 0; i < 3; ++i) {
    TWinMessageEvent go(ViewMsg::kGo2End, 0, 0);
    QCoreApplication::sendEvent(&v, &go);
  }
  EXPECT_EQ(v.Loads(), before) << "remembered, not run, while the load runs";
  tool(v, "tbReload")->click();
  // One load is the click's own, and the second is the single reload remembered from the three
  // messages and run when that load ends. The wait after it would show a third one.
  ASSERT_TRUE(waitFor([&] { return v.Loads() == before + 2; }));
  runEvents(200);
  EXPECT_EQ(v.Loads(), before + 2) << "one reload for all that were asked";
}

TEST_F(ViewWindow, TheReloadTimerShowsTheLoadAndGoesToTheEnd) {
  TfView& v = shown();
  const int before = v.Loads();
  exec("update sys_constant set lastload=" + ts(15));
  v.ReloadTimer()->setInterval(20);
  v.ReloadTimer()->start();
  // More than before, and not exactly one more: with 20 ms between ticks the timer may fire again
  // before the condition is looked at.
  ASSERT_TRUE(waitFor([&] { return v.Loads() > before; }));
  EXPECT_EQ(v.Window().End, at(15));
  EXPECT_EQ(v.StatusBar()->Text(3), at(15).toString("dd.MM.yyyy hh:mm:ss"));
  v.ReloadTimer()->stop();
}

TEST_F(ViewWindow, TheReloadTimersLoadTimeBoundsGoingToADate) {
  TfView& v = shown();
  // With auto-refresh up the tick still reads the new load time and shows it in the bar, but the
  // columns and their window keep the older load.
  tool(v, "btAutoReview")->setChecked(false);
  const int before = v.Loads();
  exec("update sys_constant set lastload=" + ts(15));
  v.ReloadTimer()->setInterval(20);
  v.ReloadTimer()->start();
  ASSERT_TRUE(waitFor([&] { return v.StatusBar()->Text(3) == at(15).toString("dd.MM.yyyy hh:mm:ss"); }));
  v.ReloadTimer()->stop();
  EXPECT_EQ(v.Loads(), before) << "no reload while auto-refresh is up";
  EXPECT_EQ(v.ReferenceLoadTime(), at(15));
  // 12:10 lies after the window that is loaded, which ends at 12:00, but before the load the timer
  // has seen at 12:15. Bounded by the old window this would be refused with a message; bounded by
  // ReferenceLoadTime it loads and takes the window on to 12:15.
  v.Go2Date(at(10));
  settle();
  EXPECT_TRUE(prompter_.messageTexts().isEmpty()) << prompter_.messageTexts().join("|").toStdString();
  EXPECT_EQ(v.Window().End, at(15)) << "loaded there, not taken back to the older load";
}

// Moving in time: (the window at the end of a 15-minute scale, action) -> the
// first and last visible column.
struct MoveCase {
  // Times are minutes from the load, negative before it. The text number is zero when no message
  // box may appear, and the focused column is compared just for the cases that name one.
  const char* name;
  std::function<void(TfView&)> act;
  double firstMinutes, lastMinutes;  // from the load time
  int info;                          // the information box's text, if any
  // The begin of the focused column afterwards, when the case names one.
  std::optional<double> focusedMinutes = std::nullopt;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class ViewMoves : public ViewWindow, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ViewMoves, Window) {
  TfView& v = shown();
  GetParam().act(v);
  settle();
  // A shift that follows a load waits for its columns to be painted.
  waitFor([&] {
    // The result of the wait is not used: if the columns never arrive, the comparisons below fail
    // and print the times that were found.
    return text(columns(v).first) == text(at(GetParam().firstMinutes)) &&
           text(columns(v).second) == text(at(GetParam().lastMinutes));
  });
  const auto [first, last] = columns(v);
  EXPECT_EQ(text(first), text(at(GetParam().firstMinutes)));
  EXPECT_EQ(text(last), text(at(GetParam().lastMinutes)));
  if (GetParam().focusedMinutes) {
    EXPECT_EQ(text(v.Draw().GetColDate(v.gv()->focusedColumn())),
              text(at(*GetParam().focusedMinutes)));
  }
  const QStringList boxes = prompter_.messageTexts();
  if (GetParam().info != 0)
    EXPECT_EQ(boxes, QStringList({Txt(GetParam().info)}));
  else
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

// The last column is 19 steps after the first. Going to 10 h 10 min before the load means 01:50,
// whose column begins at 01:45, 615 minutes before it. Five columns are then added in front, so
// the view begins at 00:30 and ends with the column of 05:15, while the focus stays on 01:45.
INSTANTIATE_TEST_SUITE_P(
    Navigation, ViewMoves,
    ::testing::Values(
        MoveCase{"AtTheEnd", [](TfView&) {}, -19 * 15, 0, 0},
        MoveCase{"ShiftForwardAtTheEndAddsNothing",
                 [](TfView& v) { PostWinMessage(&v, ViewMsg::kShift, 1); }, -19 * 15, 0, 0},
        MoveCase{"ScaleOneHour",
                 [](TfView& v) {
                   // Setting the index from code does not emit activated, which Qt keeps for a
                   // choice made by the user. The signal is therefore emitted by hand, or the
                   // panel would not learn of the new scale.
                   auto* cb = v.findChild<QComboBox*>("cbScale");
                   cb->setCurrentIndex(9);
                   emit cb->activated(9);
                 },
                 -19 * 60, 0, 0},
        MoveCase{"ScaleSevenDaysStaysInOneColumnStep",
                 [](TfView& v) {
                   auto* cb = v.findChild<QComboBox*>("cbScale");
                   cb->setCurrentIndex(0);
                   emit cb->activated(0);
                 },
                 // 2026-06-30 12:00 lies in the week from Saturday 2026-06-27.
                 -(3 * 24 + 12) * 60 - 19 * 7 * 24 * 60, -(3 * 24 + 12) * 60, 0},
        MoveCase{"GoToADateInsideTheColumnsMovesNothing",
                 [](TfView& v) { v.Go2Date(v.Window().End.addSecs(-3600)); }, -19 * 15, 0, 0},
        // Standing at the left, the second time column is painted: NEXTCOLS
        // columns come in front.
        // The shift right after the load keeps the focus on the column
        // gone to.
        MoveCase{"GoToAnEarlierDateStartsThereAndAddsInFront",
                 [](TfView& v) { v.Go2Date(v.Window().End.addSecs(-10 * 3600 - 600)); },
                 -10 * 60 - 15 - 5 * 15, -10 * 60 - 15 - 5 * 15 + 19 * 15, 0, -10 * 60 - 15},
        // A later backward shift focuses the column n + 1 after the first.
        MoveCase{"ASecondShiftBackFocusesTheColumnAfterThoseAdded",
                 [](TfView& v) {
                   // The first move ends with the view at 00:30, and the test waits for that
                   // before it asks for the next shift; otherwise the two could run into each
                   // other. Five more columns put the start at 23:15 the day before, and the focus
                   // goes to the sixth column after it, 00:45.
                   v.Go2Date(v.Window().End.addSecs(-10 * 3600 - 600));
                   const QDateTime added = v.Window().End.addSecs((-10 * 60 - 15 - 75) * 60);
                   waitFor([&] { return text(columns(v).first) == text(added); });
                   PostWinMessage(&v, ViewMsg::kShift, 0);
                 },
                 -10 * 60 - 15 - 10 * 15, -10 * 60 - 15 - 10 * 15 + 19 * 15, 0,
                 -10 * 60 - 15 - 10 * 15 + 6 * 15},
        // Nothing ends after the window start in front of it.
        MoveCase{"GoBeforeTheWindowLandsOnItsStart",
                 [](TfView& v) { v.Go2Date(v.Window().Start.addDays(-3)); }, -24 * 60,
                 -24 * 60 + 19 * 15, 209},
        MoveCase{"GoAfterTheLoadLandsOnTheLoad",
                 [](TfView& v) { v.Go2Date(v.Window().End.addDays(1)); }, -19 * 15, 0, 210},
        // The open failure of object 2 began 45 minutes before the load.
        MoveCase{"ToTheBeginOfTheFocusedFailure",
                 [](TfView& v) {
                   // The last column is focused when the panel opens, so waiting on the last but
                   // one shows that the new focus really has been painted. The failure began at
                   // 11:15, which is already in view, so just the focus moves.
                   focusCell(v, 2, v.logic().gv().columnCount() - 2);
                   tool(v, "tbGo2Start")->click();
                   EXPECT_EQ(text(v.Draw().GetColDate(v.gv()->focusedColumn())),
                             text(v.Window().End.addSecs(-45 * 60)));
                 },
                 -19 * 15, 0, 0},
        MoveCase{"ToTheBeginWithoutAFailureAsksWithTheDialog",
                 [](TfView& v) {
                   // Object 1 has no failure, so there is no begin to go to and the panel asks for
                   // a date instead.
                   focusCell(v, 1, v.logic().gv().columnCount() - 2);
                   // The click further down returns when the dialog has closed, so the answer must
                   // be arranged beforehand. The timer fires inside the dialog's own loop, fills
                   // in the date and presses OK.
                   QTimer::singleShot(50, &v, [&v] {
                     TfDateTime* d = v.DateTimeDialog();
                     ASSERT_NE(d, nullptr);
                     // Two hours and one minute before 12:00 is 09:59, which lies in the column
                     // that begins at 09:45. That is the 2 * 3600 + 900 seconds checked after the
                     // click.
                     d->cxDateEdit()->setText(
                         v.Window().End.addSecs(-2 * 3600 - 60).toString("dd.MM.yyyy HH:mm:ss"));
                     d->btnOK()->click();
                   });
                   tool(v, "tbGo2Start")->click();
                   // The column of the answered date is focused; nothing loads.
                   EXPECT_EQ(text(v.Draw().GetColDate(v.gv()->focusedColumn())),
                             text(v.Window().End.addSecs(-2 * 3600 - 900)));
                 },
                 -19 * 15, 0, 0},
        MoveCase{"DateButtonAsksWithTheDialog",
                 [](TfView& v) {
                   QTimer::singleShot(50, &v, [&v] {
                     TfDateTime* d = v.DateTimeDialog();
                     ASSERT_NE(d, nullptr);
                     // 10:59 lies in the column that begins at 10:45, one hour and 15 minutes
                     // before the load.
                     d->cxDateEdit()->setText(
                         v.Window().End.addSecs(-3600 - 60).toString("dd.MM.yyyy HH:mm:ss"));
                     d->btnOK()->click();
                   });
                   tool(v, "btGo2Date")->click();
                   // The column of the date is focused; nothing loads.
                   EXPECT_EQ(text(v.Draw().GetColDate(v.gv()->focusedColumn())),
                             text(v.Window().End.addSecs(-3600 - 900)));
                 },
                 -19 * 15, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// An idle panel at an end of its window: once its columns have settled,
// nothing asks for a shift or repaints the time cells.
struct IdleCase {
  // act brings the panel to the end of the window that the case is about. The panel opens at the
  // later end, so that case has nothing to do.
  const char* name;
  std::function<void(TfView&)> act;
};
void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

// Counts the shift messages a window gets and the paints of a widget.
class TShiftAndPaintCounter : public QObject {
 public:
  // One counter watches two objects: the panel, which gets the shift messages, and the grid's
  // viewport, which paints the cells. Paints of the panel itself are counted too, since the filter
  // does not look at the receiver.
  int shifts = 0;
  int paints = 0;

 protected:
  // The message type is compared before the cast, as other events are not TWinMessageEvent.
  // Returning false lets the event go on to its receiver; swallowing a shift would break the very
  // loop that the test is looking for.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == TWinMessageEvent::eventType() &&
        static_cast<TWinMessageEvent*>(e)->msg() == ViewMsg::kShift)
      ++shifts;
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class ViewIdle : public ViewWindow, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(ViewIdle, AsksForNoShiftAndPaintsNothing) {
  TfView& v = shown();
  GetParam().act(v);
  settle();
  TShiftAndPaintCounter counter;
  v.installEventFilter(&counter);
  v.gv()->viewport()->installEventFilter(&counter);
  // A loaded machine may finish the settling shifts late: wait for a quiet
  // spell first. A panel that loops never has one.
  for (int round = 0; round < 40; ++round) {
    // Up to 40 spells of 150 ms, about six seconds, until one passes without a shift or a paint. A
    // panel that keeps asking for shifts uses them up, and the count taken afterwards then fails.
    counter.shifts = counter.paints = 0;
    runEvents(150);
    if (counter.shifts == 0 && counter.paints == 0) break;
  }
  counter.shifts = counter.paints = 0;
  // Long enough for the loop to go round many times; nothing is awaited.
  runEvents(300);
  v.gv()->viewport()->removeEventFilter(&counter);
  v.removeEventFilter(&counter);
  EXPECT_EQ(counter.shifts, 0);
  EXPECT_EQ(counter.paints, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ViewIdle,
    ::testing::Values(IdleCase{"AtTheWindowsEnd", [](TfView&) {}},
                      IdleCase{"AtTheWindowsStart",
                               [](TfView& v) { v.Go2Date(v.Window().Start); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ViewWindow, TheDateDialogIsCancelledWhenThePanelHides) {
  TfView& v = shown();
  // The timer hides the panel while the dialog's loop runs. If hiding did not end that loop, the
  // click on the next line would not return.
  QTimer::singleShot(50, &v, [&v] { v.hide(); });
  tool(v, "btGo2Date")->click();
  ASSERT_NE(v.DateTimeDialog(), nullptr);
  EXPECT_FALSE(v.DateTimeDialog()->isVisible());
  EXPECT_EQ(columns(v).second, v.Window().End) << "nothing moved";
}

// 200 working objects of which 10 fail now, 4 of them with cause 3 open.
TEST_F(ViewWindow, StatusFiguresOfTwoHundredObjects) {
  // Replaces the fixture's four objects and their failures. This happens before the panel opens,
  // so that its first load counts the new rows.
  exec("delete from fail_cause; delete from fail_atm; delete from atm_list");
  exec("insert into atm_list (ac_id, terminal_id, name) select g, 'T' || g, 'ATM ' || g"
       " from generate_series(1, 200) as g");
  for (int ac = 1; ac <= 10; ++ac) {
    const int fa = failure(ac, -30, kOpen);
    if (ac <= 4) cause(fa, ac, 3, -30, kOpen);
  }
  TfView& v = shown();
  const TViewStatusBar& bar = *v.StatusBar();
  // The figures follow from 200 objects with 10 failing: (200 - 10) / 200 is 95.00 percent, and
  // the 4 objects with cause 3 are 2.00 percent of 200. The other six failures have no cause and
  // so add no box.
  EXPECT_EQ(bar.Text(6), FormatText(Txt(198), {200, 200}));
  EXPECT_EQ(bar.Text(8), "10");
  EXPECT_EQ(bar.Text(10), "95.00");
  ASSERT_EQ(bar.CauseBoxes().size(), 1u);
  EXPECT_EQ(bar.CauseBoxes()[0].text, "2.00/4");
  EXPECT_EQ(bar.CauseBoxes()[0].colour, QColor(0, 255, 0)) << "cause 3's colour";
  EXPECT_EQ(bar.Text(12), " 4");
  // Counting only the grid's filtered rows: the first three objects.
  v.logic().gv().setFilterText(v.logic().gv().columnIndex("ac_id"), "1");
  // The number of matching rows is taken from the grid and not written down here. Of the failing
  // objects 1 to 10, those with a 1 in their number are 1 and 10, which gives the two failing in
  // the narrower scope.
  const int matching = v.logic().gv().filteredCount();
  tool(v, "btFlt")->click();
  EXPECT_EQ(bar.Text(6), FormatText(Txt(198), {matching, 200}));
  EXPECT_EQ(bar.Text(8), "2") << "objects 1 and 10 fail";
}

TEST_F(ViewWindow, IgnoringSeveralObjectsReloadsTheControlPanelOnce) {
  TfView& v = shown();
  std::vector<std::pair<int, bool>> told;
  int refreshes = 0;
  v.OnIgnoreChanged = [&](int ac, bool shownIgnored) { told.emplace_back(ac, shownIgnored); };
  v.SetControlPanelRefresh([&] { ++refreshes; });
  pg::BandedModel& m = v.logic().gv();
  const pg::DataSet& q = v.logic().qRef();
  std::vector<int> picked;
  // Starts from an empty selection, so that the two rows selected below are the whole choice.
  // Their object numbers are noted now, because the reload that follows replaces the records.
  m.clearSelection();
  for (int r : {0, 1}) {
    m.select(m.row(r).record);
    picked.push_back(q.value(m.row(r).record, q.fieldIndex("ac_id")).toInt());
  }
  // The answer is laid ready before the click, since the question is asked and answered while the
  // click is being handled.
  prompter_.answerMessage(TModalResult::Yes);
  tool(v, "tbCutIgnore")->click();
  settle();
  EXPECT_EQ(prompter_.messageTexts().value(0), FormatText(Txt(187), {Txt(188)}));
  // The list is told of each object in the order of the selection, but the control panel is
  // refreshed once for both. The flag says whether the ignored objects were showing, so false goes
  // with adding to the list and true with taking out.
  EXPECT_EQ(told, (std::vector<std::pair<int, bool>>{{picked[0], false}, {picked[1], false}}));
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(scalar("select count(*) from atm_ignore").toInt(), 2);
  EXPECT_EQ(q.recordCount(), 2);
  // Back out of the list from the ignored objects' view.
  tool(v, "tbIgnore")->click();
  settle();
  ASSERT_EQ(q.recordCount(), 2);
  m.clearSelection();
  m.select(m.row(0).record);
  // Clears the texts of the first question, so that the first text read below is the second one.
  // It names the other direction, text 189 instead of 188.
  prompter_.clear();
  prompter_.answerMessage(TModalResult::Yes);
  tool(v, "tbCutIgnore")->click();
  settle();
  EXPECT_EQ(prompter_.messageTexts().value(0), FormatText(Txt(187), {Txt(189)}));
  EXPECT_EQ(scalar("select count(*) from atm_ignore").toInt(), 1);
  EXPECT_EQ(refreshes, 2);
  EXPECT_TRUE(told.back().second);
}

TEST_F(ViewWindow, AFailingIgnoreShowsTheServersTextAndTellsWhatWasWritten) {
  TfView& v = shown();
  std::vector<int> told;
  v.OnIgnoreChanged = [&](int ac, bool) { told.push_back(ac); };
  // The trigger is made after the panel has opened and refuses any insert into the list, so the
  // failure comes from the server in the middle of the action.
  exec("create function refuse_ignore() returns trigger as $$ begin"
       " raise exception 'ignore list locked'; end $$ language plpgsql;"
       " create trigger refuse_ignore before insert on atm_ignore"
       " for each row execute function refuse_ignore()");
  prompter_.answerMessage(TModalResult::Yes);
  const int before = v.Loads();
  tool(v, "tbCutIgnore")->click();
  settle();
  exec("drop trigger refuse_ignore on atm_ignore; drop function refuse_ignore()");
  const QStringList boxes = prompter_.messageTexts();
  // The first box is the question and the second is the error. Formatting the error text with an
  // empty second part gives its fixed beginning, and the server's own words are looked for
  // separately.
  ASSERT_EQ(boxes.size(), 2) << boxes.join("|").toStdString();
  EXPECT_TRUE(boxes[1].startsWith(FormatText(Txt(190), {"TfView.tbCutIgnoreClick", ""})))
      << boxes[1].toStdString();
  EXPECT_TRUE(boxes[1].contains("ignore list locked")) << boxes[1].toStdString();
  EXPECT_TRUE(told.empty());
  // The panel reloads even though nothing was written, because an earlier object of a longer
  // selection might have been. Nobody is told of a change, as the list of written objects is
  // empty.
  EXPECT_EQ(v.Loads(), before + 1) << "the panel shows the list as it is";
  EXPECT_EQ(v.logic().qRef().recordCount(), 4);
}

// The status cell of an object with an unfinished request: (ignored objects
// shown) -> sky blue with the request's text, or a plain cell.
struct StatusCellCase {
  // Both cases use the same object and the same request. They differ in whether the ignored
  // objects are showing and in whether the cell may carry the mark.
  const char* name;
  bool ignoredShown;
  bool marked;
};
void PrintTo(const StatusCellCase& c, std::ostream* os) { *os << c.name; }

class ViewStatusCell : public ViewWindow, public ::testing::WithParamInterface<StatusCellCase> {};

TEST_P(ViewStatusCell, Painted) {
  // Request and ignore entry are written before the panel opens, so the first load already has
  // them.
  exec("insert into atm_request (ac_id) values (3)");
  if (GetParam().ignoredShown) exec("insert into atm_ignore (ai_ac_id) values (3)");
  TfView& v = shown();
  if (GetParam().ignoredShown) {
    tool(v, "tbIgnore")->click();
    settle();
  }
  v.SetVisibleFields({Txt(241), Txt(247)});
  pg::BandedModel& m = v.logic().gv();
  const pg::DataSet& q = v.logic().qRef();
  int record = -1;
  for (int r = 0; r < q.recordCount(); ++r)
    if (q.value(r, q.fieldIndex("ac_id")).toInt() == 3) record = r;
  ASSERT_GE(record, 0);
  // The state holds the request in both cases. A plain cell therefore comes from how it is painted
  // and not from missing data.
  ASSERT_EQ(v.ViewLogic().State(q.value(record, q.fieldIndex("id")).toInt())->isReq, true);
  // The grid takes over the changed set of visible fields here. Before that a model column may
  // still have no column in the view, and viewColumn would give -1.
  v.gv()->sync();
  const int column = v.gv()->viewColumn(m.columnIndex("id"));
  ASSERT_GE(column, 0);
  const QModelIndex index = v.gv()->model()->index(m.rowOfRecord(record), column);
  // A cell scrolled out of sight does not appear in the picture of the viewport, so it is brought
  // into view before its rectangle is read.
  v.gv()->scrollTo(index);
  const QRect cell = v.gv()->visualRect(index);
  ASSERT_FALSE(cell.isEmpty());
  const QImage image = v.gv()->viewport()->grab().toImage();
  int skyBlue = 0, dark = 0;
  // The outermost pixels are left out because they may belong to grid lines or to the focus frame.
  // Exact sky blue counts as the mark's brush, and pixels of low lightness count as its letters.
  for (int y = cell.top() + 1; y < cell.bottom(); ++y)
    for (int x = cell.left() + 1; x < cell.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c == QColor(166, 202, 240)) ++skyBlue;
      if (c.lightness() < 100) ++dark;
    }
  EXPECT_EQ(skyBlue > 0, GetParam().marked);
  EXPECT_EQ(dark > 0, GetParam().marked) << "the request's text";
}

INSTANTIATE_TEST_SUITE_P(Marks, ViewStatusCell,
                         ::testing::Values(StatusCellCase{"AnalysedObject", false, true},
                                           StatusCellCase{"IgnoredObjectsShown", true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ViewWindow, NoIgnoringWhenTheOperatorSaysNo) {
  TfView& v = shown();
  int refreshes = 0;
  v.SetControlPanelRefresh([&] { ++refreshes; });
  prompter_.answerMessage(TModalResult::No);
  // The question is answered with No, so neither the list nor the control panel may be touched.
  tool(v, "tbCutIgnore")->click();
  settle();
  EXPECT_EQ(scalar("select count(*) from atm_ignore").toInt(), 0);
  EXPECT_EQ(refreshes, 0);
}

TEST_F(ViewWindow, SortingByDurationSortsByBeginThenDuration) {
  TfView& v = shown();
  pg::BandedModel& m = v.logic().gv();
  // A sort by the duration column is turned into one by begin, with duration as the second key and
  // the same direction. Code that reads the sort column back will find bd and not dd.
  m.setSort(m.columnIndex("dd"), false);
  settle();
  EXPECT_EQ(m.sortColumn(), m.columnIndex("bd"));
  EXPECT_FALSE(m.sortAscending());
  EXPECT_EQ(m.sortThenBy(), std::vector<int>({m.columnIndex("dd")}));
}

TEST_F(ViewWindow, EachClickOnTheDurationHeaderTurnsTheOrderRound) {
  TfView& v = shown();
  pg::BandedModel& m = v.logic().gv();
  const int dd = m.columnIndex("dd");
  const int bd = m.columnIndex("bd");
  const int terminal = m.columnIndex("Terminal_Id");
  // The duration column needs a header section to click on, so it is made visible and the view is
  // brought into line first.
  m.setColumnVisible(dd, true);
  v.gv()->sync();
  // The grid reports bd after a click on dd, so a second click cannot be recognised by comparing
  // it with the clicked column. If that were missed, each click would sort upwards again. The last
  // step shows that another header drops the second key.
  const struct {
    const char* header;
    int column;
    int sortColumn;
    bool ascending;
    std::vector<int> thenBy;
  } steps[] = {
      {"duration", dd, bd, true, {dd}},
      {"duration again", dd, bd, false, {dd}},
      {"duration a third time", dd, bd, true, {dd}},
      {"terminal", terminal, terminal, true, {}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.header);
    clickHeader(*v.gv(), s.column);
    settle();
    EXPECT_EQ(m.sortColumn(), s.sortColumn);
    EXPECT_EQ(m.sortAscending(), s.ascending);
    EXPECT_EQ(m.sortThenBy(), s.thenBy);
  }
}

TEST_F(ViewWindow, TheTimeColumnsAreNotSortedGroupedMovedOrSized) {
  TfView& v = shown();
  pg::BandedModel& m = v.logic().gv();
  const int time = m.columnCount() - 1;
  // The order of the records is kept to compare with, because a sort could change the rows even
  // while the sort column reads -1, which means none.
  const std::vector<int> order = m.filteredRecords();
  clickHeader(*v.gv(), time);
  settle();
  EXPECT_EQ(m.sortColumn(), -1);
  EXPECT_EQ(m.filteredRecords(), order);
  v.gv()->groupByColumn(time);
  EXPECT_FALSE(m.grouped());
  // The menu is handed over to the caller, so the unique_ptr deletes it. An item passes when it is
  // absent or hidden, since both keep it from the operator.
  std::unique_ptr<QMenu> menu(v.HeaderMenu(v.gv(), time));
  for (const char* item : {"TcxGridSortAscending", "TcxGridSortDescending", "TcxGridGroupByField",
                           "TcxGridBestFit"}) {
    QAction* a = menu->findChild<QAction*>(item);
    EXPECT_TRUE(a == nullptr || !a->isVisible()) << item;
  }
  // Header and widths count the columns of the view, which differ from those of the model as soon
  // as one is hidden. The index has to be translated before the header is asked.
  const int view = v.gv()->viewColumn(time);
  EXPECT_EQ(v.gv()->horizontalHeader()->sectionResizeMode(view), QHeaderView::Fixed);
  v.gv()->bestFit();
  EXPECT_EQ(v.gv()->columnWidth(view), ViewSettings().COLWIDTH);
  EXPECT_FALSE(m.column(time).movable);
}

TEST_F(ViewWindow, UntickingEveryFieldLeavesTheLastOne) {
  TfView& v = shown();
  const QStringList fields = v.FieldCaptions();
  ASSERT_GT(fields.size(), 6);
  EXPECT_EQ(v.VisibleFields(), fields.mid(2, 6)) << "items 2 to 7 without stored ticks";
  // The operator unticks every item of the list, one after the other.
  auto* list = v.findChild<QMenu*>("cbVslFlds");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->actions().size(), fields.size());
  // One field is left ticked, so triggering its item asks for an empty grid. The panel has to
  // refuse that and put the tick back; the menu and the columns must then agree again.
  v.SetVisibleFields({fields[3]});
  for (QAction* item : list->actions())
    if (item->isChecked()) item->trigger();
  EXPECT_EQ(v.VisibleFields(), QStringList({fields[3]}));
  EXPECT_TRUE(list->actions()[3]->isChecked()) << "ticked again";
  pg::BandedModel& m = v.logic().gv();
  for (int i = 0; i < TfView::kFirstTimeColumn; ++i) {
    // Columns that are not offered in the list are not governed by the ticks and are passed over.
    if (!m.column(i).inChooser) continue;
    EXPECT_EQ(m.column(i).visible, m.column(i).caption == fields[3]) << i;
  }
}

TEST_F(ViewWindow, SettingsComeBackAndNoFocusedCellKeepsTheViewStart) {
  {
    TfView& v = shown();
    auto* cb = v.findChild<QComboBox*>("cbScale");
    cb->setCurrentIndex(9);
    emit cb->activated(9);
    tool(v, "btFlt")->click();
    v.SetVisibleFields({v.FieldCaptions()[2]});
    // The operator stands on an object column: no cell of a time column.
    v.gv()->setFocusedColumn(v.logic().gv().columnIndex("Terminal_Id"));
    ASSERT_EQ(v.gv()->focusedColumn(), v.logic().gv().columnIndex("Terminal_Id"));
    settle();
    // Read before the panel is destroyed, because its settings are written on closing. With the
    // focus on an object column there is no cell time to store, so the view start is kept instead.
    const QDateTime start = v.ViewStart();
    view_.reset();
    TViewState s;
    // Loaded without load times, so the stored start is compared as written and not after
    // clamping.
    viewreg::Load("fView", s, {}, {});
    EXPECT_EQ(s.ScaleItem, 9);
    EXPECT_TRUE(s.FilterScope);
    EXPECT_EQ(text(s.ViewStart), text(start)) << "the view start it had";
  }
  TfView& v = shown();
  EXPECT_EQ(v.findChild<QComboBox*>("cbScale")->currentIndex(), 9);
  EXPECT_EQ(v.ScaleMs(), 3600'000);
  EXPECT_TRUE(tool(v, "btFlt")->isChecked());
  EXPECT_EQ(v.VisibleFields(), QStringList({v.FieldCaptions()[2]}));
  // The focused cell is the last time column's, whose time the bar shows.
  ASSERT_TRUE(waitFor([&] { return v.CurCellTime().isValid(); }));
  EXPECT_EQ(v.CurCellTime(), columns(v).second);
  EXPECT_EQ(v.StatusBar()->Text(1), columns(v).second.toString("dd.MM.yyyy hh:mm"));
  const QDateTime cell = v.CurCellTime();
  // This time a time column has the focus, so the stored start is that cell's time, 12:00 on the
  // load day, and not the start of the first visible column.
  view_.reset();
  TViewState s;
  viewreg::Load("fView", s, {}, {});
  EXPECT_EQ(s.ViewStart, cell) << "the focused cell's time";
}

// The panel keeps its widths under its own keys: closing it leaves no grid
// layout in the list windows' store.
TEST_F(ViewWindow, ClosingThePanelLeavesNoListGridLayout) {
  shown();
  settle();
  view_.reset();
  platform::registry::RegKey key;
  // The first key must be missing and the second present. The second check keeps the first from
  // passing just because nothing was stored at all.
  EXPECT_NE(key.open(platform::registry::Hive::CurrentUser,
                     std::string(TStorer::kRootKey) + "\\fView\\gRef"),
            platform::registry::kErrorSuccess);
  EXPECT_EQ(key.open(platform::registry::Hive::CurrentUser,
                     std::string(TStorer::kRootKey) + "\\fView\\vg"),
            platform::registry::kErrorSuccess)
      << "the panel's other layouts are kept";
}

TEST_F(ViewWindow, TheStoredDurationFiltersAfterARestart) {
  {
    TfView& v = shown();
    tool(v, "btFilter")->click();
    settle();
    ASSERT_EQ(v.logic().gv().rowCount(), 1) << "object 2 has failed for 45 minutes";
    auto* cb = v.findChild<QComboBox*>("cbDd");
    // Item 8 asks for a failure of at least an hour. Object 2 has failed for 45 minutes, so it
    // passes with the earlier choice and drops out with this one.
    cb->setCurrentIndex(8);
    emit cb->activated(8);
    settle();
    ASSERT_EQ(v.logic().gv().rowCount(), 0) << "not for an hour";
    view_.reset();
  }
  TfView& v = shown();
  EXPECT_EQ(v.findChild<QComboBox*>("cbDd")->currentIndex(), 8);
  // The filter button is not down after a restart, so it has to be pressed again, while the
  // duration is kept. The panel must filter with the stored duration from the first press on and
  // not with the list's default.
  tool(v, "btFilter")->click();
  settle();
  EXPECT_EQ(v.logic().gv().rowCount(), 0) << "filtered with the duration the list shows";
}

TEST_F(ViewWindow, DisplaySettingsPlaceItBesideTheControlPanel) {
  // The registrations are shared by the process, so they are emptied before and after. The forms
  // are freed while the fixture's database is still open.
  uForms::ClearRegistrations();
  RegisterView2Form(dm_);
  RegisterViewForm(dm_);
  {
    TfMain fMain(dm_);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The two messages differ in their eighth field alone: 1 shows the history panel and 0 hides
    // it. The first one places the panel at half the width of the screen, beside the control panel
    // at the left edge.
    fMain.CopyData(48, "1;0;1;0;0;50;100;1;50;0;50;100;0;0;0;0;0;0");
    QWidget* control = uForms::ControlPanelForm();
    auto* history = dynamic_cast<TfView*>(uForms::HistoryPanelForm());
    ASSERT_NE(control, nullptr);
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(history->isVisible());
    EXPECT_EQ(control->pos(), QPoint(0, 0));
    EXPECT_EQ(history->pos(), QPoint(50 * screen.width() / 100, 0));
    EXPECT_EQ(Globals().PanelPositions[0], 50 * screen.width() / 100);
    ASSERT_TRUE(waitFor([&] { return history->Loads() > 0; }));
    EXPECT_TRUE(history->LinkedRefresh != nullptr) << "bound to the control panel's reload";
    fMain.CopyData(48, "1;0;1;0;0;50;100;0;50;0;50;100;0;0;0;0;0;0");
    EXPECT_FALSE(history->isVisible());
  }
  uForms::FreeForms();
  uForms::ClearRegistrations();
}

TEST_F(ViewWindow, TheFocusedCellGoesToTheShownFailureWindow) {
  TfView& v = shown();
  ASSERT_NE(v.FailWindow(), nullptr);
  EXPECT_FALSE(v.FailWindow()->isVisible());
  // The window is shown by hand here; the panel then passes on the focused cell as soon as it
  // paints it.
  v.FailWindow()->show();
  // The object with the open failure, in the last time column.
  pg::BandedModel& m = v.logic().gv();
  const pg::DataSet& q = v.logic().qRef();
  int record = -1;
  for (int r = 0; r < q.recordCount(); ++r)
    if (q.value(r, q.fieldIndex("ac_id")).toInt() == 2) record = r;
  ASSERT_GE(record, 0);
  m.focusRecord(record);
  v.gv()->sync();
  v.gv()->setFocusedColumn(m.columnCount() - 1);
  // Painted at once, because the panel learns of the focused cell while painting. The failure
  // window then gets object 2 and the time of the last column, which is the window end.
  v.gv()->viewport()->repaint();
  ASSERT_TRUE(waitFor([&] { return v.FailWindow()->Logic().AcId() == 2; }));
  EXPECT_EQ(v.FailWindow()->Logic().DisplayTime(), v.Window().End);
  EXPECT_FALSE(v.FailWindow()->Logic().Fails().empty());
  // Counted after the failure window is open. The reload button must then do nothing, as a load
  // would change the rows under the failure being looked at.
  const int before = v.Loads();
  tool(v, "tbReload")->click();
  EXPECT_EQ(v.Loads(), before) << "no load while the failure window shows";
  v.hide();
  EXPECT_FALSE(v.FailWindow()->isVisible()) << "closed with the panel";
}

TEST_F(ViewWindow, TheLastProblemDialogChangesTheRowsState) {
  TfView& v = shown();
  ASSERT_NE(v.FailDialog(), nullptr);
  const int id = 1;  // ac_id 2
  // A copy, so that the change reaches the panel through RowStateChanged and not through the
  // pointer that State returns.
  TFailRowState s = *v.ViewLogic().State(id);
  ASSERT_FALSE(s.isAction);
  s.isAction = true;
  // RowStateChanged takes the object number 2, while State takes the table's id 1. After the
  // change the open failure counts as answered, and its mark goes from a question mark to an
  // exclamation mark.
  v.RowStateChanged(2, s);
  EXPECT_TRUE(v.ViewLogic().State(id)->isAction);
  EXPECT_EQ(RowMark(v.ViewLogic().State(id), false, v.Window().End, Txt(743)).Text, "!");
  EXPECT_EQ(v.ReferenceLoadTime(), at(0));
}

TEST_F(ViewWindow, StoredVisibleFieldsShowOnlyTheirColumns) {
  // The ticks are stored before the panel is built, since it reads them when it opens. Ticked are
  // the terminal and the status column; the name and CamCnt are known but not ticked.
  ASSERT_TRUE(viewreg::SaveVisible("fView", {Txt(241), Txt(242), Txt(247), Txt(261)},
                                   {Txt(241), Txt(247)}));
  TfView& v = shown();
  EXPECT_EQ(v.VisibleFields(), QStringList({Txt(241), Txt(247)}));
  pg::BandedModel& m = v.logic().gv();
  EXPECT_TRUE(m.column(m.columnIndex("Terminal_Id")).visible);
  EXPECT_TRUE(m.column(m.columnIndex("id")).visible);
  EXPECT_FALSE(m.column(m.columnIndex("al_Name")).visible);
  EXPECT_FALSE(m.column(m.columnIndex("CamCnt")).visible);
  EXPECT_EQ(v.gv()->viewColumn(m.columnIndex("CamCnt")), -1) << "not shown by the grid";
}

TEST_F(ViewWindow, TheHiddenBeginIsNeitherOfferedNorShownByAStoredTick) {
  // Text 266 is the caption of the begin column, which sorting uses behind the scenes. A tick
  // stored for it must be ignored, or a column would appear that the list gives no way to hide.
  ASSERT_TRUE(viewreg::SaveVisible("fView", {Txt(241), Txt(266)}, {Txt(241), Txt(266)}));
  TfView& v = shown();
  EXPECT_FALSE(v.FieldCaptions().contains(Txt(266)));
  EXPECT_TRUE(v.FieldCaptions().contains(Txt(267))) << "the duration is offered";
  auto* list = v.findChild<QMenu*>("cbVslFlds");
  ASSERT_NE(list, nullptr);
  for (QAction* item : list->actions()) EXPECT_NE(item->text(), Txt(266));
  pg::BandedModel& m = v.logic().gv();
  EXPECT_FALSE(m.column(m.columnIndex("bd")).visible);
  EXPECT_TRUE(m.column(m.columnIndex("Terminal_Id")).visible);
}

// The panel's titles and hints: (widget, whether the text is its hint) -> text.
struct PanelText {
  const char* widget;
  bool hint;
  int text;
};
void PrintTo(const PanelText& t, std::ostream* os) { *os << t.widget; }

class ViewTexts : public ViewWindow, public ::testing::WithParamInterface<PanelText> {};

TEST_P(ViewTexts, Shown) {
  TfView& v = shown();
  auto* w = v.findChild<QWidget*>(GetParam().widget);
  ASSERT_NE(w, nullptr);
  auto* label = qobject_cast<QLabel*>(w);
  // The text of a label is read if the widget is one. Any other widget without a hint gives an
  // empty text and fails the comparison.
  const QString shownText = GetParam().hint ? w->toolTip() : (label ? label->text() : QString());
  EXPECT_EQ(shownText, Txt(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Panel, ViewTexts,
                         ::testing::Values(PanelText{"lbRefTitle", false, 238},
                                           PanelText{"lbDevTitle", false, 353},
                                           PanelText{"spGrid", true, 866},
                                           PanelText{"spDev", true, 865}),
                         [](const auto& p) { return std::string(p.param.widget); });

// The toolbar at the widths the display settings give the panel: every
// button shows, none over another or over the current-time image, and the
// record count, the filter scope and the navigator lead it.
class ViewToolBar : public ViewWindow, public ::testing::WithParamInterface<int> {};

TEST_P(ViewToolBar, NothingCoversAnother) {
  TfView& v = shown();
  v.resize(GetParam(), 400);
  // Geometry follows a resize when the layout runs, which may be later. Activating it and handling
  // the waiting events makes the positions read below those of the new width.
  v.layout()->activate();
  QCoreApplication::processEvents();
  auto* bar = v.findChild<QWidget*>("ToolBar1");
  auto* left = v.findChild<QWidget*>("plToolLeft");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->parentWidget(), bar);
  for (const char* name : {"plTopLeft", "btFlt", "nvRef"}) {
    auto* w = v.findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(w->parentWidget(), left) << name;
  }
  std::vector<QWidget*> shownItems;
  // Direct children alone are compared, because the items inside the left part lie over their own
  // parent by design. Hidden buttons take no room and are left out.
  for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible()) shownItems.push_back(w);
  ASSERT_GT(shownItems.size(), 20u);
  EXPECT_EQ(left->geometry().topLeft(), QPoint(2, 0)) << "the first item";
  EXPECT_TRUE(ToolBarItemsApart(*bar));
  auto* title = v.findChild<QWidget*>("plTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->isVisible());
  EXPECT_FALSE(title->geometry().intersects(bar->geometry())) << "the title beside the toolbar";
}

// The status bar and the grid's captions at the same widths: the panes as
// the panel fills them (the current cell's and the last load's times), each
// whole and inside the bar; no caption under its filter mark.
TEST_P(ViewToolBar, StatusPanesAndCaptionsShowWhole) {
  TfView& v = shown();
  v.resize(GetParam(), 400);
  v.layout()->activate();
  QCoreApplication::processEvents();
  auto* bar = v.findChild<TViewStatusBar*>("sbStatus");
  ASSERT_NE(bar, nullptr);
  // Long texts are put in so that the panes have to grow to their full width, with five cause
  // boxes beside them. The layout runs again afterwards, since the room needed has changed.
  bar->SetText(1, "16.12.2026 12:34");
  bar->SetText(3, "16.12.2026 12:34:56");
  bar->SetCauseBoxes({{"1.61/1", Qt::red}, {"12.90/8", Qt::blue}, {"100.00/62", Qt::darkGreen},
                      {"3.23/2", Qt::darkCyan}, {"45.16/28", Qt::darkMagenta}});
  v.layout()->activate();
  QCoreApplication::processEvents();
  EXPECT_TRUE(StatusPanesWhole(*bar));
  EXPECT_LE(bar->geometry().bottom(), v.rect().bottom()) << "the bar inside the panel";
  EXPECT_TRUE(HeaderCaptionsWhole(*v.gv()));
}

// The parameter is the width of the panel, and both tests of this fixture run at each of the three
// values, including one far below the 1200 that the fixture opens with.
INSTANTIATE_TEST_SUITE_P(Widths, ViewToolBar, ::testing::Values(683, 1200, 420),
                         [](const auto& p) { return "Width" + std::to_string(p.param); });

// The object columns stay in sight while the time columns scroll, so their
// captions show whole, in the panel's Russian texts at the width the demo
// gives it, with the columns the demo shows and with every one: as the panel
// opens, after a reload, and opened again over the widths it kept, then
// with every column shown.
struct ObjectColumns {
  const char* name;
  std::vector<int> texts;
};
void PrintTo(const ObjectColumns& c, std::ostream* os) { *os << c.name; }

class ViewObjectCaptions : public ViewWindow, public ::testing::WithParamInterface<ObjectColumns> {
 protected:
  ::testing::AssertionResult whole(TfView& v) {
    // The fixture opens the panel 1200 wide, so the narrow width has to be set anew for each panel
    // before its captions are measured.
    v.resize(683, 400);
    v.layout()->activate();
    QCoreApplication::processEvents();
    return HeaderCaptionsWhole(*v.gv(), true);
  }
};

TEST_P(ViewObjectCaptions, ShowWhole) {
  QStringList ticked;
  for (int text : GetParam().texts) ticked << Txt(text);
  QStringList all;
  for (int text : {239, 240, 241, 242, 261, 262, 263, 264, 247, 267}) all << Txt(text);
  // Stored before opening, with the full list of captions, so that the panel starts with just this
  // selection. The ticks are listed in the order of the columns, as VisibleFields returns them in
  // that order.
  ASSERT_TRUE(viewreg::SaveVisible("fView", all, ticked));
  TfView& v = shown();
  ASSERT_EQ(v.VisibleFields(), ticked);
  EXPECT_TRUE(whole(v)) << "opened";
  v.RefreshView(true);
  settle();
  EXPECT_TRUE(whole(v)) << "reloaded";
  // Closing stores the widths the panel had when narrow, and the next one opens with them. A
  // caption could be cut off there even though a first opening shows it whole.
  view_.reset();
  EXPECT_TRUE(whole(shown())) << "opened again";
  view_.reset();
  // Ticks the remaining columns while the widths stored so far stay in place, so columns with and
  // without a kept width have to share the narrow panel.
  ASSERT_TRUE(viewreg::SaveVisible("fView", all, all));
  EXPECT_TRUE(whole(shown())) << "opened again with every column";
}

INSTANTIATE_TEST_SUITE_P(
    Demo, ViewObjectCaptions,
    ::testing::Values(ObjectColumns{"TerminalNameStatusDuration", {241, 242, 247, 267}},
                      ObjectColumns{"Every", {239, 240, 241, 242, 261, 262, 263, 264, 247, 267}}),
    [](const auto& p) { return std::string(p.param.name); });
