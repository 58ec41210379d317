// The compound-filter editor where the operator uses it: opened from the
// main window's menu over a console database, a filter entered, conditions
// ticked and typed, durations asked, the window closed with and without
// changes and a filter deleted, each step a row of action and effect.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <functional>

#include "ToolBarItems.h"
#include "MessageProbe.h"
#include "ListHand.h"
#include "RefDbWindow.h"
#include "ado/Connection.h"
#include "WaitFor.h"
#include "grid/BandedView.h"
#include "grid/EditorText.h"
#include "grid/Navigator.h"
#include "grid/VerticalGrid.h"
#include "uCompoundFilter.h"
#include "uFormat.h"
#include "uGridTexts.h"
#include "uView.h"
#include "uView2.h"

namespace pg = platform::grid;

namespace {

// Most helpers here work through f_, so a test sets it, from open() or by finding the form, before
// it calls them. They act on the grids' models, while results are read back from the database by
// stored(); a value that has merely reached the grid therefore does not pass for a stored one.
class CompoundFilterWindowTest : public TDbWindowTest<CompoundFilterWindowTest> {
 public:
  static constexpr const char* kDatabase = "cfwindow";

 protected:
  void registerForms() override {
    RegisterCompoundFilterForm(dm_);
    RegisterView2Form(dm_);
  }
  void prepare() override {
    // Conditions carry the cf_id of their filter, so they go first; the order holds also where a
    // foreign key ties the two tables.
    dm_.Exec("delete from compound_conditions; delete from compound_filter");
    showMain();
  }
  TfCompoundFilter* open() { return openFromMenu<TfCompoundFilter>("miFilters"); }
  QModelIndex condCell(int row, const char* field) {
    pg::BandedView* v = f_->gvCond();
    // The field name is turned into the banded model's column and that into the view's column, so
    // the tests do not depend on how the columns are arranged.
    return v->model()->index(row, v->viewColumn(v->bandedModel()->columnIndex(field)));
  }
  QModelIndex filterCell(const char* field) {
    pg::BandedView* v = f_->gv();
    // With no focused row the index is negative and is raised to 0, so the cell is then taken from
    // the first row.
    const int row = std::max(0, v->bandedModel()->focusedRow());
    return v->model()->index(row, v->viewColumn(v->bandedModel()->columnIndex(field)));
  }
  // The operator stands on a cell of the first condition row and types or
  // clicks into it.
  bool setCond(const char* field, const QVariant& value, int role = Qt::EditRole) {
    // The cell is made current before the write, as it is for the operator, and its index is
    // computed again for the write. True means that the model took the value; the database sees it
    // when the row is posted, for which the tests call moveOn() or close the window.
    f_->gvCond()->setCurrentIndex(condCell(0, field));
    return f_->gvCond()->model()->setData(condCell(0, field), value, role);
  }
  // Moves the conditions grid's focus to the next row, which posts the first.
  void moveOn() {
    f_->gvCond()->setCurrentIndex(condCell(1, "isUsed"));
    QCoreApplication::processEvents();
  }
  // Flattens a result to text: fields joined by "/", rows by ";", so two rows of two fields read
  // "1/0;2/0". No rows give an empty string. It also runs an insert with a returning clause, whose
  // new key then is the whole text.
  QString stored(const QString& sql) {
    QSqlQuery q(dm_.cBase().database());
    // A failed statement comes back as text with the query in it, so a comparison fails showing
    // the cause, and toInt() on it gives 0.
    if (!q.exec(sql)) return "error: " + q.lastQuery();
    QStringList out;
    while (q.next()) {
      QStringList row;
      for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
      out << row.join("/");
    }
    return out.join(";");
  }
  // Covers the conditions of all filters together, in a fixed order. "1/0/2.25/0" reads as cause
  // 1, count 0, single duration 2.25 days, total duration 0.
  QString conditions() {
    return stored(
        "select c_id, downcount, downduration, sumduration from compound_conditions "
        "order by c_id");
  }

