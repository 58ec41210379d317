// The objects window where the operator uses it: opened from the main
// window's menu over a console database, each menu item, button, message
// and command a table row of action and effect.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QColor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <cstdlib>
#include <functional>
#include <optional>

#include "ClientZone.h"
#include "ListHand.h"
#include "ToolBarItems.h"
#include "RefDbWindow.h"
#include "TestRole.h"
#include "WaitFor.h"
#include "grid/BandedView.h"
#include "grid/EditorText.h"
#include "grid/FieldEditor.h"
#include "grid/LookupCombo.h"
#include "grid/Navigator.h"
#include "grid/VerticalGrid.h"
#include "registry/RegKey.h"
#include "uFormat.h"
#include "uRefRcd.h"
#include "uRequest.h"

namespace pg = platform::grid;
namespace reg = platform::registry;

namespace {

// Opens the objects window from the main window's menu over a freshly seeded database and gives
// the tests the helpers to drive it as the operator does. prepare() fills the tables before the
// window opens, so its first load finds the seeded objects and requests, and form_ then points to
// the window under test. The helpers that cause a reload end in settle(), because the requests
// follow by way of the timer tmSynchReq and a check made sooner would read the old list. Answers
// to message boxes are queued in prompter_ before the action that asks for them.
class RequestWindowTest : public TDbWindowTest<RequestWindowTest> {
 public:
  static constexpr const char* kDatabase = "requestwindow";

 protected:
  // Registers the request form alone. A test that also opens a reference list has to override this
  // and register both, as RequestSharedEditorTest does.
  void registerForms() override { RegisterRequestForm(dm_); }
  // The order matters: tables first, then the request folder, then the main window, and last the
  // objects window, which reads all of them as it opens. RequestZoneTest calls this after it has
  // logged dm_ in again under another role, so the whole seed has to go through dm_.
  void prepare() override {
    // The dates place the objects apart: 11 is bound in 2000 and not dead, 22 is bound in the year
    // 2900, 33 died in 2001. Every failure gets one request, so 11 has one, 22 has two and 33 has
    // none, which is where the tests' T11, T22, T22 comes from. LastRequest starts as null, so any
    // date written there later is a change for the poll.
    dm_.Exec(
        "delete from operator_log; delete from atm_request; delete from fail_atm;"
        "delete from atm_list; update sys_constant set BaseState=1, LastRequest=null;"
        "insert into fail_type (ft_id, FailName) values (9001, 'No link'), (9002, 'Card jam')"
        " on conflict (ft_id) do update set FailName=excluded.FailName;"
        "delete from atm_model where am_id=9001; insert into atm_model values (9001, 'NCR');"
        "insert into atm_list (ac_id, terminal_id, name, location, bind, dead) values"
        " (11, 'T11', 'A working', 'Street 1', '20000101', null),"
        " (22, 'T22', 'B new', 'Street 2', '29000101', null),"
        " (33, 'T33', 'C removed', 'Street 3', '20000101', '20010101');"
        // Within the date frame's first month.
        "insert into fail_atm (ac_id, bd, ed, ft_id) values"
        " (11, localtimestamp - interval '3 days', '30000101', 9001),"
        " (22, localtimestamp - interval '2 days', '30000101', 9001),"
        " (22, localtimestamp - interval '1 day', '30000101', 9001);"
        "insert into atm_request (ac_id, fa_id, InDate) select ac_id, fa_id, bd from fail_atm");
    // The path is the console's Windows one, while the files land under root_, with drive C: as
    // the directory c. It has to exist before a request file is written, and requestFiles() counts
    // there.
    Globals().RequestFolder = "C:\\Requests";
    QDir(QString::fromStdString(root_.path().string())).mkpath("c/Requests");
    showMain(1000);
    form_ = openFromMenu<TfRequest>("miRequest");
    ASSERT_NE(form_, nullptr);
    // The window exists before its requests are read. Without this wait a test could start on a
    // closed dataset, which requestObjects() reports as an empty list.
    ASSERT_TRUE(waitFor([this] { return form_->requests().qReq().isOpen(); }));
  }
  // Reads the rows through the grid's model, not the dataset, so the result follows what the grid
  // shows, the filter row included. A row is translated to its record first, as the two numbers
  // differ once rows are filtered out.
  QStringList objects() {
    QStringList out;
    const pg::BandedModel& m = form_->logic().gv();
    for (int r = 0; r < m.rowCount(); ++r)
      out << m.displayText(m.row(r).record, m.columnIndex("Terminal_id"));
    return out;
  }
  // Reads the requests dataset itself, in record order, so it works while the requests grid is
  // hidden. An object stands here once for each of its requests, and a closed dataset gives an
  // empty list just as one without records does.
  QStringList requestObjects() {
    QStringList out;
    const pg::DataSet& q = form_->requests().qReq();
    for (int r = 0; q.isOpen() && r < q.recordCount(); ++r)
      out << q.value(r, q.fieldIndex("Terminal_id")).toString();
    return out;
  }
  // Asks the database over the console's own connection, past the window's datasets, so it sees
  // what is stored and not what is in edit. A failed query, an empty result and a NULL all come
  // back as a null QVariant, which toInt() turns into 0.
  QVariant scalar(const QString& sql) {
    QSqlQuery q(dm_.cBase().database());
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
  }
  // A click on the object's row, as the operator finds it.
  bool clickObject(int acId) {
    // LocateObject moves the focus to the object, which makes focusedRow() the row to click. False
    // means the object is not in the list, and nothing has been clicked then.
    if (!form_->LocateObject(acId)) return false;
    TListHand{form_}.clickRow(form_->logic().gv().focusedRow());
    QCoreApplication::processEvents();
    return true;
  }
  // Waits until the timer that delays the requests' reload has stopped, then lets the queued
  // events run. With the timer idle it returns at once, so whatever starts the timer must have
  // been processed before the call. The ASSERT leaves this helper alone, not the test that called
  // it.
  void settle() {
    ASSERT_TRUE(waitFor([this] { return !form_->tmSynchReq()->isActive(); }));
    QCoreApplication::processEvents();
  }
  // The area this system keeps hidden, shown for the operator and reloaded.
  void showRequestsArea() {
    // Both widgets are needed: the buttons' panel and the grids' area are hidden apart from each
    // other. The reload that follows is forced with true, as nothing in the database has changed
    // to cause one.
    for (const char* area : {"plSubBtn", "spGrid"}) form_->findChild<QWidget*>(area)->show();
    form_->RequestsChanged(true);
    settle();
  }
  // The message is queued, not sent, so it reaches the window in processEvents(), and only then
  // can settle() see a timer it started. For kMsgRequestCmd, wParam 1 makes a request and 0
  // cancels one.
  void post(int msg, quintptr wParam = 0) {
    PostWinMessage(form_, msg, wParam);
    QCoreApplication::processEvents();
    settle();
  }
  // Counts what has gathered in the folder since the test began, so later steps of one test expect
  // the sum: ActionsAndEffects has 1 after the cancellation and 2 after btSendFile.
  int requestFiles() {
    return QDir(QString::fromStdString((root_.path() / "c/Requests").string()))
        .entryList({"*.bca"}, QDir::Files)
        .size();
  }
  // The item is looked up by its object name in the filter menu and triggered without opening the
  // menu. The reopen it causes may ask about an edit, so the answer must be queued before the
  // call.
  void trigger(const char* item) {
    auto* a = form_->pmFilter()->findChild<QAction*>(item);
    ASSERT_NE(a, nullptr) << item;
    a->trigger();
    settle();
  }

  // One step of a table: the answers to its questions, the action, the effect.
  struct TAnsweredStep {
    // The answers are given in the order in which the boxes come up. An action that asks twice,
    // such as a cancellation (cancel it, then write its file), needs two.
    const char* name;
    std::vector<TModalResult> answers;
    std::function<void()> act;
    std::function<void()> check;
  };
  // Runs the steps in order over one window and one database, so each starts from what the one
  // before has left and they can't be reordered freely. N is deduced from the array. The answers
  // go in before act(), since a box comes up inside the action and is answered there.
  template <size_t N>
  void runSteps(const TAnsweredStep (&steps)[N]) {
    for (const TAnsweredStep& s : steps) {
      SCOPED_TRACE(s.name);
      for (TModalResult a : s.answers) prompter_.answerMessage(a);
      s.act();
      s.check();
    }
  }

