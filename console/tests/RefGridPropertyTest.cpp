// The list windows' grid rules as a whole: random sequences of what the
// operator does in three windows over tables of different kinds of field
// (the owners list: texts; the service types: a text and two numbers; the
// objects window: texts, two date-times and a lookup key, NULLs in the
// starting rows), through the grid, the inspector and the record editor:
// filter, sort, group and shut a group, click and select, insert, click
// into the view or window to type in (which takes what another one's open
// editor holds, as on a screen), type a value or clear one and end it by
// Enter, Tab, Down or Escape or leave it in the open editor, pass through
// cells with nothing typed, post, cancel
// and Escape with no editor open, on any view of the list (the one holding
// a refused text or another), a re-read (the navigator's refresh, the
// objects window's 0x5F5) after another console changed a row, Delete;
// hide a view (the inspector's button, Ctrl+I, its splitter dragged shut,
// the record editor closed or left for the grid); an insert or the
// navigator's Edit left untouched, then a move, another insert, a refresh
// or the close; every question answered Yes, No or Cancel, the close's
// over a text typed and not entered too. A run may open a second
// window beside the first, the two sharing the record editor, and switch
// between them; a window is closed, freed and opened again from the menu;
// 0x5F5 and the poll re-read the objects window while a value is half
// typed, and typing goes on after; half-typed and refused texts are ended
// by every key; Up, Down, PgUp, PgDn and the wheel go over every kind of
// row. Checked after every step, in every window of the run:
// - moving, scrolling or a re-read nobody asked for writes nothing and
//   ends no typing (the editor open before stays open with its text);
// - a value typed lands only in the record it was typed for; a refused
//   text stays in its editor, said so, until mended or given up; hiding
//   the view it is in keeps the view shown, says why and puts the focus
//   back in its editor; Escape on any view of the list gives it up;
// - the first key that changes a text puts its record in edit; the
//   navigator's Post and Cancel are live exactly while a record is in
//   edit or insert;
// - an insert or edit in progress stays the current record until it is
//   posted or cancelled, and keeps every value entered into it;
// - otherwise the data set stands on the row the grid shows focused, or on
//   none (once a refused text that held it elsewhere goes, too); the grid
//   shows no row of a record given up; the selection holds only rows in
//   sight;
// - a row nobody wrote (typed, posted, deleted, changed by the other
//   console) is stored as it was: passing through cells writes nothing and
//   starts no edit;
// - a posted record holds exactly what was entered, NULL where a value was
//   cleared, and the rest as it was; Post stores a text typed and not
//   entered too;
// - a value typed and given up with Escape is neither stored nor held, and
//   Escape with no editor open cancels the record;
// - a record with nothing changed (an insert or edit left untouched) is
//   never stored and never asked or told about: a move, an insert, a
//   refresh or the close gives it up;
// - a value entered, or typed and left in an open editor, is never dropped
//   without a box that says why; a re-read and a Delete over a pending
//   change ask first (Yes posts, No drops, Cancel keeps it and does
//   nothing else); so does the close, over a text typed and not entered
//   in a cell as over one entered (Yes stores it, No gives it up, Cancel
//   keeps the window with the text in its editor), and only then;
// - Delete removes exactly the rows in sight that were selected, else the
//   focused one; after a post the record stands where a re-read puts it;
//   after a cancelled insert the focus is back on the row it started from.
// RapidCheck shrinks a failing sequence to the shortest; a fixed seed and
// bounded runs keep it the same in every build.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/state.h>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTime>
#include <QPointer>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QWheelEvent>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "ListHand.h"
#include "OperatorHand.h"
#include "ado/Connection.h"
#include "grid/FieldEditor.h"
#include "grid/LookupCombo.h"
#include "grid/Messages.h"
#include "RefDbWindow.h"
#include "registry/RegKey.h"
#include "uFormat.h"
#include "uForms.h"
#include "uGridTexts.h"
#include "uMessages.h"
#include "uPrompter.h"
#include "uRequest.h"
#include "uStorer.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace gridprop {

enum class TKind { Text, Int, DateTime, Lookup };

struct TFieldDef {
  QString name;
  TKind kind;
};

// A window the test drives, the table under it and what the operator may
// do there.
struct TProfile {
  const char* title;
  const char* menuItem;
  const char* form;
  QString table, key;
  std::vector<TFieldDef> fields;
  QString filterField;
  std::vector<QString> filterTexts;
  std::vector<QString> sortFields;
  QString groupField;
  bool inserts = true, deletes = true, message5F5 = false;
  // The other console's statements: %1 the row's key, %2 a new text.
  QString renameSql, insertSql, deleteSql;
  QString freshRows;
  QString layoutKey;
};

// The owners the lookups list, by key.
const std::vector<std::pair<int, QString>> kOwners = {
    {1, "Acme"}, {2, "Bravo"}, {3, "Acorn"}, {4, "Zed"}};
const char* const kOwnerRows =
    "insert into atm_owner (ao_id, name, person) overriding system value values"
    " (1, 'Acme', 'Ivanov'), (2, 'Bravo', 'Ivanov'), (3, 'Acorn', 'Petrov'), (4, 'Zed', null);"
    "select setval(pg_get_serial_sequence('atm_owner', 'ao_id'), 4);";

const std::vector<TProfile>& profiles() {
  static const std::vector<TProfile> all = {
      {"owners",
       "miAtmOwner",
       "atm_owner",
       "atm_owner",
       "ao_id",
       {{"name", TKind::Text}, {"person", TKind::Text}, {"phone", TKind::Text},
        {"mail", TKind::Text}},
       "name",
       {"", "a", "ac", "o", "z"},
       {"name", "person"},
       "person",
       true,
       true,
       false,
       "update atm_owner set name = '%2' where ao_id = %1",
       "insert into atm_owner (name, person) values ('%2', 'Petrov')",
       "delete from atm_owner where ao_id = %1",
       QString("delete from atm_list; delete from atm_owner;") + kOwnerRows,
       "atm_owner"},
      {"service types",
       "miAtmServiceType",
       "atm_service_type",
       "atm_service_type",
       "ast_id",
       {{"name", TKind::Text}, {"arrival", TKind::Int}, {"recovery", TKind::Int}},
       "name",
       {"", "a", "s", "z"},
       {"name", "arrival"},
       "recovery",
       true,
       true,
       false,
       "update atm_service_type set name = '%2' where ast_id = %1",
       "insert into atm_service_type (name, arrival) values ('%2', 5)",
       "delete from atm_service_type where ast_id = %1",
       "delete from atm_list; delete from atm_service_type;"
       "insert into atm_service_type (ast_id, name, arrival, recovery) overriding system value"
       " values (1, 'Fast', null, null), (2, 'Slow', 48, 72), (3, 'Same day', 8, null);"
       "select setval(pg_get_serial_sequence('atm_service_type', 'ast_id'), 3)",
       "atm_service_type"},
      {"objects",
       "miRequest",
       "fRequest",
       "atm_list",
       "id",
       {{"Location", TKind::Text}, {"al_Object", TKind::Text}, {"Bind", TKind::DateTime},
        {"Dead", TKind::DateTime}, {"ao_id", TKind::Lookup}},
       "Location",
       {"", "street", "1", "z"},
       {"Name", "Location"},
       "ao_id",
       false,
       false,
       true,
       "update atm_list set location = '%2' where id = %1",
       "insert into atm_list (ac_id, terminal_id, name, location) values"
       " ((select coalesce(max(ac_id), 0) + 1 from atm_list), 'T9', 'New %2', '%2')",
       "delete from atm_list where id = %1",
       QString("delete from operator_log; delete from atm_request; delete from fail_atm;"
               "delete from atm_list; delete from atm_owner;"
               "update sys_constant set BaseState = 1, LastRequest = null;") +
           kOwnerRows +
           "insert into atm_list (id, ac_id, terminal_id, name, location, al_object, bind, dead,"
           " ao_id) overriding system value values"
           " (1, 11, 'T11', 'A working', 'Street 1', null, null, null, null),"
           " (2, 22, 'T22', 'B new', 'Street 2', 'Hall', '2000-01-01', null, 1),"
           " (3, 33, 'T33', 'C removed', null, null, '2000-01-01', '2001-01-01 10:20:30', 3),"
           " (4, 44, 'T44', 'D later', 'Zoo 4', 'Gate', null, '2030-05-06 07:08:09', null);"
           "select setval(pg_get_serial_sequence('atm_list', 'id'), 4)",
       "fRequest"},
  };
  return all;
}

// Values as the test compares them: NULL and an empty text alike, numbers
// and keys by value, date-times to the second.
const QString kNull = "<null>";
const QString kRefused = "<refused>";  // what a refused text stands for
QString canon(const QVariant& v, TKind kind) {
  if (v.isNull() || !v.isValid()) return kNull;
  switch (kind) {
    case TKind::Text:
      return v.toString().isEmpty() ? kNull : v.toString();
    case TKind::Int:
    case TKind::Lookup: {
      bool ok = false;
      const qlonglong n = v.toLongLong(&ok);
      return ok ? QString::number(n) : "<not a number: " + v.toString() + ">";
    }
    case TKind::DateTime:
      return v.toDateTime().toString("yyyy-MM-dd hh:mm:ss");
  }
  return v.toString();
}

// What the operator types for the n-th value of a kind, and what it stands for.
struct TTyped {
  QString text;   // empty: the value cleared
  QString value;  // canon
  bool unique = true;
  bool refused = false;  // no value of its field: it stays in its editor
};
TTyped typedValue(TKind kind, const QString& stem, int n, bool clear) {
  if (clear) return {QString(), kNull, false};
  switch (kind) {
    case TKind::Text:
      return {stem + QString::number(n), stem + QString::number(n)};
    case TKind::Int:
      return {QString::number(100 + n), QString::number(100 + n)};
    case TKind::DateTime: {
      const QDateTime at = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)).addSecs(qint64(n) * 90061);
      return {at.toString("dd.MM.yyyy hh:mm:ss"), at.toString("yyyy-MM-dd hh:mm:ss")};
    }
    case TKind::Lookup: {
      const auto& owner = kOwners[size_t(n) % kOwners.size()];
      return {owner.second, QString::number(owner.first), false};
    }
  }
  return {};
}

// The text box of an open editor (a line editor, a spin or date box's, a
// lookup box's), and the widget keys go to.
QLineEdit* lineOf(QWidget* editor) {
  if (editor == nullptr) return nullptr;
  if (auto* line = qobject_cast<QLineEdit*>(editor)) return line;
  return editor->findChild<QLineEdit*>();
}
QWidget* keyTarget(QWidget* editor) {
  if (qobject_cast<QAbstractSpinBox*>(editor) != nullptr) return editor;
  QLineEdit* line = lineOf(editor);
  return line != nullptr ? line : editor;
}
// Replaces the editor's text with text (clears it for an empty one).
void typeInto(QWidget* editor, const QString& text) {
  QWidget* target = keyTarget(editor);
  target->setFocus();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
    spin->selectAll();
  else if (QLineEdit* line = lineOf(editor))
    line->selectAll();
  QTest::keyClick(target, Qt::Key_Delete);
  if (!text.isEmpty()) {
    if (QLineEdit* line = lineOf(editor)) line->setCursorPosition(0);
    QTest::keyClicks(target, text);
  }
}

using TRow = std::map<QString, QString>;  // field -> canon

// Answers the questions by what they ask, and keeps what was asked.
class TAnsweringPrompter : public TPrompter {
 public:
  TModalResult save = TModalResult::Yes;        // 805
  TModalResult deleteRows = TModalResult::Yes;  // the grid's delete question
  TModalResult drop = TModalResult::No;         // 806
  QStringList texts;
  int saveAsked = 0, deleteAsked = 0;
  QStringList saveTexts;

  void clear() {
    texts.clear();
    saveTexts.clear();
    saveAsked = deleteAsked = 0;
  }
  TModalResult message(TMsgKind, const QString& text, int buttons) override {
    texts << text;
    if (text == GridText(TGridText::GridDeleteQuestion) ||
        text == GridText(TGridText::GridDeleteSelectedQuestion)) {
      ++deleteAsked;
      return deleteRows;
    }
    if (text == Txt(806)) return drop;
    if (buttons == (mbYes | mbNo | mbCancel)) {
      ++saveAsked;
      saveTexts << text;
      return save;
    }
    if (buttons & mbOK) return TModalResult::OK;
    return TModalResult::Cancel;
  }
  bool input(const QString&, const QString&, QString&, const QString&) override { return false; }
  std::optional<QString> selectFolder(const QString&) override { return std::nullopt; }
  // The boxes that only tell (a refusal, a server's text); from the delete
  // question on, the delete's own.
  QStringList told(bool fromDelete = false) const {
    QStringList out;
    bool asked = !fromDelete;
    for (const QString& t : texts) {
      asked = asked || t == GridText(TGridText::GridDeleteQuestion) ||
              t == GridText(TGridText::GridDeleteSelectedQuestion);
      if (asked && t != GridText(TGridText::GridDeleteQuestion) &&
          t != GridText(TGridText::GridDeleteSelectedQuestion) && !saveTexts.contains(t) &&
          t != Txt(806))
        out << t;
    }
    return out;
  }
};

