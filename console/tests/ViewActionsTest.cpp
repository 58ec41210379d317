// The history panel's operations on the focused object where the operator
// uses them: each button, key and message and what it does, on a real
// database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <utility>

#include "ViewDatabase.h"
#include "WaitFor.h"
#include "grid/BandedModel.h"
#include "grid/BandedView.h"
#include "grid/DataSet.h"
#include "grid/VerticalGrid.h"
#include "testing/TempRoot.h"
#include "uAppData.h"
#include "uAtmFail.h"
#include "uAtmFailLogic.h"
#include "uDateFilter.h"
#include "uDraw.h"
#include "uFailDlg.h"
#include "uFormat.h"
#include "uMessages.h"
#include "uPrompter.h"
#include "uView.h"
#include "uViewActions.h"
#include "uViewActionsLogic.h"

namespace pg = platform::grid;

namespace {

// Looks through all descendants of the window by object name and returns null when no tool button
// has that name, so several cases assert the result before clicking it.
QToolButton* barTool(QWidget& w, const char* name) { return w.findChild<QToolButton*>(name); }

// The grid record of an object.
int recordOf(TfView& v, int acId) {
  const pg::DataSet& q = v.logic().qRef();
  // The row order belongs to the view, so the object is matched by its ac_id. Record numbers go
  // stale when a reload drops or adds objects, and this search is therefore repeated on each call.
  for (int r = 0; r < q.recordCount(); ++r)
    if (q.value(r, q.fieldIndex("ac_id")).toInt() == acId) return r;
  // Reached when the loaded rows do not hold the object, or when there are no rows at all.
  return -1;
}

// Moves the main grid to an object's row and a column as an operator would. The record is focused
// in the grid logic first, then sync() is called on the widget and the column is set there.
// repaint() paints at once instead of waiting for the event loop, so whatever the view does while
// painting is done when this returns.
void focus(TfView& v, int acId, int column) {
  v.logic().gv().focusRecord(recordOf(v, acId));
  v.gv()->sync();
  v.gv()->setFocusedColumn(column);
  v.gv()->viewport()->repaint();
}

// Sends a key release, with no press before it, straight to the view window. sendEvent is
// synchronous: the handler, including any question it asks, has finished on return, so answers
// must be scripted beforehand.
void key(TfView& v, int k) {
  QKeyEvent e(QEvent::KeyRelease, k, Qt::NoModifier);
  QApplication::sendEvent(&v, &e);
}

// Closes any modal window that opens, counting them.
struct ModalCloser {
  // Counts the timer ticks that found a modal window. A window that refused to close would be
  // counted again 20 ms later, so exactly 1 means one window that went away at the first try.
  int closed = 0;
  QTimer timer;
  // Must be constructed before the call that opens the window. That call blocks in a nested event
  // loop, and the timer still fires there and ends it. The slot captures this, so the object has
  // to stay where it was built; the connection ends with the timer it owns.
  ModalCloser() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        ++closed;
        // reject() ends a dialog's exec() with the cancelling result; a modal window that is no
        // QDialog can only be closed.
        if (auto* d = qobject_cast<QDialog*>(w))
          d->reject();
        else
          w->close();
      }
    });
    timer.start();
  }
};

}  // namespace

