// A reference window where the operator uses it: opened from the main
// window's menu over a console database, a row added, edited, checked,
// refused and deleted, each step a table row of action and effect.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "RefDbWindow.h"
#include "grid/BandedView.h"
#include "grid/LookupCombo.h"
#include "grid/Messages.h"
#include "grid/Navigator.h"
#include "grid/VerticalGrid.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uGridTexts.h"
#include "uRef.h"
#include "uRefRcd.h"
#include "uVslCol.h"

namespace pg = platform::grid;

namespace {

// Drives reference windows through menu items, navigator buttons, key events and writes to the
// grid's model, then compares the database, the dataset's state and the texts the prompter
// recorded. prepare() leaves atm_list and atm_model empty and shows the main window, so a test
// that wants rows inserts them itself. The step tables run against one window, so a step starts
// from the rows and the edit state the step before it left. The layout tests at the end build
// their windows directly and look at what a window's destruction wrote to its store.
class RefWindowTest : public TDbWindowTest<RefWindowTest> {
 public:
  static constexpr const char* kDatabase = "refwindow";

 protected:
  void registerForms() override { RegisterReferenceForms(dm_); }
  void prepare() override {
    // Rows of atm_list carry the am_id of a model, so they go before the models they name and no
    // object is left pointing at a missing one.
    dm_.Exec("delete from atm_list; delete from atm_model");
    showMain();
  }
  // Goes through the menu item, so a call after the window was closed gives back the same TfRef;
  // the last step of the record editor test relies on that.
  TfRef* openModels() { return openFromMenu<TfRef>("miAtmModel", "atm_model"); }
  // Types a value into the grid's cell, as the in-place editor commits it.
  void typeInto(TfRef* ref, const char* field, const QVariant& value) {
    // The view's model is addressed by view position and not by column index, so the field name is
    // mapped twice: name to column index, column index to position.
    const int view = ref->gv()->viewColumn(ref->logic().gv().columnIndex(field));
    ASSERT_GE(view, 0) << field;
    // A negative focused row becomes row 0, so the index is built for a real row. A failed ASSERT
    // here leaves this helper only; the calling test goes on.
    const int row = std::max(0, ref->logic().gv().focusedRow());
    ASSERT_TRUE(ref->gv()->model()->setData(ref->gv()->model()->index(row, view), value));
  }
  // Reads the table with a query of its own, past the window's dataset, so a row still being typed
  // does not count. Entries look like "5:Model five" and come in key order, which lets a plain
  // list comparison work. A null name would make the whole entry null and so an empty string.
  QStringList stored() {
    QSqlQuery q(dm_.cBase().database());
    EXPECT_TRUE(q.exec("select am_id || ':' || name from atm_model order by am_id"));
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
  }
};

// Every reference table of the menu opens in a list window over its table,
// with its shown columns, and takes a new row.
TEST_F(RefWindowTest, EveryReferenceTableOpensAndTakesARow) {
  dm_.Exec("delete from atm_list");
  // One row for each menu item: the action's name, the form's name and the number of columns the
  // grid shows. The form's name is also the trace text, so a failure tells which window it came
  // from.
  const struct {
    const char* item;
    const char* form;
    int shown;  // columns the grid shows
  } cases[] = {
      {"miFailType", "fail_type", 1},
      {"miOperatorAction", "operator_action", 1},
      {"miAtmModel", "atm_model", 2},
      {"miAtmOwner", "atm_owner", 4},
      {"miAtmForm", "atm_form", 1},
      {"miAtmServiceType", "atm_service_type", 3},
      {"miAtmLinkOperator", "atm_link_operator", 1},
      {"miAtmLink", "atm_link", 1},
      {"miAtmType", "atm_type", 1},
      {"miAtmStatus", "atm_status", 1},
      {"miAtmCashType", "atm_cash_type", 1},
      {"miAtmServiceCompany", "atm_service_company", 4},
      {"miAtmAccessLevel", "atm_access_level", 1},
      {"miAtmExtDesc", "atm_ext_desc", 1},
      {"miAtmDecisType", "atm_decis_type", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    TfRef* ref = openFromMenu<TfRef>(c.item, c.form);
    ASSERT_NE(ref, nullptr);
    // The list has to sit inside an MDI subwindow; the end of the loop closes it through that
    // parent.
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(ref->parentWidget()), nullptr);
    EXPECT_EQ(ref->logic().gv().visibleColumns().size(), size_t(c.shown));
    pg::DataSet& ds = ref->logic().qRef();
    ASSERT_TRUE(ds.insert());
    // Fills the required fields and nothing else, choosing the value by type: text gets "x",
    // anything else 42. For atm_model that makes a record with number 42 and name "x".
    for (const auto& [field, caption] : ref->logic().RequiredFields())
      ASSERT_TRUE(ds.setFieldValue(
          field, ds.field(field)->type == QMetaType::QString ? QVariant("x") : QVariant(42)));
    QString error;
    EXPECT_TRUE(ds.post(&error)) << error.toStdString();
    // The key must be known after the post, whether the loop above filled it as a required field
    // or it was obtained in posting.
    EXPECT_FALSE(ds.fieldValue(ref->logic().KeyField()).isNull());
    // A refusal by the required check or by the server would have left a text here, so an empty
    // list means the row went in without a word to the operator.
    EXPECT_TRUE(prompter_.messageTexts().isEmpty())
        << prompter_.messageTexts().join("|").toStdString();
    ref->parentWidget()->close();
  }
  // Removes the rows the loop posted. atm_model is not in the list because prepare() empties it
  // before the next test.
  dm_.Exec(
      "delete from fail_type; delete from operator_action; delete from atm_owner;"
      "delete from atm_form; delete from atm_service_type; delete from atm_link_operator;"
      "delete from atm_link; delete from atm_type; delete from atm_status;"
      "delete from atm_cash_type; delete from atm_service_company;"
      "delete from atm_access_level; delete from atm_ext_desc; delete from atm_decis_type");
}

// A console in Russian: the grid's own refusals reach the operator in the
// console's texts of that language, not in the grid's English.
TEST_F(RefWindowTest, TheGridsRefusalsAreShownInTheConsolesLanguage) {
  dm_.Exec("insert into atm_model (am_id, name) values (1, 'Alpha'), (2, 'Beta')");
  // Replaces the grid's message texts for the whole process, not for one window, which is why the
  // guard below has to take them back.
  LocalizeGridMessages(Ti18n("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
  // An empty text in each message slot withdraws the replacement. As a scope guard it also runs
  // when an ASSERT ends the test early, so the following tests do not see Russian texts.
  const auto english = qScopeGuard([] {
    for (int m = 0; m < pg::kMessageCount; ++m) pg::setMessage(pg::Message(m), QString());
  });
  TfRef* ref = openModels();
  ASSERT_NE(ref, nullptr);
  pg::DataSet& ds = ref->logic().qRef();
  const struct {
    const char* name;
    std::function<void()> act;
    QString shown;
  } cases[] = {
      {"edit with no row focused",
       [&] {
         // Without a current record there is nothing for the navigator's Edit to work on, and the
         // refusal is the grid's own message.
         ASSERT_TRUE(ds.clearCurrent());
         ref->nvRef()->perform(pg::Navigator::Edit);
       },
       "Нет записи для изменения."},
      {"a row another console deleted",
       [&] {
         // The record is located, opened and changed first, and only then deleted by a direct
         // statement. The window does not learn of it until Post finds no row to update; the
         // refusal names the table.
         ASSERT_TRUE(ds.setCurrent(ds.locate({QVariant(2)})));
         ASSERT_TRUE(ds.edit());
         ASSERT_TRUE(ds.setFieldValue("name", "Gamma"));
         dm_.Exec("delete from atm_model where am_id = 2");
         ref->nvRef()->perform(pg::Navigator::Post);
       },
       "Строки больше нет в таблице atm_model."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the texts of the previous case, so the comparison below sees what this action showed
    // and nothing older.
    prompter_.clear();
    c.act();
    EXPECT_EQ(prompter_.messageTexts().join("|").toStdString(), c.shown.toStdString());
  }
  // Ends an edit the refused post may have left open, so that the window is not torn down in the
  // middle of one.
  ds.cancel();
}

// Takes the table from empty to model 5, then to 5 and 6, and back to 5. The steps cannot be
// reordered: the second finishes the record the first one began, and the last two need both
// models.
TEST_F(RefWindowTest, OperatorAddsEditsAndDeletesAModel) {
  TfRef* ref = openModels();
  ASSERT_NE(ref, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(ref->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(ref->isVisible());
  EXPECT_FALSE(ref->InitPending());
  EXPECT_EQ(ref->windowTitle(), Txt(105));
  EXPECT_EQ(ref->MenuFlags(), 1919);
  // Activated in the main window, the window gives its grid the focus (by
  // a message it posts itself).
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), ref->gv());
  // The title is drawn active while the grid has the focus.
  EXPECT_TRUE(ref->findChild<QLabel*>("lbRefTitle")->isEnabled());
  ASSERT_EQ(ref->logic().gv().visibleColumns().size(), 2u);
  pg::Navigator* nav = ref->nvRef();

  // After each step the stored rows and the shown boxes are both compared, so a step that changes
  // nothing still has to list the rows that stay.
  struct Step {
    const char* action;
    std::function<void()> act;
    QStringList rows;      // atm_model after the step
    QStringList messages;  // boxes the step showed
  } steps[] = {
      {"insert without a number: the required check names it",
       [&] {
         // am_id is left empty on purpose. Post stops at the required check, nothing reaches the
         // table, and the new record stays open with its name for the next step.
         nav->perform(pg::Navigator::Insert);
         typeInto(ref, "name", "Model five");
         nav->perform(pg::Navigator::Post);
       },
       {},
       {Txt(804) + Txt(435)}},
      {"the number typed in, posted",
       [&] {
         // Completes the record the previous step left open; the name typed there is still in it,
         // hence "5:Model five" without typing it again.
         typeInto(ref, "am_id", 5);
         nav->perform(pg::Navigator::Post);
       },
       {"5:Model five"},
       {}},
      {"edited in the grid, posted",
       [&] {
         typeInto(ref, "name", "Model 5");
         nav->perform(pg::Navigator::Post);
       },
       {"5:Model 5"},
       {}},
      {"a number already taken: the server's message, the row kept",
       [&] {
         // Two posts but one message: the first, with number 5, is refused as a duplicate, the
         // second, with 6, goes through.
         nav->perform(pg::Navigator::Insert);
         typeInto(ref, "am_id", 5);
         typeInto(ref, "name", "Twin");
         nav->perform(pg::Navigator::Post);
         // The refused post must leave the dataset inserting. Otherwise typing 6 below would not
         // correct the new record and "Twin" would be lost.
         EXPECT_EQ(ref->logic().qRef().state(), pg::DataSet::State::Insert);
         typeInto(ref, "am_id", 6);
         nav->perform(pg::Navigator::Post);
       },
       {"5:Model 5", "6:Twin"},
       {"duplicate key"}},
      {"the Delete key on a model a monitored object uses: refused",
       [&] {
         // The object is inserted directly in the database after the window opened, so the refusal
         // cannot rest on what the list had read before.
         dm_.Exec("insert into atm_list (ac_id, name, am_id) values (1, 'atm', 5)");
         ref->logic().qRef().setCurrent(ref->logic().qRef().locate({5}));
         QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
         // The key event goes to the grid itself, which tests the keyboard's way to a deletion;
         // the next step takes the navigator's. The single expected text is the refusal, so no
         // question was shown beside it.
         QCoreApplication::sendEvent(ref->gv(), &del);
       },
       {"5:Model 5", "6:Twin"},
       {Txt(892)}},
      {"the navigator's delete on the unused one, asked first",
       [&] {
         // No answer is scripted for the question, yet the row goes: the prompter's default lets
         // the deletion through. The next test scripts Yes and No explicitly.
         ref->logic().qRef().setCurrent(ref->logic().qRef().locate({6}));
         nav->perform(pg::Navigator::Delete);
       },
       {"5:Model 5"},
       {GridText(TGridText::GridDeleteQuestion)}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    prompter_.clear();
    s.act();
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(), s.rows);
    const QStringList shown = prompter_.messageTexts();
    // The counts must agree before the loop, since it indexes both lists by the same number.
    ASSERT_EQ(shown.size(), s.messages.size()) << shown.join("|").toStdString();
    // Looks for the expected text inside the shown one, because the server wraps "duplicate key"
    // in a longer message.
    for (qsizetype i = 0; i < shown.size(); ++i)
      EXPECT_TRUE(shown[i].contains(s.messages[i])) << shown[i].toStdString();
  }
  // The grid has to have followed the deletions too; stored() looked at the table alone.
  EXPECT_EQ(ref->logic().gv().rowCount(), 1);
}

// The Delete key and the navigator's delete ask before anything goes, and
// a list that takes no deletes neither asks nor deletes.
TEST_F(RefWindowTest, DeleteAsksFirstAndOnlyWhereTheListTakesDeletes) {
  // Four rows are enough for the whole table of steps: 1 and 2 are deleted by the answer Yes, 3
  // and 4 remain to show that No and read-only take nothing.
  dm_.Exec("insert into atm_model (am_id, name) values (1, 'A'), (2, 'B'), (3, 'C'), (4, 'D')");
  TfRef* ref = openModels();
  ASSERT_NE(ref, nullptr);
  pg::Navigator* nav = ref->nvRef();
  pg::DataSet& q = ref->logic().qRef();
  // Selects exactly the given keys, dropping the selection of the previous step first. Each key in
  // turn becomes the current record, the focused row and part of the selection, so after pick({1,
  // 2}) both are selected and 2 is current.
  auto pick = [&](std::initializer_list<int> keys) {
    ref->logic().gv().clearSelection();
    for (int k : keys) {
      const int at = q.locate({k});
      ASSERT_GE(at, 0) << k;
      q.setCurrent(at);
      ref->logic().gv().focusRecord(at);
      ref->logic().gv().select(at);
    }
  };
  auto pressDelete = [&] {
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(ref->gv(), &del);
  };
  // The question differs with the number of rows: one text for a single record, another when
  // several are selected. The steps therefore also check which of the two was asked.
  const QString one = GridText(TGridText::GridDeleteQuestion);
  const QString several = GridText(TGridText::GridDeleteSelectedQuestion);
  // An absent answer marks a step that must not ask at all; its message list is empty as well.
  struct Step {
    const char* action;
    std::function<void()> act;
    std::optional<TModalResult> answer;
    QStringList rows;
    QStringList messages;
  } steps[] = {
      {"Delete on two selected rows, answered No: both stay",
       [&] { pick({1, 2}), pressDelete(); }, TModalResult::No,
       {"1:A", "2:B", "3:C", "4:D"}, {several}},
      {"Delete on them again, answered Yes: both go", [&] { pick({1, 2}), pressDelete(); },
       TModalResult::Yes, {"3:C", "4:D"}, {several}},
      {"the navigator's delete on one row, answered No: it stays",
       [&] { pick({3}), nav->perform(pg::Navigator::Delete); }, TModalResult::No,
       {"3:C", "4:D"}, {one}},
      {"the list made read-only: Delete neither asks nor deletes",
       [&] {
         // Turns the open window read-only, and it stays so for the step after this one, which
         // depends on it.
         ref->SetReadOnly(true, QString());
         pick({3});
         pressDelete();
       },
       std::nullopt, {"3:C", "4:D"}, {}},
      {"and the navigator's delete is hidden and does nothing",
       [&] {
         // The button is hidden, and perform() is still called below to show that the command does
         // nothing even when it is reached without the button.
         EXPECT_FALSE(nav->buttonVisible(pg::Navigator::Delete));
         pick({4});
         nav->perform(pg::Navigator::Delete);
       },
       std::nullopt, {"3:C", "4:D"}, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    prompter_.clear();
    // The answer has to be queued before the action, since the question is asked while the action
    // runs.
    if (s.answer) prompter_.answerMessage(*s.answer);
    s.act();
    QCoreApplication::processEvents();
    QStringList rows = stored();
    EXPECT_EQ(rows, s.rows);
    // Compared as whole lists, so an extra box fails the step as much as a missing one.
    EXPECT_EQ(prompter_.messageTexts(), s.messages);
  }
}

// A lookup editor gives back the key it was given: walking through the
// inspector and the record editor over rows whose models share a name, or
// whose model the list lacks, changes no record and starts no edit.
TEST_F(RefWindowTest, WalkingThroughLookupRowsChangesNothing) {
  // Models 1 and 2 are both called Beta, and object 100 holds 2. An editor that turned its text
  // back into a key by the first match would write 1 there, which the comparison of keys below
  // would show. Object 101 holds model 3, which the lookup's query leaves out.
  dm_.Exec(
      "insert into atm_model (am_id, name) values (1, 'Beta'), (2, 'Beta'), (3, 'Hidden');"
      "insert into atm_list (ac_id, name, am_id) values (100, 'first', 2), (101, 'second', 3),"
      " (102, 'third', 1)");
  // The am_id column names the lookup lpModel and the field it shows, name; the next list gives
  // that lookup its query. The condition on 'Hidden' makes a stored key that the list cannot
  // resolve.
  auto* objects = new TfRef(dm_, "objects", "Objects", "select ac_id, name, am_id from atm_list",
                            "", "order by ac_id",
                            {"ac_id,Id,0", "name,Name", "am_id,Model,1,1,lpModel,name"},
                            {"lpModel~select am_id, name from atm_model where name <> 'Hidden'"},
                            false);
  // The test owns this window although it is shown inside the main window. As a local it is
  // destroyed before the fixture and so before the main window and dm_.
  std::unique_ptr<TfRef> owner(objects);
  Glb::ShowAsMDIChild(objects);
  QCoreApplication::processEvents();
  // The window finishes starting while events are processed; the dataset is used only after that.
  ASSERT_FALSE(objects->InitPending());
  // A model and its object added after the list was read: the list lacks it.
  dm_.Exec(
      "insert into atm_model (am_id, name) values (4, 'Late');"
      "insert into atm_list (ac_id, name, am_id) values (103, 'fourth', 4)");
  pg::DataSet& q = objects->logic().qRef();
  // Rereads the objects so that the row added just now, 103, can be located.
  ASSERT_TRUE(q.refresh());
  // The keys as they stand in the table before any walking; each pass must leave precisely these.
  const QStringList held = {"100:2", "101:3", "102:1", "103:4"};
  // Reads the keys past the dataset. A key that was lost would show as "100:-", because coalesce
  // keeps a null from swallowing the whole entry.
  auto models = [&] {
    QSqlQuery r(dm_.cBase().database());
    EXPECT_TRUE(r.exec("select ac_id || ':' || coalesce(am_id::text, '-') from atm_list "
                       "order by ac_id"));
    QStringList out;
    while (r.next()) out << r.value(0).toString();
    return out;
  };
  // Every row of an inspector becomes current in turn, as the arrow keys
  // move it; the model's editor shows what it holds.
  auto walk = [&](pg::VerticalGrid* vg, QStringList& shown) {
    vg->setFocus();
    for (int i = 0; i < vg->model()->rowCount(); ++i) {
      const QModelIndex cell = vg->model()->index(i, 0);
      vg->setCurrentIndex(cell);
      // Making a row current opens its editor. The model's row alone has a LookupCombo, so a walk
      // adds one text to the list, and the caller compares with a list of one.
      if (auto* combo = dynamic_cast<pg::LookupCombo*>(vg->indexWidget(cell)))
        shown << combo->currentText();
    }
    // Going back to the first row makes the walk leave the last row too, so that its editor also
    // gets the chance to write something back.
    vg->setCurrentIndex(vg->model()->index(0, 0));
  };
  // Opens the inspector by its key before the loop; the first pass walks through its grid.
  objects->StdEventViewKeyDown(objects->gv(), Qt::Key_I, Qt::ControlModifier);
  ASSERT_TRUE(objects->InspectorOpen());
  // The text expected in the model's editor for each object. For 101 it is empty, as its model is
  // outside the lookup's query, and still the key 3 must survive.
  const struct {
    int acId;
    const char* shown;  // the model editor's text
  } rows[] = {{100, "Beta"}, {101, ""}, {102, "Beta"}, {103, "Late"}};
  // The same four rows are walked twice, first in the inspector and then in the record editor.
  for (bool recordEditor : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(QString("%1 %2").arg(recordEditor ? "record editor" : "inspector").arg(row.acId)
                       .toStdString());
      const int at = q.locate({row.acId});
      ASSERT_GE(at, 0);
      ASSERT_TRUE(q.setCurrent(at));
      objects->logic().gv().focusRecord(at);
      QStringList shown;
      if (recordEditor) {
        objects->StdEventViewKeyDown(objects->gv(), Qt::Key_Return, Qt::AltModifier);
        TfRefRcd* editor = objects->GetRecordForm();
        ASSERT_TRUE(editor->isVisible());
        walk(editor->vg(), shown);
        // The walk ends on the first row, whose editor may still be open. It is closed before the
        // dataset is examined, so that a late write would be noticed too.
        editor->vg()->closeOpenEditor(true);
        editor->close();
      } else {
        walk(objects->vg(), shown);
        objects->vg()->closeOpenEditor(true);
      }
      QCoreApplication::processEvents();
      EXPECT_EQ(shown, QStringList{row.shown});
      // Both checks are needed: an edit that was started and wrote the same key would leave the
      // table as it was, and only the dataset's state would tell.
      EXPECT_EQ(q.state(), pg::DataSet::State::Browse) << "no edit started";
      EXPECT_EQ(models(), held);
    }
  }
  EXPECT_TRUE(prompter_.messageTexts().isEmpty()) << prompter_.messageTexts().join("|").toStdString();
}

TEST_F(RefWindowTest, RecordEditorInspectorSearchAndClose) {
  dm_.Exec("insert into atm_model (am_id, name) values (1, 'Alpha'), (2, 'Beta'), (3, 'Gamma')");
  TfRef* ref = openModels();
  ASSERT_NE(ref, nullptr);
  pg::BandedModel& gv = ref->logic().gv();
  ASSERT_EQ(gv.rowCount(), 3);

  // The action and its check are kept apart because the loop processes events between them, and
  // some effects are in place only then.
  struct Step {
    const char* action;
    std::function<void()> act;
    std::function<void()> check;
  } steps[] = {
      {"Ctrl+I opens the inspector on the focused row",
       [&] {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_I, Qt::ControlModifier);
         QCoreApplication::sendEvent(ref->gv(), &key);
       },
       [&] {
         EXPECT_TRUE(ref->InspectorOpen());
         EXPECT_EQ(ref->logic().vg().visibleRows().size(), 2u);
       }},
      {"Ctrl+F asks for a text and stands on the row found",
       [&] {
         // The search runs in the focused column, so the name has to be chosen first. "gam" finds
         // "Gamma", which shows that case does not matter.
         ref->gv()->setFocusedColumn(gv.columnIndex("name"));
         prompter_.answerInput(QString("gam"));
         ref->keyCommand(Qt::Key_F, Qt::ControlModifier);
       },
       [&] {
         EXPECT_TRUE(ref->logic().LastFindOK);
         EXPECT_EQ(ref->logic().qRef().fieldValue("name").toString(), "Gamma");
       }},
      {"double-click opens the record editor on that row",
       [&] { ref->StdEventViewDblClick(ref->gv()); },
       [&] {
         TfRefRcd* editor = RecordEditorIfMade();
         ASSERT_NE(editor, nullptr);
         EXPECT_TRUE(editor->isVisible());
         EXPECT_EQ(editor->Opener(), ref);
         // Row 0 of the editor is the number and row 1 the name. "Gamma" here shows that the
         // editor opened on the record the search found and not on the first one.
         EXPECT_EQ(editor->rows().value(1).toString(), "Gamma");
       }},
      {"in the editor F2, Enter in the number to go on, blanks for the model and Enter: "
       "the required check",
       [&] {
         TfRefRcd* editor = RecordEditorIfMade();
         editor->FormKeyDown(Qt::Key_F2, Qt::NoModifier);
         pg::VerticalGrid* vg = editor->vg();
         // Opens the cell editor of a row, types a text into it if one is given, and sends Enter
         // to that editor. Null means Enter alone. Works for rows 0 and 1 only, as it steps over
         // the other row by 1 - row.
         auto enterIn = [vg](int row, const QString* text) {
           // Moving to a row opens its editor.
           const QModelIndex at = vg->model()->index(row, 0);
           // Visits the other row first so that the next line is a real change of row. When the
           // wanted row is current already, as row 1 is after the first Enter, setting it again
           // would change nothing and might open no editor.
           vg->setCurrentIndex(vg->model()->index(1 - row, 0));
           vg->setCurrentIndex(at);
           QCoreApplication::processEvents();
           // Finds the editor by place: a visible direct child of the viewport that overlaps the
           // cell. The events processed above let it take its position, and direct children leave
           // out the widgets inside an editor.
           auto editorOf = [vg, at]() -> QWidget* {
             for (QWidget* w :
                  vg->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
               if (w->isVisible() && w->geometry().intersects(vg->visualRect(at))) return w;
             return nullptr;
           };
           QWidget* cell = editorOf();
           ASSERT_NE(cell, nullptr);
           if (auto* line = qobject_cast<QLineEdit*>(cell); line && text) {
             // As typed: an editor the operator left alone gives nothing back.
             line->setText(*text);
             line->setModified(true);
           }
           QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
           QCoreApplication::sendEvent(cell, &enter);
         };
         // Enter with nothing typed only moves on from the number to the name, which the next
         // check confirms.
         enterIn(0, nullptr);
         EXPECT_EQ(vg->currentIndex().row(), 1);
         // Two blanks must count as no value: Enter in the last row then runs into the required
         // check for the name.
         const QString blanks = "  ";
         enterIn(1, &blanks);
       },
       [&] {
         EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(804) + Txt(249)});
         // The refused record is still being edited, and the next step needs that: its first
         // Escape has an edit to cancel.
         EXPECT_FALSE(ref->IsBrowse());
       }},
      {"Escape cancels the edit, a second closes the editor",
       [&] {
         // The two presses do different things: the first gives up the edit and the second, with
         // no edit left, closes the editor. "Gamma" in the check shows that the blanks were
         // dropped.
         RecordEditorIfMade()->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
         RecordEditorIfMade()->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
       },
       [&] {
         EXPECT_TRUE(ref->IsBrowse());
         EXPECT_FALSE(RecordEditorIfMade()->isVisible());
         EXPECT_EQ(ref->logic().qRef().fieldValue("name").toString(), "Gamma");
       }},
      {"closing hides the window; the menu shows the same one again",
       [&] {
         ref->parentWidget()->close();
         QCoreApplication::processEvents();
         EXPECT_FALSE(ref->isVisibleTo(fMain_.get()) && ref->parentWidget()->isVisible());
         // The same pointer must come back, so closing has hidden the window and not destroyed it.
         EXPECT_EQ(openModels(), ref);
       },
       [&] { EXPECT_TRUE(ref->parentWidget()->isVisible()); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    prompter_.clear();
    s.act();
    QCoreApplication::processEvents();
    s.check();
  }
}

// Walks one search through Alpha, Beta and Gamma: it finds, repeats, wraps round and fails.
// Starting on Alpha, 'a' stands on Beta, F3 on Gamma, F3 again on Alpha; 'zz' leaves it there, and
// the next F3 has to ask for a text.
TEST_F(RefWindowTest, F3RepeatsASearchThatFoundAndAsksAfterOneThatFailed) {
  dm_.Exec("insert into atm_model (am_id, name) values (1, 'Alpha'), (2, 'Beta'), (3, 'Gamma')");
  TfRef* ref = openModels();
  ASSERT_NE(ref, nullptr);
  pg::BandedView* gv = ref->gv();
  // A right click on the name column's header makes it the searched one.
  const int section = gv->viewColumn(ref->logic().gv().columnIndex("name"));
  // Five pixels in from the section's left edge, in the coordinates of the header's viewport, so
  // that the point falls inside the name column.
  const QPoint header(gv->horizontalHeader()->sectionViewportPosition(section) + 5, 5);
  // Sends the release of the right button without a press before it; the release alone has to
  // choose the column, as the assertion below confirms.
  QMouseEvent press(QEvent::MouseButtonRelease, header,
                    gv->horizontalHeader()->viewport()->mapToGlobal(header), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(gv->horizontalHeader()->viewport(), &press);
  ASSERT_EQ(gv->focusedColumn(), ref->logic().gv().columnIndex("name"));
  // Puts the start on Alpha. Each search goes on from the current record, so the expected names
  // depend on it.
  ref->logic().qRef().setCurrent(ref->logic().qRef().locate({1}));
  QCoreApplication::processEvents();

  // A step without a typed text expects no question. standsOn is the name of the current record
  // afterwards, which a failed search must leave unchanged.
  struct Step {
    const char* keys;
    int key;
    Qt::KeyboardModifiers mods;
    std::optional<QString> typed;  // the answer when the text is asked for
    bool asks;
    const char* standsOn;
  } steps[] = {
      {"Ctrl+F 'a'", Qt::Key_F, Qt::ControlModifier, QString("a"), true, "Beta"},
      {"F3", Qt::Key_F3, Qt::NoModifier, std::nullopt, false, "Gamma"},
      {"F3 wraps", Qt::Key_F3, Qt::NoModifier, std::nullopt, false, "Alpha"},
      {"Ctrl+F 'zz' fails", Qt::Key_F, Qt::ControlModifier, QString("zz"), true, "Alpha"},
      {"F3 asks again", Qt::Key_F3, Qt::NoModifier, QString("ET"), true, "Beta"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.keys);
    prompter_.clear();
    if (s.typed) prompter_.answerInput(*s.typed);
    ref->keyCommand(s.key, s.mods);
    QCoreApplication::processEvents();
    // Looks only at the first thing asked. A message box that follows a failed search does not
    // disturb the result, and one alone does not count as asking for a text.
    const bool asked = !prompter_.asked().empty() &&
                       prompter_.asked().front().what == TScriptedPrompter::Asked::Input;
    EXPECT_EQ(asked, s.asks);
    EXPECT_EQ(ref->logic().qRef().fieldValue("name").toString(), s.standsOn);
  }
  // F5: the column dialog over this window's grid, shown modally (the
  // timer closes it; the dialog's loop does not run once an earlier test
  // has asked the application to quit).
  QTimer::singleShot(0, ref, [] { VslColDialog(nullptr).reject(); });
  // The timer has to be queued before this call, since a modal dialog would otherwise wait here
  // for somebody to close it.
  ref->keyCommand(Qt::Key_F5, Qt::NoModifier);
  TfVslCol& dialog = VslColDialog(ref);
  // The columns hang one level down: the first child of the second top-level item stands for
  // am_id.
  EXPECT_EQ(dialog.tree()->topLevelItemCount(), 2);
  EXPECT_EQ(TfVslCol::NodeOf(dialog.tree()->topLevelItem(1)->child(0)).column,
            ref->logic().gv().columnIndex("am_id"));
  // If the dialog's loop did not run, the timer gets its turn only here, and the dialog is closed
  // before the last check.
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(RefWindowTest, AWindowWhoseQueryFailedGetsItsColumnsOnTheNextRefresh) {
  // The table must be missing when the window opens, so that its first query fails.
  dm_.Exec("drop table if exists later_list");
  TfRef ref(dm_, "later_list", "Later", "Select ll_id,Name from later_list", "", "",
            {"ll_id", "Name,Name,0"}, {}, false);
  ref.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(prompter_.messageTexts().size(), 1);
  EXPECT_TRUE(prompter_.messageTexts()[0].contains("later_list"))
      << prompter_.messageTexts()[0].toStdString();
  // The columns come with the query's result, so after the failure there are none, although the
  // column list was given.
  EXPECT_EQ(ref.logic().gv().columnCount(), 0);
  dm_.Exec(
      "create table later_list (ll_id integer generated by default as identity primary key, "
      "name citext); insert into later_list (name) values ('one')");
  // Refresh has to do more than reread the rows: it also builds the columns which the first open
  // could not. Of the two fields just the name is visible, hence one column in the grid and one
  // row in the inspector.
  EXPECT_TRUE(ref.nvRef()->perform(pg::Navigator::Refresh));
  EXPECT_EQ(ref.logic().gv().visibleColumns().size(), 1u);
  EXPECT_EQ(ref.logic().vg().visibleRows().size(), 1u);
  // With ll_id hidden, the first view position belongs to the name.
  EXPECT_EQ(ref.gv()->model()->index(0, 0).data().toString(), "one");
  dm_.Exec("drop table later_list");
}

TEST_F(RefWindowTest, ARecordEditorFollowsItsWindowAndAReadOnlyWindowTakesNoEdits) {
  dm_.Exec("insert into atm_model (am_id, name) values (1, 'Alpha')");
  TfRef* ref = openModels();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->minimumSize(), QSize(300, 200));
  // A second window over the same table, opened read-only by the last argument, while the one from
  // the menu takes edits.
  TfRef readOnly(dm_, "ro_models", "Models", "Select am_id,Name from atm_model", "", "",
                 {"am_id,Number,0", "Name,Model,0"}, {}, true);
  readOnly.show();
  QCoreApplication::processEvents();
  auto altEnter = [](TfRef* w) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
    QCoreApplication::sendEvent(w->gv(), &key);
    QCoreApplication::processEvents();
  };
  // One record editor serves the windows: the first step opens it, the second closes it with its
  // window, and the third can then tell that it was not opened again.
  struct Step {
    const char* action;
    std::function<void()> act;
    std::function<void()> check;
  } steps[] = {
      {"Alt+Enter opens the record editor for the window", [&] { altEnter(ref); },
       [&] {
         ASSERT_NE(RecordEditorIfMade(), nullptr);
         EXPECT_TRUE(RecordEditorIfMade()->isVisible());
         EXPECT_EQ(RecordEditorIfMade()->Opener(), ref);
       }},
      {"closing the window closes its record editor", [&] { ref->parentWidget()->close(); },
       [&] { EXPECT_FALSE(RecordEditorIfMade()->isVisible()); }},
      {"Alt+Enter on a modal list window does nothing",
       [&] {
         // The window is already shown and is made modal just for this step; the next one sets it
         // back, so that modality has no part in what it tests.
         readOnly.setWindowModality(Qt::ApplicationModal);
         altEnter(&readOnly);
       },
       [&] { EXPECT_FALSE(RecordEditorIfMade()->isVisible()); }},
      {"a read-only window hides insert, delete and edit and ignores edits silently",
       [&] {
         readOnly.setWindowModality(Qt::NonModal);
         const QModelIndex cell = readOnly.gv()->model()->index(0, 1);
         // The result of the write is not looked at. What counts is the check below: no edit
         // begun, still one record and no message.
         readOnly.gv()->model()->setData(cell, "changed");
         readOnly.nvRef()->perform(pg::Navigator::Insert);
       },
       [&] {
         for (auto b : {pg::Navigator::Insert, pg::Navigator::Delete, pg::Navigator::Edit})
           EXPECT_FALSE(readOnly.nvRef()->buttonVisible(b));
         EXPECT_TRUE(readOnly.IsBrowse());
         EXPECT_EQ(readOnly.logic().qRef().recordCount(), 1);
         EXPECT_TRUE(prompter_.messageTexts().isEmpty());
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    prompter_.clear();
    s.act();
    QCoreApplication::processEvents();
    s.check();
  }
}

TEST_F(RefWindowTest, TheFilterDropDownOffersTheFocusedValueFirst) {
  dm_.Exec("insert into atm_model (am_id, name) values (1, 'Alpha'), (2, 'Beta'), (3, 'Gamma')");
  TfRef* ref = openModels();
  ASSERT_NE(ref, nullptr);
  const int name = ref->logic().gv().columnIndex("name");
  // Makes Gamma, the last name in order, the focused value, so that its place at the head of the
  // values cannot come from sorting.
  ref->logic().qRef().setCurrent(ref->logic().qRef().locate({3}));
  QCoreApplication::processEvents();
  const QStringList list = ref->gv()->filterDropDown(name);
  // Two fixed entries, then the focused value, then the other names in order without repeating it.
  // In this list index 0 is "all" and index 2 is Gamma, the numbers the picks below use.
  EXPECT_EQ(list, (QStringList{GridText(TGridText::FilterBoxAll),
                               GridText(TGridText::FilterBoxCustom), "Gamma", "Alpha", "Beta"}));
  auto* count = ref->findChild<QLabel*>("plTopLeft");
  // The label holds the number of rows shown followed by a blank. It must drop to "1 " once the
  // filter is on.
  EXPECT_EQ(count->text(), "3 ");
  ref->gv()->pickFilterEntry(name, list, 2);
  EXPECT_EQ(ref->logic().gv().rowCount(), 1);
  EXPECT_EQ(count->text(), "1 ");
  EXPECT_EQ(ref->logic().qRef().fieldValue("name").toString(), "Gamma");
  // The entry for all values takes the filter off again, and the three rows return.
  ref->gv()->pickFilterEntry(name, list, 0);
  EXPECT_EQ(ref->logic().gv().rowCount(), 3);
}

TEST_F(RefWindowTest, TheInspectorOverAnEmptyTableTakesANewRecord) {
  TfRef* ref = openModels();
  ASSERT_NE(ref, nullptr);
  // The test means something only over an empty table, where the inspector has no record to show.
  ASSERT_EQ(ref->logic().qRef().recordCount(), 0);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_I, Qt::ControlModifier);
  QCoreApplication::sendEvent(ref->gv(), &key);
  ASSERT_TRUE(ref->InspectorOpen());
  QAbstractItemModel* rows = ref->vg()->model();
  // Writing into the inspector with no record present starts a new one. Row 0 is the number and
  // row 1 the name; the second write must go into the same record, so that one post stores
  // "9:Nine".
  ASSERT_TRUE(rows->setData(rows->index(0, 0), 9));
  EXPECT_EQ(ref->logic().qRef().state(), pg::DataSet::State::Insert);
  ASSERT_TRUE(rows->setData(rows->index(1, 0), "Nine"));
  EXPECT_TRUE(ref->nvRef()->perform(pg::Navigator::Post));
  EXPECT_EQ(stored(), QStringList{"9:Nine"});
  EXPECT_EQ(ref->logic().gv().rowCount(), 1);
}

// A store of sections in memory that the test reads after the window went;
// an unreadable one fails every load as a damaged registry would.
struct TMemoryStore : TLayoutStore {
  // Keeps a reference to the caller's map and no copy, so the map has to outlive the store and the
  // window that holds it.
  TMemoryStore(std::map<QString, QStringList>& sections, bool unreadable)
      : sections_(sections), unreadable_(unreadable) {}
  bool Load(const QString& section, QStringList& lines) override {
    // Once set the flag stays set. A section that is merely absent makes Load return false as well
    // but does not raise it, which keeps "nothing stored" apart from "could not be read".
    readFailed_ = readFailed_ || unreadable_;
    const auto it = sections_.find(section);
    // Leaves lines untouched when there is nothing to give.
    if (unreadable_ || it == sections_.end()) return false;
    lines = it->second;
    return true;
  }
  bool ReadFailed() const override { return readFailed_; }
  void Save(const QString& section, const QStringList& lines) override {
    sections_[section] = lines;
    // Notes the section's name under the key "saved" of the same map, so a test can see which
    // sections were written and in which order.
    sections_["saved"] << section;
  }
  std::map<QString, QStringList>& sections_;
  bool unreadable_;
  bool readFailed_ = false;
};

// A window over atm_model that keeps its layouts in the test's map instead of its usual store, so
// that they can be read after the window is gone.
class TStoredRef : public TfRef {
 public:
  TStoredRef(TdmBase& dm, std::map<QString, QStringList>& sections, bool unreadable = false)
      : TfRef(dm, "atm_model", "Models", "Select am_id,Name from atm_model", "", "Order by Name",
              {"am_id,Number,0", "Name,Model,0"}, {}, false),
        sections_(sections),
        unreadable_(unreadable) {}
  // An override does not run from the base class's constructor, so the store comes into play when
  // Init() starts the window, with sections_ already set.
  void LoadParams() override {
    SetLayoutStore(std::make_unique<TMemoryStore>(sections_, unreadable_));
  }
  std::map<QString, QStringList>& sections_;
  bool unreadable_;
};

TEST_F(RefWindowTest, LayoutsAreWrittenBackWhenTheWindowStartedAndCouldReadThem) {
  // stored is the store's content before the window exists, init tells whether the window is
  // started, and saved lists the sections its destruction must write, in order.
  struct Case {
    const char* name;
    std::map<QString, QStringList> stored;
    bool init;
    bool unreadable;
    QStringList saved;
  } cases[] = {
      {"never started", {{"gRef", {"col.Name=0,0,1,1,333"}}}, false, false, {}},
      {"nothing stored yet", {}, true, false, {"vg", "gRef", "spInspector"}},
      {"a grid layout read",
       {{"gRef", {"col.Name=0,0,1,1,333"}}},
       true,
       false,
       {"vg", "gRef", "spInspector"}},
      {"the store could not be read", {{"gRef", {"col.Name=0,0,1,1,333"}}}, true, true, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stored layout takes effect when three things hold: the window started, the store could be
    // read, and there is a gRef section.
    const bool layoutRead = c.init && !c.unreadable && c.stored.count("gRef") != 0;
    {
      // The inner scope destroys the window before the checks, since it writes its layouts back on
      // the way out.
      TStoredRef ref(dm_, c.stored, c.unreadable);
      if (c.init) ref.Init();
      if (layoutRead) {
        // The stored line says "Name" and the column is called "name", so case is ignored in
        // matching; the last number of the line is the width.
        EXPECT_EQ(ref.logic().gv().column(ref.logic().gv().columnIndex("name")).width, 333);
      }
    }
    // Indexing creates an empty list when nothing was saved, which equals the empty expectation of
    // the cases that must not write.
    EXPECT_EQ(c.stored["saved"], c.saved);
    if (layoutRead) {
      // The line comes back with the column's own spelling, in lower case, which shows that it was
      // written anew.
      EXPECT_TRUE(c.stored["gRef"].contains("col.name=0,0,1,1,333"));
    } else if (!c.saved.isEmpty()) {
      EXPECT_FALSE(c.stored["gRef"].filter("col.name=").isEmpty()) << "the columns as they are";
    } else {
      // The capital N is still there, so the section was left alone and not rewritten with the
      // same values.
      EXPECT_EQ(c.stored["gRef"], QStringList{"col.Name=0,0,1,1,333"}) << "what was stored stays";
    }
  }
}

// A window over a table that is not there yet, its layouts kept in memory.
class TLaterRef : public TfRef {
 public:
  TLaterRef(TdmBase& dm, std::map<QString, QStringList>& sections)
      : TfRef(dm, "later_list", "Later", "Select ll_id,Name from later_list", "", "",
              {"ll_id,Number,0", "Name,Name,0"}, {}, false),
        sections_(sections) {}
  // This store can be read, so if the layout is kept it is because the window had no columns and
  // not because a load failed.
  void LoadParams() override { SetLayoutStore(std::make_unique<TMemoryStore>(sections_, false)); }
  std::map<QString, QStringList>& sections_;
};

TEST_F(RefWindowTest, AFailedFirstOpenKeepsTheStoredGridLayout) {
  const QStringList layout{"col.Name=0,0,1,1,333"};
  const struct {
    const char* name;
    bool reopen;
  } cases[] = {{"closed without its columns", false}, {"reopened once the table is there", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dm_.Exec("drop table if exists later_list");
    std::map<QString, QStringList> sections{{"gRef", layout}};
    {
      TLaterRef ref(dm_, sections);
      // The table does not exist yet: the query fails, no columns are made, and the stored width
      // has nothing to apply to.
      ref.Init();
      ASSERT_EQ(ref.logic().gv().columnCount(), 0);
      if (c.reopen) {
        dm_.Exec(
            "create table later_list (ll_id integer generated by default as identity primary "
            "key, name citext)");
        // The second open succeeds and makes the columns. The layout must be applied now, although
        // the start it was read for has passed.
        ref.Reopen();
        pg::BandedModel& m = ref.logic().gv();
        ASSERT_EQ(m.columnCount(), 2);
        EXPECT_EQ(m.column(m.columnIndex("name")).width, 333) << "the stored layout applied";
      }
    }
    if (c.reopen) {
      // With its columns present the window writes its layout again, in the lower-case spelling;
      // closed without them it has to leave the section as it was, since writing then would wipe
      // it.
      EXPECT_TRUE(sections["gRef"].contains("col.name=0,0,1,1,333"))
          << sections["gRef"].join(' ').toStdString();
    } else {
      EXPECT_EQ(sections["gRef"], layout) << "what was stored stays";
    }
  }
  dm_.Exec("drop table if exists later_list");
}

// A summary the operator picks from the footer's menu is there again the
// next time the window starts.
TEST_F(RefWindowTest, TheFootersSummaryPickIsKeptWithTheLayout) {
  const struct {
    const char* item;
    TGridText text;
    pg::SummaryKind kind;
    const char* line;
  } cases[] = {
      {"footerSum", TGridText::SummarySum, pg::SummaryKind::Sum, "sum.am_id=s"},
      {"footerCount", TGridText::SummaryCount, pg::SummaryKind::Count, "sum.am_id=c"},
      {"footerNone", TGridText::SummaryNone, pg::SummaryKind::None, "sum.am_id="},
  };
  // Shared by the cases and not cleared between them, so the last case must really replace the
  // stored count with nothing and does not begin from an empty layout.
  std::map<QString, QStringList> sections;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    {
      // The first window goes out of scope, and so saves its layout, before the second one is
      // built to read it.
      TStoredRef ref(dm_, sections);
      ref.Init();
      pg::BandedModel& m = ref.logic().gv();
      ref.gv()->setFooterVisible(true);
      // The menu is handed over to the caller, so the unique_ptr deletes it together with its
      // actions.
      std::unique_ptr<QMenu> menu(ref.gv()->footerMenu(m.columnIndex("am_id")));
      auto* item = menu->findChild<QAction*>(c.item);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->text(), GridText(c.text));
      item->trigger();
      EXPECT_EQ(m.column(m.columnIndex("am_id")).footer, c.kind);
    }
    // Compares whole lines: "sum.am_id=" for no summary would not be satisfied by "sum.am_id=s".
    EXPECT_TRUE(sections["gRef"].contains(c.line)) << sections["gRef"].join(' ').toStdString();
    TStoredRef again(dm_, sections);
    again.Init();
    const pg::BandedModel& m = again.logic().gv();
    EXPECT_EQ(m.column(m.columnIndex("am_id")).footer, c.kind);
    EXPECT_TRUE(again.gv()->footerVisible());
  }
}

TEST_F(RefWindowTest, TheUserLayoutLivesInTheRegistryOfTheForm) {
  const QString section = "gRef";
  // Prepares a good line for the name and one for am_id with a word where the width belongs, so
  // that one section holds both a line to apply and a line to skip.
  TStorer::ForForm("atm_model", QString())
      ->Save(section, {"col.Name=0,0,1,1,333", "col.am_id=0,0,0,1,broken"});
  TStorer::ForForm("atm_model", QString())->Save("spInspector", {"open=1", "width=999999"});
  {
    TfRef ref(dm_, "atm_model", "Models", "Select am_id,Name from atm_model", "", "Order by Name",
              {"am_id,Number,0", "Name,Model,0"}, {}, false);
    ref.Init();
    ASSERT_TRUE(ref.LayoutsLoaded());
    pg::BandedModel& m = ref.logic().gv();
    EXPECT_EQ(m.column(m.columnIndex("name")).width, 333);
    EXPECT_NE(m.column(m.columnIndex("am_id")).width, 333) << "the damaged line is skipped";
    EXPECT_TRUE(ref.InspectorOpen());
    // Changed in memory only; the window's destruction at the end of the scope has to carry it to
    // the store, where 280 is looked for below.
    m.column(m.columnIndex("name")).width = 280;
  }
  QStringList grid, splitter;
  // A new storer for the same form reads what the window left, so the check does not depend on the
  // window's own object.
  auto storer = TStorer::ForForm("atm_model", QString());
  ASSERT_TRUE(storer->Load(section, grid));
  EXPECT_TRUE(grid.contains("col.name=0,0,1,1,280")) << grid.join(' ').toStdString();
  ASSERT_TRUE(storer->Load("spInspector", splitter));
  EXPECT_TRUE(splitter.contains("open=1"));
  EXPECT_FALSE(splitter.contains("width=999999")) << "the width is clamped";
}

// A hand-edited or damaged layout that hides every column still leaves the
// operator a column to work with.
TEST_F(RefWindowTest, AStoredLayoutHidingEveryColumnStillShowsTheFirstOne) {
  // The fourth number of each line tells whether the column is shown, and it is 0 in both.
  TStorer::ForForm("atm_model", QString())
      ->Save("gRef", {"col.am_id=0,0,0,0,100", "col.Name=0,0,1,0,100"});
  TfRef ref(dm_, "atm_model", "Models", "Select am_id,Name from atm_model", "", "Order by Name",
            {"am_id,Number,0", "Name,Model,0"}, {}, false);
  ref.Init();
  const pg::BandedModel& m = ref.logic().gv();
  // One column and no more comes back: the first of the list, am_id, while the name stays hidden
  // as stored.
  EXPECT_EQ(m.visibleColumns(), std::vector<int>{m.columnIndex("am_id")});
}

// A window given default layouts, as the main window would hand them over.
class TDefaultsRef : public TfRef {
 public:
  TDefaultsRef(TdmBase& dm, const QString& ini)
      : TfRef(dm, "atm_model", "Models", "Select am_id,Name from atm_model", "", "Order by Name",
              {"am_id,Number,0", "Name,Model,0"}, {}, false),
        ini_(ini) {}
  void LoadParams() override {
    // The defaults are handed over as the hex digits of the ini text's Latin-1 bytes, so the text
    // given to this class must stay within Latin-1. The other windows here pass an empty string,
    // meaning no defaults.
    SetLayoutStore(TStorer::ForForm(objectName(), QString::fromLatin1(ini_.toLatin1().toHex())));
  }
  QString ini_;
};

TEST_F(RefWindowTest, AUserGridLayoutThatDoesNotApplyGivesWayToTheDefault) {
  // With a word in place of the width the line cannot be applied, and it is the only line of the
  // section, so the user's layout yields nothing.
  TStorer::ForForm("atm_model", QString())->Save("gRef", {"col.Name=0,0,1,1,wide"});
  TDefaultsRef ref(dm_, "[gRef]\ncol.Name=0,0,1,1,333\n");
  ref.Init();
  pg::BandedModel& m = ref.logic().gv();
  // 333 stands only in the default layout, so this width shows where the grid took its layout
  // from.
  EXPECT_EQ(m.column(m.columnIndex("name")).width, 333);
  EXPECT_TRUE(ref.LayoutsLoaded());
}

}  // namespace