TModalResult answerOf(int i) {
  return i == 0 ? TModalResult::Yes : i == 1 ? TModalResult::No : TModalResult::Cancel;
}
const char* answerName(TModalResult r) {
  return r == TModalResult::Yes ? "Yes" : r == TModalResult::No ? "No" : "Cancel";
}

// The record being inserted or edited, and what was entered into it.
struct TSession {
  bool insert = false;
  QString key;         // an edit's key
  int generation = 0;  // an insert's: the data set's rows as it began
  QString priorKey;    // an insert's: the record current when it began
  TRow entered;
  // Typed and left in an open editor, which takes it when the focus leaves.
  TRow pending;
};

// What a step may do, and what the operator did in it.
struct TStep {
  bool mayEnd = false;   // it may post the record (or move on, which posts)
  bool cancels = false;  // it may cancel or delete it
  bool mustCancel = false;  // Escape with no editor, the navigator's Cancel
  bool posts = false;       // the navigator's or the record editor's Post
  // A value typed: into which field, what it stands for, whether the key
  // that ended it enters it, or leaves it open, or gives it up.
  QString field;
  TTyped typed;
  bool typing = false;
  bool enters = false;
  bool intoCurrent = false;  // typed into the data set's current record
  bool leftOpen = false;
  bool abandoned = false;  // Escape in the open editor
  bool passes = false;     // keys through cells with nothing typed
  bool deletes = false;
  bool inEditor = false;  // the Delete key went into an open cell editor
  bool rereads = false;
  // A re-read nobody asked for (a message, the poll) and the wheel: they
  // change nothing and end no typing, so the editor open before stays open
  // with its text and the record in edit stays so.
  bool unasked = false;
  bool scrolls = false;
  // It may end a refused text left open (Escape in it, the window closed).
  bool mayDropRefused = false;
  // A filter, or a sort or grouping that places the rows anew under one:
  // either may hide the record a refused text was typed for.
  bool filters = false;
  bool closes = false;  // the window closed, which drops the grid's open cell
  bool closed = false;  // it did close (and was opened again)
  // A view hidden (hides: the inspector, the record editor) or left for
  // the grid: a refused text typed there keeps it shown.
  QPointer<QWidget> keeps;
  bool hides = false;
  bool escapes = false;  // Escape on a view of the list
  // A move, an insert, a refresh or the close over the record: one with
  // nothing changed is given up.
  bool settles = false;
  bool keyChanged = false;  // the keys typed changed the editor's text
  std::string fault;    // what act saw go wrong itself
  // The other console's change in this step: the row it touched, and a
  // row it added (by its text).
  QString otherKey, otherText;
  QPointer<QWidget> editor;  // the editor typed into
  TTyped rest;               // half typed: what the text is on the way to
  bool tried = false;        // ended by a key that takes what is typed
};

// A value typed and left in its open editor.
struct TPendingOpen {
  QString field, value;
  bool unique;
  QString key;
  QPointer<QWidget> editor;
  QString text;  // what it shows
  bool changes;  // it differs from what the row held
  bool refused = false;  // no value of its field: whatever would take it stops
  TTyped rest;           // what the operator is on the way to (the text typed on)
};

// A list window of the run and what the model knows of it.
struct TWindowState {
  const TProfile* p = nullptr;
  TListHand list{nullptr};
  std::optional<TSession> session;
  std::optional<TPendingOpen> pendingOpen;
};

class TGridSut {
 public:
  // The windows of the run, the first one the operator's; they share the
  // record editor.
  TGridSut(std::vector<TWindowState> windows, TAnsweringPrompter& prompter,
           platform::ado::Connection& second)
      : w_(windows.front()), prompter_(prompter), second_(second) {
    others_.assign(windows.begin() + 1, windows.end());
    for (const TWindowState& w : windows) trail_ << w.p->title << " window; ";
  }
  // The operator turns to the other window of the run.
  void switchWindow() {
    if (others_.empty()) return;
    std::swap(w_, others_.front());
  }
  size_t windowCount() const { return others_.size() + 1; }
  // Opens the profile's window from the menu again.
  std::function<TfRef*(const TProfile&)> reopen;
  const TPendingOpen* pendingOpen() const { return pendingShown() ? &*w_.pendingOpen : nullptr; }
  // The operator's window freed and opened again as another: the check
  // then finds the old one's edit and editors gone.
  void reopened(TfRef* ref) { w_.list.ref = ref; }

  const TProfile& profile() const { return *w_.p; }
  TListHand& list() { return w_.list; }
  TfRequest* objects() const { return dynamic_cast<TfRequest*>(w_.list.ref); }
  platform::ado::Connection& second() { return second_; }
  TAnsweringPrompter& prompter() { return prompter_; }
  pg::DataSet& data() { return w_.list.data(); }
  pg::BandedModel& model() { return w_.list.model(); }
  int nextToken() { return ++tokens_; }
  TfRefRcd* editor() const {
    TfRefRcd* e = RecordEditorIfMade();
    return (e != nullptr && e->isVisible() && e->Opener() == w_.list.ref) ? e : nullptr;
  }
  const TFieldDef& fieldDef(const QString& name) const {
    for (const TFieldDef& f : w_.p->fields)
      if (f.name == name) return f;
    return w_.p->fields.front();
  }
  QString keyOf(int record) {
    return record < 0 || record >= data().recordCount()
               ? QString()
               : canon(data().originalValue(record, w_.p->key), TKind::Int);
  }
  // The stored rows' keys, the session's left out.
  std::vector<QString> otherKeys() {
    std::vector<QString> out;
    for (const auto& [key, row] : stored())
      if ((!w_.session || w_.session->insert || w_.session->key != key) &&
          (!pendingShown() || w_.pendingOpen->key != key))
        out.push_back(key);
    return out;
  }
  // The editor that holds a value typed and not entered.
  bool anyEditorOpen() {
    return pg::openEditorOf(w_.list.ref->gv()) != nullptr ||
           pg::openEditorOf(w_.list.ref->vg()) != nullptr ||
           (editor() != nullptr && pg::openEditorOf(editor()->vg()) != nullptr);
  }

  // key -> field -> value, as stored.
  std::map<QString, TRow> stored() const {
    std::map<QString, TRow> out;
    QStringList names;
    for (const TFieldDef& f : w_.p->fields) names << f.name;
    QSqlQuery q(w_.list.data().database());
    if (!q.exec("select " + w_.p->key + ", " + names.join(", ") + " from " + w_.p->table)) return out;
    while (q.next()) {
      TRow row;
      for (size_t f = 0; f < w_.p->fields.size(); ++f)
        row[w_.p->fields[f].name] = canon(q.value(int(f) + 1), w_.p->fields[f].kind);
      out[canon(q.value(0), TKind::Int)] = row;
    }
    return out;
  }

  // What act does may tell the step more (the editor it typed into).
  void run(const std::string& what, TStep&& step, const std::function<void()>& act) {
    run(what, step, act);
  }
  void run(const std::string& what, TStep& step, const std::function<void()>& act) {
    trail_ << what << "; ";
    const TBefore b = capture(step);
    std::vector<TBefore> parked;
    for (TWindowState& w : others_) {
      std::swap(w_, w);
      parked.push_back(capture(TStep{}));
      std::swap(w_, w);
    }
    prompter_.clear();
    act();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    check(step, b, false);
    // The other windows: nothing of theirs moved, typed or posted.
    for (size_t i = 0; i < others_.size(); ++i) {
      std::swap(w_, others_[i]);
      check(TStep{}, parked[i], true);
      std::swap(w_, others_[i]);
    }
    trail_ << "[" << describe() << "]; ";
  }

 private:
  struct TBefore {
    std::optional<TSession> session;
    std::map<QString, TRow> rows;
    std::set<QString> doomed;
    QString focusedKey, currentKey;
    bool browse;
    bool editorOpen;
    QString field;
    int generation;
    bool changeOpen;  // that value differs from what the row holds
    bool sessionDoomed;
    bool refusedOpen;  // the value left open is refused
    TRow buffer;       // the record in edit as it stands
    bool refusedKept;  // that refused value is in the view the step hides or leaves
    bool refusedInEditor;  // or in the record editor
  };

  TBefore capture(const TStep& step) {
    const std::optional<TSession> before = w_.session;
    const std::map<QString, TRow> rowsBefore = stored();
    const std::set<QString> doomed =
        step.deletes && !step.inEditor ? inSightToDelete() : std::set<QString>{};
    // The record in edit is itself what Delete takes.
    bool sessionDoomed = false;
    if (step.deletes && !data().isBrowse()) {
      std::vector<int> records = model().selectedRecords();
      if (records.empty() && model().focusedRecord() >= 0)
        records.push_back(model().focusedRecord());
      for (int r : records) sessionDoomed = sessionDoomed || r == data().current();
    }
    const QString focusedBefore = keyOf(model().focusedRecord());
    const QString currentBefore = keyOf(data().current());
    const bool browseBefore = data().isBrowse();
    const bool editorBefore = pendingShown();
    const bool changeOpen = editorBefore && w_.pendingOpen->changes;
    const int generation = data().generation();
    // What the typed field held before (for Escape in its editor).
    QString fieldBefore;
    if (step.typing) fieldBefore = heldValue(step.field, focusedBefore, rowsBefore);
    TRow buffer;
    if (!browseBefore)
      for (const TFieldDef& f : w_.p->fields) buffer[f.name] = bufferValue(f.name);
    const bool refusedOpen = editorBefore && w_.pendingOpen->refused;
    const bool refusedKept =
        refusedOpen && step.keeps != nullptr && step.keeps->isAncestorOf(w_.pendingOpen->editor);
    const TfRefRcd* shared = RecordEditorIfMade();
    const bool refusedInEditor =
        refusedOpen && shared != nullptr && shared->isAncestorOf(w_.pendingOpen->editor);
    return TBefore{before,        rowsBefore,   doomed,      focusedBefore, currentBefore,
                   browseBefore,  editorBefore, fieldBefore, generation,    changeOpen,
                   sessionDoomed, refusedOpen,  buffer,      refusedKept,   refusedInEditor};
  }

  // The value a field holds for the operator: the edit buffer's while
  // editing, else the focused row's as stored.
  QString heldValue(const QString& field, const QString& focusedKey,
                    const std::map<QString, TRow>& rows) {
    if (!data().isBrowse()) return canon(data().fieldValue(field), fieldDef(field).kind);
    const auto it = rows.find(focusedKey);
    return it == rows.end() ? kNull : it->second.at(field);
  }
  QString bufferValue(const QString& field) {
    return canon(data().fieldValue(field), fieldDef(field).kind);
  }

  // The data set's state, its current record's key and the grid's focused
  // record, for the trail of a failure.
  std::string describe() {
    pg::DataSet& d = data();
    const char* states[] = {"closed", "browse", "edit", "insert"};
    auto key = [&](int r) {
      const QString k = keyOf(r);
      return r < 0                       ? std::string("none")
             : k.isEmpty() || k == kNull ? std::string("new")
                                         : k.toStdString();
    };
    return std::string(states[int(d.state())]) + " on " + key(d.current()) + ", focused " +
           key(model().focusedRecord());
  }
  static std::string rowText(const TRow& row) {
    QStringList out;
    for (const auto& [f, v] : row) out << f + "=" + v;
    return out.join(", ").toStdString();
  }
  void fail(const std::string& why) {
    RC_FAIL(std::string(w_.p->title) + " window: " + why + "\n  boxes: " + prompter_.texts.join(" | ").toStdString() + "\n  after: " +
            trail_.str() + "[" + describe() + "]");
  }

  bool onSession(const TSession& s) {
    pg::DataSet& d = data();
    if (s.insert) return d.state() == pg::DataSet::State::Insert && d.generation() == s.generation;
    return d.state() == pg::DataSet::State::Edit && d.current() >= 0 && keyOf(d.current()) == s.key;
  }
  // The rows in sight that Delete is to take: the selected ones, else the
  // focused one; by their keys (a new record has none).
  std::set<QString> inSightToDelete() {
    std::vector<int> records = model().selectedRecords();
    if (records.empty() && model().focusedRecord() >= 0) records.push_back(model().focusedRecord());
    std::set<QString> keys;
    for (int r : records) {
      const QString k = keyOf(r);
      if (!k.isEmpty() && k != kNull) keys.insert(k);
    }
    return keys;
  }
  // The value of a field, entered or taken from an open editor.
  static bool fieldHolds(const QString& got, const QString& field, const TSession& s) {
    const auto e = s.entered.find(field);
    const auto p = s.pending.find(field);
    return (e != s.entered.end() && got == e->second) || (p != s.pending.end() && got == p->second);
  }
  // A posted row: what was entered (or an open editor held), and every
  // other field as it was.
  static bool postedExactly(const TRow& row, const TSession& s, const TRow* was) {
    for (const auto& [field, value] : row) {
      const bool touched = s.entered.count(field) > 0 || s.pending.count(field) > 0;
      // A value still in its open editor may not be in the record yet.
      const bool open = s.entered.count(field) == 0 && s.pending.count(field) > 0;
      const QString old = was != nullptr ? was->at(field) : kNull;
      if (touched) {
        if (!fieldHolds(value, field, s) && !(open && value == old)) return false;
      } else if (was != nullptr ? value != was->at(field) : value != kNull) {
        return false;
      }
    }
    return true;
  }
  static bool sameEntries(const TSession& a, const TSession& b) {
    return a.entered == b.entered;
  }
  // Nothing entered or typed into the record differs from what it held
  // when the edit or insert began (a new record: empty): a move, an
  // insert, a re-read or the close gives it up unasked instead of posting.
  static bool changesNothing(const TSession& s, const TRow* was) {
    for (const TRow* values : {&s.entered, &s.pending})
      for (const auto& [field, value] : *values)
        if (value != (was != nullptr ? was->at(field) : kNull)) return false;
    return true;
  }
  // The same when a text typed over a value entered was taken last, so
  // that it stands for its field.
  static bool changesNothingTaken(const TSession& s, const TRow* was) {
    TRow last = s.entered;
    for (const auto& [field, value] : s.pending) last[field] = value;
    for (const auto& [field, value] : last)
      if (value != (was != nullptr ? was->at(field) : kNull)) return false;
    return true;
  }