  // The window prepare() opened. A test that deletes it and opens another must store the new
  // pointer here, because the helpers all work through it.
  TfRequest* form_ = nullptr;
};

TEST_F(RequestWindowTest, OpensFromTheMenu) {
  EXPECT_EQ(form_->windowTitle(), Txt(495));
  // The requests grid's bands and the operator log's band are captioned.
  auto captions = [](const pg::BandedModel& m) {
    QStringList out;
    for (const pg::Band& b : m.bands()) out << b.caption;
    return out;
  };
  EXPECT_EQ(captions(form_->gvItemsModel()), (QStringList{Txt(868), Txt(748)}));
  // Each shown grid's captions keep clear of their filter marks.
  for (pg::BandedView* g : form_->findChildren<pg::BandedView*>()) {
    if (!g->isVisible()) continue;
    EXPECT_TRUE(HeaderCaptionsWhole(*g));
  }
  auto* log = form_->findChild<pg::BandedView*>("gvOprLog");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(captions(*log->bandedModel()), QStringList{Txt(868)});
  EXPECT_EQ(objects(), (QStringList{"T11", "T22", "T33"}));
  EXPECT_TRUE(form_->cbAll()->isChecked());
  EXPECT_EQ(requestObjects(), (QStringList{"T11", "T22", "T22"}));
  EXPECT_EQ(form_->findChild<QLabel*>("plItemsLeft")->text(), "3 ");
  // Lookup columns show their lists' names.
  dm_.Exec("update atm_list set am_id=9001 where ac_id=11");
  // The model was set behind the window's back, so the list must be read again before the grid can
  // show it. The stored value is the number 9001, and the expected text NCR comes from atm_model.
  post(WinMsg::kMsg5F5);
  const pg::BandedModel& objectsGrid = form_->logic().gv();
  EXPECT_EQ(objectsGrid.displayText(objectsGrid.row(0).record, objectsGrid.columnIndex("am_id")),
            "NCR");
  const pg::BandedModel& items = form_->gvItemsModel();
  EXPECT_EQ(items.displayText(0, items.columnIndex("ft_id")), "No link");
  // The columns the operator does not type into are sky blue; the others plain.
  const struct {
    const char* field;
    bool blue;
  } colours[] = {{"ar_id", true}, {"InDate", true}, {"Status", true}, {"ft_id", false},
                 {"SolveTime", false}};
  for (const auto& c : colours) {
    SCOPED_TRACE(c.field);
    // The view's model is indexed by the view's own columns, so the field's column is translated
    // first. A negative result would be a field that is not shown, and the index made from it
    // would be invalid and look like a plain cell.
    const int view = form_->gvItems()->viewColumn(form_->gvItemsModel().columnIndex(c.field));
    ASSERT_GE(view, 0);
    const QVariant bg = form_->gvItems()->model()->data(form_->gvItems()->model()->index(0, view),
                                                         Qt::BackgroundRole);
    // A cell without a background and one with another colour both count as plain. Only exactly
    // this blue is taken for the mark of a column that is not typed into.
    EXPECT_EQ(bg.isValid() && bg.value<QColor>() == QColor(0xA6, 0xCA, 0xF0), c.blue);
  }
  EXPECT_TRUE(form_->tmReq()->isActive());
  // The interval is in milliseconds, so the change poll runs once a minute. That is why other
  // tests call PollRequests() themselves and do not wait for it.
  EXPECT_EQ(form_->tmReq()->interval(), 60000);
  // The requests area stays hidden; the object list and its filter show.
  EXPECT_FALSE(form_->findChild<QWidget*>("plSubBtn")->isVisible());
  EXPECT_TRUE(form_->findChild<QPushButton*>("btFilter")->isVisible());
  // With the video platform objects are neither added nor deleted here.
  EXPECT_TRUE(form_->KavrelPresent());
  EXPECT_FALSE(form_->nvRef()->buttonVisible(pg::Navigator::Insert));
  EXPECT_FALSE(form_->nvRef()->buttonVisible(pg::Navigator::Delete));
  QString error;
  // The hidden buttons are one way in out of several. The dataset itself has to refuse an insert,
  // and the Delete key sent straight to the grid must leave all three objects in the table.
  EXPECT_FALSE(form_->logic().qRef().insert(&error));
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(form_->gv(), &del);
  EXPECT_EQ(scalar("select count(*) from atm_list").toInt(), 3);
}

// The object filter menu.
// The requests grid's view options, set from its header menu, are there
// again the next time the window starts.
TEST_F(RequestWindowTest, TheRequestsGridKeepsItsViewOptions) {
  using TState = std::function<int(const pg::BandedView&)>;
  const struct {
    // Each case is a header menu item with a function that reads its effect as an int: 0 or 1 for
    // a part that is shown or hidden, the point size for the font. That lets one comparison serve
    // all four.
    const char* item;
    TState state;
  } cases[] = {
      {"TcxGridBandHeaders", [](const pg::BandedView& v) { return int(v.bandHeadersVisible()); }},
      {"TcxGridFooter", [](const pg::BandedView& v) { return int(v.footerVisible()); }},
      {"TcxGridGroupByBox", [](const pg::BandedView& v) { return int(v.groupByBoxVisible()); }},
      {"TcxGridFont", [](const pg::BandedView& v) { return v.font().pointSize(); }},
  };
  // The state each item left behind, in the order of cases, to be compared by index with the
  // window opened anew.
  std::vector<int> set;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    pg::BandedView* view = form_->gvItems();
    QFont font = view->font();
    // Five points more than now, so the answer differs from the present font whatever that is: 9
    // becomes 14. An equal size would let the check below fail without any fault in the menu.
    font.setPointSize(font.pointSize() + 5);
    prompter_.answerFont(font);
    const int before = c.state(*view);
    // The menu is made for one column and belongs to the caller, so the unique_ptr frees it at the
    // end of each round.
    std::unique_ptr<QMenu> menu(
        form_->HeaderMenu(view, form_->gvItemsModel().columnIndex("InDate")));
    auto* action = menu->findChild<QAction*>(c.item);
    ASSERT_NE(action, nullptr);
    action->trigger();
    QCoreApplication::processEvents();
    set.push_back(c.state(*view));
    EXPECT_NE(set.back(), before);
  }
  // The window is destroyed, not hidden, so the one opened next can't have the options from a
  // living object and must have read them from where they were kept.
  delete form_;
  form_ = openFromMenu<TfRequest>("miRequest");
  ASSERT_NE(form_, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].state(*form_->gvItems()), set[i]) << cases[i].item;
}

TEST_F(RequestWindowTest, FilterMenu) {
  // The seeded objects fall one into each of the first three filters. The item for all objects
  // comes last, so it has to lift a filter that is in force and bring the other two back. The
  // number is that of the text the button takes over from the item chosen.
  const struct {
    const char* item;
    int text;
    QStringList objects;
  } steps[] = {{"miWorkAtm", 510, {"T11"}},
               {"miBeforeAtm", 511, {"T22"}},
               {"miAfterAtm", 512, {"T33"}},
               {"miAllAtm", 509, {"T11", "T22", "T33"}}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.item);
    trigger(s.item);
    EXPECT_EQ(objects(), s.objects);
    EXPECT_EQ(form_->findChild<QPushButton*>("btFilter")->text(), Txt(s.text));
  }
}

// The object list's Refresh reads the requests again too, though with
// cbAll ticked they do not follow the focused object.
TEST_F(RequestWindowTest, RefreshReloadsTheObjectsAndTheRequests) {
  // Everything is written straight to the database, so nothing but a re-read can bring it into the
  // window. The failure must exist before the request, which copies its fa_id and bd.
  dm_.Exec(
      "insert into atm_list (ac_id, terminal_id, name) values (66, 'T66', 'F');"
      "insert into fail_atm (ac_id, bd, ed) values (66, localtimestamp, '30000101');"
      "insert into atm_request (ac_id, fa_id, InDate) select ac_id, fa_id, bd from fail_atm"
      " where ac_id=66");
  // The case depends on this: with cbAll ticked the requests do not follow the object list, so a
  // new request can appear through the button's own reload alone.
  ASSERT_TRUE(form_->cbAll()->isChecked());
  form_->nvRef()->button(pg::Navigator::Refresh)->click();
  settle();
  EXPECT_EQ(objects(), (QStringList{"T11", "T22", "T33", "T66"}));
  EXPECT_EQ(requestObjects(), (QStringList{"T11", "T22", "T22", "T66"}));
}

// The change poll and 0x5F5 arrive while the operator types into an
// object (a date on its way to being whole, a text half typed) or has it in
// edit: they store nothing and end no typing; the operator types on and
// posts what was typed, and the object list is read again after the post,
// the focus still on the object.
TEST_F(RequestWindowTest, PollAndRefreshMessageWaitForWhatIsBeingTyped) {
  // Moves LastRequest to the server's present time, so the poll finds a change, and makes this
  // window the active one of the MDI area. The poll is then called directly, as its timer would
  // take a minute.
  auto poll = [&] {
    dm_.Exec("update sys_constant set LastRequest=localtimestamp");
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form_->parentWidget()))
      sub->mdiArea()->setActiveSubWindow(sub);
    form_->PollRequests();
    QCoreApplication::processEvents();
  };
  // The places where a value can be half done: a cell editor in the object grid, one in the
  // inspector, or the dataset's edit buffer with no editor open at all. The last shows that an
  // edit by itself holds back the re-read too.
  enum class Where { Grid, Inspector, Buffer };
  // The two typed parts make one value around the message: "31.12.20" and "26" give 31.12.2026.
  // After the first part the date is not whole, so storing it then would be wrong. The stored text
  // is compared as a beginning, because the date column's text goes on with a time of day.
  const struct {
    const char* name;
    Where where;
    const char* field;
    const char* first;  // typed before the re-read
    const char* rest;   // typed after it
    const char* stored;
    bool poll;
  } cases[] = {
      {"0x5F5, a date in the grid", Where::Grid, "Dead", "31.12.20", "26", "2026-12-31", false},
      {"the poll, a date in the grid", Where::Grid, "Dead", "31.12.20", "26", "2026-12-31", true},
      {"0x5F5, a text in the inspector", Where::Inspector, "Location", "Street", " 99",
       "Street 99", false},
      {"the poll, a text in the inspector", Where::Inspector, "Location", "Street", " 99",
       "Street 99", true},
      {"0x5F5, the row in edit", Where::Buffer, "Location", "Street", " 99", "Street 99", false},
  };
  const TListHand list{form_};
  pg::BandedView* view = form_->gv();
  pg::DataSet& q = form_->logic().qRef();
  pg::BandedModel& m = form_->logic().gv();
  // Number of the object added in each round, T44 in the first, T45 in the second and so on.
  // Whether it is in the grid tells whether the list has been read again.
  int added = 44;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts back what the round before has stored, so each begins with the same object 33. The
    // refresh after it brings these values into the window before the object is located.
    dm_.Exec("update atm_list set location = 'Street 3', dead = '20010101' where ac_id = 33");
    list.press(pg::Navigator::Refresh);
    settle();
    ASSERT_TRUE(form_->LocateObject(33));
    // Formed before the insert below, whose added++ moves the number on. The name and the ac_id of
    // one round therefore carry the same number.
    const QString terminal = QString("T%1").arg(added);
    dm_.Exec(QString("insert into atm_list (ac_id, terminal_id, name) values (%1, '%2', 'A new')")
                 .arg(added++)
                 .arg(terminal));
    // Reads the column as the server's text, so one comparison serves dates and plain texts alike.
    auto storedNow = [&] {
      return scalar(QString("select %1::text from atm_list where ac_id = 33").arg(c.field))
          .toString();
    };
    const QString before = storedNow();
    QLineEdit* editor = nullptr;
    if (c.where == Where::Grid) {
      const QModelIndex cell =
          view->model()->index(m.focusedRow(), view->viewColumn(m.columnIndex(c.field)));
      view->setFocus();
      view->setCurrentIndex(cell);
      view->edit(cell);
      QCoreApplication::processEvents();
      editor = qobject_cast<QLineEdit*>(pg::openEditorOf(view));
      ASSERT_NE(editor, nullptr);
      // With the old text selected, the first key replaces it. Otherwise the typed digits would be
      // mixed with the date already in the cell.
      editor->selectAll();
      QTest::keyClicks(editor, c.first);
    } else if (c.where == Where::Inspector) {
      list.openInspector();
      typeCell(form_->vg(), c.field, c.first);
      editor = qobject_cast<QLineEdit*>(pg::openEditorOf(form_->vg()));
      ASSERT_NE(editor, nullptr);
    } else {
      // No widget is involved here: the edit is begun and filled on the dataset itself, so editor
      // stays null and the checks below take their other branch.
      QString error;
      ASSERT_TRUE(q.edit(&error)) << error.toStdString();
      ASSERT_TRUE(q.setFieldValue(c.field, c.first, &error)) << error.toStdString();
    }
    c.poll ? poll() : post(WinMsg::kMsg5F5);
    QCoreApplication::processEvents();
    EXPECT_EQ(storedNow(), before) << "nothing stored";
    // The added object is in the database by now, so its absence from the grid proves the re-read
    // was put off and not merely that it had nothing to show.
    EXPECT_FALSE(objects().contains(terminal)) << "the re-read waits";
    EXPECT_EQ(prompter_.messageTexts(), QStringList{});
    if (editor != nullptr) {
      // Compared by pointer: an editor closed and opened again would hold the same text but would
      // have lost the cursor and the operator's next keys.
      ASSERT_EQ(pg::openEditorOf(c.where == Where::Grid ? static_cast<QAbstractItemView*>(view)
                                                        : form_->vg()),
                editor)
          << "the typing goes on";
      QTest::keyClicks(editor, c.rest);
      QTest::keyClick(editor, Qt::Key_Return);
      QCoreApplication::processEvents();
    } else {
      QString error;
      // The edit must have outlived the message. Were the dataset back in browse state, the first
      // half would have been stored or dropped.
      ASSERT_FALSE(q.isBrowse());
      ASSERT_TRUE(q.setFieldValue(c.field, QString(c.first) + c.rest, &error));
    }
    // The end of the edit is what the delayed re-read has been waiting for, so the new object must
    // show up after this without another message or refresh.
    list.press(pg::Navigator::Post);
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(q.isBrowse());
    EXPECT_EQ(storedNow().left(QString(c.stored).size()), c.stored);
    EXPECT_TRUE(objects().contains(terminal)) << "read again after the post";
    // The dataset's current record and the grid's focused record are checked separately, since a
    // re-read rebuilds the rows and either of them could come to rest on another object.
    EXPECT_EQ(q.fieldValue("ac_id").toInt(), 33);
    EXPECT_EQ(q.value(m.focusedRecord(), q.fieldIndex("ac_id")).toInt(), 33);
    EXPECT_EQ(prompter_.messageTexts(), QStringList{});
  }
}