  // The filters the control panel lists after its nine time windows.
  QStringList panelFilters() {
    QStringList names;
    // The index starts past the time windows, so a list holding nothing else gives an empty
    // result.
    for (int i = 9; i < cbFilter_->count(); ++i) names << cbFilter_->itemText(i);
    return names;
  }

  // Stays usable after the window closes: opening from the menu again is expected to give the same
  // form.
  TfCompoundFilter* f_ = nullptr;
  QComboBox* cbFilter_ = nullptr;
  // The pick command lives inside one step's action, so its result and keys are copied here for
  // the effect to check.
  int pickResult_ = 0;
  QVariantList pickKeys_;
  // Counts the messages sent to the forms. The count runs on through a whole test, so the walk
  // expects 1, then still 1, then 2 and 3.
  TMessageProbe probe_;
};

// The steps form one story and cannot be reordered: each works on the filters, conditions, message
// count and open or closed window that the steps before it left behind.
TEST_F(CompoundFilterWindowTest, EachActionAndItsEffect) {
  probe_.setObjectName("probe");
  const TWalkStep steps[] = {
      {"the control panel opened from the menu sits in the main window's MDI area",
       [&] {
         auto* panel = openFromMenu<TfView2>("aView2");
         ASSERT_NE(panel, nullptr);
         EXPECT_NE(qobject_cast<QMdiSubWindow*>(panel->parentWidget()), nullptr);
         cbFilter_ = panel->findChild<QComboBox*>("cbFilter");
       },
       [&] {
         ASSERT_NE(cbFilter_, nullptr);
         EXPECT_EQ(panelFilters(), QStringList{});
       }},
      {"the filters menu item shows the editor modally with a row per named cause",
       [&] { f_ = open(); },
       [&] {
         ASSERT_NE(f_, nullptr);
         EXPECT_TRUE(f_->isVisible());
         EXPECT_TRUE(f_->isModal());
         // The rows come from the causes and not from stored conditions: there are 20 although
         // compound_conditions is empty.
         EXPECT_EQ(f_->gvCond()->model()->rowCount(), 20);
         EXPECT_FALSE(f_->vg()->isVisible());
         EXPECT_FALSE(f_->plCond()->isEnabled()) << "no filter to hold conditions yet";
         EXPECT_TRUE(HeaderCaptionsWhole(*f_->gv()));
         EXPECT_TRUE(HeaderCaptionsWhole(*f_->gvCond()));
       }},
      {"a filter entered and posted is stored and opens its conditions",
       [&] {
         ASSERT_TRUE(f_->logic().qRef().insert());
         // filterCell() is called after the insert, so it resolves to the focused new row. The
         // period is left untouched and is expected to be stored as 0.
         ASSERT_TRUE(f_->gv()->model()->setData(filterCell("FilterName"), "Ночные"));
         EXPECT_TRUE(f_->EndEdit(true));
       },
       [&] {
         EXPECT_EQ(stored("select filtername, filterdelta from compound_filter"), "Ночные/0");
         EXPECT_TRUE(f_->plCond()->isEnabled());
       }},
      {"ticking a cause and moving on writes its condition",
       [&] {
         // A tick goes in under the check-state role, unlike the typed values, which use the edit
         // role. Nothing is expected in the table until moveOn() posts the row.
         ASSERT_TRUE(setCond("isUsed", Qt::Checked, Qt::CheckStateRole));
         moveOn();
       },
       [&] { EXPECT_EQ(conditions(), "1/0/0/0"); }},
      {"a duration typed as days and time is stored in days",
       [&] {
         // Two days and 6 of 24 hours make 2 + 0.25 = 2.25, the number expected in the table,
         // while the cell goes on showing days and time.
         ASSERT_TRUE(setCond("DownDuration", "2 06:00:00"));
         moveOn();
       },
       [&] {
         EXPECT_EQ(conditions(), "1/0/2.25/0");
         EXPECT_EQ(condCell(0, "DownDuration").data().toString(), "2 06:00:00");
       }},
      {"a double-click on a total duration asks for it and stores the answer",
       [&] {
         // The answer is queued first because the question is asked while the double-click is
         // being handled. One day and 12 of 24 hours make 1.5.
         prompter_.answerInput("01 12:00:00");
         f_->gvCond()->setCurrentIndex(condCell(0, "SumDuration"));
         emit f_->gvCond()->doubleClicked(condCell(0, "SumDuration"));
         moveOn();
       },
       [&] {
         EXPECT_EQ(conditions(), "1/0/2.25/1.5");
         ASSERT_FALSE(prompter_.asked().empty());
         EXPECT_TRUE(prompter_.asked().back().text.startsWith(Txt(401)));
       }},
      {"an unreadable duration says so and stores 0",
       [&] {
         prompter_.clear();
         // The model accepts the text, so setData still returns true; the refusal shows as a
         // message and as 0 in place of the earlier 2.25. The total of 1.5 beside it has to
         // survive.
         ASSERT_TRUE(setCond("DownDuration", "два дня"));
         moveOn();
       },
       [&] {
         EXPECT_EQ(conditions(), "1/0/0/1.5");
         EXPECT_EQ(prompter_.messageTexts(), QStringList{FormatText(Txt(730), {"два дня"})});
       }},
      {"a double-click on the filter's period asks for it",
       [&] {
         prompter_.clear();
         prompter_.answerInput("03 00:00:00");
         // The handler is given the grid and no cell, so the period's cell is made current
         // beforehand. moveOn() concerns the conditions grid, hence the explicit EndEdit to post
         // the filter.
         f_->gv()->setCurrentIndex(filterCell("FilterDelta"));
         f_->StdEventViewDblClick(f_->gv());
         EXPECT_TRUE(f_->EndEdit(true));
       },
       [&] { EXPECT_EQ(stored("select filterdelta from compound_filter"), "3"); }},
      {"closing after changes tells every form and answers OK",
       [&] {
         f_->close();
         QCoreApplication::processEvents();
       },
       [&] {
         EXPECT_FALSE(f_->isVisible());
         EXPECT_EQ(probe_.count(WinMsg::kFiltersChanged), 1);
         EXPECT_EQ(f_->ModalResult(), kMrOk);
         // The panel may fill its list some time after the message was sent, so the list is polled
         // instead of being read once.
         EXPECT_TRUE(waitFor([&] { return panelFilters() == QStringList{"Ночные"}; }))
             << "the panel in the MDI area lists the new filter";
       }},
      {"shown again and closed without a change it tells no one and answers Cancel",
       [&] {
         ASSERT_EQ(open(), f_);
         f_->close();
         QCoreApplication::processEvents();
       },
       [&] {
         EXPECT_EQ(probe_.count(WinMsg::kFiltersChanged), 1);
         EXPECT_EQ(f_->ModalResult(), kMrCancel);
       }},
      {"a pick for a filter (a filter's description) stands on it; a change answers OK",
       [&] {
         // The key is taken while the first filter is current. The insert below moves the focus to
         // a second one, so the pick has to find its way back to the first and cannot pass by
         // standing still.
         const QVariant cf = f_->logic().qRef().fieldValue("cf_id");
         ASSERT_TRUE(f_->logic().qRef().insert());
         ASSERT_TRUE(f_->gv()->model()->setData(filterCell("FilterName"), "Дневные"));
         EXPECT_TRUE(f_->EndEdit(true));
         // CmdExec does not return until the pick ends, so what happens during the pick is queued
         // beforehand and runs in its event loop.
         QTimer::singleShot(0, f_, [&] {
           EXPECT_TRUE(f_->PickRunning());
           EXPECT_EQ(f_->logic().qRef().fieldValue("FilterName").toString(), "Ночные");
           ASSERT_TRUE(setCond("isUsed", Qt::Checked, Qt::CheckStateRole));
           // The tick is still unposted here; closing has to write it as well as end the pick.
           f_->close();
         });
         TCmdModalLookUp pick(fMain_.get(), cf);
         f_->CmdExec(pick);
         pickResult_ = pick.ModalResult;
         pickKeys_ = pick.Keys;
         QCoreApplication::processEvents();
       },
       [&] {
         EXPECT_EQ(pickResult_, kMrOk);
         ASSERT_EQ(pickKeys_.size(), 1);
         // The returned key leads to the picked filter. Cause 1 was ticked on it in an earlier
         // step, so a second row for the cause would show as "1;1".
         EXPECT_EQ(stored("select c_id from compound_conditions where cf_id = " +
                          pickKeys_[0].toString() + " order by c_id"),
                   "1");
         // Entering the second filter and changing a condition during the pick add one message
         // between them, sent for the closing and not for each edit.
         EXPECT_EQ(probe_.count(WinMsg::kFiltersChanged), 2);
         // The new filter goes again, so that one filter is left to delete.
         ASSERT_TRUE(f_->logic().qRef().setCurrent(
             f_->logic().qRef().locate({stored("select cf_id from compound_filter where "
                                               "filtername = 'Дневные'")
                                            .toInt()})));
         ASSERT_TRUE(f_->DeleteRecords());
         EXPECT_EQ(prompter_.messageTexts(),
                   QStringList{GridText(TGridText::GridDeleteQuestion)});
         prompter_.clear();
       }},
      {"the Delete key on the filters deletes the filter with its conditions",
       [&] {
         // The second filter's deletion left one filter, so after this step both tables must be
         // empty: the count reads "0", while conditions() has no rows and reads as an empty
         // string.
         ASSERT_EQ(open(), f_);
         f_->gv()->setFocus();
         f_->StdEventViewKeyDown(f_->gv(), Qt::Key_Delete, Qt::NoModifier);
         EXPECT_EQ(prompter_.messageTexts(),
                   QStringList{GridText(TGridText::GridDeleteQuestion)});
         prompter_.clear();
         f_->close();
         QCoreApplication::processEvents();
       },
       [&] {
         EXPECT_EQ(stored("select count(*) from compound_filter"), "0");
         EXPECT_EQ(conditions(), "");
         EXPECT_EQ(probe_.count(WinMsg::kFiltersChanged), 3);
       }},
  };
  walk(steps);
}

// A condition that cannot be written as the focus moves to another filter
// says why and leaves no other filter's conditions open to edits.
TEST_F(CompoundFilterWindowTest, AConditionRefusedOnLeavingItsFilterShowsWhy) {
  // The constraint makes the database refuse a value that the grid itself takes, so the failure
  // comes at the write and not at the typing.
  dm_.Exec("alter table compound_conditions add constraint test_positive check (downcount >= 0)");
  // A failed ASSERT returns from the test at once; the guard drops the constraint on that path
  // too, so it does not stay behind in the database.
  const auto undo = qScopeGuard(
      [this] { dm_.Exec("alter table compound_conditions drop constraint test_positive"); });
  dm_.Exec(
      "insert into compound_filter (filtername, filterdelta) values ('Вечерние', 0), "
      "('Ночные', 0)");
  f_ = open();
  ASSERT_NE(f_, nullptr);
  pg::BandedView* filters = f_->gv();
  // filterCell() supplies the column alone here; the row is given outright, because the test moves
  // between two filters.
  filters->setCurrentIndex(filters->model()->index(0, filterCell("FilterName").column()));
  QCoreApplication::processEvents();
  ASSERT_TRUE(f_->plCond()->isEnabled());
  ASSERT_TRUE(setCond("DownCount", -1));
  // Leaving the filter makes the window write the pending -1 before it loads the other filter's
  // conditions, and that write is refused.
  filters->setCurrentIndex(filters->model()->index(1, filterCell("FilterName").column()));
  QCoreApplication::processEvents();
  const QStringList shown = prompter_.messageTexts();
  ASSERT_EQ(shown.size(), 1);
  // The second parameter of the message, the reason, is not known beforehand and is left empty, so
  // just the first ten characters are compared. The constraint's name below shows that the
  // database's own reason got through.
  EXPECT_TRUE(shown[0].startsWith(
      FormatText(Txt(190), {"TfCompoundFilter.ReloadConditions", QString()}).left(10)))
      << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains("test_positive")) << shown[0].toStdString();
  EXPECT_EQ(conditions(), "");
  EXPECT_EQ(f_->Logic().tCond().state(), pg::DataSet::State::Edit) << "the row stays in edit";
  EXPECT_FALSE(f_->plCond()->isEnabled()) << "the other filter's conditions are not shown";
  filters->setCurrentIndex(filters->model()->index(0, filterCell("FilterName").column()));
  QCoreApplication::processEvents();
  EXPECT_TRUE(f_->plCond()->isEnabled()) << "back on its filter the row can be mended";
  // Gives the refused value up, so that the form is not left holding a row it cannot write when
  // the test ends.
  f_->Logic().tCond().cancel();
}