  void check(const TStep& step, const TBefore& b, bool parked) {
    adoptReopened();
    pg::DataSet& d = data();
    pg::BandedModel& m = model();
    const std::map<QString, TRow> rowsAfter = stored();
    const QStringList told = prompter_.told();
    const bool asked805 = prompter_.saveAsked > 0;
    const TModalResult answer805 = prompter_.save;

    // The question about unsaved changes names the window.
    for (const QString& t : prompter_.saveTexts)
      if (!parked && t != FormatText(Txt(805), {w_.list.ref->windowTitle()}))
        fail("the question about unsaved changes does not name the window: " + t.toStdString());

    for (int r : m.selectedRecords())
      if (m.rowOfRecord(r) < 0) fail("a selected record is not in sight");
    // A refused text keeps its record current, in sight or not (a filter
    // may hide it), until the operator mends it or gives it up.
    const bool refusedKept = w_.pendingOpen && w_.pendingOpen->refused && pendingShown();
    if (d.isBrowse() && d.current() != m.focusedRecord() && !refusedKept)
      fail("the data set stands on record " + std::to_string(d.current()) +
           ", the grid shows record " + std::to_string(m.focusedRecord()) + " focused");
    // A refused text given up over a stored record, with rows in sight,
    // leaves one focused, as a filter does. (None before it, after a click
    // on a group row or over an insert it began, stays none.)
    const bool heldStored = b.refusedOpen && rowsAfter.count(b.currentKey) > 0;
    if (heldStored && d.isBrowse() && !refusedKept && m.rowCount() > 0 && m.focusedRow() < 0)
      fail("rows are in sight and none is focused");
    for (int row = 0; row < m.rowCount(); ++row)
      if (m.row(row).kind == pg::BandedModel::Row::Data && m.row(row).record >= d.recordCount())
        fail("the grid shows row " + std::to_string(row) + " of no record");
    // Post and Cancel are live exactly while a record is in edit or
    // insert, in the window and in the record editor shown for it.
    std::vector<pg::Navigator*> navigators{w_.list.ref->nvRef()};
    if (editor() != nullptr) navigators.push_back(editor()->nav());
    for (pg::Navigator* nav : navigators)
      for (const auto button : {pg::Navigator::Post, pg::Navigator::Cancel})
        if (nav->button(button)->isEnabled() == d.isBrowse())
          fail(
              std::string(nav == navigators.front() ? "the navigator's " : "the record editor's ") +
              (button == pg::Navigator::Post ? "Post" : "Cancel") +
              (d.isBrowse() ? " is live over a record in browse"
                            : " is dead over a record in edit"));
    // The first key that changes a text puts its record in edit.
    if (step.typing && step.keyChanged && step.leftOpen && step.intoCurrent &&
        step.editor != nullptr && step.editor->isVisible() && d.isBrowse())
      fail("the keys that changed the text of " + step.field.toStdString() +
           " left its record in browse");

    const bool kept = b.session && onSession(*b.session);
    if (!step.fault.empty()) fail(step.fault);
    // Moving, scrolling or a re-read nobody asked for ends no typing and
    // writes nothing.
    const bool quiet = step.unasked || step.scrolls;
    if (quiet && b.editorOpen && !pendingShown())
      fail(std::string(step.unasked ? "a re-read nobody asked for" : "the wheel") +
           " ended the typing of " + w_.pendingOpen->field.toStdString() + " (" +
           w_.pendingOpen->text.toStdString() + ")");
    if (quiet && b.session && !kept)
      fail(std::string(step.unasked ? "a re-read nobody asked for" : "the wheel") +
           " posted or left the record in edit");
    if (step.unasked && (!b.browse || b.editorOpen) && d.generation() != b.generation)
      fail("a re-read nobody asked for read the rows while the operator was typing or editing");
    if ((quiet || (step.passes && !b.editorOpen)) && !b.browse && !d.isBrowse() && kept)
      for (const auto& [field, value] : b.buffer)
        if (bufferValue(field) != value)
          fail("moving or scrolling changed " + field.toStdString() + " of the record in edit from " +
               value.toStdString() + " to " + bufferValue(field).toStdString());
    // A refused text stops whatever would take it: it stays in its editor.
    // Only a filter that hides its record (or rows placed anew under one)
    // may drop it, saying why.
    const bool hiddenSaid = step.filters && told.contains(pg::message(pg::Message::InvalidInput));
    // So may the record editor shown for another window, saying why.
    const TfRefRcd* shared = RecordEditorIfMade();
    const bool editorTaken = b.refusedInEditor && shared != nullptr && shared->isVisible() &&
                             shared->Opener() != w_.list.ref &&
                             told.contains(pg::message(pg::Message::InvalidInput));
    if (b.refusedOpen && !step.mayDropRefused && step.editor != w_.pendingOpen->editor &&
        !pendingShown() && !hiddenSaid && !editorTaken)
      fail("the refused text " + w_.pendingOpen->text.toStdString() + " in " +
           w_.pendingOpen->field.toStdString() + " was taken or dropped");
    if (b.refusedOpen && pendingShown() && b.session && !kept)
      fail("the record was posted or left while a refused text stayed in its editor");
    // Hiding or leaving the view a refused text is in keeps it shown, says
    // why and puts the focus back in its editor; another view hides
    // saying nothing.
    if (b.refusedKept) {
      const std::string text = w_.pendingOpen->text.toStdString();
      TfRef* ref = w_.list.ref;
      const bool inspector = step.keeps == ref->vg();
      const bool shown =
          step.keeps != nullptr && step.keeps->isVisible() && step.keeps->width() > 0 &&
          (!inspector ||
           (ref->InspectorOpen() && ref->findChild<QToolButton*>("btInspector")->isChecked()));
      if (!shown) fail("the view holding the refused text " + text + " was hidden");
      if (!pendingShown()) fail("hiding or leaving its view dropped the refused text " + text);
      if (!told.contains(pg::message(pg::Message::InvalidInput)))
        fail("hiding or leaving its view over the refused text " + text + " said nothing");
      QWidget* focus = QApplication::focusWidget();
      const QWidget* open = w_.pendingOpen->editor;
      if (open != nullptr && focus != open && !open->isAncestorOf(focus))
        fail("the focus is not back in the editor of the refused text " + text + " but on " +
             (focus != nullptr ? focus->metaObject()->className() : "nothing"));
    } else if (step.hides && step.keeps != nullptr) {
      const bool hidden = step.keeps == w_.list.ref->vg() ? !w_.list.ref->InspectorOpen()
                                                          : !step.keeps->isVisible();
      if (!hidden) fail("the view was not hidden");
      // (A text typed over no record has none to go into, and says so.)
      if (!told.isEmpty() && !(b.browse && b.currentKey.isEmpty()))
        fail("hiding a view said " + told.join(" | ").toStdString());
    }
    // Escape on any view of the list gives its refused text up.
    if (step.escapes && b.refusedOpen && (pendingShown() || d.typing()))
      fail("Escape left the refused text " + w_.pendingOpen->text.toStdString() + " in " +
           w_.pendingOpen->field.toStdString());
    if (step.typing && step.typed.refused && !step.abandoned && step.editor != nullptr) {
      if (lineOf(step.editor) == nullptr || !step.editor->isVisible())
        fail("a refused text was dropped, its editor closed");
      else if (step.tried && told.isEmpty())
        fail("a refused text was ended and no box said why");
    }
    // A re-read over a change not yet saved posts it first (the refresh and
    // 0x5F5 do, the record then checked as posted below) or asks.
    // (A value taken into an empty list starts an insert, which changes the
    // rows too; its refused post says why and nothing is read.)
    if (step.rereads && d.generation() != b.generation && !asked805 && told.isEmpty() &&
        !d.isBrowse() &&
        ((b.session && !b.session->entered.empty()) || b.changeOpen))
      fail("the rows were read again over a change not yet saved, and nothing was asked");
    const bool ended = b.session && !kept;
    const bool givenUp = ended && (step.mustCancel || (step.cancels && !step.deletes) ||
                                   (asked805 && answer805 == TModalResult::No));
    // The step's own value entered into the record it ended.
    std::optional<TSession> endedWith = b.session;
    if (endedWith && step.enters && step.intoCurrent) {
      endedWith->entered[step.field] = step.typed.value;
      endedWith->pending.erase(step.field);
    }
    // A refused text dropped with a box that says why (a view showing
    // other rows closed its editor) leaves nothing of itself.
    const bool droppedRefused = endedWith && b.refusedOpen && !pendingShown() &&
                                told.contains(pg::message(pg::Message::InvalidInput));
    if (droppedRefused) endedWith->pending.erase(w_.pendingOpen->field);
    // Escape gives the open editor's text up, and with it an edit that this
    // text alone began.
    if (endedWith && step.abandoned) endedWith->pending.erase(step.field);
    const auto startedFrom =
        endedWith && !endedWith->insert ? b.rows.find(endedWith->key) : b.rows.end();
    const bool untouched =
        ended && !step.deletes &&
        changesNothing(*endedWith, startedFrom == b.rows.end() ? nullptr : &startedFrom->second);
    const bool cancelled = givenUp || untouched;
    const bool mayEnd = step.mayEnd || (asked805 && answer805 != TModalResult::Cancel);
    if (b.session && !mayEnd && !step.cancels && !kept &&
        !(untouched && (droppedRefused || step.abandoned)))
      fail("the record being edited was posted or left without the operator");
    if (asked805 && answer805 == TModalResult::Cancel && b.session && !kept)
      fail("Cancel to the question about unsaved changes did not keep the edit");
    // What the record held when its edit began.
    const auto sessionFrom =
        b.session && !b.session->insert ? b.rows.find(b.session->key) : b.rows.end();
    const TRow* sessionWas = sessionFrom == b.rows.end() ? nullptr : &sessionFrom->second;
    const bool changedBefore = (b.editorOpen && w_.pendingOpen->changes) ||
                               (b.session && !changesNothing(*b.session, sessionWas));
    // The close asks about a change, entered or typed and not entered, and
    // only then: Yes stores it (a refused text keeps the window, saying
    // why), No gives it up, Cancel keeps the window with its text.
    if (step.closes) {
      if (changedBefore && !asked805 && told.isEmpty())
        fail("the close dropped a change not yet saved, and nothing was asked");
      if (!changedBefore && !b.editorOpen && asked805)
        fail("the close asked about a record with nothing changed");
      if (asked805) {
        const bool refusedYes = answer805 == TModalResult::Yes && b.refusedOpen;
        const bool stays = answer805 == TModalResult::Cancel || refusedYes;
        if (stays && step.closed)
          fail(std::string(answerName(answer805)) +
               " to the question at the close closed the window");
        // (The question takes the focus from the record editor, whose
        // text goes into the record.)
        const TPendingOpen* o = b.editorOpen ? &*w_.pendingOpen : nullptr;
        const bool inGrid =
            o != nullptr && o->editor != nullptr && w_.list.ref->gv()->isAncestorOf(o->editor);
        const bool held = o != nullptr && !inGrid && !d.isBrowse() &&
                          bufferValue(o->field) == o->value &&
                          (o->key.isEmpty() || o->key == keyOf(d.current()));
        if (stays && o != nullptr && !pendingShown() && !held)
          fail(std::string(answerName(answer805)) +
               " to the question at the close did not keep the text typed in " +
               o->field.toStdString());
        if (refusedYes && !told.contains(pg::message(pg::Message::InvalidInput)))
          fail("Yes at the close over a refused text did not say why it stays");
        if (!stays && !step.closed && told.isEmpty())
          fail(std::string(answerName(answer805)) +
               " to the question at the close kept the window");
      }
    }
    // A record with nothing changed is given up by a move, an insert, a
    // refresh or the close: nothing asked or told, nothing written (below).
    if (step.settles && b.session && !b.editorOpen && !changedBefore) {
      if (kept)
        fail(std::string("the ") + (b.session->insert ? "insert" : "edit") +
             " with nothing changed is still open");
      if (asked805 || !told.isEmpty())
        fail("a record with nothing changed was asked or told about: " +
             prompter_.texts.join(" | ").toStdString());
    }
    if (step.mustCancel && b.session && !d.isBrowse() && told.isEmpty() && kept)
      fail("the record in edit was not cancelled");
    if (kept) {
      for (const auto& [field, value] : b.session->entered) {
        if (step.enters && field == step.field) continue;
        if (!fieldHolds(bufferValue(field), field, *b.session))
          fail("the record being edited lost " + field.toStdString() + " (" +
               value.toStdString() + "), holds " + bufferValue(field).toStdString());
      }
    }

    // Which stored rows this step may have written.
    std::set<QString> mayChange;
    if (!step.otherKey.isEmpty()) mayChange.insert(step.otherKey);
    QString endedKey;  // the edit that was posted in this step
    bool endedInsert = false;
    if (ended && !step.deletes) {
      if (b.session->insert)
        endedInsert = true;
      else
        endedKey = b.session->key;
    }
    if (!endedKey.isEmpty()) mayChange.insert(endedKey);
    // A value entered into a row in browse starts an edit that a move posts.
    if (step.enters || step.leftOpen || step.deletes) {
      if (!b.focusedKey.isEmpty()) mayChange.insert(b.focusedKey);
      if (!b.currentKey.isEmpty()) mayChange.insert(b.currentKey);
    }
    if (b.session && !b.session->insert && step.deletes) mayChange.insert(b.session->key);
    // A value left in an open editor goes into its row when the editor
    // closes, and a move posts it: that row holds it, the rest as it was.
    if (b.editorOpen && !w_.pendingOpen->key.isEmpty() && !b.session &&
        w_.pendingOpen->key != step.otherKey && !pendingShown()) {
      const QString& key = w_.pendingOpen->key;
      const auto was = b.rows.find(key), is = rowsAfter.find(key);
      if (was != b.rows.end() && is != rowsAfter.end() && was->second != is->second) {
        TRow expected = was->second;
        expected[w_.pendingOpen->field] = w_.pendingOpen->value;
        // The step's own value, entered into that row with it.
        const bool sameRow = (step.intoCurrent ? b.currentKey : b.focusedKey) == key;
        if (step.enters && sameRow && is->second.count(step.field) &&
            is->second.at(step.field) == step.typed.value)
          expected[step.field] = step.typed.value;
        // Or the value is held in that row's edit, still to be posted.
        const bool held = !d.isBrowse() && keyOf(d.current()) == key &&
                          bufferValue(w_.pendingOpen->field) == w_.pendingOpen->value;
        if (is->second != expected && !held)
          fail("row " + key.toStdString() + " took the value left in an open editor as {" +
               rowText(is->second) + "}, not {" + rowText(expected) + "}");
        mayChange.insert(key);
      }
    }

    std::set<QString> gone, added;
    for (const auto& [key, row] : b.rows) {
      const auto it = rowsAfter.find(key);
      if (it == rowsAfter.end()) {
        gone.insert(key);
        continue;
      }
      if (it->second != row && mayChange.count(key) == 0)
        fail("row " + key.toStdString() + " changed though nobody wrote it: was {" +
             rowText(row) + "}, is {" + rowText(it->second) + "}");
    }
    for (const auto& [key, row] : rowsAfter)
      if (b.rows.count(key) == 0) added.insert(key);
    for (const QString& key : gone)
      if (!step.deletes && key != step.otherKey)
        fail("row " + key.toStdString() + " was deleted though nobody deleted it");
    std::set<QString> addedByUs;
    for (const QString& key : added)
      if (step.otherText.isEmpty() ||
          rowsAfter.at(key).at(w_.p->fields.front().name) != step.otherText)
        addedByUs.insert(key);
    // A value left open over an empty list is a new record once taken (an
    // edit of no row inserts one), which a re-read then posts.
    const bool leftIntoEmpty =
        b.editorOpen && w_.pendingOpen->key.isEmpty() && addedByUs.size() == 1 &&
        rowsAfter.at(*addedByUs.begin()).at(w_.pendingOpen->field) == w_.pendingOpen->value;
    if (addedByUs.size() > 1 ||
        (addedByUs.size() == 1 && !(b.session && b.session->insert) && !leftIntoEmpty))
      fail(std::to_string(addedByUs.size()) + " rows were added without an insert posted");

    // Passing through cells without typing starts no edit.
    if (step.passes && b.browse && !d.isBrowse() && !b.editorOpen)
      fail("moving through the cells started an edit");

    // A text typed last over a value entered may have left the record as
    // it began: then it is given up too, nothing of it stored or said.
    bool storedNothing = endedInsert && addedByUs.empty();
    if (!endedKey.isEmpty()) {
      const auto it = rowsAfter.find(endedKey), was = b.rows.find(endedKey);
      storedNothing = it != rowsAfter.end() && was != b.rows.end() && it->second == was->second;
    }
    const bool untouchedTaken =
        ended && !step.deletes && storedNothing && told.isEmpty() && !asked805 &&
        changesNothingTaken(*endedWith,
                            startedFrom == b.rows.end() ? nullptr : &startedFrom->second);
    // A posted record holds exactly what was entered.
    if (ended && !cancelled && !untouchedTaken && !step.deletes) {
      TSession expected = *b.session;
      if (step.enters && step.intoCurrent) {
        expected.entered[step.field] = step.typed.value;
        expected.pending.erase(step.field);
      }
      const bool refused = !told.isEmpty();
      auto postedWith = [&](const TRow& row, const TRow* was) {
        return postedExactly(row, expected, was) || (refused && postedExactly(row, *b.session, was));
      };
      bool found = false;
      std::string seen;
      if (endedInsert) {
        for (const QString& key : addedByUs) {
          found = found || postedWith(rowsAfter.at(key), nullptr);
          seen += "{" + rowText(rowsAfter.at(key)) + "} ";
        }
        if (!found && addedByUs.empty() && (refused || asked805)) found = true;  // said why
      } else {
        const auto it = rowsAfter.find(endedKey);
        const auto was = b.rows.find(endedKey);
        found = it == rowsAfter.end() ||
                postedWith(it->second, was == b.rows.end() ? nullptr : &was->second);
        if (it != rowsAfter.end()) seen = "{" + rowText(it->second) + "}";
        if (!found && refused && was != b.rows.end() && it->second == was->second) found = true;
      }
      if (!found) {
        TSession shown = expected;
        for (const auto& [f, v] : shown.pending) shown.entered[f] = v + " (or as stored)";
        fail("a posted record does not hold exactly what was entered {" + rowText(shown.entered) +
             "}: stored " + seen);
      }
    }
    // Dropped on No: nothing of it is stored.
    if (ended && cancelled && !endedKey.isEmpty()) {
      const auto it = rowsAfter.find(endedKey);
      const auto was = b.rows.find(endedKey);
      if (it != rowsAfter.end() && was != b.rows.end() && it->second != was->second &&
          endedKey != step.otherKey)
        fail("a cancelled edit was stored: {" + rowText(it->second) + "}");
    }
    if (ended && cancelled && endedInsert && !addedByUs.empty())
      fail(givenUp ? "a cancelled insert was stored"
                   : "a new record with nothing typed was stored");
    if (untouched && !givenUp && !droppedRefused && !told.isEmpty())
      fail("a record with nothing changed was given up with a box");

    // The focus after a cancelled insert: the row it started from.
    // (A window opened again starts on its first row.)
    if (ended && givenUp && endedInsert && d.isBrowse() && !b.session->priorKey.isEmpty() &&
        !step.closes) {
      const int prior = d.locate({b.session->priorKey.toInt()});
      if (prior >= 0 && m.rowOfRecord(prior) >= 0 && m.focusedRecord() != prior)
        fail("after the insert was cancelled the focus is on " + keyOf(m.focusedRecord()).toStdString() +
             ", not on " + b.session->priorKey.toStdString() + " where the insert began");
    }

    // After a post the record stands where a re-read puts it.
    if (step.posts && ended && !cancelled && d.isBrowse() && told.isEmpty() &&
        !b.session->insert) {
      const int r = d.locate({b.session->key.toInt()});
      bool shut = false;
      for (int row = 0; row < m.rowCount(); ++row)
        shut = shut || (m.row(row).kind == pg::BandedModel::Row::Group && !m.row(row).expanded);
      if (r >= 0 && !shut) {
        bool passes = true;
        for (int c = 0; c < m.columnCount(); ++c)
          if (!m.filterText(c).isEmpty() &&
              !m.displayText(r, c).contains(m.filterText(c), Qt::CaseInsensitive))
            passes = false;
        if (passes && m.rowOfRecord(r) < 0)
          fail("the posted record passes the filter and is not in sight");
        if (!passes && m.rowOfRecord(r) >= 0)
          fail("the posted record does not pass the filter and is still in sight");
      }
    }
    if (step.posts && ended && !cancelled && d.isBrowse() && told.isEmpty() && !m.grouped() &&
        m.sortColumn() >= 0) {
      int prev = -1;
      for (int row = 0; row < m.rowCount(); ++row) {
        if (m.row(row).kind != pg::BandedModel::Row::Data) continue;
        const int r = m.row(row).record;
        if (prev >= 0) {
          const QVariant a = m.value(prev, m.sortColumn()), z = m.value(r, m.sortColumn());
          const int c = pg::isNumber(a) && pg::isNumber(z)
                            ? (a.toDouble() < z.toDouble() ? -1 : a.toDouble() > z.toDouble())
                            : m.displayText(prev, m.sortColumn())
                                  .compare(m.displayText(r, m.sortColumn()), Qt::CaseInsensitive);
          if (m.sortAscending() ? c > 0 : c < 0) fail("after the post the rows are out of order");
        }
        prev = r;
      }
    }

    // A value typed and given up with Escape is neither stored nor held.
    if (step.abandoned) {
      // A value left open in that field before went into the record when
      // the editor it was typed into lost the focus: Escape goes back to it.
      const bool leftBefore = b.editorOpen && w_.pendingOpen->field == step.field &&
                              bufferValue(step.field) == w_.pendingOpen->value &&
                              (w_.pendingOpen->key.isEmpty() || w_.pendingOpen->key == keyOf(d.current()));
      if (!d.isBrowse() && bufferValue(step.field) != b.field && !leftBefore &&
          !(b.session && kept && fieldHolds(bufferValue(step.field), step.field, *b.session)))
        fail("Escape in the open editor kept " + step.field.toStdString() + " = " +
             bufferValue(step.field).toStdString() + ", not " + b.field.toStdString());
      if (step.typed.unique)
        for (const auto& [key, row] : rowsAfter)
          if (row.at(step.field) == step.typed.value)
            fail("a value given up with Escape was stored in row " + key.toStdString());
      if (b.browse && !d.isBrowse() && !b.editorOpen)
        fail("a value given up with Escape started an edit");
    }

    // A value entered (or left open and then taken by a re-read or a move)
    // is never dropped without a box.
    auto heldAnywhere = [&](const QString& field, const QString& value, bool unique,
                            const QString& key) {
      if (!d.isBrowse() && bufferValue(field) == value) return true;
      const auto it = rowsAfter.find(key);
      if (!key.isEmpty() && it != rowsAfter.end() && it->second.at(field) == value) return true;
      for (const QString& k : addedByUs)
        if (rowsAfter.at(k).at(field) == value) return true;
      if (unique)
        for (const auto& [k, row] : rowsAfter)
          if (row.at(field) == value) return true;
      return false;
    };
    const bool said = !told.isEmpty() || asked805;
    // The value a record in browse already held (NULL where no row shows)
    // changes nothing: there is nothing to hold; nor in a record given up
    // for holding nothing changed.
    if (step.enters && !said && !(b.browse && step.typed.value == b.field) && !untouched) {
      const QString key = step.intoCurrent ? b.currentKey : b.focusedKey;
      if (!heldAnywhere(step.field, step.typed.value, step.typed.unique,
                        b.session && b.session->insert && step.intoCurrent ? QString() : key))
        fail("the value entered into " + step.field.toStdString() + " (" +
             step.typed.value.toStdString() + ") was dropped unsaid");
    }
    // A value typed and left in its editor: the editor still shows it, or
    // it went into the record, or a box said why.
    if (b.editorOpen && !said && !step.cancels && !step.mustCancel && !step.closes &&
        !pendingShown() && step.editor != w_.pendingOpen->editor) {
      const TPendingOpen& o = *w_.pendingOpen;
      // The same field of the same record typed again: the later value
      // stands in for the one left open.
      const QString typedKey = b.session && b.session->insert && step.intoCurrent ? QString()
                               : step.intoCurrent                                ? b.currentKey
                                                                                 : b.focusedKey;
      const bool typedOver = step.typing && (step.enters || step.leftOpen) &&
                             step.field == o.field && typedKey == o.key;
      if (o.unique && !typedOver && !o.key.isEmpty() && !d.isBrowse() &&
          bufferValue(o.field) == o.value && keyOf(d.current()) != o.key)
        fail("the value typed into " + o.field.toStdString() + " of row " + o.key.toStdString() +
             " went into row " + keyOf(d.current()).toStdString());
      if (o.changes && !typedOver && !heldAnywhere(o.field, o.value, o.unique, o.key))
        fail(std::string(step.rereads ? "the re-read" : "the step") +
             " dropped the value typed into " + o.field.toStdString() + " (" +
             o.value.toStdString() + ") and not entered, without a word");
    }
    // A text typed and not entered: Post stores it, and so does Yes at the
    // close; No there gives it up.
    if (b.editorOpen && w_.pendingOpen->changes && !b.refusedOpen && ended && !step.deletes) {
      const TPendingOpen& o = *w_.pendingOpen;
      const bool stores = (step.posts || (step.closes && answer805 == TModalResult::Yes)) &&
                          (step.posts || asked805) && told.isEmpty();
      if (stores && !heldAnywhere(o.field, o.value, o.unique, o.key))
        fail(std::string(step.posts ? "Post" : "Yes at the close") +
             " did not store the text typed into " + o.field.toStdString() + " (" +
             o.value.toStdString() + ")");
      if (step.closes && asked805 && answer805 == TModalResult::No && o.unique)
        for (const auto& [key, row] : rowsAfter) {
          const auto was = b.rows.find(key);
          if (row.at(o.field) == o.value &&
              (was == b.rows.end() || was->second.at(o.field) != o.value))
            fail("No at the close stored the text typed into " + o.field.toStdString() + " (" +
                 o.value.toStdString() + ") in row " + key.toStdString());
        }
    }

    if (step.deletes) {
      const bool sessionSpared = b.session && !b.sessionDoomed;
      // Asked once the delete goes ahead: No to the delete question settles
      // nothing. A record with nothing changed goes unasked.
      if (sessionSpared && changedBefore && prompter_.deleteAsked > 0 &&
          prompter_.deleteRows == TModalResult::Yes && !asked805)
        fail("Delete over a change not yet saved did not ask about it first");
      if (b.session && !changedBefore && !b.editorOpen && asked805)
        fail("Delete asked about a record with nothing changed");
      const bool stopped = asked805 && answer805 == TModalResult::Cancel;
      if (stopped && !gone.empty()) fail("Cancel to the question about unsaved changes deleted rows");
      std::set<QString> goneOurs;
      for (const QString& k : gone)
        if (k != step.otherKey) goneOurs.insert(k);
      const bool yes = prompter_.deleteAsked > 0 && prompter_.deleteRows == TModalResult::Yes;
      // A box before the question refused a value typed and not entered.
      const QStringList refused = prompter_.told(true);
      if (refused.isEmpty() && yes && !stopped && goneOurs != b.doomed)
        fail("Delete took " + std::to_string(goneOurs.size()) + " rows, not the " +
             std::to_string(b.doomed.size()) + " in sight selected or focused");
      if ((!yes || !refused.isEmpty()) && !goneOurs.empty())
        fail("a refused or declined delete took rows");
    }

    // The model's own state for the next step.
    const std::optional<TPendingOpen> pendingBefore = w_.pendingOpen;
    if (!pendingShown()) w_.pendingOpen.reset();
    if (step.leftOpen && step.editor != nullptr && lineOf(step.editor) != nullptr &&
        step.editor->isVisible())
      w_.pendingOpen = TPendingOpen{step.field,
                                    step.typed.value,
                                    step.typed.unique,
                                    b.session && b.session->insert && step.intoCurrent
                                        ? QString()
                                        : step.intoCurrent ? b.currentKey : b.focusedKey,
                                    step.editor,
                                    lineOf(step.editor)->text(),
                                    step.typed.value != b.field,
                                    step.typed.refused,
                                    step.rest};
    if (d.isBrowse()) {
      w_.session.reset();
      return;
    }
    if (!kept) {
      const bool insert = d.state() == pg::DataSet::State::Insert;
      w_.session = TSession{insert, insert ? QString() : keyOf(d.current()), d.generation(),
                          insert ? b.currentKey : QString(), {}, {}};
      // The value left open went into the record when its editor closed;
      // it was part of the record then in edit, if there was one.
      if (pendingBefore && b.editorOpen && !b.session)
        w_.session->pending[pendingBefore->field] = pendingBefore->value;
    }
    // An open editor's value taken when the focus left it.
    for (auto it = w_.session->pending.begin(); it != w_.session->pending.end();)
      if (bufferValue(it->first) == it->second && !pendingShown()) {
        w_.session->entered[it->first] = it->second;
        it = w_.session->pending.erase(it);
      } else {
        ++it;
      }
    // A refused text gone (given up, or dropped saying why) leaves nothing.
    if (!pendingShown())
      for (auto it = w_.session->pending.begin(); it != w_.session->pending.end();)
        it = it->second == kRefused ? w_.session->pending.erase(it) : std::next(it);
    if (step.enters) {
      w_.session->pending.erase(step.field);
      if (bufferValue(step.field) == step.typed.value)
        w_.session->entered[step.field] = step.typed.value;
      else
        w_.session->entered.erase(step.field);  // refused, and said so
    }
    if (step.leftOpen && step.intoCurrent) w_.session->pending[step.field] = step.typed.value;
  }