// Down, PgDn or a turn of the wheel over the extra description's lookup
// row, in the inspector (its editor opens as the row becomes current) and
// in the record editor (then Escape, which closes it), then a click on
// another object: no entry is stepped, nothing is stored, no box.
TEST_F(RequestWindowTest, MovingKeysAndTheWheelOverALookupRowStoreNothing) {
  // Two entries are in the list, so a Down key or a turn of the wheel would have something to step
  // to, and aed_id starts empty for every object, so a single step would show in the count below.
  dm_.Exec(
      "delete from atm_ext_desc;"
      "insert into atm_ext_desc (aed_id, aed_name) overriding system value"
      " values (1, 'Hall'), (2, 'Street');"
      "update atm_list set aed_id = null");
  const TListHand list{form_};
  list.press(pg::Navigator::Refresh);
  settle();
  // One notch towards the user, an angle of -120, sent to the middle of the widget itself. Sending
  // it directly makes sure that the combo gets it wherever the real pointer is.
  auto wheel = [](QWidget* w) {
    const QPoint at = w->rect().center();
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
  };
  const struct {
    const char* name;
    bool recordEditor;
    std::function<void(QWidget*)> act;
  } cases[] = {
      {"Down in the inspector", false, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); }},
      {"PgDn in the inspector", false, [](QWidget* w) { QTest::keyClick(w, Qt::Key_PageDown); }},
      {"the wheel in the inspector", false, wheel},
      {"Down in the record editor", true, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); }},
      {"PgDn in the record editor", true,
       [](QWidget* w) { QTest::keyClick(w, Qt::Key_PageDown); }},
      {"the wheel in the record editor", true, wheel},
  };
  pg::DataSet& q = form_->logic().qRef();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompter_.clear();
    ASSERT_TRUE(clickObject(11));
    list.openInspector();
    // Stays null for the inspector's cases, and the code below takes that as the sign of which of
    // the two grids is meant.
    TfRefRcd* editor = c.recordEditor ? list.openRecordEditor() : nullptr;
    pg::VerticalGrid* vg = editor != nullptr ? editor->vg() : form_->vg();
    const int v = rowOfField(vg, "aed_id");
    ASSERT_GE(v, 0);
    vg->setFocus();
    vg->setCurrentIndex(vg->model()->index(v, 0));
    QCoreApplication::processEvents();
    // The inspector opens its editor as soon as the row becomes current. Where none has opened by
    // itself it is opened here, so both grids reach the action with a combo that is ready for
    // keys.
    if (pg::openEditorOf(vg) == nullptr) vg->edit(vg->currentIndex());
    auto* combo = dynamic_cast<pg::LookupCombo*>(pg::openEditorOf(vg));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    c.act(combo);
    QCoreApplication::processEvents();
    if (editor != nullptr) {
      // Escape goes to whatever has the focus, which may be the cell's editor and not the window.
      // If the record editor is still visible afterwards, its own key handler gets a second
      // Escape, so the case ends with it closed either way.
      QWidget* focused = QApplication::focusWidget();
      QTest::keyClick(focused != nullptr ? focused : static_cast<QWidget*>(editor), Qt::Key_Escape);
      QCoreApplication::processEvents();
      if (editor->isVisible()) editor->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::processEvents();
    }
    // Leaving the object is the moment when a change made unnoticed would be posted or asked
    // about. The checks after it look at the table, the dataset's state and the boxes.
    ASSERT_TRUE(clickObject(22));
    EXPECT_EQ(scalar("select count(*) from atm_list where aed_id is not null").toInt(), 0);
    EXPECT_TRUE(q.isBrowse());
    EXPECT_EQ(q.fieldValue("ac_id").toInt(), 22);
    EXPECT_EQ(prompter_.messageTexts(), QStringList{});
    if (editor != nullptr) editor->close();
  }
}

// The objects window and a reference list share the record editor: shown
// once for an object and closed, then for an owner, a person typed and not
// entered. 0x5F5 to the objects window leaves it open: the operator types
// on, enters it and posts, and what was typed is stored into the owner it
// was typed for.
class RequestSharedEditorTest : public RequestWindowTest {
 protected:
  // Takes the place of the base version and does not add to it, so the request form is registered
  // here as well. Without it the menu item used by prepare() would have no window to open.
  void registerForms() override {
    RegisterRequestForm(dm_);
    RegisterReferenceForms(dm_);
  }
};

TEST_F(RequestSharedEditorTest, AnotherWindowsReReadLeavesTheRecordEditorTyping) {
  dm_.Exec(
      "delete from atm_owner;"
      "insert into atm_owner (ao_id, name) overriding system value values (1, 'Acme'),"
      " (2, 'Acorn')");
  const TListHand objectsList{form_};
  // Shows the record editor for an object first and closes it, so that the objects window has
  // already had the shared editor in use when the owners list takes it over.
  ASSERT_TRUE(clickObject(11));
  TfRefRcd* editor = objectsList.openRecordEditor();
  ASSERT_NE(editor, nullptr);
  editor->close();
  const TListHand owners{openFromMenu<TfRef>("miAtmOwner", "atm_owner")};
  ASSERT_NE(owners.ref, nullptr);
  ASSERT_TRUE(owners.click(1));
  editor = owners.openRecordEditor();
  ASSERT_NE(editor, nullptr);
  // Typed and not entered: the text is still in the cell's editor, and the owner's row does not
  // have it yet.
  typeCell(editor->vg(), "person", "Pet");
  auto* cell = qobject_cast<QLineEdit*>(pg::openEditorOf(editor->vg()));
  ASSERT_NE(cell, nullptr);
  PostWinMessage(form_, WinMsg::kMsg5F5);
  QCoreApplication::processEvents();
  settle();
  // The same editor object must still be open after the objects window's re-read. The typing then
  // goes on in it, "Pet" and "rov" making Petrov.
  ASSERT_EQ(pg::openEditorOf(editor->vg()), cell) << "the typing goes on";
  EXPECT_EQ(cell->text(), "Pet");
  QTest::keyClicks(cell, "rov");
  QTest::keyClick(cell, Qt::Key_Return);
  QCoreApplication::processEvents();
  // Return has carried the text into the owners' dataset, which is now in edit. Nothing is stored
  // before the record editor's Post.
  ASSERT_FALSE(owners.data().isBrowse());
  editor->nav()->button(pg::Navigator::Post)->click();
  QCoreApplication::processEvents();
  // Both owners are read, so a value posted to the wrong row would show. The second one's person
  // has stayed empty and appears as a dash.
  EXPECT_EQ(tableRows(dm_.cBase().database(),
                      "select name, person from atm_owner order by ao_id")
                .join(" ")
                .toStdString(),
            "Acme/Petrov Acorn/-");
  EXPECT_TRUE(owners.data().isBrowse());
  EXPECT_EQ(prompter_.messageTexts(), QStringList{});
  editor->close();
}

// Tab in the request's comment goes on to the next control and types no
// TAB into the comment that leaving it stores.
TEST_F(RequestWindowTest, TabInTheCommentMovesOnAndTypesNothing) {
  // The comment lies in the area that is hidden here, and a hidden widget can't take the focus, so
  // the area must be shown before the memo is given it.
  showRequestsArea();
  QPlainTextEdit* memo = form_->mComment();
  ASSERT_TRUE(memo->isEnabled());
  memo->setFocus();
  QCoreApplication::processEvents();
  ASSERT_TRUE(memo->hasFocus());
  QTest::keyClicks(memo, "Called");
  // A plain text editor takes Tab as a character unless told otherwise, so this key has to be
  // turned into a change of focus. The text is checked right after, when leaving has already
  // happened.
  QTest::keyClick(memo, Qt::Key_Tab);
  QCoreApplication::processEvents();
  EXPECT_FALSE(memo->hasFocus());
  EXPECT_EQ(memo->toPlainText(), "Called");
  EXPECT_EQ(scalar("select count(*) from atm_request where Comment like '%' || chr(9) || '%'")
                .toInt(),
            0);
}