// Fixture with three objects, each in a different situation: object 1 has neither failures nor
// device history, object 2 has an open failure and three history rows, object 3 has a finished
// failure and one history row. The expected counts and texts in the cases below follow from these
// rows. SetUp writes them before a view exists; shown() then builds the view and waits until it
// has loaded them.
class ViewActionsWindow : public ViewDatabase {
 protected:
  void SetUp() override {
    // Comes first because it opens dm_, through which exec() runs, and empties the object and
    // failure tables that are filled below.
    ViewDatabase::SetUp();
    // A quit asked for outside the application's loop (earlier tests) would
    // end later modal loops at once; a loop of its own clears it.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    // The zero timer fires on the loop's first pass, so this returns almost at once; without it
    // nothing would end the loop.
    QCoreApplication::exec();
    // Installed before any window exists, so that questions go to the script instead of opening
    // boxes that would wait for a person.
    setPrompter(&prompter_);
    AppData::LoadParams();
    // Clears the tables the base fixture leaves alone. The base has set lastload to 12:00 on 30
    // June, and firstload becomes 12:00 on 29 June, 24 * 60 minutes earlier. The basestate of 1 is
    // the free state; one case sets 2 to make an action wait.
    exec(
        "delete from fail_close; delete from log_event; delete from log_arc_ref;"
        "delete from hardware_type; update sys_constant set basestate=1, firstload=" +
        ts(-24 * 60));
    for (int ac = 1; ac <= 3; ++ac)
      exec(QString("insert into atm_list (ac_id, terminal_id, name) values (%1, 'T%1', 'ATM %1')")
               .arg(ac));
    // Object 2 fails at 11:15, 45 minutes before the load time, and is still failing: kOpen is
    // written as the far end date 30000101. Its cause starts at the same moment.
    fa_ = failure(2, -45, kOpen);
    cause(fa_, 2, 3, -45, kOpen);
    // Object 3 failed from 07:00 to 08:00 on the day of the load. The row in fail_close puts this
    // failure, and no other, into the closed failures list.
    closed_ = failure(3, -300, -240);
    exec(QString("insert into fail_close (fa_id) values (%1)").arg(closed_));
    exec("insert into hardware_type (ht_id, name) values (11, 'Door'), (12, 'Camera')");
    // Object 2 gets Door at 10:00 and 11:00 and Camera at 11:00: three rows, two devices, two
    // distinct dates. Object 3 gets a single Camera row, so the row count alone tells whose
    // history is loaded.
    exec("insert into log_arc_ref (ac_id, date, ht_id, ref) values (2, " + ts(-120) +
         ", 11, 1), (2, " + ts(-60) + ", 11, 2), (2, " + ts(-60) + ", 12, 7), (3, " + ts(-60) +
         ", 12, 9)");
  }
  // The view goes first, while the prompter and the open data module it was built on are still
  // there; the base TearDown closes the module last.
  void TearDown() override {
    view_.reset();
    setPrompter(nullptr);
    ViewDatabase::TearDown();
  }
  // Builds the view and returns it once it has loaded twice: the load it does by itself and the
  // one requested here. Rows the view has to show must be written before this call or followed by
  // another refresh. The waits use EXPECT, so a timeout is reported but the test goes on with the
  // view as it is.
  TfView& shown() {
    view_ = std::make_unique<TfView>(dm_);
    view_->resize(1200, 500);
    view_->show();
    EXPECT_TRUE(waitFor([&] { return view_->Loads() > 0; }));
    view_->RefreshView(true);
    EXPECT_TRUE(waitFor([&] { return view_->Loads() > 1; }));
    // The device date frame reaches back far enough for the fixture.
    view_->ActionsUi().frDateFilterDev->SetInit(Txt(196), at(-24 * 60).date(), at(0).date());
    return *view_;
  }

  platform::testing::TempRoot root_;
  TScriptedPrompter prompter_;
  // Held by pointer because the view can be built only after SetUp has opened dm_, and has to be
  // destroyed before TearDown closes it.
  std::unique_ptr<TfView> view_;
  // fa_ is the open failure of object 2 and closed_ the finished one of object 3; both ids are
  // given by the database.
  int fa_ = 0, closed_ = 0;
};

// Declared ahead because the parameter type names the fixture in its signatures, while the fixture
// needs the complete parameter type for its base class.
class PanelActions;
// One case of the suite: act does what the operator does, check looks at the outcome after pending
// events have run. Anything local to act is gone by then, so what depends on such an object is
// checked inside act.
struct PanelAction {
  const char* name;
  std::function<void(PanelActions&, TfView&)> act;
  std::function<void(PanelActions&, TfView&)> check;
};
// gtest finds this by argument lookup and prints the case name; otherwise it would dump the
// struct's bytes, which say nothing about std::function members.
void PrintTo(const PanelAction& a, std::ostream* os) { *os << a.name; }

// The act and check lambdas are not members of the fixture, so the protected helpers and fields
// they need are made public here.
class PanelActions : public ViewActionsWindow, public ::testing::WithParamInterface<PanelAction> {
 public:
  using ViewDatabase::at;
  using ViewDatabase::exec;
  using ViewDatabase::scalar;
  TScriptedPrompter& Prompter() { return prompter_; }
  int Fa() const { return fa_; }
};

// F3 in a side grid of the panel, standing on a column of it.
void searchSideGrid(PanelActions& w, TfView& v, pg::BandedView* grid, const char* field,
                    const QString& text) {
  // key() sends F3 to the window and not to this grid, so the grid takes the focus and a column
  // first to mark what is to be searched.
  grid->setFocus();
  grid->setFocusedColumn(grid->bandedModel()->columnIndex(field));
  // The answer has to be waiting before the key, because the question is asked and answered inside
  // key().
  w.Prompter().answerInput(text);
  key(v, Qt::Key_F3);
}

// The search asked about that grid's column and found the row there.
void expectSideSearch(PanelActions& w, pg::BandedView* grid, const char* field,
                      const QString& text) {
  const pg::BandedModel& m = *grid->bandedModel();
  const int column = m.columnIndex(field);
  // Exactly one question: a second would mean that another search ran as well, and with none the
  // front() below would have nothing to return.
  ASSERT_EQ(w.Prompter().asked().size(), 1u);
  EXPECT_EQ(w.Prompter().asked().front().text, FormatText(Txt(786), {m.column(column).caption}));
  // Stops before displayText() is asked for record -1. A fatal assertion leaves only this helper,
  // not the case that called it.
  ASSERT_GE(m.focusedRecord(), 0);
  EXPECT_EQ(m.displayText(m.focusedRecord(), column), text);
}