// The history panel's filter description picks the filter in the editor;
// each of the pick's buttons ends it by the editor's closing rules.
struct TPickButton {
  const char* name;
  const char* button;
  bool tick;  // a condition is ticked and left unposted first
};
// googletest finds this overload by argument type and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const TPickButton& b, std::ostream* os) { *os << b.name; }

// The base fixture also serves plain TEST_F tests and has no parameter of its own, so the
// parameter interface is mixed in here.
class CompoundFilterPickTest : public CompoundFilterWindowTest,
                               public ::testing::WithParamInterface<TPickButton> {};

TEST_P(CompoundFilterPickTest, ButtonEndsThePickByTheClosingRules) {
  probe_.setObjectName("probe");
  // Insert and key come in one statement. An error text would turn into 0, which the check below
  // stops before a pick is tried with it.
  const int cf = stored(
                     "insert into compound_filter (filtername, filterdelta) values ('Ночные', 0) "
                     "returning cf_id")
                     .toInt();
  ASSERT_GT(cf, 0);
  TfView panel(dm_);
  // An ASSERT inside the lambda leaves the lambda and not the test, so this flag tells afterwards
  // whether the button was really reached.
  bool pressed = false;
  // FilterShow blocks for as long as the pick runs, so the button press is queued before the call.
  QTimer::singleShot(0, &panel, [&] {
    // The editor is opened by the panel and not through open(), so it is looked up among the
    // application's widgets.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* found = dynamic_cast<TfCompoundFilter*>(w)) f_ = found;
    ASSERT_NE(f_, nullptr);
    ASSERT_TRUE(f_->PickRunning());
    if (GetParam().tick) {
      ASSERT_TRUE(setCond("isUsed", Qt::Checked, Qt::CheckStateRole));
    }
    f_->findChild<QPushButton*>(GetParam().button)->click();
    pressed = true;
  });
  panel.FilterShow(cf);
  QCoreApplication::processEvents();
  ASSERT_TRUE(pressed);
  EXPECT_FALSE(f_->PickRunning());
  const bool changed = GetParam().tick;
  EXPECT_EQ(conditions(), changed ? "1/0/0/0" : "") << "a pending condition is posted";
  // With a tick the pick hands back the filter's key; without one it hands back nothing, even when
  // it was ended by the OK button. The button does not decide the answer, the change does.
  EXPECT_EQ(f_->SelectedKeys, changed ? QVariantList{cf} : QVariantList{})
      << "the pick answers OK by the changed flag";
  EXPECT_TRUE(waitFor([&] { return probe_.count(WinMsg::kFiltersChanged) == (changed ? 1 : 0); }));
  if (std::string(GetParam().button) == "btLeaveShow") {
    EXPECT_TRUE(waitFor([&] { return f_->isVisible(); })) << "left shown in the main window";
  } else {
    EXPECT_EQ(f_->ModalResult(), changed ? kMrOk : kMrCancel);
  }
  EXPECT_EQ(prompter_.messageTexts(), QStringList{});
}