// Messages, buttons and check boxes, one after the other.
TEST_F(RequestWindowTest, ActionsAndEffects) {
  // The steps form one story over the same window: object 44, which the first adds, is the one for
  // which requests are made and cancelled later, and the counts of files and log rows build on
  // each other.
  const TAnsweredStep steps[] = {
      {"0x5F5 reloads the object list", {},
       [&] {
         dm_.Exec("insert into atm_list (ac_id, terminal_id, name) values (44, 'T44', 'D')");
         post(WinMsg::kMsg5F5);
       },
       [&] { EXPECT_EQ(objects(), (QStringList{"T11", "T22", "T33", "T44"})); }},
      {"with cbAll on, moving between objects keeps the requests", {},
       [&] { form_->LocateObject(33); },
       [&] {
         // With all requests shown, a move to another object has no reason to read them again, so
         // the timer must not even have been started.
         EXPECT_FALSE(form_->tmSynchReq()->isActive());
         EXPECT_EQ(requestObjects(), (QStringList{"T11", "T22", "T22"}));
       }},
      {"cbAll off: only the focused object's requests", {},
       [&] {
         // The focus is put on the object first and the box unticked after it, so the reload that
         // the box causes already asks for object 22, whose two requests are expected.
         form_->LocateObject(22);
         form_->cbAll()->setChecked(false);
         settle();
       },
       [&] { EXPECT_EQ(requestObjects(), (QStringList{"T22", "T22"})); }},
      {"moving to another object follows it", {},
       [&] {
         form_->LocateObject(11);
         settle();
       },
       [&] { EXPECT_EQ(requestObjects(), QStringList{"T11"}); }},
      {"an object without requests shows none", {},
       [&] {
         form_->LocateObject(44);
         settle();
       },
       [&] { EXPECT_TRUE(requestObjects().isEmpty()); }},
      {"0x410 with 1 creates a request for the focused object", {TModalResult::Yes},
       [&] { post(TfRequest::kMsgRequestCmd, 1); },
       [&] {
         // The object had no request before, so the one listed is new. isnofail=1 tells a request
         // made by hand from the seeded ones, and one row with oa_id 2 stands in the operator log.
         EXPECT_EQ(requestObjects(), QStringList{"T44"});
         EXPECT_EQ(scalar("select count(*) from atm_request where ac_id=44 and isnofail=1").toInt(),
                   1);
         EXPECT_EQ(scalar("select count(*) from operator_log where oa_id=2").toInt(), 1);
       }},
      {"0x410 with 0 cancels it, with its file", {TModalResult::Yes, TModalResult::Yes},
       [&] { post(TfRequest::kMsgRequestCmd, 0); },
       [&] {
         // The first Yes cancels the request, the second has its file written. Both the request
         // and the failure it was made with must be gone from the tables, and the folder holds its
         // first file.
         EXPECT_TRUE(requestObjects().isEmpty());
         EXPECT_EQ(scalar("select count(*) from atm_request where ac_id=44").toInt(), 0);
         EXPECT_EQ(scalar("select count(*) from fail_atm where ac_id=44").toInt(), 0);
         EXPECT_EQ(requestFiles(), 1);
       }},
      {"an insert in the requests grid asks for a new request", {TModalResult::Yes},
       [&] {
         // The dataset refuses the insert itself and returns false. The question and the new
         // request come in its place, by way of the event queue, which is why the events are
         // processed before settle().
         EXPECT_FALSE(form_->requests().qReq().insert());
         QCoreApplication::processEvents();
         settle();
       },
       [&] { EXPECT_EQ(requestObjects(), QStringList{"T44"}); }},
      {"a delete in the requests grid asks to cancel it", {TModalResult::Yes, TModalResult::No},
       [&] {
         // Refused in the same way as the insert: the record is not removed by the dataset but by
         // the cancellation that the operator confirms.
         EXPECT_FALSE(form_->requests().qReq().remove());
         QCoreApplication::processEvents();
         settle();
       },
       [&] {
         EXPECT_TRUE(requestObjects().isEmpty());
         // The second answer was No, so the request is cancelled without a file and the count
         // stays at 1 from the earlier cancellation.
         EXPECT_EQ(requestFiles(), 1);
       }},
      {"cbOpenOnly hides done requests", {},
       [&] {
         // Gives object 11's request an end date directly in the table. With cbAll ticked again
         // the list would be T11, T22, T22, so the box for open requests alone accounts for the
         // missing T11.
         dm_.Exec("update atm_request set outdate=localtimestamp where ac_id=11");
         form_->cbAll()->setChecked(true);
         form_->cbOpenOnly()->setChecked(true);
         settle();
       },
       [&] { EXPECT_EQ(requestObjects(), (QStringList{"T22", "T22"})); }},
      {"the comment memo goes to the failure row when it loses the focus", {},
       [&] {
         // The requests area is hidden in this test and the memo can't really hold the focus, so
         // its loss is sent as an event. That event is what stores the comment.
         form_->mComment()->setPlainText("Called the bank");
         QFocusEvent out(QEvent::FocusOut);
         QCoreApplication::sendEvent(form_->mComment(), &out);
       },
       [&] {
         const auto r = form_->requests().FocusedRequest();
         // The comment belongs to the failure, not to the request, so the focused request is asked
         // for its fa_id and that row is read.
         ASSERT_TRUE(r.has_value());
         EXPECT_EQ(scalar("select comment from fail_atm where fa_id=" + QString::number(r->faId))
                       .toString(),
                   "Called the bank");
         EXPECT_EQ(scalar("select count(*) from operator_log where oa_id=4").toInt(), 1);
       }},
      {"btSendFile writes the focused request's file", {TModalResult::Yes},
       [&] { form_->findChild<QPushButton*>("btSendFile")->click(); },
       [&] { EXPECT_EQ(requestFiles(), 2); }},
      {"btExportATMList writes the object list file", {TModalResult::Yes},
       [&] {
         reg::RegKey key;
         // The export takes its target from this registry value and puts the list into the SYSTEM
         // folder below it. C:\Export is found under root_ as c/Export.
         key.create(reg::Hive::LocalMachine, "Software\\ZelSoft\\MonitorTrelm");
         key.setString("ATMListPath", "C:\\Export");
         form_->findChild<QPushButton*>("btExportATMList")->click();
       },
       [&] {
         EXPECT_TRUE(QFile::exists(
             QString::fromStdString((root_.path() / "c/Export/SYSTEM/AtmTable.ini").string())));
         EXPECT_EQ(prompter_.messageTexts().last(), FormatText(Txt(518), {"ATMList.ini"}));
       }},
      {"the poll reloads when LastRequest moved", {},
       [&] {
         // LastRequest was null until now, so a fixed date is change enough. The object inserted
         // together with it shows whether the poll has read the list again.
         dm_.Exec("insert into atm_list (ac_id, terminal_id, name) values (55, 'T55', 'E');"
                  "update sys_constant set LastRequest='20260105 10:00:00'");
         form_->activateWindow();
         if (auto* sub = qobject_cast<QMdiSubWindow*>(form_->parentWidget()))
           sub->mdiArea()->setActiveSubWindow(sub);
         form_->PollRequests();
         settle();
       },
       [&] { EXPECT_TRUE(objects().contains("T55")); }},
  };
  runSteps(steps);
}

// A failure type without a name is still a type: its request's file is
// written. With no object there is no list to export: the old one stays.
TEST_F(RequestWindowTest, ANamelessTypesFileAndAnExportWithoutObjects) {
  const QString ini = QString::fromStdString((root_.path() / "c/Export/SYSTEM/AtmTable.ini").string());
  const TAnsweredStep steps[] = {
      {"btSendFile on a request whose type has an empty name writes its file",
       {TModalResult::Yes},
       [&] {
         // An empty name, not NULL and not a missing type: the request still refers to type 9001,
         // so there is something to write the file about. The message after it is filled with that
         // empty name.
         dm_.Exec("update fail_type set FailName='' where ft_id=9001");
         prompter_.clear();
         form_->findChild<QPushButton*>("btSendFile")->click();
       },
       [&] {
         EXPECT_EQ(requestFiles(), 1);
         EXPECT_EQ(prompter_.messageTexts().last(), FormatText(Txt(518), {QString()}));
       }},
      {"btExportATMList with no object: text 519, the old list kept",
       {TModalResult::Yes},
       [&] {
         // The export itself has not run yet, so the folder and an earlier list are made by hand.
         // Without them there would be nothing that could be lost.
         ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
         QFile old(ini);
         ASSERT_TRUE(old.open(QIODevice::WriteOnly));
         old.write("[ATM]\r\n1=T11_11_Street 1\r\n");
         old.close();
         reg::RegKey key;
         key.create(reg::Hive::LocalMachine, "Software\\ZelSoft\\MonitorTrelm");
         key.setString("ATMListPath", "C:\\Export");
         // Empties the tables behind the window, whose grid still shows the objects. The export
         // must therefore go by what the database holds when the button is pressed.
         dm_.Exec("delete from operator_log; delete from atm_request; delete from fail_atm;"
                  "delete from atm_list");
         prompter_.clear();
         form_->findChild<QPushButton*>("btExportATMList")->click();
       },
       [&] {
         EXPECT_EQ(prompter_.messageTexts().last(), Txt(519));
         QFile kept(ini);
         ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
         // Compared byte for byte, line ends included, so a file that was emptied or written anew
         // would be noticed.
         EXPECT_EQ(kept.readAll(), QByteArray("[ATM]\r\n1=T11_11_Street 1\r\n"));
       }},
  };
  runSteps(steps);
}