// Each case runs on a fresh fixture. A failed ASSERT inside act returns from that lambda alone, so
// check still runs and may report failures that merely follow from the first one.
TEST_P(PanelActions, Effect) {
  TfView& v = shown();
  GetParam().act(*this, v);
  // Delivers what act left in the event queue, such as a posted window message, before the outcome
  // is examined.
  QCoreApplication::processEvents();
  GetParam().check(*this, v);
}

// The case name becomes part of the test's name, so it must be unique within the suite and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Panel, PanelActions,
    ::testing::Values(
        PanelAction{
            "ForceCloseEndsTheFocusedObjectsFailure",
            [](PanelActions& w, TfView& v) {
              focus(v, 2, 3);
              // Scripted before the trigger, since trigger() runs the whole action, question
              // included, before it returns.
              w.Prompter().answerMessage(TModalResult::Yes);
              v.findChild<QAction*>("actForceClose")->trigger();
            },
            [](PanelActions& w, TfView& v) {
              // The failure ends at the load time, 12:00 on 30 June, and not at the fixture's
              // clock, which stands at 09:30 on 1 July.
              EXPECT_EQ(w.scalar(QString("select ed from fail_atm where fa_id=%1").arg(w.Fa()))
                            .toDateTime(),
                        w.at(0));
              // The whole list is compared: first the question naming the end date in the logic's
              // own format, then the closing message, and nothing besides.
              EXPECT_EQ(w.Prompter().messageTexts(),
                        QStringList({FormatText(Txt(891),
                                                {w.at(0).toString(TViewActionsLogic::kDateFormat)}),
                                     Txt(231)}));
              // Objects 1, 2 and 3 stand in rows 0, 1 and 2, so index 1 is object 2. The state is
              // expected to change without a reload being asked for here.
              const TRowState* s = v.ViewLogic().State(1);
              ASSERT_NE(s, nullptr);
              EXPECT_EQ(s->OpenFailId, 0);
              const QString mark = RowMark(s, false, v.Window().End, Txt(743)).Text;
              EXPECT_TRUE(mark != "?" && mark != "!" && mark != "-") << mark.toStdString();
            }},
        PanelAction{
            "ForceCloseAfterAWaitTakesTheObjectsOwnState",
            [](PanelActions& w, TfView& v) {
              focus(v, 2, 3);
              // Marks the base as held, so that the action has to call Pause before it can go on.
              w.exec("update sys_constant set basestate=2");
              // While the loader holds the base, the rows are read anew
              // without the first object, so the row indexes move.
              v.Actions().Pause = [&w, &v](int) {
                // Frees the base within the pause, so the wait has an end, and removes object 1,
                // so that object 2 moves from row 1 to row 0 and object 3 takes row 1.
                w.exec("delete from atm_list where ac_id=1; update sys_constant set basestate=1");
                // Read before the refresh, so that only a load finished after it satisfies the
                // wait below.
                const int loads = v.Loads();
                v.RefreshView(true);
                EXPECT_TRUE(waitFor([&] { return v.Loads() > loads; }));
              };
              w.Prompter().answerMessage(TModalResult::Yes);
              v.findChild<QAction*>("actForceClose")->trigger();
            },
            [](PanelActions& w, TfView& v) {
              // The row is looked up by object id because its index moved during the pause. A
              // state taken by the old index 1 would be that of object 3, whose failure is closed_
              // and not fa_.
              const std::vector<int>& objects = v.ViewLogic().RowObjects();
              const auto row = std::find(objects.begin(), objects.end(), 2);
              ASSERT_NE(row, objects.end());
              const TRowState* s = v.ViewLogic().State(int(row - objects.begin()));
              ASSERT_NE(s, nullptr);
              EXPECT_EQ(s->OpenFailId, 0);
              EXPECT_TRUE(s->isAction);
              EXPECT_EQ(s->FailId, w.Fa()) << "not the state of the object now on the old row";
            }},
        PanelAction{"ForceCloseWithoutAnOpenFailure",
                    [](PanelActions&, TfView& v) {
                      // Object 1 has no failures, so the action has nothing to end. No answer is
                      // scripted, and the message checked below is the only one allowed.
                      focus(v, 1, 3);
                      v.findChild<QAction*>("actForceClose")->trigger();
                    },
                    [](PanelActions& w, TfView&) {
                      EXPECT_EQ(w.Prompter().messageTexts(), QStringList({Txt(224)}));
                    }},
        PanelAction{"ClosedFailuresButtonShowsAndHidesTheList",
                    [](PanelActions&, TfView& v) {
                      // The range from 1 June to 1 July takes in the failure of 30 June. It is set
                      // before the click, so that the list is first shown with it.
                      v.ActionsUi().frDateFlr->SetInit(Txt(196), QDate(2026, 6, 1),
                                                       QDate(2026, 7, 1));
                      barTool(v, "btShowFailClose")->click();
                    },
                    [](PanelActions&, TfView& v) {
                      EXPECT_TRUE(v.ActionsUi().plFailClose->isVisible());
                      ASSERT_EQ(v.Actions().qFailClose().recordCount(), 1);
                      EXPECT_EQ(v.ActionsUi().itemsModel->displayText(0, 0), "ATM 3");
                      // The same button works as a toggle, so the second click has to hide the
                      // panel again.
                      barTool(v, "btShowFailClose")->click();
                      EXPECT_FALSE(v.ActionsUi().plFailClose->isVisible());
                    }},
        PanelAction{"AClosedFailureLeadsToItsObjectAndEnd",
                    [](PanelActions&, TfView& v) {
                      v.ActionsUi().frDateFlr->SetInit(Txt(196), QDate(2026, 6, 1),
                                                       QDate(2026, 7, 1));
                      barTool(v, "btShowFailClose")->click();
                      // Starts on another object, so that ending on object 3 can come only from
                      // the selection in the list.
                      focus(v, 1, 3);
                      v.ActionsUi().itemsModel->focusRecord(0);
                    },
                    [](PanelActions& w, TfView& v) {
                      const pg::DataSet& q = v.logic().qRef();
                      const int record = v.logic().gv().focusedRecord();
                      EXPECT_EQ(q.value(record, q.fieldIndex("ac_id")).toInt(), 3);
                      const int c = v.gv()->focusedColumn();
                      ASSERT_GE(c, TfView::kFirstTimeColumn);
                      // The two checks place the failure's end, 08:00, after the start of the
                      // focused column and no later than its end. An end on a border belongs to
                      // the earlier column: with a scale of one hour, the column from 07:00
                      // passes, while the one from 08:00 fails the first check because 08:00 is
                      // not before 08:00.
                      EXPECT_LT(v.Draw().GetColDate(c), w.at(-240));
                      EXPECT_GE(v.Draw().GetColDate(c).addMSecs(v.ScaleMs()), w.at(-240));
                    }},
        PanelAction{"DeviceButtonShowsTheFocusedObjectsHistory",
                    [](PanelActions&, TfView& v) {
                      focus(v, 2, 3);
                      barTool(v, "btDev")->click();
                    },
                    [](PanelActions&, TfView& v) {
                      EXPECT_TRUE(v.ActionsUi().plDev->isVisible());
                      EXPECT_EQ(v.ActionsUi().devModel->rowCount(), 3);
                      // The label's text carries a trailing space, which is part of the
                      // comparison.
                      EXPECT_EQ(v.ActionsUi().lbDevCount->text(), "3 ");
                      // The button opens the history as a list. The table is a second form of it
                      // behind btDevTbl, and the export is enabled only along with that table.
                      EXPECT_FALSE(v.ActionsUi().vgDev->isVisible());
                      EXPECT_FALSE(barTool(v, "sbExcell")->isEnabled());
                    }},
        PanelAction{"MovingTheRowReloadsTheHistoryAfterItsTimer",
                    [](PanelActions&, TfView& v) {
                      focus(v, 2, 3);
                      barTool(v, "btDev")->click();
                      // With the history open, moving to another row only starts a timer; the list
                      // is not reloaded within this call.
                      focus(v, 3, 3);
                    },
                    [](PanelActions&, TfView& v) {
                      // Confirms that the reload was still pending, so the row count below shows
                      // the timer's work: one row for object 3 instead of the three of object 2.
                      EXPECT_TRUE(v.ActionsUi().tmSynchDev->isActive());
                      EXPECT_TRUE(waitFor([&] { return !v.ActionsUi().tmSynchDev->isActive(); }));
                      EXPECT_EQ(v.ActionsUi().devModel->rowCount(), 1);
                    }},
        PanelAction{"DeviceTableWithinTheRowMoveTimerRestoresTheCursor",
                    [](PanelActions&, TfView& v) {
                      focus(v, 2, 3);
                      barTool(v, "btDev")->click();
                      focus(v, 3, 3);
                      // Both preconditions are checked before the click: the reload is pending and
                      // the wait cursor is up. Otherwise the case could pass without meeting the
                      // situation it is about.
                      ASSERT_TRUE(v.ActionsUi().tmSynchDev->isActive());
                      ASSERT_NE(QApplication::overrideCursor(), nullptr);
                      barTool(v, "btDevTbl")->click();
                    },
                    [](PanelActions&, TfView& v) {
                      EXPECT_FALSE(v.ActionsUi().tmSynchDev->isActive());
                      // The override cursor belongs to the whole application, so one left behind
                      // would stay over every window. The button has to take over the pending
                      // reload completely: timer stopped, cursor restored, history of object 3
                      // loaded.
                      EXPECT_EQ(QApplication::overrideCursor(), nullptr);
                      EXPECT_EQ(v.ActionsUi().devModel->rowCount(), 1) << "the new row's history";
                    }},
        PanelAction{"DeviceTableShowsADateRowAndARowPerDevice",
                    [](PanelActions&, TfView& v) {
                      focus(v, 2, 3);
                      barTool(v, "btDev")->click();
                      barTool(v, "btDevTbl")->click();
                    },
                    [](PanelActions&, TfView& v) {
                      QTableWidget* table = v.ActionsUi().vgDev;
                      EXPECT_TRUE(table->isVisible());
                      // One date row plus Door and Camera make three rows; the distinct dates
                      // 10:00 and 11:00 make two columns, although the history has three entries.
                      ASSERT_EQ(table->rowCount(), 3);
                      EXPECT_EQ(table->columnCount(), 2);
                      EXPECT_EQ(table->verticalHeaderItem(0)->text(), Txt(214));
                      EXPECT_EQ(table->verticalHeaderItem(2)->text(), "Camera");
                      // Row 2 is Camera and column 1 is 11:00, where the fixture wrote ref 7.
                      EXPECT_EQ(table->item(2, 1)->text(), "7");
                      EXPECT_EQ(table->currentColumn(), 1) << "at the last date";
                      // Lets pending layout and scrolling settle before the cell's position on
                      // screen is measured.
                      QCoreApplication::processEvents();
                      EXPECT_TRUE(table->viewport()->rect().intersects(
                          table->visualItemRect(table->item(0, 1))))
                          << "the last date in sight";
                      EXPECT_TRUE(barTool(v, "sbExcell")->isEnabled());
                    }},
        PanelAction{"ATableCellLeadsToItsHistoryRow",
                    [](PanelActions&, TfView& v) {
                      focus(v, 2, 3);
                      barTool(v, "btDev")->click();
                      barTool(v, "btDevTbl")->click();
                      // Row 2, column 1 is the Camera cell at 11:00. The message is only queued
                      // here and takes effect once events are processed, before the check.
                      PostWinMessage(&v, ViewMsg::kDeviceGrid, 2, 1);
                    },
                    [](PanelActions&, TfView& v) {
                      const pg::DataSet& d = v.Actions().qDev();
                      const int r = v.ActionsUi().devModel->focusedRecord();
                      ASSERT_GE(r, 0);
                      EXPECT_EQ(d.value(r, d.fieldIndex("ht_name")).toString(), "Camera");
                      EXPECT_EQ(d.value(r, d.fieldIndex("ref")).toInt(), 7);
                      // The history's inspector shows that row.
                      auto* inspector = v.findChild<pg::VerticalGrid*>("vgDevRecord");
                      ASSERT_NE(inspector, nullptr);
                      EXPECT_TRUE(inspector->isVisible());
                      const pg::VerticalGridModel& rows = *inspector->gridModel();
                      ASSERT_EQ(rows.rowCount(), 3);
                      QStringList captions, values;
                      for (int i = 0; i < rows.rowCount(); ++i) {
                        captions << rows.row(i).caption;
                        values << rows.displayText(i);
                      }
                      EXPECT_EQ(captions, QStringList({Txt(335), Txt(336), Txt(337)}));
                      // The first value is the date and is left out; its caption is covered by the
                      // comparison above.
                      EXPECT_EQ(values.mid(1), QStringList({"Camera", "7"}));
                      // The row model and the model behind the widget are counted separately: a
                      // row may exist in the first and yet not be shown.
                      EXPECT_EQ(inspector->model()->rowCount(), 3) << "every row shown";
                    }},
        PanelAction{"ExcelExportOfTheDeviceTable",
                    [](PanelActions& w, TfView& v) {
                      focus(v, 2, 3);
                      barTool(v, "btDev")->click();
                      barTool(v, "btDevTbl")->click();
                      // The name is given without an extension, and the file is then looked for as
                      // cube.xls: the export has to add it. Both answers must be scripted before
                      // the click.
                      w.Prompter().answerSave(QString(qgetenv("STANDIN_ROOT")) + "/cube");
                      w.Prompter().answerMessage(TModalResult::No);
                      barTool(v, "sbExcell")->click();
                    },
                    [](PanelActions& w, TfView&) {
                      QFile f(QString(qgetenv("STANDIN_ROOT")) + "/cube.xls");
                      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                      EXPECT_GT(f.size(), 0);
                      EXPECT_EQ(w.Prompter().messageTexts(), QStringList({Txt(216)}));
                      EXPECT_EQ(w.Prompter().lastSave().filterIndex, 2);
                    }},
        PanelAction{"ExcelExportWithoutHistory",
                    [](PanelActions&, TfView& v) {
                      // Object 1 has no history, so the table stays empty. click() does nothing on
                      // a disabled button, so the message expected below also shows that the
                      // export is enabled for an empty table.
                      focus(v, 1, 3);
                      barTool(v, "btDev")->click();
                      barTool(v, "btDevTbl")->click();
                      barTool(v, "sbExcell")->click();
                    },
                    [](PanelActions& w, TfView&) {
                      EXPECT_EQ(w.Prompter().messageTexts(), QStringList({Txt(215)}));
                    }},
        PanelAction{"DoubleClickOnATimeCellOpensTheDecoding",
                    [](PanelActions&, TfView& v) {
                      focus(v, 2, v.logic().gv().columnCount() - 1);
                      // Needed before the double click, which opens a modal window and returns
                      // only when that is closed. The count is checked here because the closer
                      // ends with this lambda.
                      ModalCloser closer;
                      v.StdEventViewDblClick(v.gv());
                      EXPECT_EQ(closer.closed, 1);
                    },
                    [](PanelActions&, TfView& v) {
                      EXPECT_EQ(v.FailObjectName, "ATM 2");
                      // Closing the window does not discard it: its logic still holds the object
                      // and the failures it was opened with.
                      EXPECT_EQ(v.FailWindow()->Logic().AcId(), 2);
                      EXPECT_FALSE(v.FailWindow()->Logic().Fails().empty());
                    }},
        PanelAction{"TheLastProblemDialogFollowsTheRow",
                    [](PanelActions&, TfView& v) {
                      focus(v, 1, 3);
                      v.FailDialog()->show();
                      focus(v, 2, 3);
                    },
                    [](PanelActions&, TfView& v) {
                      EXPECT_EQ(v.FailDialog()->Logic().AcId(), 2);
                      EXPECT_TRUE(v.FailDialog()->windowTitle().contains("ATM 2; "));
                      // The dialog is a window of its own, so it is hidden before the test ends.
                      v.FailDialog()->hide();
                    }},
        PanelAction{"TheLastProblemButtonShowsTheFocusedObjectsFailureAndFollows",
                    [](PanelActions&, TfView& v) {
                      focus(v, 2, 3);
                      ASSERT_NE(barTool(v, "tbFailDlg"), nullptr);
                      barTool(v, "tbFailDlg")->click();
                    },
                    [](PanelActions& w, TfView& v) {
                      ASSERT_NE(barTool(v, "tbFailDlg"), nullptr);
                      TfFailDlg* d = v.FailDialog();
                      EXPECT_EQ(barTool(v, "tbFailDlg")->toolTip(), Txt(460));
                      ASSERT_TRUE(d->isVisible());
                      EXPECT_TRUE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
                      const QPoint middle =
                          QGuiApplication::primaryScreen()->availableGeometry().center();
                      // Centred within the width of its frame.
                      EXPECT_LE((d->frameGeometry().center() - middle).manhattanLength(), 4);
                      EXPECT_EQ(d->windowTitle(),
                                Txt(460) + ": " + v.GetVslColCpt(v.logic().gv().focusedRecord()));
                      EXPECT_TRUE(d->windowTitle().contains("ATM 2; "));
                      EXPECT_EQ(d->Logic().AcId(), 2);
                      // Object 2 has a single failure, so its last one is fa_. It began 45 minutes
                      // before the load time, and the field below therefore reads 30.06.2026
                      // 11:15:00.
                      EXPECT_EQ(d->Logic().Record().fa_id, w.Fa()) << "its last failure";
                      EXPECT_EQ(d->findChild<QLineEdit*>("ivbd")->text(),
                                w.at(-45).toString("dd.MM.yyyy hh:mm:ss"));
                      EXPECT_TRUE(d->Logic().CanClose()) << "the row state says it is open";
                      // Moves the row with the dialog left open. Object 3's failure ended at
                      // 08:00, so the dialog must change its title and object and no longer offer
                      // to close the failure.
                      focus(v, 3, 3);
                      EXPECT_EQ(d->Logic().AcId(), 3);
                      EXPECT_TRUE(d->windowTitle().contains("ATM 3; "));
                      EXPECT_FALSE(d->Logic().CanClose());
                      // Nothing was edited, so following the row must not ask whether to save.
                      EXPECT_TRUE(w.Prompter().asked().empty());
                      d->hide();
                    }},
        PanelAction{"TheLastProblemButtonNeedsRows",
                    [](PanelActions&, TfView& v) {
                      ASSERT_NE(barTool(v, "tbFailDlg"), nullptr);
                      EXPECT_TRUE(barTool(v, "tbFailDlg")->isEnabled());
                      // Taken before the click, since the load that empties the grid may finish at
                      // any time after it.
                      const int before = v.Loads();
                      barTool(v, "tbIgnore")->click();  // nothing is ignored: no rows
                      EXPECT_TRUE(waitFor([&] { return v.Loads() > before; }));
                    },
                    [](PanelActions&, TfView& v) {
                      ASSERT_NE(barTool(v, "tbFailDlg"), nullptr);
                      ASSERT_EQ(v.logic().gv().rowCount(), 0);
                      EXPECT_FALSE(barTool(v, "tbFailDlg")->isEnabled());
                      EXPECT_FALSE(v.FailDialog()->isVisible());
                    }},
        PanelAction{"F3OnAnObjectColumnSearches",
                    [](PanelActions&, TfView& v) {
                      focus(v, 2, v.logic().gv().columnIndex("al_Name"));
                      key(v, Qt::Key_F3);
                    },
                    [](PanelActions& w, TfView&) {
                      // No answer was scripted; the case only needs the question to be asked, and
                      // to be one for text.
                      ASSERT_FALSE(w.Prompter().asked().empty());
                      EXPECT_EQ(w.Prompter().asked().front().what, TScriptedPrompter::Asked::Input);
                    }},
        PanelAction{"F3InTheDeviceHistorySearchesIt",
                    [](PanelActions& w, TfView& v) {
                      // On a time column F3 asks nothing in the main grid, as a later case shows,
                      // so a question here can come only from the side grid.
                      focus(v, 2, TfView::kFirstTimeColumn);
                      barTool(v, "btDev")->click();
                      searchSideGrid(w, v, v.ActionsUi().gvDev, "ref", "7");
                    },
                    [](PanelActions& w, TfView& v) {
                      expectSideSearch(w, v.ActionsUi().gvDev, "ref", "7");
                    }},
        PanelAction{"F3InTheClosedFailuresSearchesThem",
                    [](PanelActions& w, TfView& v) {
                      v.ActionsUi().frDateFlr->SetInit(Txt(196), QDate(2026, 6, 1),
                                                       QDate(2026, 7, 1));
                      focus(v, 2, TfView::kFirstTimeColumn);
                      barTool(v, "btShowFailClose")->click();
                      // The list holds only object 3's failure, so this text can be found in its
                      // single row.
                      searchSideGrid(w, v, v.ActionsUi().gvItems, "AtmName", "ATM 3");
                    },
                    [](PanelActions& w, TfView& v) {
                      expectSideSearch(w, v.ActionsUi().gvItems, "AtmName", "ATM 3");
                    }},
        PanelAction{"F3OnATimeColumnAndF5DoNothing",
                    [](PanelActions&, TfView& v) {
                      focus(v, 2, TfView::kFirstTimeColumn);
                      // A guard: were a window to open after all, it would be closed and counted
                      // instead of blocking the test.
                      ModalCloser closer;
                      key(v, Qt::Key_F3);
                      key(v, Qt::Key_F5);
                      QCoreApplication::processEvents();
                      EXPECT_EQ(closer.closed, 0);
                    },
                    [](PanelActions& w, TfView&) { EXPECT_TRUE(w.Prompter().asked().empty()); }}),
    [](const auto& p) { return std::string(p.param.name); });