// Three buttons, each with and without a change. The names become parts of test names, so they
// must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Buttons, CompoundFilterPickTest,
                         ::testing::Values(TPickButton{"OkAfterATick", "btOk", true},
                                           TPickButton{"CancelAfterATick", "btCancel", true},
                                           TPickButton{"LeaveAfterATick", "btLeaveShow", true},
                                           TPickButton{"OkUnchanged", "btOk", false},
                                           TPickButton{"CancelUnchanged", "btCancel", false},
                                           TPickButton{"LeaveUnchanged", "btLeaveShow", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// A condition write that another console's delete refuses can be given up:
// Escape drops the row's change, and the filters' refresh then shows the
// conditions as they stand; closing over it asks as the list windows do.
class CompoundFilterRefusedTest : public CompoundFilterWindowTest {
 protected:
  // Leaves a condition row in edit with DownCount 5 over a read value of 2, while its row in the
  // table is gone. The message of the refusal is cleared, so callers count messages from zero.
  void refuseAWrite() {
    const QString cf = stored(
        "insert into compound_filter (filtername, filterdelta) values ('Ночные', 0) returning cf_id");
    // The columns are listed here in another order than conditions() reads them: the 2 is the
    // downcount and so comes second in "1/2/0/0".
    dm_.Exec("insert into compound_conditions (cf_id, c_id, downduration, downcount, sumduration)"
             " values (" + cf + ", 1, 0, 2, 0)");
    f_ = open();
    ASSERT_NE(f_, nullptr);
    ASSERT_TRUE(f_->plCond()->isEnabled());
    ASSERT_EQ(conditions(), "1/2/0/0");
    ASSERT_TRUE(setCond("DownCount", 5));
    {
      // A connection of its own plays the other console. The delete has to fall between the edit
      // and moveOn(), so that the row is read and changed while it exists and written when it no
      // longer does.
      platform::ado::Connection other;
      QString error;
      ASSERT_TRUE(other.open(database_->connectionString(), &error)) << error.toStdString();
      ASSERT_TRUE(other.execute("delete from compound_conditions", &error)) << error.toStdString();
    }
    moveOn();
    ASSERT_EQ(prompter_.messageTexts().size(), 1) << "the refusal says so";
    ASSERT_EQ(f_->Logic().tCond().state(), pg::DataSet::State::Edit);
    prompter_.clear();
  }
};

TEST_F(CompoundFilterRefusedTest, EscapeGivesTheRowUpAndTheRefreshShowsItGone) {
  refuseAWrite();
  f_->gvCond()->setFocus();
  QTest::keyClick(f_->gvCond(), Qt::Key_Escape);
  EXPECT_TRUE(f_->Logic().tCond().isBrowse());
  // Cancelling restores the 2 that was read earlier and does not ask the database, where the row
  // is missing; it takes the refresh below to show that.
  EXPECT_EQ(f_->Logic().tCond().fieldValue("DownCount").toInt(), 2) << "the value as read";
  f_->nvRef()->perform(pg::Navigator::Refresh);
  QCoreApplication::processEvents();
  EXPECT_EQ(prompter_.messageTexts(), QStringList{});
  EXPECT_FALSE(f_->Logic().tCond().fieldValue("isUsed").toBool()) << "the condition is gone";
  EXPECT_EQ(conditions(), "");
  f_->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(f_->isVisible());
}

// The table row stays deleted throughout, so "Yes" leads to a second refusal and a second
// question, and needs two answers, where "No" and "Cancel" settle it with one.
TEST_F(CompoundFilterRefusedTest, ClosingOverARowItCannotWriteAsks) {
  const struct {
    const char* name;
    std::vector<TModalResult> answers;  // to 805, then to 806
    bool closed;
  } cases[] = {
      {"No drops the row", {TModalResult::No}, true},
      {"Cancel stays", {TModalResult::Cancel}, false},
      {"Yes tries again, then the row is dropped", {TModalResult::Yes, TModalResult::Yes}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The window's state and the tables carry over from case to case; without this, refuseAWrite()
    // would find the filter of the case before.
    dm_.Exec("delete from compound_conditions; delete from compound_filter");
    refuseAWrite();
    // Closing asks its questions before it returns, so the answers are queued first.
    for (TModalResult a : c.answers) prompter_.answerMessage(a);
    f_->close();
    QCoreApplication::processEvents();
    const QStringList shown = prompter_.messageTexts();
    ASSERT_GE(shown.size(), 2) << "why, then the question";
    EXPECT_TRUE(shown[1].startsWith(Txt(805).left(10))) << shown[1].toStdString();
    EXPECT_EQ(f_->isVisible(), !c.closed);
    EXPECT_EQ(f_->Logic().tCond().isBrowse(), c.closed);
    EXPECT_EQ(conditions(), "");
    // After "Cancel" the window is still open with the row in edit. Both are undone here, so that
    // the next case opens it afresh.
    if (!c.closed) {
      f_->Logic().tCond().cancel();
      f_->close();
      QCoreApplication::processEvents();
    }
    prompter_.clear();
  }
}

// A period typed into the filters' cell and into the inspector's row of the
// same column is stored alike; the window offers no inspector, and Ctrl+I
// opens none.
TEST_F(CompoundFilterWindowTest, APeriodTypedIntoTheCellOrItsRowIsStoredAlike) {
  dm_.Exec("insert into compound_filter (filtername, filterdelta) values ('Ночные', 0)");
  f_ = open();
  ASSERT_NE(f_, nullptr);
  // Sent straight to the grid, so the key reaches it whether or not the window has the keyboard.
  QKeyEvent ctrlI(QEvent::KeyPress, Qt::Key_I, Qt::ControlModifier);
  QCoreApplication::sendEvent(f_->gv(), &ctrlI);
  EXPECT_FALSE(f_->InspectorOpen());
  EXPECT_TRUE(f_->vg()->isHidden());
  // Whole days only: a fraction says why and leaves the period as it was.
  const struct {
    const char* typed;
    const char* stored;
    bool refused;
  } periods[] = {{"0 12:00:00", "0.5", false},
                 {"3 00:00:00", "3", false},
                 {"12:00:00", "0.5", false},
                 {"2,5", "0", true}};
  for (bool inspector : {false, true})
    for (const auto& p : periods) {
      SCOPED_TRACE(std::string(inspector ? "inspector: " : "cell: ") + p.typed);
      // The period is set back in the table and then read again into the form. Otherwise the
      // refused "2,5", which must leave 0, would be checked against what the case before had
      // stored.
      dm_.Exec("update compound_filter set filterdelta = 0");
      ASSERT_TRUE(f_->logic().qRef().refresh());
      pg::BandedView* gv = f_->gv();
      gv->setFocus();
      gv->setCurrentIndex(filterCell("FilterDelta"));
      if (inspector) {
        // Shown as Ctrl+I showed it before: its row edits as the column does.
        f_->vg()->setEnabled(true);
        f_->vg()->show();
        typeCell(f_->vg(), "FilterDelta", p.typed, Qt::Key_Tab);
        f_->vg()->hide();
        f_->vg()->setEnabled(false);
      } else {
        gv->edit(filterCell("FilterDelta"));
        auto* line = qobject_cast<QLineEdit*>(pg::openEditorOf(gv));
        ASSERT_NE(line, nullptr);
        // Selects the old period, so that the typed text replaces it and is not added to it.
        line->selectAll();
        QTest::keyClicks(line, p.typed);
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
      }
      EXPECT_EQ(prompter_.messageTexts(),
                p.refused ? QStringList{FormatText(Txt(730), {p.typed})} : QStringList{});
      // Checked before the post for the record and after it for the table, so a value lost or
      // altered on either way is told apart.
      EXPECT_EQ(f_->logic().qRef().fieldValue("FilterDelta").toString(), p.stored) << "in the record";
      ASSERT_TRUE(f_->EndEdit(true));
      EXPECT_EQ(stored("select filterdelta from compound_filter"), p.stored);
      prompter_.clear();
    }
}

}  // namespace