// Other windows find an object and its request through the command.
// The requests area's editors: the terminal's ellipsis button stands on
// the request's object; the failure row's action list offers only the
// choosable actions while dropped down and keeps the stored one's name.
TEST_F(RequestWindowTest, TheRequestEditorsTerminalButtonAndActionList) {
  // Gives the failure an action that is stored but can't be chosen from the list, the case in
  // which narrowing the list could cost the cell its name.
  dm_.Exec("update fail_atm set oa_id=1 where ac_id=11");
  showRequestsArea();
  pg::BandedView* items = form_->gvItems();
  auto* failure = form_->findChild<pg::BandedView*>("gvFailOpn");
  ASSERT_NE(failure, nullptr);
  const pg::DataSet& q = form_->requests().qReq();
  auto focusRequestOf = [&](int acId, pg::BandedModel& m, pg::BandedView* view,
                            const char* field) {
    // The loop does not stop at the first match, so the last request of the object gets the focus:
    // for object 22 in T11, T22, T22 that is record 2. The column is focused as well, because the
    // button belongs to the cell and not to the row.
    for (int r = 0; r < q.recordCount(); ++r)
      if (q.value(r, q.fieldIndex("ac_id")).toInt() == acId) m.focusRecord(r);
    view->setFocusedColumn(m.columnIndex(field));
    QCoreApplication::processEvents();
  };
  auto focusedObject = [&] {
    const pg::DataSet& o = form_->logic().qRef();
    return o.value(o.current(), o.fieldIndex("ac_id")).toInt();
  };
  // A closed editor is destroyed later by the event loop. The QPointer becomes null then, so
  // entries() and closeActionEditor() do not reach into freed memory.
  QPointer<pg::LookupCombo> combo;
  auto entries = [&] {
    QStringList out;
    for (int i = 0; combo != nullptr && i < combo->count(); ++i) out << combo->itemText(i);
    return out;
  };
  auto openActionEditor = [&] {
    // The failure grid's own row is kept and only the column changed, as that grid stands on the
    // focused request already.
    const QModelIndex cell = failure->currentIndex().siblingAtColumn(
        failure->viewColumn(failure->bandedModel()->columnIndex("oa_id")));
    failure->setCurrentIndex(cell);
    failure->edit(cell);
    // The editor open now, not one closed before and not yet freed.
    combo = dynamic_cast<pg::LookupCombo*>(pg::openEditorOf(failure));
  };
  auto closeActionEditor = [&] {
    if (combo) failure->closeOpenEditor(true);
    QCoreApplication::processEvents();
  };
  // The return type is written out so that the lambda hands back the dataset itself. A plain auto
  // would drop the reference and ask for a copy.
  auto actions = [&]() -> pg::DataSet& {
    return form_->logic().LookUpDataSource("lpOperatorAction");
  };
  auto shownAction = [&] {
    return failure->bandedModel()->displayText(q.current(),
                                               failure->bandedModel()->columnIndex("oa_id"));
  };
  // Both names are read from the table, so the test depends on the numbers 1 and 7 and not on the
  // wording of the actions.
  const QString manual = scalar("select ActionName from operator_action where oa_id=1").toString();
  const QString engineer =
      scalar("select ActionName from operator_action where oa_id=7").toString();
  const struct {
    const char* name;
    std::function<void()> act;
    std::function<void()> check;
  } steps[] = {
      {"the terminal cell of a request shows the ellipsis button",
       [&] {
         // Starts from object 33, which has no request, so that the jump to 22 in the next step is
         // a visible move and not the focus staying where it was.
         form_->LocateObject(33);
         focusRequestOf(22, form_->gvItemsModel(), items, "Terminal_id");
       },
       [&] { ASSERT_NE(items->cellButton(), nullptr); }},
      {"the button stands on the request's object",
       [&] { items->cellButton()->click(); },
       [&] {
         EXPECT_EQ(focusedObject(), 22);
         // The jump has to select the object it goes to in place of the one selected before, not
         // in addition to it.
         EXPECT_EQ(form_->logic().gv().selectedRecords().size(), 1u);
       }},
      {"another column has no button",
       [&] { focusRequestOf(22, form_->gvItemsModel(), items, "InDate"); },
       [&] { EXPECT_EQ(items->cellButton(), nullptr); }},
      {"the action editor shows the stored action",
       [&] {
         focusRequestOf(11, form_->gvItemsModel(), items, "InDate");
         openActionEditor();
       },
       [&] {
         ASSERT_NE(combo, nullptr);
         EXPECT_EQ(combo->currentText(), manual);
         EXPECT_TRUE(entries().contains(manual));
       }},
      {"dropped down, only the choosable actions are listed",
       [&] { combo->showPopup(); },
       [&] {
         // Opening the list narrows it to five entries, and the stored action is not among them.
         // The text must stay all the same, or closing the list would leave the cell without its
         // action.
         EXPECT_FALSE(entries().contains(manual));
         EXPECT_TRUE(entries().contains(engineer));
         EXPECT_EQ(entries().size(), 5);
         EXPECT_EQ(combo->currentText(), manual);
       }},
      {"closed up without a pick, every action again and the cell kept",
       [&] {
         combo->hidePopup();
         QCoreApplication::processEvents();
         closeActionEditor();
       },
       [&] {
         // The narrowing acts on the lookup that the grid also takes its names from, so all eleven
         // actions must be back once the list is closed. With the short list left in place, the
         // stored action would have no name to show.
         EXPECT_EQ(actions().recordCount(), 11);
         EXPECT_EQ(q.fieldValue("oa_id").toInt(), 1);
         EXPECT_EQ(shownAction(), manual);
       }},
      {"a choosable action picked from the list",
       [&] {
         openActionEditor();
         ASSERT_NE(combo, nullptr);
         combo->showPopup();
         // Picked by its text while the list is down and narrowed, so the index is the one in the
         // short list. The value that arrives must be the action's number, 7, and not that
         // position.
         combo->setCurrentIndex(combo->findText(engineer));
         combo->hidePopup();
         QCoreApplication::processEvents();
         closeActionEditor();
       },
       [&] {
         EXPECT_EQ(q.fieldValue("oa_id").toInt(), 7);
         EXPECT_EQ(actions().recordCount(), 11);
         EXPECT_EQ(shownAction(), engineer);
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    step.check();
    // An ASSERT inside a step leaves just that step's lambda. Without this the next one would go
    // on, for example clicking a button that is not there.
    if (HasFatalFailure()) return;
  }
}

// The requests grid's own keys and navigator: a delete is the request's
// cancellation, an insert a new request by hand.
TEST_F(RequestWindowTest, RequestsGridDeleteKeyAndNavigator) {
  showRequestsArea();
  ASSERT_NE(form_->nvItems(), nullptr);
  auto focusLast = [&] {
    const int count = form_->requests().qReq().recordCount();
    ASSERT_GT(count, 0);
    // The last record is one of object 22's requests. The focus goes to InDate on purpose: on a
    // lookup column such as ft_id the Delete key would empty the cell and not cancel the request.
    form_->gvItemsModel().focusRecord(count - 1);
    form_->gvItems()->setFocusedColumn(form_->gvItemsModel().columnIndex("InDate"));
    QCoreApplication::processEvents();
  };
  // The keys and buttons put their work into the event queue. It is run first, so that the
  // reload's timer is started by the time settle() looks at it.
  auto run = [&] {
    QCoreApplication::processEvents();
    settle();
  };
  // Noted before anything is deleted, so the check can name the very request that has to vanish
  // and not merely compare a count.
  const int last = scalar("select max(ar_id) from atm_request").toInt();
  const TAnsweredStep steps[] = {
      {"Delete on a request cancels it (asked, then its file)",
       {TModalResult::Yes, TModalResult::No},
       [&] {
         focusLast();
         QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
         QCoreApplication::sendEvent(form_->gvItems(), &del);
         run();
       },
       [&] {
         EXPECT_EQ(scalar("select count(*) from atm_request where ar_id=" + QString::number(last))
                       .toInt(),
                   0);
         EXPECT_EQ(requestObjects(), (QStringList{"T11", "T22"}));
         // The key went to the requests grid. The object that the request belonged to must still
         // be in the list with the other two.
         EXPECT_EQ(scalar("select count(*) from atm_list").toInt(), 3);
       }},
      {"the navigator's delete asks too; No keeps the request", {TModalResult::No},
       [&] {
         focusLast();
         form_->nvItems()->button(pg::Navigator::Delete)->click();
         run();
       },
       [&] {
         EXPECT_EQ(requestObjects(), (QStringList{"T11", "T22"}));
         // The refusal has to come from the operator's No, so it is checked that the question was
         // asked at all. An unchanged list alone would also result from a button that does
         // nothing.
         EXPECT_EQ(prompter_.asked().back().text, Txt(516));
       }},
      {"the navigator's insert makes a request for the focused object", {TModalResult::Yes},
       [&] {
         form_->LocateObject(33);
         form_->nvItems()->button(pg::Navigator::Insert)->click();
         run();
       },
       [&] {
         // Object 33 had no request before, and its new one comes last. cbAll is ticked, so the
         // others stay in view beside it.
         EXPECT_EQ(requestObjects(), (QStringList{"T11", "T22", "T33"}));
         EXPECT_EQ(scalar("select count(*) from atm_request where ac_id=33 and isnofail=1").toInt(),
                   1);
       }},
  };
  runSteps(steps);
}

// The requests navigator's Refresh is the requests' reload: a request
// added since shows, and the change poll counts the change as seen.
TEST_F(RequestWindowTest, TheRequestsRefreshIsTheirReload) {
  showRequestsArea();
  // Changes two things at once: a second request for object 11, which the refresh must show, and
  // an object T77, which serves as a probe. LastRequest moves with them, so a poll that had not
  // taken note of the change would read everything again.
  dm_.Exec(
      "insert into atm_list (ac_id, terminal_id, name) values (77, 'T77', 'G');"
      "insert into fail_atm (ac_id, bd, ed) values (11, localtimestamp, '30000101');"
      "insert into atm_request (ac_id, fa_id, InDate) select ac_id, fa_id, bd from fail_atm"
      " where fa_id=(select max(fa_id) from fail_atm);"
      "update sys_constant set LastRequest=localtimestamp");
  form_->nvItems()->button(pg::Navigator::Refresh)->click();
  settle();
  EXPECT_EQ(requestObjects(), (QStringList{"T11", "T22", "T22", "T11"}));
  if (auto* sub = qobject_cast<QMdiSubWindow*>(form_->parentWidget()))
    sub->mdiArea()->setActiveSubWindow(sub);
  form_->PollRequests();
  settle();
  // T77 is in the table but not in the grid: the poll found LastRequest as the refresh had left it
  // and read nothing. Had the refresh not counted the change as seen, the object would be here.
  EXPECT_FALSE(objects().contains("T77"));
}

// The failure row shows one row, the focused request's, and the mouse
// wheel does not move it off that request.
TEST_F(RequestWindowTest, TheFailureRowFollowsTheFocusedRequest) {
  showRequestsArea();
  auto* failure = form_->findChild<pg::BandedView*>("gvFailOpn");
  ASSERT_NE(failure, nullptr);
  const pg::DataSet& q = form_->requests().qReq();
  ASSERT_EQ(q.recordCount(), 3);
  // Lists the rows of which at least one pixel lies in the viewport. A row with its top at -20 and
  // a height of 20 ends exactly at the edge and does not count, one with a height of 21 does.
  auto shownRows = [&] {
    QList<int> rows;
    const int h = failure->viewport()->height();
    for (int r = 0; r < failure->model()->rowCount(); ++r) {
      const int y = failure->rowViewportPosition(r);
      if (y + failure->rowHeight(r) > 0 && y < h) rows << r;
    }
    return rows;
  };
  auto wheel = [&] {
    const QPoint at = failure->viewport()->rect().center();
    // Two notches down and one up, so the directions do not cancel out. On the first request a
    // grid that scrolled would end one row lower, and on the last, where it can't go down, the
    // notch up would move it.
    for (int delta : {-120, -120, 120}) {
      QWheelEvent e(at, failure->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(failure->viewport(), &e);
    }
    QCoreApplication::processEvents();
  };
  const struct {
    const char* name;
    std::function<void()> act;
  } steps[] = {
      {"the first request", [&] { form_->gvItemsModel().focusRecord(0); }},
      {"the wheel over it", wheel},
      {"the middle request", [&] { form_->gvItemsModel().focusRecord(1); }},
      {"the wheel over it", wheel},
      {"the last request", [&] { form_->gvItemsModel().focusRecord(2); }},
      {"the wheel over it", wheel},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    QCoreApplication::processEvents();
    // Exactly one row may be visible, and it has to be the focused one. The next line ties that
    // row to the request that is current in the dataset both grids show.
    EXPECT_EQ(shownRows(), QList<int>{failure->bandedModel()->focusedRow()});
    EXPECT_EQ(failure->bandedModel()->focusedRecord(), q.current());
  }
}

// Delete on a lookup cell empties it and saves the row at once; on any
// other cell of the object list it does nothing.
TEST_F(RequestWindowTest, DeleteClearsALookupCellAndPostsIt) {
  dm_.Exec("update atm_list set am_id=9001 where ac_id=11");
  // The model was written to the table directly, so the window must read it before there is
  // something in the cell to clear.
  post(WinMsg::kMsg5F5);
  showRequestsArea();
  pg::BandedModel& objectsGrid = form_->logic().gv();
  // Focuses the column and sends the key to the grid itself, so the meaning of Delete depends on
  // the column alone. The view and its model are passed in, as the last step uses the requests
  // grid.
  auto press = [&](pg::BandedView* view, pg::BandedModel& m, const char* field) {
    view->setFocusedColumn(m.columnIndex(field));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &del);
    QCoreApplication::processEvents();
  };
  const TAnsweredStep steps[] = {
      {"on the object's model it clears the model and saves", {},
       [&] {
         ASSERT_TRUE(form_->LocateObject(11));
         press(form_->gv(), objectsGrid, "am_id");
       },
       [&] {
         EXPECT_TRUE(scalar("select am_id from atm_list where ac_id=11").isNull());
         // The browse state shows that the row was posted by the key itself. No Post has been
         // pressed and no other object entered.
         EXPECT_TRUE(form_->logic().qRef().isBrowse());
         EXPECT_EQ(objectsGrid.displayText(objectsGrid.focusedRecord(),
                                           objectsGrid.columnIndex("am_id")),
                   QString());
       }},
      {"on a plain column it leaves the object", {},
       [&] { press(form_->gv(), objectsGrid, "Location"); },
       [&] {
         EXPECT_EQ(scalar("select location from atm_list where ac_id=11").toString(), "Street 1");
         EXPECT_EQ(scalar("select count(*) from atm_list").toInt(), 3);
       }},
      {"on a request's failure type it clears the type and keeps the request",
       {TModalResult::No},
       [&] {
         // Here a post also asks whether to write the request's file. The step answers No, since
         // what counts is that the type is empty, the change is logged and the request still
         // exists.
         form_->gvItemsModel().focusRecord(0);
         press(form_->gvItems(), form_->gvItemsModel(), "ft_id");
       },
       [&] {
         EXPECT_TRUE(scalar("select ft_id from fail_atm where ac_id=11").isNull());
         EXPECT_EQ(scalar("select count(*) from atm_request where ac_id=11").toInt(), 1);
         EXPECT_EQ(scalar("select count(*) from operator_log where oa_id=6").toInt(), 1);
         EXPECT_TRUE(form_->requests().qReq().isBrowse());
       }},
  };
  runSteps(steps);
}

// The failure type and the control time are the operator's to change in
// the requests grid; the post logs both and sends the desk a new file.
TEST_F(RequestWindowTest, FailureTypeAndControlTimeAreEditedInTheGrid) {
  // Gives every failure a known control time, so the editor has a text to compare before it is
  // overwritten.
  dm_.Exec("update fail_atm set SolveTime='20260105 10:00:00'");
  showRequestsArea();
  pg::BandedView* items = form_->gvItems();
  pg::BandedModel& m = form_->gvItemsModel();
  const pg::DataSet& q = form_->requests().qReq();
  m.focusRecord(0);
  QCoreApplication::processEvents();
  // Kept from before the edits, because the post reads the requests again and the checks must go
  // to the same failure whatever is focused then.
  const QString faId = q.fieldValue("fa_id").toString();
  auto openEditor = [&](const char* field) {
    const QModelIndex cell = items->model()->index(m.focusedRow(), items->viewColumn(m.columnIndex(field)));
    items->setCurrentIndex(cell);
    items->edit(cell);
    QCoreApplication::processEvents();
  };
  const QDateTime solve(QDate(2026, 1, 6), QTime(9, 30));
  const TAnsweredStep steps[] = {
      {"the failure type is picked from its list", {},
       [&] {
         openEditor("ft_id");
         auto* combo = items->findChild<pg::LookupCombo*>("lookupEditor");
         ASSERT_NE(combo, nullptr);
         combo->setCurrentIndex(combo->findText("Card jam"));
         // True takes the choice over into the row. That fills the dataset's edit and stores
         // nothing yet, which is why this step looks at the field and the table is read after the
         // Post.
         items->closeOpenEditor(true);
       },
       [&] { EXPECT_EQ(q.fieldValue("ft_id").toInt(), 9002); }},
      {"the control time is typed", {},
       [&] {
         openEditor("SolveTime");
         auto* editor = dynamic_cast<pg::FieldEditor*>(pg::openEditorOf(items));
         ASSERT_NE(editor, nullptr);
         EXPECT_EQ(editor->text(), "05.01.2026 10:00:00");
         editor->selectAll();
         // Digits alone are typed, and the mask puts in the separators: 06012026093000 becomes
         // 06.01.2026 09:30:00.
         QTest::keyClicks(editor, "06012026093000");
         items->closeOpenEditor(true);
       },
       [&] { EXPECT_EQ(q.fieldValue("SolveTime").toDateTime(), solve); }},
      {"the navigator's post logs both and writes the request file", {TModalResult::Yes},
       [&] { form_->nvItems()->button(pg::Navigator::Post)->click(); },
       [&] {
         // One post carries both changes but logs them in two rows: oa_id 6 with the name of the
         // new type, oa_id 5 with the new time without its seconds. The Yes queued for the step
         // lets the file be written.
         EXPECT_EQ(scalar("select ft_id from fail_atm where fa_id=" + faId).toInt(), 9002);
         EXPECT_EQ(scalar("select SolveTime from fail_atm where fa_id=" + faId).toDateTime(), solve);
         EXPECT_EQ(scalar("select Comment from operator_log where oa_id=6 and fa_id=" + faId)
                       .toString(),
                   "Card jam");
         EXPECT_EQ(scalar("select Comment from operator_log where oa_id=5 and fa_id=" + faId)
                       .toString(),
                   "06.01.2026 09:30");
         EXPECT_EQ(requestFiles(), 1);
       }},
  };
  runSteps(steps);
}

TEST_F(RequestWindowTest, SearchCommand) {
  // Object 22 is used because it has two requests. The lower ar_id stands for a request asked for
  // by number, the higher for the one taken when no number fits.
  const int firstOf22 = scalar("select min(ar_id) from atm_request where ac_id=22").toInt();
  const int lastOf22 = scalar("select max(ar_id) from atm_request where ac_id=22").toInt();
  // The request key 0 asks for the object alone. The search then unticks cbAll and takes the
  // object's last request, while with a request key the box stays ticked, even if that request
  // does not exist.
  const struct {
    const char* name;
    int atmKey;
    QVariant requestKey;
    bool allAfter;
    QVariant focused;  // ar_id, null: none
    QString error;
  } cases[] = {
      {"object only: its last request", 22, 0, false, lastOf22, ""},
      {"a request of it", 22, firstOf22, true, firstOf22, ""},
      {"unknown object", 99, 0, false, QVariant(), Txt(524)},
      {"unknown request", 22, 987654, true, lastOf22, Txt(525)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompter_.clear();
    // A search for an object alone unticks the box, so it is set again for each case. Otherwise
    // allAfter would depend on the case before.
    form_->cbAll()->setChecked(true);
    settle();
    TCmdReqSearch cmd(nullptr, c.atmKey, c.requestKey, false);
    form_->CmdExec(cmd);
    // True also for an object or request that can't be found: the result says that the window has
    // dealt with the command, and the failure is told by the message.
    EXPECT_TRUE(cmd.Result);
    EXPECT_EQ(form_->cbAll()->isChecked(), c.allAfter);
    if (c.error.isEmpty()) {
      EXPECT_TRUE(prompter_.asked().empty());
    } else {
      ASSERT_FALSE(prompter_.asked().empty());
      EXPECT_EQ(prompter_.asked().back().text, c.error);
    }
    const auto r = form_->requests().FocusedRequest();
    // An unknown object has no request to land on, so which one stays focused is left open here.
    if (c.focused.isNull()) continue;
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->arId, c.focused.toInt());
  }
  // WriteFile: the request's file goes to the desk at once.
  prompter_.answerMessage(TModalResult::Yes);
  // The last argument asks for the file as well. The cases above passed false, so the one file in
  // the folder comes from this command.
  TCmdReqSearch write(nullptr, 22, lastOf22, true);
  form_->CmdExec(write);
  EXPECT_TRUE(write.Result);
  EXPECT_EQ(requestFiles(), 1);
}

// Without the video platform objects are entered here: a new one needs a
// location and a number no other object has.
TEST_F(RequestWindowTest, WithoutThePlatformObjectsAreEnteredHere) {
  reg::RegKey key;
  ASSERT_EQ(key.create(reg::Hive::LocalMachine, "Software\\ZelSoft\\MonitorTrelm"),
            reg::kErrorSuccess);
  // Written before the window below is made. form_ was opened without this setting and keeps its
  // hidden buttons, so the test needs a window of its own.
  ASSERT_EQ(key.setDword("KavrelPresent", 0), reg::kErrorSuccess);
  TfRequest form(dm_);
  // This window is built directly and not through the menu, so the message that completes its
  // start is sent by hand. The assertion after it makes sure that nothing of the start is pending
  // when the dataset is used.
  TWinMessageEvent finish(WinMsg::kMsg466, 0, 0);
  QCoreApplication::sendEvent(&form, &finish);
  ASSERT_FALSE(form.InitPending());
  EXPECT_FALSE(form.KavrelPresent());
  EXPECT_TRUE(form.nvRef()->buttonVisible(pg::Navigator::Insert));
  pg::DataSet& q = form.logic().qRef();
  // The first case and the last use the same number 77. That works only because the refused record
  // is cancelled and has left nothing in the table.
  const struct {
    const char* name;
    QVariant acId;
    QVariant location;
    QString refused;  // empty: saved
  } cases[] = {
      {"no location", 77, QVariant(), Txt(526)},
      {"number taken", 22, "Street 9", FormatText(Txt(527), {22})},
      {"new", 77, "Street 9", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    ASSERT_TRUE(q.insert(&error)) << error.toStdString();
    ASSERT_TRUE(q.setFieldValue("ac_id", c.acId, &error)) << error.toStdString();
    ASSERT_TRUE(q.setFieldValue("Terminal_id", "T77", &error)) << error.toStdString();
    // In the first case the field is not set at all, so the post meets a location that is still
    // NULL.
    if (!c.location.isNull()) {
      ASSERT_TRUE(q.setFieldValue("Location", c.location, &error));
    }
    const bool saved = q.post(&error);
    EXPECT_EQ(saved, c.refused.isEmpty());
    if (!saved) {
      EXPECT_EQ(error, c.refused);
      // A refused post leaves the new record in edit. It is dropped here, or the insert of the
      // next case would meet a dataset that is not free.
      q.cancel();
    }
  }
  EXPECT_EQ(scalar("select location from atm_list where ac_id=77").toString(), "Street 9");
}

// A double click on an object or a request opens the shared record
// editor over that row's data, 485 pixels high.
TEST_F(RequestWindowTest, DoubleClickOpensTheRecordEditor) {
  showRequestsArea();
  const struct {
    const char* name;
    // Functions and not pointers, so that the view and the dataset are fetched at the time each
    // case runs.
    std::function<pg::BandedView*()> view;
    std::function<pg::DataSet*()> data;
  } cases[] = {
      {"an object", [&] { return form_->gv(); }, [&] { return &form_->logic().qRef(); }},
      {"a request", [&] { return form_->gvItems(); },
       [&] { return &form_->requests().qReq(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The editor is one for the whole console and may still be open from the case before. Closing
    // it makes the visibility checked below the work of this double click.
    if (TfRefRcd* open = RecordEditorIfMade()) open->close();
    pg::BandedView* view = c.view();
    const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
    // A real double click begins with a single one, which also puts the focus on the row the
    // editor is to show.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    TfRefRcd* editor = RecordEditorIfMade();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    // Compared by address: the one editor must have changed over to the dataset of the grid that
    // was clicked.
    EXPECT_EQ(editor->rows().dataSet(), c.data());
    EXPECT_EQ(editor->height(), 485);
    editor->close();
  }
}

}  // namespace

// A location typed and left with Tab, then an item of the object filter
// menu: the reopen asks about the edit first (805); Yes stores it, No drops
// it, Cancel keeps it and the filter as they were.
TEST_F(RequestWindowTest, TheObjectFilterAsksAboutAnEditNotYetPosted) {
  pg::BandedView* view = form_->gv();
  pg::DataSet& q = form_->logic().qRef();
  auto* button = form_->findChild<QPushButton*>("btFilter");
  // The same edit under each of the three answers. "Street 1" is the value each round starts from,
  // so under Cancel it means that nothing was stored, while the typed value lives on in the edit.
  const struct {
    const char* name;
    TModalResult answer;
    const char* stored;  // object 11's location afterwards
    bool filtered;       // the menu's filter applied
  } cases[] = {
      {"Yes", TModalResult::Yes, "Street 99", true},
      {"No", TModalResult::No, "Street 1", true},
      {"Cancel", TModalResult::Cancel, "Street 1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dm_.Exec("update atm_list set location = 'Street 1' where ac_id = 11");
    // Takes off the filter the round before has applied and reads the location just put back. The
    // dataset must not be in edit here, or this reopen would ask as well.
    trigger("miAllAtm");
    ASSERT_TRUE(form_->LocateObject(11));
    prompter_.clear();
    pg::BandedModel& m = form_->logic().gv();
    const QModelIndex cell =
        view->model()->index(m.focusedRow(), view->viewColumn(m.columnIndex("Location")));
    view->setCurrentIndex(cell);
    view->edit(cell);
    QCoreApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(pg::openEditorOf(view));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Street 99");
    // Tab enters the text into the row's edit buffer without posting it. The next line confirms
    // that state, for with nothing in edit the filter would have nothing to ask about.
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_FALSE(q.isBrowse());
    prompter_.answerMessage(c.answer);
    trigger("miWorkAtm");
    // Exactly one box, with the window's title filled into its text. A second question or an error
    // message would make the list longer.
    EXPECT_EQ(prompter_.messageTexts(), QStringList{FormatText(Txt(805), {Txt(495)})});
    EXPECT_EQ(scalar("select location from atm_list where ac_id = 11").toString(), c.stored);
    // 510 is the text of the filter chosen and 509 that of all objects. After Cancel the button
    // has to keep the old text, as the list beneath it has not been filtered either.
    EXPECT_EQ(button->text(), Txt(c.filtered ? 510 : 509));
    EXPECT_EQ(objects().join(" "), c.filtered ? "T11" : "T11 T22 T33");
    if (c.filtered) {
      EXPECT_TRUE(q.isBrowse());
    } else {
      EXPECT_FALSE(q.isBrowse()) << "the edit is kept";
      EXPECT_EQ(q.fieldValue("Location").toString(), "Street 99");
      // The operator's edit was kept, so it is ended here and not left open when the window is
      // torn down.
      q.cancel();
    }
  }
}

// A location typed into the inspector or the record editor and not yet
// entered, then the objects read again by the operator (the navigator's
// refresh, the object filter's reopen) under the filter row "A ": the
// value typed goes into the edit, which the re-read posts (the reopen asks
// first, naming the window), never dropped unsaid.
TEST_F(RequestWindowTest, TheOperatorsRereadTakesWhatIsTypedIntoEveryEditorOfTheWindow) {
  const TListHand list{form_};
  // A refresh posts the edit without a word, the filter's reopen asks first. The boxes column
  // holds that difference, and the stored value is the same in all cases.
  const struct {
    const char* name;
    bool recordEditor;  // typed there, else into the inspector
    std::function<void()> reread;
    QStringList boxes;
  } cases[] = {
      {"the navigator's refresh", false, [&] { list.press(pg::Navigator::Refresh); }, {}},
      {"the object filter, Yes", false, [&] { trigger("miAllAtm"); },
       {FormatText(Txt(805), {Txt(495)})}},
      {"the navigator's refresh, typed in the record editor", true,
       [&] { list.press(pg::Navigator::Refresh); }, {}},
  };
  pg::DataSet& q = form_->logic().qRef();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dm_.Exec("update atm_list set location = 'Street 1' where ac_id = 11");
    list.press(pg::Navigator::Refresh);
    // "A " fits the name "A working" alone, so the list shrinks to one object and the re-read
    // happens under a filter row. That is where row numbers and record numbers may differ.
    list.filter("Name", "A ");
    ASSERT_EQ(objects(), QStringList{"T11"});
    list.clickRow(0);
    prompter_.clear();
    pg::VerticalGrid* vg = form_->vg();
    if (c.recordEditor) {
      TfRefRcd* editor = list.openRecordEditor();
      ASSERT_NE(editor, nullptr);
      vg = editor->vg();
    } else {
      list.openInspector();
    }
    typeCell(vg, "Location", "Street 99");
    // Typing has already put the dataset into edit, but the new text is still in the cell's
    // editor. The re-read must fetch it from there before it posts.
    ASSERT_EQ(q.state(), pg::DataSet::State::Edit) << "typed, not entered";
    // Queued in every case, though just the filter's reopen is expected to use it. If a refresh
    // did ask, the comparison of the boxes would show it.
    prompter_.answerMessage(TModalResult::Yes);
    c.reread();
    EXPECT_EQ(scalar("select location from atm_list where ac_id = 11").toString().toStdString(),
              "Street 99");
    EXPECT_TRUE(q.isBrowse());
    EXPECT_EQ(prompter_.messageTexts().join(" | ").toStdString(),
              c.boxes.join(" | ").toStdString());
    if (TfRefRcd* editor = RecordEditorIfMade()) editor->close();
    // Empties the filter row again, so the next round's refresh and filter start from the whole
    // list.
    list.filter("Name", "");
  }
}

// An object in edit (its address entered in the inspector), then a
// location typed into the grid's cell or the inspector and not entered,
// then Post clicked, the window's or the record editor's, the focus not
// moved: both values are posted, and no edit is left behind.
TEST_F(RequestWindowTest, PostTakesWhatIsTypedIntoEveryEditorOfTheWindow) {
  const TListHand list{form_};
  pg::DataSet& q = form_->logic().qRef();
  pg::BandedView* view = form_->gv();
  // Four rounds: the value left in the grid's cell or in the inspector, each with the window's
  // Post and with the record editor's. The value and the button can thus lie in different windows.
  for (const bool inGrid : {true, false})
    for (const bool recordEditor : {false, true}) {
      SCOPED_TRACE(std::string(inGrid ? "the grid's cell" : "the inspector") + ", " +
                   (recordEditor ? "the record editor's Post" : "the window's Post"));
      dm_.Exec("update atm_list set location = 'Street 1', al_object = null where ac_id = 11");
      list.press(pg::Navigator::Refresh);
      ASSERT_TRUE(form_->LocateObject(11));
      list.openInspector();
      // This first value is entered with Return, so the dataset is in edit before the second is
      // typed. Post has to store both together.
      typeCell(form_->vg(), "al_Object", "Hall", Qt::Key_Return);
      ASSERT_FALSE(q.isBrowse());
      TfRefRcd* editor = recordEditor ? list.openRecordEditor() : nullptr;
      if (recordEditor) {
        ASSERT_NE(editor, nullptr);
      }
      prompter_.clear();
      if (inGrid) {
        view->setFocus();
        view->setCurrentIndex(view->model()->index(
            form_->logic().gv().focusedRow(), view->viewColumn(list.column("Location"))));
        view->edit(view->currentIndex());
        auto* cell = qobject_cast<QLineEdit*>(pg::openEditorOf(view));
        ASSERT_NE(cell, nullptr);
        cell->selectAll();
        QTest::keyClicks(cell, "Street 99");
      } else {
        typeCell(form_->vg(), "Location", "Street 99");
      }
      // The dataset still has the old location although the new one stands in an open editor. It
      // is therefore Post that has to collect it.
      ASSERT_EQ(q.fieldValue("Location").toString(), "Street 1") << "typed, not entered";
      (recordEditor ? editor->nav() : form_->nvRef())->button(pg::Navigator::Post)->click();
      QCoreApplication::processEvents();
      // Both columns in one text: "Street 99/Hall" needs the typed and the entered value.
      // concat_ws leaves out a NULL, so a lost al_object would give "Street 99" alone.
      EXPECT_EQ(scalar("select concat_ws('/', location, al_object) from atm_list where ac_id = 11")
                    .toString()
                    .toStdString(),
                "Street 99/Hall");
      EXPECT_TRUE(q.isBrowse());
      EXPECT_EQ(prompter_.messageTexts().join(" | ").toStdString(), "");
      if (editor != nullptr) editor->close();
    }
}

namespace {

// Tab through an object's cells, typing nothing, then a click on another
// object: with Bind and Dead NULL nothing is written, no edit starts and no
// box comes up.
TEST_F(RequestWindowTest, TabThroughAnObjectsCellsWritesNothing) {
  // Empty dates are the case in question: a date editor that is merely passed through must not
  // turn its blank mask into a value.
  dm_.Exec("update atm_list set bind = null, dead = null where ac_id = 11");
  trigger("miAllAtm");
  pg::BandedView* view = form_->gv();
  pg::DataSet& q = form_->logic().qRef();
  pg::BandedModel& m = form_->logic().gv();
  ASSERT_TRUE(form_->LocateObject(11));
  prompter_.clear();
  const QString before =
      scalar("select concat_ws('/', location, bind, dead) from atm_list where ac_id = 11")
          .toString();
  view->setFocus();
  view->setCurrentIndex(
      view->model()->index(m.focusedRow(), view->viewColumn(m.columnIndex("Location"))));
  view->edit(view->currentIndex());
  const int dead = view->viewColumn(m.columnIndex("Dead"));
  // Stops at the Dead column, or after eight tabs if the focus should stick somewhere. The
  // assertion behind the loop then tells which of the two has happened.
  for (int tab = 0; tab < 8 && view->currentIndex().column() < dead; ++tab) {
    SCOPED_TRACE(tab);
    QWidget* editor = pg::openEditorOf(view);
    QTest::keyClick(editor != nullptr ? editor : static_cast<QWidget*>(view), Qt::Key_Tab);
    QCoreApplication::processEvents();
    // The operator may open any cell passed through.
    if (pg::openEditorOf(view) == nullptr) view->edit(view->currentIndex());
    // Checked after each cell and not once at the end, so a failure names the column whose editor
    // started the edit.
    EXPECT_TRUE(q.isBrowse()) << "an edit started at view column " << view->currentIndex().column();
  }
  ASSERT_EQ(view->currentIndex().column(), dead);
  auto* editor = qobject_cast<QLineEdit*>(pg::openEditorOf(view));
  ASSERT_NE(editor, nullptr);
  // The mask's dots and colons stand in an empty cell too. With them and the blanks removed,
  // nothing may be left.
  EXPECT_TRUE(editor->text().remove('.').remove(':').trimmed().isEmpty())
      << "an empty date shows empty: " << editor->text().toStdString();
  // A click on another object.
  int other = -1;
  // Finds the grid row that shows object 22, going from row to record, since the view's index
  // needs the row.
  for (int r = 0; r < m.rowCount(); ++r)
    if (q.value(m.row(r).record, q.fieldIndex("ac_id")).toInt() == 22) other = r;
  ASSERT_GE(other, 0);
  view->setCurrentIndex(view->model()->index(other, 0));
  QCoreApplication::processEvents();
  EXPECT_EQ(q.fieldValue("ac_id").toInt(), 22);
  EXPECT_TRUE(q.isBrowse());
  EXPECT_EQ(scalar("select concat_ws('/', location, bind, dead) from atm_list where ac_id = 11")
                .toString(),
            before);
  // Needed beside the comparison above: concat_ws skips NULLs, so that text alone does not show
  // directly that both dates are still NULL.
  EXPECT_EQ(scalar("select count(*) from atm_list where ac_id = 11 and bind is null and dead is null")
                .toInt(),
            1);
  EXPECT_EQ(prompter_.messageTexts(), QStringList{});
}

}  // namespace

namespace {

// The console in other zones than the server's, as the operator uses the
// objects window: a date-time typed into an object's Dead cell or into a
// request's control time is stored and shown with the digits typed, and one
// the loader stored in the console's own spring gap is shown with its
// digits; a request made by hand and a column left to its default take the
// server's wall clock. The console logs in as an operator (no superuser),
// and the server's zone is that login's own.
struct TZoneCase {
  // Also becomes the test's name through the generator at the end, so it has to consist of letters
  // and digits.
  const char* name;
  const char* console;  // TZ
  const char* server;   // the login's zone on the server
  const char* typed;    // keys into the cell's mask; null: the loader stores `stored`
  const char* stored;
  const char* shown;             // in the objects grid
  const char* shownAsControlTime;  // in the requests grid, which shows no seconds
};

// Lets gtest name the case in its messages. Without it the structure would be printed as raw
// bytes.
void PrintTo(const TZoneCase& c, std::ostream* os) { *os << c.name; }

// The consoles name their zone in each form TZ allows: a zone ID, a rule, a fixed offset and a
// zone file. In the offset form the sign is reversed, so "<+05>-5" lies five hours east of UTC.
// Keys left out of the mask mean zero: 01010001 is the first day of year 1 at 00:00:00. In Berlin
// the clock goes from 02:00 to 03:00 on 29 March 2026, so 02:30 that day does not exist there,
// though the server's column can hold it.
const TZoneCase kZoneCases[] = {
    {"ZoneIdEastOfTheServer", "Europe/Berlin", "America/New_York", "010720261000",
     "2026-07-01 10:00:00", "01.07.2026 10:00:00", "01.07.26 10:00"},
    {"ZoneIdWestOfTheServer", "Europe/Berlin", "Asia/Tokyo", "31129999235959",
     "9999-12-31 23:59:59", "31.12.9999 23:59:59", "31.12.99 23:59"},
    {"RuleWestOfTheServer", "EST5EDT,M3.2.0,M11.1.0", "Asia/Tokyo", "01010001",
     "0001-01-01 00:00:00", "01.01.0001 00:00:00", "01.01.01 00:00"},
    {"FixedOffsetEastOfTheServer", "<+05>-5", "UTC", "01010001", "0001-01-01 00:00:00",
     "01.01.0001 00:00:00", "01.01.01 00:00"},
    {"ZoneFileEastOfTheServer", ":/usr/share/zoneinfo/Europe/Berlin", "UTC", "010720261000",
     "2026-07-01 10:00:00", "01.07.2026 10:00:00", "01.07.26 10:00"},
    {"ZoneFileFirstDay", ":/usr/share/zoneinfo/Europe/Berlin", "America/New_York", "01010001",
     "0001-01-01 00:00:00", "01.01.0001 00:00:00", "01.01.01 00:00"},
    {"LoaderInTheConsolesSpringGap", "Europe/Berlin", "UTC", nullptr, "2026-03-29 02:30:00",
     "29.03.2026 02:30:00", nullptr},
};

class RequestZoneTest : public RequestWindowTest,
                        public ::testing::WithParamInterface<TZoneCase> {
 protected:
  // The console's zone is set before any window or connection of the test uses it. The server's
  // zone is a setting of the role and takes effect at login, so dm_ is closed and opened again as
  // that role after the alter and before the seed is written.
  void prepare() override {
    zone_.emplace(GetParam().console);
    role_ = std::make_unique<TTestRole>(database_->connectionString());
    ASSERT_TRUE(role_->ok());
    QString error;
    ASSERT_TRUE(platform::testing::execOnServer(
        "alter role " + role_->name() + " set timezone = '" + GetParam().server + "'", &error))
        << error.toStdString();
    dm_.Close();
    ASSERT_TRUE(dm_.Open(role_->connectionString(), &error)) << error.toStdString();
    RequestWindowTest::prepare();
  }
  void TearDown() override {
    // The base class goes first, while the role its connection uses and the zone it ran in are
    // still there. The two are then undone in the reverse order of prepare().
    RequestWindowTest::TearDown();
    role_.reset();
    zone_.reset();
  }
  // The cell's editor over the focused row, its text replaced by keys.
  void typeInto(pg::BandedView* view, pg::BandedModel& m, const char* field, const char* keys) {
    const QModelIndex cell =
        view->model()->index(m.focusedRow(), view->viewColumn(m.columnIndex(field)));
    view->setFocus();
    view->setCurrentIndex(cell);
    view->edit(cell);
    QCoreApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(pg::openEditorOf(view));
    ASSERT_NE(editor, nullptr) << field;
    // Typing replaces the whole text. With empty keys nothing is typed, and Return merely passes
    // through the cell, which the spring gap case makes use of.
    editor->selectAll();
    QTest::keyClicks(editor, keys);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  // How far a column's text is from the server's wall clock now, in seconds.
  qint64 fromTheServersClock(const QString& sql) {
    // Cuts the text to its 19 characters of date and time, so fractions of a second fall away, and
    // marks it with Z. The digits are thus read as they stand, and the console's own zone can't
    // shift them.
    const QDateTime at =
        QDateTime::fromString(scalar(sql).toString().left(19) + 'Z', Qt::ISODate);
    EXPECT_TRUE(at.isValid()) << sql.toStdString();
    return std::abs(at.secsTo(platform::testing::wallClockIn(GetParam().server)));
  }

  std::optional<platform::testing::TClientZone> zone_;
  std::unique_ptr<TTestRole> role_;
};

TEST_P(RequestZoneTest, DigitsTypedAreStoredAndShownAndNowIsTheServers) {
  const TZoneCase& c = GetParam();
  // Half an hour at least must lie between the two clocks. The checks below allow 120 seconds, so
  // a time taken from the console's clock can't pass for the server's.
  ASSERT_GT(std::abs(platform::testing::clientWallClock().secsTo(
                platform::testing::wallClockIn(c.server))),
            1800)
      << "the console's clock and the server's differ";
  const TListHand list{form_};
  pg::BandedModel& m = form_->logic().gv();
  ASSERT_TRUE(form_->LocateObject(33));
  if (c.typed != nullptr) {
    typeInto(form_->gv(), m, "Dead", c.typed);
    list.press(pg::Navigator::Post);
    settle();
  } else {
    // Stands for the loader: the value goes in by SQL and never passes through the console's date
    // handling.
    dm_.Exec(QString("update atm_list set dead = '%1' where ac_id = 33").arg(c.stored));
  }
  // The server's own text of the column, so the digits are compared without a conversion on the
  // console's side that could hide a shift.
  EXPECT_EQ(scalar("select dead::text from atm_list where ac_id = 33").toString().toStdString(),
            c.stored);
  list.press(pg::Navigator::Refresh);
  settle();
  ASSERT_TRUE(form_->LocateObject(33));
  EXPECT_EQ(m.displayText(m.focusedRecord(), m.columnIndex("Dead")).toStdString(), c.shown);
  if (c.typed == nullptr) {
    // Passed through, the cell keeps the loader's value without a word.
    typeInto(form_->gv(), m, "Dead", "");
    list.press(pg::Navigator::Post);
    settle();
    EXPECT_EQ(prompter_.messageTexts(), QStringList{});
    EXPECT_EQ(scalar("select dead::text from atm_list where ac_id = 33").toString().toStdString(),
              c.stored);
  }

  prompter_.answerMessage(TModalResult::Yes);
  post(TfRequest::kMsgRequestCmd, 1);
  EXPECT_LT(fromTheServersClock("select indate::text from atm_request where ac_id = 33 and "
                                "isnofail = 1"),
            120)
      << "a request made by hand";
  // Leaves actiondate out, so the server fills it in. It has to agree with the wall clock of the
  // login's zone just as the request made by hand does.
  dm_.Exec("insert into operator_log (comment) values ('by default')");
  EXPECT_LT(fromTheServersClock("select actiondate::text from operator_log where comment = "
                                "'by default'"),
            120)
      << "a column's default";

  // The new request's control time, typed into the requests grid.
  if (c.typed == nullptr) return;
  showRequestsArea();
  const pg::DataSet& q = form_->requests().qReq();
  pg::BandedModel& items = form_->gvItemsModel();
  for (int r = 0; r < q.recordCount(); ++r)
    if (q.value(r, q.fieldIndex("ac_id")).toInt() == 33) items.focusRecord(r);
  ASSERT_EQ(q.fieldValue("ac_id").toInt(), 33);
  // Kept before the post, which reads the requests again, so that the check goes to this very
  // failure.
  const QString faId = q.fieldValue("fa_id").toString();
  typeInto(form_->gvItems(), items, "SolveTime", c.typed);
  prompter_.answerMessage(TModalResult::Yes);
  form_->nvItems()->button(pg::Navigator::Post)->click();
  settle();
  EXPECT_EQ(scalar("select SolveTime::text from fail_atm where fa_id = " + faId)
                .toString()
                .toStdString(),
            c.stored);
  // Forces the requests to be read again, so the two checks below see the value as it comes back
  // from the server and not what the edit left in the dataset.
  form_->RequestsChanged(true);
  settle();
  EXPECT_EQ(items.displayText(items.focusedRecord(), items.columnIndex("SolveTime")).toStdString(),
            c.shownAsControlTime);
  // The grid shows neither the seconds nor the century, so the field's full value is compared as
  // well: 31.12.99 23:59 has to be 9999-12-31 23:59:59.
  EXPECT_EQ(q.fieldValue("SolveTime").toDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString(),
            c.stored);
  EXPECT_EQ(prompter_.messageTexts().filter(Txt(658)), QStringList{});
}

// The generator names each test after its case, so a failure shows the pair of zones and not an
// index.
INSTANTIATE_TEST_SUITE_P(Zones, RequestZoneTest, ::testing::ValuesIn(kZoneCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