  // The editor a value was typed into and left open still shows it.
  // The grid opens a refused text again over its cell after its rows are
  // placed anew: the same text, in another editor.
  void adoptReopened() {
    if (!w_.pendingOpen || !w_.pendingOpen->refused) return;
    if (w_.pendingOpen->editor != nullptr && w_.pendingOpen->editor->isVisible()) return;
    QWidget* open = pg::openEditorOf(w_.list.ref->gv());
    if (open == nullptr && w_.list.ref->gv()->fixedView() != nullptr)
      open = pg::openEditorOf(w_.list.ref->gv()->fixedView());
    if (open != nullptr && lineOf(open) != nullptr && lineOf(open)->text() == w_.pendingOpen->text)
      w_.pendingOpen->editor = open;
  }
  bool pendingShown() const {
    return w_.pendingOpen && w_.pendingOpen->editor != nullptr && w_.pendingOpen->editor->isVisible() &&
           lineOf(w_.pendingOpen->editor) != nullptr &&
           lineOf(w_.pendingOpen->editor)->text() == w_.pendingOpen->text;
  }

  TWindowState w_;                   // the window the operator works in
  std::vector<TWindowState> others_;  // the other windows of the run
  TAnsweringPrompter& prompter_;
  platform::ado::Connection& second_;
  int tokens_ = 0;
  std::ostringstream trail_;
};