// The request question of the last-problem dialog answered while the panel
// reloads: the reload's message runs inside the question, as it does in the
// box's own loop, and sets the dialog up again. When the dialog still shows
// the failure asked about, Yes makes the request; when it shows another
// failure or object, nothing is made and the operator is told.
class RequestDuringReload;
struct ReloadMeanwhile {
  const char* name;
  // Done while the question is open, before the reload.
  std::function<void(RequestDuringReload&, TfView&)> meanwhile;
  // Whether Yes may still create the request, that is, whether the dialog shows the same failure
  // after the reload.
  bool made;
};
void PrintTo(const ReloadMeanwhile& c, std::ostream* os) { *os << c.name; }

class RequestDuringReload : public ViewActionsWindow,
                            public ::testing::WithParamInterface<ReloadMeanwhile> {
 public:
  using ViewDatabase::exec;
  using ViewDatabase::failure;
  using ViewDatabase::ts;
  int Fa() const { return fa_; }
};

// The question is answered by a prompter that reloads the panel before it gives the scripted
// answer, so the change always falls between asking and answering, with no dependence on timing.
TEST_P(RequestDuringReload, AYesHoldsForTheFailureAskedAbout) {
  const ReloadMeanwhile& c = GetParam();
  // The base fixture empties atm_request but not operator_log, so the log is cleared here to count
  // from zero. Every failure also gets an existing type. Both happen before the view loads.
  exec("delete from operator_log; update fail_atm set ft_id = (select min(ft_id) from fail_type)");
  TfView& v = shown();
  focus(v, 2, 3);
  barTool(v, "tbFailDlg")->click();
  TfFailDlg* d = v.FailDialog();
  ASSERT_TRUE(d->isVisible());
  // Establishes which failure the question will be about; the outcome below is measured against
  // it.
  ASSERT_EQ(d->Logic().FailId(), fa_);
  auto* request = d->findChild<QPushButton*>("btRequest");
  ASSERT_NE(request, nullptr);
  ASSERT_TRUE(request->isEnabled());

  class TReloadWhileAsking : public TScriptedPrompter {
   public:
    std::function<void()> whileAsking;
    TModalResult message(TMsgKind kind, const QString& text, int buttons) override {
      // exchange() empties the hook before running it, so the reload happens once even if the same
      // question came up again inside it. The scripted answer is given only afterwards.
      if (text == Txt(463) && whileAsking) std::exchange(whileAsking, nullptr)();
      return TScriptedPrompter::message(kind, text, buttons);
    }
  } asking;
  int loaded = 0;
  asking.whileAsking = [&] {
    c.meanwhile(*this, v);
    // Counted after meanwhile has run and before the message is posted, so that loaded covers only
    // this reload.
    const int before = v.Loads();
    PostWinMessage(&v, ViewMsg::kGo2End);
    EXPECT_TRUE(waitFor([&] { return v.Loads() > before; }));
    loaded = v.Loads() - before;
  };
  asking.answerMessage(TModalResult::Yes);
  // The answer was scripted on the local prompter, so that one has to be installed for the click.
  // click() returns only when the question is settled, and the fixture's prompter is put back
  // before the local one goes out of scope.
  setPrompter(&asking);
  request->click();
  setPrompter(&prompter_);
  // Stays 0 if the question never came or the load did not finish, and then the results below
  // would prove nothing about a reload.
  EXPECT_EQ(loaded, 1) << "the panel reloaded during the question";

  const int requests = scalar("select count(*) from atm_request").toInt();
  const int logged = scalar(QString("select count(*) from operator_log where oa_id=%1")
                                .arg(TFailDlgLogic::kRequest))
                         .toInt();
  if (c.made) {
    // Checked together with the total below: one request for this failure and object, and no other
    // beside it.
    EXPECT_EQ(scalar(QString("select count(*) from atm_request where fa_id=%1 and ac_id=2")
                         .arg(fa_))
                  .toInt(),
              1);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(logged, 1);
    EXPECT_EQ(asking.messageTexts(), QStringList{Txt(463)});
  } else {
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(logged, 0);
    EXPECT_EQ(asking.messageTexts(), QStringList({Txt(463), Txt(480)}));
    // Rules out a refusal for some other reason: the dialog must really have moved to a different
    // failure.
    EXPECT_NE(d->Logic().FailId(), fa_) << "the dialog shows what the panel set it up for";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Panel, RequestDuringReload,
    ::testing::Values(
        ReloadMeanwhile{"TheSameRowMakesTheRequest", [](RequestDuringReload&, TfView&) {}, true},
        ReloadMeanwhile{"ANewFailureOfTheObjectMakesNone",
                        [](RequestDuringReload& w, TfView&) {
                          // The open failure ends at 11:40 and a new one begins at 11:50. The
                          // focused object stays the same, but its last failure gets a new id, so
                          // matching by object alone would wrongly accept the Yes.
                          w.exec(QString("update fail_atm set ed=%1 where fa_id=%2")
                                     .arg(RequestDuringReload::ts(-20))
                                     .arg(w.Fa()));
                          w.failure(2, -10, RequestDuringReload::kOpen);
                        },
                        false},
        ReloadMeanwhile{"AnotherObjectFocusedMakesNone",
                        [](RequestDuringReload&, TfView& v) { focus(v, 3, 3); }, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The panel reloads while the operator types a comment into the
// last-problem dialog of an object below the first row; the pending edit is
// saved (461, Yes) as the reload passes the rows. The memo keeps its text
// and its caret, so the typing goes on where it stopped.
TEST_F(ViewActionsWindow, ACommentBeingTypedGoesOnAfterThePanelReloads) {
  TfView& v = shown();
  focus(v, 2, 3);
  ASSERT_NE(barTool(v, "tbFailDlg"), nullptr);
  barTool(v, "tbFailDlg")->click();
  auto* comment = v.FailDialog()->findChild<QPlainTextEdit*>("mComment");
  ASSERT_NE(comment, nullptr);
  comment->setFocus();
  QTest::keyClicks(comment, "checked the cable");
  // Scripted before the refresh, because the question about the unsaved comment comes up while the
  // reload runs.
  prompter_.answerMessage(TModalResult::Yes);
  const int before = v.Loads();
  v.RefreshView(true);
  ASSERT_TRUE(waitFor([&] { return v.Loads() > before; }));
  QCoreApplication::processEvents();
  // A single question: the reload may ask about the pending edit once, not again for each row it
  // passes.
  EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(461)});
  ASSERT_EQ(v.FailDialog()->Logic().FailId(), fa_);
  // The caret must stand after all 17 characters. Setting the text anew would put it at 0, and the
  // words typed next would land in front of the comment.
  EXPECT_EQ(comment->textCursor().position(), int(QString("checked the cable").size()));
  QTest::keyClicks(comment, " again");
  v.FailDialog()->findChild<QPushButton*>("btOk")->click();
  // Read from the database, so both the part saved during the reload and the part typed after it
  // must have arrived, in that order.
  EXPECT_EQ(scalar(QString("select comment from fail_atm where fa_id=%1").arg(fa_))
                .toString()
                .toStdString(),
            "checked the cable again");
}