// The window each run drives.
struct TModel {
  size_t window = 0;
  std::optional<size_t> second;  // another window of the run, sharing the record editor
  bool onSecond = false;         // the operator works in the second one
};
using TCmd = rc::state::Command<TModel, TGridSut>;

bool hasField(const TProfile& p, const QString& field) {
  for (const TFieldDef& f : p.fields)
    if (f.name == field) return true;
  return false;
}

const TProfile& profileOf(const TModel& m) {
  return profiles()[m.onSecond ? *m.second : m.window];
}

// The window made the active one of the main window's, as a click on it does.
void showWindow(TfRef* ref) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(ref->parentWidget()))
    if (sub->mdiArea() != nullptr) sub->mdiArea()->setActiveSubWindow(sub);
  ref->window()->activateWindow();
}

QString typedStem() { return *rc::gen::element<QString>("ac", "bo", "zz"); }
// One of [from, to), each as likely whatever the run's size: inRange alone
// keeps to the first few while the runs are small.
int choice(int from, int to) { return *rc::gen::resize(100, rc::gen::inRange(from, to)); }
const char* keyName(Qt::Key k) {
  switch (k) {
    case Qt::Key_Return:
      return "Enter";
    case Qt::Key_Tab:
      return "Tab";
    case Qt::Key_Down:
      return "Down";
    case Qt::Key_Escape:
      return "Escape";
    case Qt::Key_Up:
      return "Up";
    case Qt::Key_PageUp:
      return "PgUp";
    case Qt::Key_PageDown:
      return "PgDn";
    default:
      return "nothing (left open)";
  }
}

struct TFilter : TCmd {
  QString text;
  explicit TFilter(const TModel& m) : text(*rc::gen::elementOf(profileOf(m).filterTexts)) {}
  void run(const TModel&, TGridSut& s) const override {
    const QByteArray field = s.profile().filterField.toUtf8();
    TStep step;
    step.filters = true;
    s.run("filter '" + text.toStdString() + "'", step, [&] {
      // The operator's click in the box takes the focus first.
      s.list().ref->gv()->setFilterRowVisible(true);
      if (QLineEdit* box = s.list().ref->gv()->filterEdit(s.list().column(field.constData())))
        box->setFocus();
      QCoreApplication::processEvents();
      s.list().filter(field.constData(), text);
    });
  }
  void show(std::ostream& os) const override { os << "filter " << text.toStdString(); }
};

struct TSort : TCmd {
  QString field;
  explicit TSort(const TModel& m) : field(*rc::gen::elementOf(profileOf(m).sortFields)) {}
  void checkPreconditions(const TModel& m) const override {
    RC_PRE(std::find(profileOf(m).sortFields.begin(), profileOf(m).sortFields.end(), field) !=
           profileOf(m).sortFields.end());
  }
  void run(const TModel&, TGridSut& s) const override {
    TStep step;
    step.filters = true;
    s.run("sort by " + field.toStdString(), step,
          [&] { clickHeader(*s.list().ref->gv(), s.list().column(field.toUtf8().constData())); });
  }
  void show(std::ostream& os) const override { os << "sort " << field.toStdString(); }
};

struct TGroup : TCmd {
  bool on = *rc::gen::arbitrary<bool>();
  void run(const TModel&, TGridSut& s) const override {
    const QString field = s.profile().groupField;
    TStep step;
    step.filters = true;
    s.run(on ? "group by " + field.toStdString() : "ungroup", step, [&] {
      if (on)
        s.list().ref->gv()->groupByColumn(s.list().column(field.toUtf8().constData()));
      else
        s.model().setGroupColumns({});
    });
  }
  void show(std::ostream& os) const override { os << (on ? "group" : "ungroup"); }
};

// A click on a group row opens or shuts it, and focuses it.
struct TToggleGroup : TCmd {
  int which = choice(0, 4);
  void run(const TModel&, TGridSut& s) const override {
    std::vector<int> groups;
    for (int r = 0; r < s.model().rowCount(); ++r)
      if (s.model().row(r).kind == pg::BandedModel::Row::Group) groups.push_back(r);
    if (groups.empty()) return;
    TStep step;
    step.mayEnd = true;
    s.run("click group " + std::to_string(which), step,
          [&] { s.list().clickRow(groups[size_t(which) % groups.size()]); });
  }
  void show(std::ostream& os) const override { os << "toggle group " << which; }
};

struct TClick : TCmd {
  int row = choice(0, 8);
  bool ctrl = *rc::gen::weightedElement<bool>({{3, false}, {1, true}});
  void run(const TModel&, TGridSut& s) const override {
    if (s.model().rowCount() == 0) return;
    TStep step;
    step.mayEnd = true;
    s.run("click row " + std::to_string(row) + (ctrl ? " with Ctrl" : ""), step, [&] {
      s.list().clickRow(row % s.model().rowCount(), ctrl ? Qt::ControlModifier : Qt::NoModifier);
    });
  }
  void show(std::ostream& os) const override { os << "click " << row << (ctrl ? " ctrl" : ""); }
};

struct TSelectAll : TCmd {
  void run(const TModel&, TGridSut& s) const override {
    s.run("Ctrl+A", {}, [&] { s.list().key(Qt::Key_A, Qt::ControlModifier); });
  }
  void show(std::ostream& os) const override { os << "select all"; }
};

struct TInsert : TCmd {
  explicit TInsert(const TModel& m) { checkPreconditions(m); }
  void checkPreconditions(const TModel& m) const override { RC_PRE(profileOf(m).inserts); }
  void run(const TModel&, TGridSut& s) const override {
    TStep step;
    step.mayEnd = step.settles = true;
    s.run("Insert", step, [&] { s.list().press(pg::Navigator::Insert); });
  }
  void show(std::ostream& os) const override { os << "insert"; }
};

enum class TWhere { Inspector, RecordEditor, Inline };
const char* whereName(TWhere w) {
  return w == TWhere::Inline ? "in the grid" : w == TWhere::Inspector ? "in the inspector"
                                                                      : "in the record editor";
}

// The vertical grid to type into, the record editor opened on the focused
// row where asked; nullptr when none shows.
pg::VerticalGrid* verticalGrid(TGridSut& s, TWhere where) {
  if (where == TWhere::RecordEditor) {
    if (s.editor() == nullptr) s.list().key(Qt::Key_Return, Qt::AltModifier);
    QCoreApplication::processEvents();
    return s.editor() != nullptr ? s.editor()->vg() : nullptr;
  }
  s.list().openInspector();
  return s.list().ref->vg();
}

// The focus into a view, unless it is there already: taken from an editor
// open in the view, it would give the editor's text to its record, where
// the operator's keys would go on into the editor.
void focusView(QAbstractItemView* view) {
  QWidget* focus = QApplication::focusWidget();
  if (focus != view && !view->isAncestorOf(focus)) view->setFocus();
}

// The open editor of a vertical grid's row of field, opened when none is.
QWidget* openRowEditor(pg::VerticalGrid* vg, const QString& field) {
  const int v = rowOfField(vg, field);
  if (v < 0) return nullptr;
  focusView(vg);
  const QModelIndex at = vg->model()->index(v, 0);
  if (vg->currentIndex() != at) vg->setCurrentIndex(at);
  QCoreApplication::processEvents();
  if (pg::openEditorOf(vg) == nullptr) vg->edit(at);
  QCoreApplication::processEvents();
  return pg::openEditorOf(vg);
}

// The open editor of the grid's focused cell of field, opened when none is.
QWidget* openCellEditor(TGridSut& s, const QString& field) {
  pg::BandedView* gv = s.list().ref->gv();
  const int row = s.model().focusedRow();
  const int column = gv->viewColumn(s.list().column(field.toUtf8().constData()));
  if (s.model().focusedRecord() < 0 || column < 0) return nullptr;
  const QModelIndex cell = gv->model()->index(row, column);
  focusView(gv);
  gv->setCurrentIndex(cell);
  if (!gv->editing()) gv->edit(cell);
  QCoreApplication::processEvents();
  return pg::openEditorOf(gv);
}

// The operator's click into a view before typing there: its window made
// the active one and the focus in the view, unless it is there already. An
// editor open in another view or window loses the focus and gives its value
// to its record, as on a screen; a step of its own, so that the model sees
// that value taken before anything is typed over it.
void clickInto(TGridSut& s, QAbstractItemView* view, const std::string& where) {
  if (view == nullptr) return;
  QWidget* focus = QApplication::focusWidget();
  if (view->window()->isActiveWindow() && focus != nullptr &&
      (focus == view || view->isAncestorOf(focus)))
    return;
  s.run("click into " + where, {}, [&] {
    view->window()->activateWindow();
    QCoreApplication::processEvents();
    view->setFocus(Qt::MouseFocusReason);
  });
}

// The vertical grid about to be typed into, shown and holding the focus:
// the record editor opened (Alt+Enter) as a step of its own where asked.
pg::VerticalGrid* enterVerticalGrid(TGridSut& s, TWhere where) {
  if (where == TWhere::RecordEditor && s.editor() == nullptr)
    s.run("Alt+Enter: the record editor", {}, [&] { verticalGrid(s, where); });
  pg::VerticalGrid* vg = verticalGrid(s, where);
  clickInto(s, vg, whereName(where));
  return vg;
}

// How a value is typed: whole; half, on the way to the whole text (which
// may already be a value of its own, such as a date without its time); or
// as a text that is no value of its field.
enum class TForm { Whole, Half, Refused };

TTyped halfOf(const TTyped& whole) {
  const int keep = whole.text.contains('.') ? 8 : int(whole.text.size()) - 1;
  return {whole.text.left(keep), QString(), false};
}
TTyped refusedText(TKind kind, int n) {
  if (kind == TKind::Int) return {"99999999999", kRefused, true, true};
  return {n % 2 == 0 ? "31.02.2001 04:05:06" : "03.02.200", kRefused, true, true};
}

// Types text into the open editor (over its text, or from position from
// on), then ends it with key; the step learns what that key does with the
// text where it was typed.
void typeAndEnd(TGridSut& s, TStep& step, TWhere where, QWidget* editor, const QString& text,
                int from, Qt::Key key) {
  if (editor == nullptr || lineOf(editor) == nullptr) {
    step.typing = step.enters = step.leftOpen = step.abandoned = false;
    return;
  }
  step.editor = editor;
  if (from < 0) {
    typeInto(editor, text);
  } else {
    QWidget* target = keyTarget(editor);
    target->setFocus(Qt::MouseFocusReason);
    lineOf(editor)->deselect();
    lineOf(editor)->setCursorPosition(from);
    QTest::keyClicks(target, text);
  }
  if (auto* combo = dynamic_cast<pg::LookupCombo*>(editor)) step.keyChanged = combo->changed();
  if (auto* field = dynamic_cast<pg::FieldEditor*>(editor)) {
    step.keyChanged = field->changed();
    QVariant v;
    const bool ok = field->value(v);
    if (step.typed.refused && ok)
      step.fault = "the text '" + lineOf(editor)->text().toStdString() + "' was taken as a value";
    if (step.typed.value.isEmpty()) {  // half typed: what the text is so far
      step.typed.refused = !ok;
      step.typed.value = ok ? canon(v, s.fieldDef(step.field).kind) : kRefused;
    }
  }
  if (step.typed.value.isEmpty()) step.typed.value = kNull;
  QAbstractItemView* view = where == TWhere::Inline ? static_cast<QAbstractItemView*>(s.list().ref->gv())
                            : where == TWhere::Inspector ? s.list().ref->vg()
                                                         : s.editor()->vg();
  const int row = where == TWhere::Inline ? s.model().focusedRow() : view->currentIndex().row();
  const int rows = view->model()->rowCount();
  const bool first = row <= 0, last = row >= rows - 1;
  const bool lastColumn = view->currentIndex().column() == view->model()->columnCount() - 1;
  const bool moves = (key == Qt::Key_Down && (!last || where == TWhere::RecordEditor)) ||
                     (key == Qt::Key_Up && !first);
  step.abandoned = key == Qt::Key_Escape;
  // A moving key that goes nowhere tries nothing (the record editor's Down
  // on its last row posts, and so tries).
  step.tried = key == Qt::Key_Return || key == Qt::Key_Tab || moves;
  step.intoCurrent =
      where != TWhere::Inline || s.model().focusedRecord() == s.data().current();
  step.enters = key == Qt::Key_Return || key == Qt::Key_Tab || moves;
  step.leftOpen = !step.enters && !step.abandoned;
  if (where == TWhere::Inline)
    step.mayEnd = !step.intoCurrent || key == Qt::Key_Down || key == Qt::Key_Up ||
                  (key == Qt::Key_Tab && lastColumn);
  else
    step.mayEnd = where == TWhere::RecordEditor && last &&
                  (key == Qt::Key_Return || key == Qt::Key_Down);
  // A record in browse that the grid shows as none is not edited, nor put
  // in edit by a key.
  if (where != TWhere::Inline && s.data().current() < 0 && s.data().recordCount() > 0)
    step.enters = step.leftOpen = step.keyChanged = false;
  // A refused text stays in its editor whatever the key, Escape aside.
  if (step.typed.refused && !step.abandoned) {
    step.enters = false;
    step.leftOpen = true;
    step.mayEnd = false;
  }
  if (key != Qt::Key_unknown) QTest::keyClick(keyTarget(editor), key);
  QCoreApplication::processEvents();
}

// A click on the focused row's cell of field, then the text's keys at once:
// the first opens the cell's editor as a new text, as a key over a cell
// does without a click; the rest go on after it.
void clickThenType(TGridSut& s, TStep& step, const QString& field, Qt::Key key) {
  pg::BandedView* gv = s.list().ref->gv();
  const int column = gv->viewColumn(s.list().column(field.toUtf8().constData()));
  const QModelIndex cell = gv->model()->index(s.model().focusedRow(), column);
  QTest::mouseClick(gv->viewport(), Qt::LeftButton, {}, gv->visualRect(cell).center());
  const QString text = step.typed.text;
  QTest::keyClick(QApplication::focusWidget(), text.at(0).toLatin1());
  QWidget* editor = pg::openEditorOf(gv);
  if (editor == nullptr || lineOf(editor) == nullptr || !lineOf(editor)->isModified()) {
    step.fault = "the first key after a click on the cell opened no editor with it";
    return typeAndEnd(s, step, TWhere::Inline, nullptr, text, -1, key);
  }
  typeAndEnd(s, step, TWhere::Inline, editor, text.mid(1), lineOf(editor)->cursorPosition(), key);
}

struct TType : TCmd {
  TWhere where = *rc::gen::element(TWhere::Inspector, TWhere::RecordEditor, TWhere::Inline);
  QString field;
  Qt::Key end = *rc::gen::weightedElement<Qt::Key>({{3, Qt::Key_Return},
                                                    {3, Qt::Key_Tab},
                                                    {2, Qt::Key_Down},
                                                    {1, Qt::Key_Up},
                                                    {2, Qt::Key_Escape},
                                                    {2, Qt::Key_unknown}});
  bool clear = *rc::gen::weightedElement<bool>({{4, false}, {1, true}});
  // In the grid: a click on the cell, then the keys at once, the first of
  // them opening its editor (else the editor opened as by F2).
  bool clickFirst = *rc::gen::weightedElement<bool>({{2, false}, {1, true}});
  TForm form = *rc::gen::weightedElement<TForm>(
      {{6, TForm::Whole}, {2, TForm::Half}, {1, TForm::Refused}});
  QString stem = typedStem();

  explicit TType(const TModel& m) {
    std::vector<QString> names;
    for (const TFieldDef& f : profileOf(m).fields) names.push_back(f.name);
    field = *rc::gen::elementOf(names);
  }
  void checkPreconditions(const TModel& m) const override { RC_PRE(hasField(profileOf(m), field)); }
  void run(const TModel&, TGridSut& s) const override {
    // A refused text is mended or given up where it stands (TTypeOn).
    if (s.pendingOpen() != nullptr && s.pendingOpen()->refused) return;
    const TKind kind = s.fieldDef(field).kind;
    const int n = s.nextToken();
    const TTyped whole = typedValue(kind, stem, n, clear);
    const TForm how = clear || kind == TKind::Lookup ? TForm::Whole
                      : form == TForm::Refused && kind == TKind::Text ? TForm::Half
                                                                      : form;
    TStep step;
    step.field = field;
    step.typed = how == TForm::Whole ? whole : how == TForm::Half ? halfOf(whole) : refusedText(kind, n);
    step.typing = true;
    // Half typed: left open, to be typed on.
    const Qt::Key key = how == TForm::Half ? Qt::Key_unknown : end;
    if (how == TForm::Half) step.rest = whole;
    const std::string what =
        std::string(whereName(where)) + ": " + field.toStdString() + " " +
        (clear ? std::string("cleared") : "'" + step.typed.text.toStdString() + "'") +
        (how == TForm::Half ? " (half of '" + whole.text.toStdString() + "')" : "") + ", " +
        keyName(key);
    if (where == TWhere::Inline) {
      pg::BandedView* gv = s.list().ref->gv();
      if (s.model().focusedRecord() < 0) return;
      clickInto(s, gv, "the grid");
      const int column = gv->viewColumn(s.list().column(field.toUtf8().constData()));
      if (s.model().focusedRecord() < 0 || column < 0) return;
      if (clickFirst && !step.typed.text.isEmpty() && kind != TKind::Lookup) {
        s.run("click on the cell, then " + what, step, [&] {
          clickThenType(s, step, field, key);
        });
        return;
      }
      // The cell's editor opened on the focused row: nothing is typed without.
      s.run(what, step, [&] {
        typeAndEnd(s, step, where, openCellEditor(s, field), step.typed.text, -1, key);
      });
      return;
    }
    if (where == TWhere::Inspector) s.list().openInspector();
    enterVerticalGrid(s, where);
    s.run(what, step, [&] {
      pg::VerticalGrid* into = verticalGrid(s, where);
      typeAndEnd(s, step, where, into != nullptr ? openRowEditor(into, field) : nullptr,
                 step.typed.text, -1, key);
    });
  }
  void show(std::ostream& os) const override {
    const char* forms[] = {"", " half", " refused"};
    os << whereName(where) << (where == TWhere::Inline && clickFirst ? " clicked" : "") << " "
       << field.toStdString() << (clear ? " cleared " : " typed")
       << forms[int(form)] << " " << keyName(end);
  }
};

// Typing goes on in the editor a value was left open in: the rest of a
// half-typed text, or a whole value over a refused or whole one; then a
// key ends it.
struct TTypeOn : TCmd {
  Qt::Key end = *rc::gen::weightedElement<Qt::Key>({{3, Qt::Key_Return},
                                                    {2, Qt::Key_Tab},
                                                    {2, Qt::Key_Down},
                                                    {2, Qt::Key_Up},
                                                    {1, Qt::Key_unknown}});
  QString stem = typedStem();
  void run(const TModel&, TGridSut& s) const override {
    const TPendingOpen* o = s.pendingOpen();
    if (o == nullptr) return;
    QWidget* editor = o->editor;
    TWhere where = TWhere::RecordEditor;
    if (s.list().ref->gv()->isAncestorOf(editor))
      where = TWhere::Inline;
    else if (s.list().ref->vg()->isAncestorOf(editor))
      where = TWhere::Inspector;
    else if (s.editor() == nullptr || !s.editor()->vg()->isAncestorOf(editor))
      return;
    TStep step;
    step.field = o->field;
    step.typing = true;
    step.mayDropRefused = true;
    const bool half = !o->rest.text.isEmpty() && !o->refused;
    step.typed = half ? o->rest : typedValue(s.fieldDef(o->field).kind, stem, s.nextToken(), false);
    const int from = half ? int(halfOf(o->rest).text.size()) : -1;
    const QString text = half ? o->rest.text.mid(from) : step.typed.text;
    s.run(std::string(whereName(where)) + ": typed on in " + o->field.toStdString() + " '" +
              text.toStdString() + "', " + keyName(end),
          step, [&] { typeAndEnd(s, step, where, editor, text, from, end); });
  }
  void show(std::ostream& os) const override { os << "type on " << keyName(end); }
};

// Tab, Enter or a moving key through cells from one of them, lookups
// included, nothing typed.
struct TPass : TCmd {
  TWhere where = *rc::gen::element(TWhere::Inspector, TWhere::RecordEditor, TWhere::Inline);
  QString field;
  Qt::Key key = *rc::gen::element(Qt::Key_Tab, Qt::Key_Return, Qt::Key_Down, Qt::Key_Up,
                                  Qt::Key_PageDown, Qt::Key_PageUp);
  int times = *rc::gen::inRange(1, 6);

  explicit TPass(const TModel& m) {
    std::vector<QString> names;
    for (const TFieldDef& f : profileOf(m).fields) names.push_back(f.name);
    field = *rc::gen::elementOf(names);
  }
  void checkPreconditions(const TModel& m) const override { RC_PRE(hasField(profileOf(m), field)); }
  void run(const TModel&, TGridSut& s) const override {
    if (s.pendingOpen() != nullptr && s.pendingOpen()->refused) return;
    TStep step;
    step.passes = true;
    // Off the last cell or row the grid goes on to another row, which
    // posts an edit; the record editor posts on the last row.
    step.mayEnd = where != TWhere::Inspector;
    const std::string what = std::string(whereName(where)) + ": from " + field.toStdString() + " " +
                             keyName(key) + " x" + std::to_string(times) + ", nothing typed";
    auto press = [&](QAbstractItemView* view, QWidget* editor) {
      if (editor == nullptr) return;
      for (int i = 0; i < times; ++i) {
        QWidget* open = pg::openEditorOf(view);
        QTest::keyClick(open != nullptr ? keyTarget(open) : static_cast<QWidget*>(view), key);
        QCoreApplication::processEvents();
      }
    };
    if (where == TWhere::Inline) {
      if (s.model().focusedRecord() < 0) return;
      clickInto(s, s.list().ref->gv(), "the grid");
      if (s.model().focusedRecord() < 0) return;
      s.run(what, step, [&] { press(s.list().ref->gv(), openCellEditor(s, field)); });
      return;
    }
    if (where == TWhere::Inspector) s.list().openInspector();
    enterVerticalGrid(s, where);
    s.run(what, step, [&] {
      pg::VerticalGrid* vg = verticalGrid(s, where);
      if (vg != nullptr) press(vg, openRowEditor(vg, field));
    });
  }
  void show(std::ostream& os) const override {
    os << "pass " << whereName(where) << " " << field.toStdString() << " " << keyName(key) << " x"
       << times;
  }
};

// Turns of the mouse wheel over a view, over its open editor where one is
// (a lookup's too): it scrolls, and changes and ends nothing.
struct TWheel : TCmd {
  TWhere where = *rc::gen::element(TWhere::Inspector, TWhere::RecordEditor, TWhere::Inline);
  bool up = *rc::gen::arbitrary<bool>();
  int times = *rc::gen::inRange(1, 4);
  void run(const TModel&, TGridSut& s) const override {
    QAbstractItemView* view = nullptr;
    if (where == TWhere::Inline) view = s.list().ref->gv();
    if (where == TWhere::Inspector && s.list().ref->InspectorOpen()) view = s.list().ref->vg();
    if (where == TWhere::RecordEditor && s.editor() != nullptr) view = s.editor()->vg();
    if (view == nullptr) return;
    TStep step;
    step.passes = step.scrolls = true;
    s.run(std::string("the wheel ") + (up ? "up" : "down") + " x" + std::to_string(times) +
              " over " + whereName(where),
          step, [&] {
            QPointer<QWidget> open = pg::openEditorOf(view);
            QWidget* over = open != nullptr && lineOf(open) != nullptr ? lineOf(open)
                            : open != nullptr                        ? open.data()
                                                                     : view->viewport();
            const QString shown = open != nullptr && lineOf(open) != nullptr ? lineOf(open)->text()
                                                                             : QString();
            const QPoint at = over->rect().center();
            for (int i = 0; i < times; ++i) {
              QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120),
                                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
              QCoreApplication::sendEvent(over, &wheel);
              QCoreApplication::processEvents();
            }
            if (over == view->viewport()) return;
            if (open.isNull() || !open->isVisible())
              step.fault = "the wheel closed the open editor";
            else if (lineOf(open) != nullptr && lineOf(open)->text() != shown)
              step.fault = "the wheel changed the open editor's text from '" + shown.toStdString() +
                           "' to '" + lineOf(open)->text().toStdString() + "'";
          });
  }
  void show(std::ostream& os) const override {
    os << "wheel " << whereName(where) << (up ? " up x" : " down x") << times;
  }
};

// The operator turns to the run's other list window: a click on it makes
// it the active one, its grid holding the focus.
void turnToOther(TGridSut& s) {
  s.switchWindow();
  TfRef* to = s.list().ref;
  s.switchWindow();
  s.run(std::string("to the ") + to->windowTitle().toStdString() + " window", {}, [&] {
    showWindow(to);
    to->gv()->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
  });
  s.switchWindow();
}
struct TSwitch : TCmd {
  explicit TSwitch(const TModel& m) { checkPreconditions(m); }
  void checkPreconditions(const TModel& m) const override { RC_PRE(m.second.has_value()); }
  void apply(TModel& m) const override { m.onSecond = !m.onSecond; }
  void run(const TModel&, TGridSut& s) const override { turnToOther(s); }
  void show(std::ostream& os) const override { os << "switch window"; }
};

// The window closed by the operator (its question answered as drawn), freed,
// and opened again from the menu: another window, maybe at the old one's
// address.
void closeAndReopen(TGridSut& s, TModalResult answer) {
  TStep step;
  step.mayEnd = step.closes = step.mayDropRefused = step.settles = true;
  s.prompter().save = answer;
  s.run(std::string("close the window (") + answerName(answer) +
            " to a question), free it, open it again",
        step, [&] {
          TfRef* ref = s.list().ref;
          auto* sub = qobject_cast<QMdiSubWindow*>(ref->parentWidget());
          QWidget* frame = sub != nullptr ? static_cast<QWidget*>(sub) : ref;
          frame->close();
          QCoreApplication::processEvents();
          if (frame->isVisible()) return;
          step.closed = true;
          delete frame;
          s.reopened(s.reopen(s.profile()));
          if (s.list().ref == nullptr) step.fault = "the window did not open again";
        });
  s.prompter().save = TModalResult::Yes;
}
struct TReopen : TCmd {
  TModalResult answer = answerOf(choice(0, 3));
  void run(const TModel&, TGridSut& s) const override { closeAndReopen(s, answer); }
  void show(std::ostream& os) const override { os << "reopen " << answerName(answer); }
};

// A record begun and left as it is, an insert or the navigator's Edit,
// then a click on another row, Down or Up to another, another insert, a
// refresh or the close (any question answered Cancel, which would show).
struct TUntouched : TCmd {
  bool edit = *rc::gen::weightedElement<bool>({{3, false}, {1, true}});
  int then = choice(0, 5);
  void run(const TModel&, TGridSut& s) const override {
    if (s.pendingOpen() != nullptr && s.pendingOpen()->refused) return;
    const bool inserts = s.profile().inserts && !edit;
    // Edit is live only over a record in browse.
    if (!inserts && !s.data().isBrowse()) return;
    TStep begin;
    begin.mayEnd = true;
    begin.settles = inserts;
    s.run(inserts ? "Insert" : "Edit", begin,
          [&] { s.list().press(inserts ? pg::Navigator::Insert : pg::Navigator::Edit); });
    if (s.data().isBrowse()) return;
    const int to = then == 2 && !s.profile().inserts ? 3 : then;
    if (to == 4) return closeAndReopen(s, TModalResult::Cancel);
    TStep step;
    step.mayEnd = true;
    s.prompter().save = TModalResult::Cancel;
    if (to == 0 || to == 1) {
      // Another data row, the next one where there is one.
      const pg::BandedModel& m = s.model();
      const int from = m.focusedRow();
      int row = -1;
      for (int r = from + 1; r < m.rowCount() && row < 0; ++r)
        if (m.row(r).kind == pg::BandedModel::Row::Data) row = r;
      for (int r = from - 1; r >= 0 && row < 0; --r)
        if (m.row(r).kind == pg::BandedModel::Row::Data) row = r;
      if (row >= 0) {
        // Down or Up goes on to the row next to it, a data row.
        step.settles = to == 0 || row == from + 1 || row == from - 1;
        const Qt::Key key = row > from ? Qt::Key_Down : Qt::Key_Up;
        if (to == 0)
          s.run("click row " + std::to_string(row), step, [&] { s.list().clickRow(row); });
        else
          s.run(keyName(key), step, [&] { s.list().key(key); });
      }
    } else {
      step.settles = true;
      s.run(to == 2 ? "Insert again" : "Refresh", step,
            [&] { s.list().press(to == 2 ? pg::Navigator::Insert : pg::Navigator::Refresh); });
    }
    s.prompter().save = TModalResult::Yes;
  }
  void show(std::ostream& os) const override {
    const char* thens[] = {"click", "down", "insert", "refresh", "close"};
    os << "untouched " << (edit ? "edit, " : "insert, ") << thens[then];
  }
};

struct TPost : TCmd {
  bool inEditor = *rc::gen::arbitrary<bool>();
  void run(const TModel&, TGridSut& s) const override {
    TStep step;
    step.mayEnd = step.posts = true;
    pg::Navigator* nav = inEditor && s.editor() != nullptr ? s.editor()->nav() : s.list().ref->nvRef();
    s.run(inEditor && s.editor() != nullptr ? "the record editor's Post" : "Post", step,
          [&] { nav->button(pg::Navigator::Post)->click(); });
  }
  void show(std::ostream& os) const override { os << "post" << (inEditor ? " rcd" : ""); }
};

// The navigator's Cancel, or Escape where no cell editor is open (an
// editor that is open takes the first Escape and gives up its value), on
// any view of the list, whichever holds a refused text.
struct TCancel : TCmd {
  // navigator, record editor's keys, grid, inspector, record editor's rows
  int how = choice(0, 5);
  void run(const TModel&, TGridSut& s) const override {
    TStep step;
    // Escape over an open editor gives its text up, refused or not.
    step.mayEnd = step.cancels = step.mayDropRefused = true;
    if (how == 1 && s.editor() != nullptr) {
      // The key reaches the record editor itself (not its rows): a text
      // typed in another view is that view's to give up.
      step.mustCancel = true;
      step.escapes =
          s.pendingOpen() != nullptr && s.editor()->isAncestorOf(s.pendingOpen()->editor);
      s.run("Escape in the record editor", step,
            [&] { s.editor()->FormKeyDown(Qt::Key_Escape, Qt::NoModifier); });
    } else if (how == 2 || (how == 3 && s.list().ref->InspectorOpen()) ||
               (how == 4 && s.editor() != nullptr)) {
      // An open cell takes the first Escape; the second finds none.
      QAbstractItemView* view = how == 2   ? static_cast<QAbstractItemView*>(s.list().ref->gv())
                                : how == 3 ? static_cast<QAbstractItemView*>(s.list().ref->vg())
                                           : static_cast<QAbstractItemView*>(s.editor()->vg());
      step.mustCancel = step.escapes = true;
      const char* where[] = {"", "", "in the grid", "in the inspector",
                             "in the record editor's rows"};
      s.run(std::string("Escape twice ") + where[how], step, [&] {
        view->window()->activateWindow();
        QCoreApplication::processEvents();
        view->setFocus();
        for (int i = 0; i < 2; ++i) {
          QWidget* open = pg::openEditorOf(view);
          QTest::keyClick(open != nullptr ? keyTarget(open) : static_cast<QWidget*>(view),
                          Qt::Key_Escape);
          QCoreApplication::processEvents();
        }
      });
    } else {
      step.mustCancel = true;
      s.run("Cancel", step, [&] { s.list().press(pg::Navigator::Cancel); });
    }
  }
  void show(std::ostream& os) const override {
    const char* names[] = {"cancel", "escape rcd", "escape grid", "escape inspector",
                           "escape rcd rows"};
    os << names[how];
  }
};

// The operator hides a view: the inspector by its button, by Ctrl+I or by
// its splitter dragged shut; the record editor closed, or left for a
// click on another row of the grid. A refused text typed there keeps it.
struct THide : TCmd {
  int how = choice(0, 5);  // button, Ctrl+I, splitter, close, left
  void run(const TModel&, TGridSut& s) const override {
    TfRef* ref = s.list().ref;
    TStep step;
    step.hides = how != 4;
    step.mayEnd = how == 4;
    if (how <= 2) {
      if (!ref->InspectorOpen()) return;
      step.keeps = ref->vg();
      const char* names[] = {"the inspector's button", "Ctrl+I", "the inspector's splitter shut"};
      s.run(names[how], step, [&] {
        if (how == 0) {
          ref->findChild<QToolButton*>("btInspector")->click();
        } else if (how == 1) {
          s.list().key(Qt::Key_I, Qt::ControlModifier);
        } else {
          dragSplitterShut(ref->spInspector());
        }
      });
      return;
    }
    TfRefRcd* editor = s.editor();
    if (editor == nullptr) return;
    step.keeps = editor;
    if (how == 3) {
      s.run("the record editor closed", step, [&] { editor->close(); });
      return;
    }
    const pg::BandedModel& m = s.model();
    int row = -1;
    for (int r = 0; r < m.rowCount() && row < 0; ++r)
      if (m.row(r).kind == pg::BandedModel::Row::Data && r != m.focusedRow()) row = r;
    if (row < 0) return;
    s.run("the record editor left for a click on row " + std::to_string(row), step, [&] {
      ref->window()->activateWindow();
      QCoreApplication::processEvents();
      s.list().clickRow(row);
    });
  }
  void show(std::ostream& os) const override {
    const char* names[] = {"inspector button", "ctrl+i", "splitter", "close rcd", "leave rcd"};
    os << "hide " << names[how];
  }
};

// A text typed and left in its editor, refused where the field has a kind
// that refuses one, then what would take it or give it up: the view it is
// in hidden or left, Escape on another view of the list, or the window's
// close with its question answered as drawn; or, typed in the record
// editor, a filter that hides every row, then the record editor shown for
// the run's other window or Escape on the grid.
struct TTypedThen : TCmd {
  TType type;
  int then = choice(0, 4);  // hide, Escape elsewhere, close, hidden rows
  THide hide;
  TCancel cancel;
  TModalResult answer = answerOf(choice(0, 3));
  bool otherEditor = *rc::gen::arbitrary<bool>();
  // The filter over the text: one that hides every row, or one of the
  // list's own, which may keep others in sight.
  QString filterText;
  explicit TTypedThen(const TModel& m) : type(m) {
    filterText = *rc::gen::arbitrary<bool>() ? QString("qq")
                                             : *rc::gen::elementOf(profileOf(m).filterTexts);
    if (then == 3) type.where = TWhere::RecordEditor;
    type.end = Qt::Key_unknown;
    type.clear = false;
    std::vector<QString> refusing;
    for (const TFieldDef& f : profileOf(m).fields)
      if (f.kind == TKind::Int || f.kind == TKind::DateTime) refusing.push_back(f.name);
    if (then != 2 || *rc::gen::arbitrary<bool>()) {
      if (!refusing.empty()) type.field = *rc::gen::elementOf(refusing);
      type.form = refusing.empty() ? TForm::Half : TForm::Refused;
    }
    // What is hidden is where it was typed: the inspector, the record
    // editor; Escape goes to another view; the close mostly over a cell.
    if (then == 0 && type.where == TWhere::Inline) type.where = TWhere::Inspector;
    if (then == 2 && *rc::gen::weightedElement<bool>({{2, true}, {1, false}}))
      type.where = TWhere::Inline;
    if (then == 0) hide.how = type.where == TWhere::Inspector ? choice(0, 3) : choice(3, 5);
    const std::vector<int> elsewhere = type.where == TWhere::Inline      ? std::vector<int>{3, 4}
                                       : type.where == TWhere::Inspector ? std::vector<int>{2, 4}
                                                                         : std::vector<int>{2, 3};
    cancel.how = *rc::gen::elementOf(elsewhere);
  }
  void checkPreconditions(const TModel& m) const override { type.checkPreconditions(m); }
  void run(const TModel& m, TGridSut& s) const override {
    if (s.pendingOpen() != nullptr && s.pendingOpen()->refused) return;
    type.run(m, s);
    if (s.pendingOpen() == nullptr) return;
    if (then == 0) {
      hide.run(m, s);
    } else if (then == 1) {
      cancel.run(m, s);
    } else if (then == 2) {
      closeAndReopen(s, answer);
    } else {
      TStep filter;
      filter.filters = true;
      const QByteArray field = s.profile().filterField.toUtf8();
      s.run("filter '" + filterText.toStdString() + "'", filter,
            [&] { s.list().filter(field.constData(), filterText); });
      if (otherEditor && s.windowCount() > 1) {
        turnToOther(s);
        s.run("Alt+Enter: the record editor", {}, [&] { verticalGrid(s, TWhere::RecordEditor); });
        turnToOther(s);
      } else {
        TCancel escape;
        escape.how = 2;
        escape.run(m, s);
      }
    }
  }
  void show(std::ostream& os) const override {
    type.show(os);
    os << ", then ";
    if (then == 0)
      hide.show(os);
    else if (then == 1)
      cancel.show(os);
    else if (then == 2)
      os << "close " << answerName(answer);
    else
      os << "filter '" << filterText.toStdString() << "', "
         << (otherEditor ? "record editor elsewhere" : "escape grid");
  }
};

// Another console changes a row, or none; then the window reads its rows
// again (the navigator's refresh, the objects window's 0x5F5), the
// question about a pending change answered as drawn.
struct TReread : TCmd {
  int kind = choice(0, 4);  // none, rename, insert, delete
  int which = choice(0, 6);
  int message = 0;  // the refresh; 0x5F5; the poll after another console's request
  TModalResult answer = answerOf(choice(0, 3));
  QString stem = typedStem();
  void checkPreconditions(const TModel& m) const override {
    RC_PRE(message == 0 || profileOf(m).message5F5);
    RC_PRE(kind != 3 || profileOf(m).deletes);
  }
  explicit TReread(const TModel& m) {
    if (profileOf(m).message5F5) message = choice(0, 3);
    if (!profileOf(m).deletes && kind == 3) kind = 1;
  }
  void run(const TModel&, TGridSut& s) const override {
    const QString text = stem + QString::number(s.nextToken());
    TStep step;
    // The refresh posts a pending edit before it reads; 0x5F5 and the poll
    // wait until the window is settled.
    step.rereads = step.mayEnd = step.settles = message == 0;
    step.unasked = message != 0;
    const std::vector<QString> keys = s.otherKeys();
    const QString key = keys.empty() ? QString() : keys[size_t(which) % keys.size()];
    QString sql;
    const TProfile& p = s.profile();
    auto fill = [&](QString statement) { return statement.replace("%1", key).replace("%2", text); };
    if (kind == 1 && !key.isEmpty()) sql = fill(p.renameSql);
    if (kind == 2) sql = fill(p.insertSql);
    if (kind == 3 && !key.isEmpty()) sql = fill(p.deleteSql);
    if (kind == 1 || kind == 3) step.otherKey = key;
    if (kind == 2) step.otherText = text;
    s.prompter().save = answer;
    const std::string how = message == 1 ? "0x5F5" : message == 2 ? "the poll" : "Refresh";
    s.run((sql.isEmpty() ? std::string() : "another console: " + sql.toStdString() + "; ") + how +
              ", " + answerName(answer) + " to a question",
          step, [&] {
            QString error;
            if (!sql.isEmpty() && !s.second().execute(sql, &error))
              RC_FAIL("another console: " + error.toStdString());
            if (message == 1) {
              PostWinMessage(s.list().ref, WinMsg::kMsg5F5);
              QCoreApplication::processEvents();
            } else if (message == 2) {
              if (!s.second().execute("update sys_constant set LastRequest=localtimestamp", &error))
                RC_FAIL("another console: " + error.toStdString());
              if (s.objects() != nullptr) s.objects()->PollRequests();
            } else {
              s.list().press(pg::Navigator::Refresh);
            }
          });
    s.prompter().save = TModalResult::Yes;
  }
  void show(std::ostream& os) const override {
    const char* kinds[] = {"", "rename ", "insert ", "delete "};
    const char* hows[] = {" refresh ", " 0x5F5 ", " poll "};
    os << "reread " << kinds[kind] << which << hows[message]
       << answerName(answer);
  }
};

struct TDelete : TCmd {
  TModalResult confirm = *rc::gen::weightedElement<TModalResult>(
      {{3, TModalResult::Yes}, {1, TModalResult::No}});
  TModalResult save = answerOf(choice(0, 3));
  explicit TDelete(const TModel& m) { checkPreconditions(m); }
  void checkPreconditions(const TModel& m) const override { RC_PRE(profileOf(m).deletes); }
  void run(const TModel&, TGridSut& s) const override {
    TStep step;
    step.mayEnd = step.cancels = step.deletes = true;
    // With a cell's editor open the key is the editor's: it takes no row.
    QWidget* editor = s.list().ref->gv()->editing() ? pg::openEditorOf(s.list().ref->gv()) : nullptr;
    step.inEditor = editor != nullptr;
    s.prompter().deleteRows = confirm;
    s.prompter().save = save;
    s.run(editor ? "Delete in the open cell"
                 : std::string("Delete, ") + answerName(confirm) + " (" + answerName(save) +
                       " to a question about a change)",
          step, [&] {
            if (editor)
              QTest::keyClick(keyTarget(editor), Qt::Key_Delete);
            else
              s.list().key(Qt::Key_Delete);
          });
    s.prompter().deleteRows = s.prompter().save = TModalResult::Yes;
  }
  void show(std::ostream& os) const override {
    os << "delete " << answerName(confirm) << " " << answerName(save);
  }
};

class RefGridPropertyTest : public TDbWindowTest<RefGridPropertyTest> {
 public:
  static constexpr const char* kDatabase = "refgridproperty";

 protected:
  void registerForms() override {
    RegisterReferenceForms(dm_);
    RegisterRequestForm(dm_);
  }
  void prepare() override { showMain(1000); }

  // The windows opened afresh over their starting rows, without the
  // layout the last run left (its sort, groups and widths); the first one
  // active. The objects' rows go in last: the others' clear them.
  std::vector<TWindowState> fresh(const std::vector<const TProfile*>& ps) {
    if (TfRefRcd* editor = RecordEditorIfMade()) editor->close();
    uForms::FreeForms();
    platform::registry::RegKey layouts;
    const bool open = layouts.open(platform::registry::Hive::CurrentUser, TStorer::kRootKey) ==
                      platform::registry::kErrorSuccess;
    for (const TProfile* p : ps)
      if (open) layouts.deleteSubKey(p->layoutKey.toStdString());
    for (const TProfile* p : ps)
      if (!p->message5F5) dm_.Exec(p->freshRows);
    for (const TProfile* p : ps)
      if (p->message5F5) dm_.Exec(p->freshRows);
    std::vector<TWindowState> out;
    for (const TProfile* p : ps) out.push_back({p, {openFromMenu<TfRef>(p->menuItem, p->form)}, {}, {}});
    if (out.front().list.ref != nullptr) showWindow(out.front().list.ref);
    QCoreApplication::processEvents();
    return out;
  }
};

TEST_F(RefGridPropertyTest, TheOperatorsActionsKeepTheGridsRules) {
  platform::ado::Connection second;
  QString error;
  ASSERT_TRUE(second.open(database_->connectionString(), &error)) << error.toStdString();
  TAnsweringPrompter answering;
  setPrompter(&answering);
  struct TPutBack {
    TScriptedPrompter& p;
    ~TPutBack() { setPrompter(&p); }
  } putBack{prompter_};
  rc::detail::TestParams params;
  // Another seed or more runs, to look further: ZRN_GRID_PROPERTY="seed runs steps".
  const QStringList wanted = qEnvironmentVariable("ZRN_GRID_PROPERTY").split(' ', Qt::SkipEmptyParts);
  params.seed = wanted.size() > 0 ? wanted[0].toULongLong() : 2026;
  params.maxSuccess = wanted.size() > 1 ? wanted[1].toInt() : 40;
  params.maxSize = wanted.size() > 2 ? wanted[2].toInt() : 50;
  rc::detail::TestMetadata metadata;
  metadata.id = metadata.description = "TheOperatorsActionsKeepTheGridsRules";
  const auto result = rc::detail::checkTestable(
      [&] {
        // Each window as often, from the first run on (a generator sized 0 gives its least).
        TModel model;
        model.window = *rc::gen::resize(100, rc::gen::inRange<size_t>(0, profiles().size()));
        // Every other run a second window beside it, sharing the record
        // editor (the service types with either of the others, whose
        // lookups would follow the owners' names).
        if (*rc::gen::resize(100, rc::gen::inRange(0, 2)) == 1)
          model.second = model.window == 1 ? *rc::gen::element<size_t>(0, 2) : size_t(1);
        std::vector<const TProfile*> ps{&profiles()[model.window]};
        if (model.second) ps.push_back(&profiles()[*model.second]);
        TGridSut sut(fresh(ps), answering, second);
        sut.reopen = [this](const TProfile& p) { return openFromMenu<TfRef>(p.menuItem, p.form); };
        RC_ASSERT(sut.list().ref != nullptr);
        answering.clear();
        rc::state::check(model, sut,
                         rc::state::gen::execOneOfWithArgs<
                             TFilter, TSort, TGroup, TToggleGroup, TClick, TClick, TSelectAll,
                             TInsert, TType, TType, TType, TType, TTypeOn, TTypeOn, TPass, TPass,
                             TWheel, TPost, TCancel, TReread, TReread, TDelete, TSwitch, TSwitch,
                             TReopen, THide, TUntouched, TTypedThen, TTypedThen>());
      },
      metadata, params);
  std::ostringstream message;
  rc::detail::printResultMessage(result, message);
  EXPECT_TRUE(result.template is<rc::detail::SuccessResult>()) << message.str();
}

}  // namespace gridprop
