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
// and Escape with no editor open, a re-read (the navigator's refresh, the
// objects window's 0x5F5) after another console changed a row, Delete;
// every question answered Yes, No or Cancel. Checked after every step:
// - an insert or edit in progress stays the current record until it is
//   posted or cancelled, and keeps every value entered into it;
// - otherwise the data set stands on the row the grid shows focused, or on
//   none; the selection holds only rows in sight;
// - a row nobody wrote (typed, posted, deleted, changed by the other
//   console) is stored as it was: passing through cells writes nothing and
//   starts no edit;
// - a posted record holds exactly what was entered, NULL where a value was
//   cleared, and the rest as it was;
// - a value typed and given up with Escape is neither stored nor held, and
//   Escape with no editor open cancels the record;
// - a value entered, or typed and left in an open editor, is never dropped
//   without a box that says why; a re-read and a Delete over a pending
//   change ask first (Yes posts, No drops, Cancel keeps it and does
//   nothing else);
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
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "ListHand.h"
#include "OperatorHand.h"
#include "ado/Connection.h"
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
  // The other console's change in this step: the row it touched, and a
  // row it added (by its text).
  QString otherKey, otherText;
  QPointer<QWidget> editor;  // the editor typed into
};

class TGridSut {
 public:
  TGridSut(const TProfile& p, TListHand list, TAnsweringPrompter& prompter,
           platform::ado::Connection& second)
      : p_(p), list_(list), prompter_(prompter), second_(second) {
    trail_ << p.title << " window: ";
  }

  const TProfile& profile() const { return p_; }
  TListHand& list() { return list_; }
  TfRequest* objects() const { return dynamic_cast<TfRequest*>(list_.ref); }
  platform::ado::Connection& second() { return second_; }
  TAnsweringPrompter& prompter() { return prompter_; }
  pg::DataSet& data() { return list_.data(); }
  pg::BandedModel& model() { return list_.model(); }
  int nextToken() { return ++tokens_; }
  TfRefRcd* editor() const {
    TfRefRcd* e = RecordEditorIfMade();
    return (e != nullptr && e->isVisible()) ? e : nullptr;
  }
  const TFieldDef& fieldDef(const QString& name) const {
    for (const TFieldDef& f : p_.fields)
      if (f.name == name) return f;
    return p_.fields.front();
  }
  QString keyOf(int record) {
    return record < 0 || record >= data().recordCount()
               ? QString()
               : canon(data().originalValue(record, p_.key), TKind::Int);
  }
  // The stored rows' keys, the session's left out.
  std::vector<QString> otherKeys() {
    std::vector<QString> out;
    for (const auto& [key, row] : stored())
      if ((!session_ || session_->insert || session_->key != key) &&
          (!pendingShown() || pendingOpen_->key != key))
        out.push_back(key);
    return out;
  }
  // The editor that holds a value typed and not entered.
  bool anyEditorOpen() {
    return pg::openEditorOf(list_.ref->gv()) != nullptr ||
           pg::openEditorOf(list_.ref->vg()) != nullptr ||
           (editor() != nullptr && pg::openEditorOf(editor()->vg()) != nullptr);
  }

  // key -> field -> value, as stored.
  std::map<QString, TRow> stored() const {
    std::map<QString, TRow> out;
    QStringList names;
    for (const TFieldDef& f : p_.fields) names << f.name;
    QSqlQuery q(list_.data().database());
    if (!q.exec("select " + p_.key + ", " + names.join(", ") + " from " + p_.table)) return out;
    while (q.next()) {
      TRow row;
      for (size_t f = 0; f < p_.fields.size(); ++f)
        row[p_.fields[f].name] = canon(q.value(int(f) + 1), p_.fields[f].kind);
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
    const std::optional<TSession> before = session_;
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
    const bool changeOpen = editorBefore && pendingOpen_->changes;
    const int generation = data().generation();
    // What the typed field held before (for Escape in its editor).
    QString fieldBefore;
    if (step.typing) fieldBefore = heldValue(step.field, focusedBefore, rowsBefore);
    prompter_.clear();
    act();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    TBefore b{before,        rowsBefore,   doomed,      focusedBefore, currentBefore,
              browseBefore,  editorBefore, fieldBefore, generation,   changeOpen,
              sessionDoomed};
    check(step, b);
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
  };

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
    RC_FAIL(why + "\n  boxes: " + prompter_.texts.join(" | ").toStdString() + "\n  after: " +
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

  void check(const TStep& step, const TBefore& b) {
    pg::DataSet& d = data();
    pg::BandedModel& m = model();
    const std::map<QString, TRow> rowsAfter = stored();
    const QStringList told = prompter_.told();
    const bool asked805 = prompter_.saveAsked > 0;
    const TModalResult answer805 = prompter_.save;

    // The question about unsaved changes names the window.
    for (const QString& t : prompter_.saveTexts)
      if (t != FormatText(Txt(805), {list_.ref->windowTitle()}))
        fail("the question about unsaved changes does not name the window: " + t.toStdString());

    for (int r : m.selectedRecords())
      if (m.rowOfRecord(r) < 0) fail("a selected record is not in sight");
    if (d.isBrowse() && d.current() != m.focusedRecord())
      fail("the data set stands on record " + std::to_string(d.current()) +
           ", the grid shows record " + std::to_string(m.focusedRecord()) + " focused");

    const bool kept = b.session && onSession(*b.session);
    // A re-read over a change not yet saved posts it first (the refresh and
    // 0x5F5 do, the record then checked as posted below) or asks.
    // (A value taken into an empty list starts an insert, which changes the
    // rows too; its refused post says why and nothing is read.)
    if (step.rereads && d.generation() != b.generation && !asked805 && told.isEmpty() &&
        !d.isBrowse() &&
        ((b.session && !b.session->entered.empty()) || b.changeOpen))
      fail("the rows were read again over a change not yet saved, and nothing was asked");
    const bool mayEnd = step.mayEnd || (asked805 && answer805 != TModalResult::Cancel);
    if (b.session && !mayEnd && !step.cancels && !kept)
      fail("the record being edited was posted or left without the operator");
    if (asked805 && answer805 == TModalResult::Cancel && b.session && !kept)
      fail("Cancel to the question about unsaved changes did not keep the edit");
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
    const bool ended = b.session && !kept;
    const bool cancelled = ended && (step.mustCancel || (step.cancels && !step.deletes) ||
                                     (asked805 && answer805 == TModalResult::No));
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
    if (b.editorOpen && !pendingOpen_->key.isEmpty() && !b.session &&
        pendingOpen_->key != step.otherKey && !pendingShown()) {
      const QString& key = pendingOpen_->key;
      const auto was = b.rows.find(key), is = rowsAfter.find(key);
      if (was != b.rows.end() && is != rowsAfter.end() && was->second != is->second) {
        TRow expected = was->second;
        expected[pendingOpen_->field] = pendingOpen_->value;
        // The step's own value, entered into that row with it.
        const bool sameRow = (step.intoCurrent ? b.currentKey : b.focusedKey) == key;
        if (step.enters && sameRow && is->second.count(step.field) &&
            is->second.at(step.field) == step.typed.value)
          expected[step.field] = step.typed.value;
        // Or the value is held in that row's edit, still to be posted.
        const bool held = !d.isBrowse() && keyOf(d.current()) == key &&
                          bufferValue(pendingOpen_->field) == pendingOpen_->value;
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
          rowsAfter.at(key).at(p_.fields.front().name) != step.otherText)
        addedByUs.insert(key);
    // A value left open over an empty list is a new record once taken (an
    // edit of no row inserts one), which a re-read then posts.
    const bool leftIntoEmpty =
        b.editorOpen && pendingOpen_->key.isEmpty() && addedByUs.size() == 1 &&
        rowsAfter.at(*addedByUs.begin()).at(pendingOpen_->field) == pendingOpen_->value;
    if (addedByUs.size() > 1 ||
        (addedByUs.size() == 1 && !(b.session && b.session->insert) && !leftIntoEmpty))
      fail(std::to_string(addedByUs.size()) + " rows were added without an insert posted");

    // Passing through cells without typing starts no edit.
    if (step.passes && b.browse && !d.isBrowse() && !b.editorOpen)
      fail("moving through the cells started an edit");

    // A posted record holds exactly what was entered.
    if (ended && !cancelled && !step.deletes) {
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
      fail("a cancelled insert was stored");

    // The focus after a cancelled insert: the row it started from.
    if (ended && cancelled && endedInsert && d.isBrowse() && !b.session->priorKey.isEmpty()) {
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
      const bool leftBefore = b.editorOpen && pendingOpen_->field == step.field &&
                              bufferValue(step.field) == pendingOpen_->value &&
                              (pendingOpen_->key.isEmpty() || pendingOpen_->key == keyOf(d.current()));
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
    // changes nothing: there is nothing to hold.
    if (step.enters && !said && !(b.browse && step.typed.value == b.field)) {
      const QString key = step.intoCurrent ? b.currentKey : b.focusedKey;
      if (!heldAnywhere(step.field, step.typed.value, step.typed.unique,
                        b.session && b.session->insert && step.intoCurrent ? QString() : key))
        fail("the value entered into " + step.field.toStdString() + " (" +
             step.typed.value.toStdString() + ") was dropped unsaid");
    }
    // A value typed and left in its editor: the editor still shows it, or
    // it went into the record, or a box said why.
    if (b.editorOpen && !said && !step.cancels && !step.mustCancel && !pendingShown() &&
        step.editor != pendingOpen_->editor) {
      const TPendingOpen& o = *pendingOpen_;
      // The same field of the same record typed again: the later value
      // stands in for the one left open.
      const QString typedKey = b.session && b.session->insert && step.intoCurrent ? QString()
                               : step.intoCurrent                                ? b.currentKey
                                                                                 : b.focusedKey;
      const bool typedOver = step.typing && (step.enters || step.leftOpen) &&
                             step.field == o.field && typedKey == o.key;
      if (o.changes && !typedOver && !heldAnywhere(o.field, o.value, o.unique, o.key))
        fail(std::string(step.rereads ? "the re-read" : "the step") +
             " dropped the value typed into " + o.field.toStdString() + " (" +
             o.value.toStdString() + ") and not entered, without a word");
    }

    if (step.deletes) {
      const bool sessionSpared = b.session && !b.sessionDoomed;
      // Asked once the delete goes ahead: No to the delete question settles nothing.
      if (sessionSpared && prompter_.deleteAsked > 0 && prompter_.deleteRows == TModalResult::Yes &&
          !asked805)
        fail("Delete over a change not yet saved did not ask about it first");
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
    const std::optional<TPendingOpen> pendingBefore = pendingOpen_;
    if (!pendingShown()) pendingOpen_.reset();
    if (step.leftOpen && step.editor != nullptr)
      pendingOpen_ = TPendingOpen{step.field, step.typed.value, step.typed.unique,
                                  b.session && b.session->insert && step.intoCurrent
                                      ? QString()
                                      : step.intoCurrent ? b.currentKey : b.focusedKey,
                                  step.editor, lineOf(step.editor)->text(),
                                  step.typed.value != b.field};
    if (d.isBrowse()) {
      session_.reset();
      return;
    }
    if (!kept) {
      const bool insert = d.state() == pg::DataSet::State::Insert;
      session_ = TSession{insert, insert ? QString() : keyOf(d.current()), d.generation(),
                          insert ? b.currentKey : QString(), {}, {}};
      if (pendingBefore && b.editorOpen)
        session_->pending[pendingBefore->field] = pendingBefore->value;
    }
    // An open editor's value taken when the focus left it.
    for (auto it = session_->pending.begin(); it != session_->pending.end();)
      if (bufferValue(it->first) == it->second && !pendingShown()) {
        session_->entered[it->first] = it->second;
        it = session_->pending.erase(it);
      } else {
        ++it;
      }
    if (step.enters) {
      session_->pending.erase(step.field);
      if (bufferValue(step.field) == step.typed.value)
        session_->entered[step.field] = step.typed.value;
      else
        session_->entered.erase(step.field);  // refused, and said so
    }
    if (step.leftOpen && step.intoCurrent) session_->pending[step.field] = step.typed.value;
  }

  struct TPendingOpen {
    QString field, value;
    bool unique;
    QString key;
    QPointer<QWidget> editor;
    QString text;  // what it shows
    bool changes;  // it differs from what the row held
  };
  // The editor a value was typed into and left open still shows it.
  bool pendingShown() const {
    return pendingOpen_ && pendingOpen_->editor != nullptr && pendingOpen_->editor->isVisible() &&
           lineOf(pendingOpen_->editor) != nullptr &&
           lineOf(pendingOpen_->editor)->text() == pendingOpen_->text;
  }

  const TProfile& p_;
  TListHand list_;
  TAnsweringPrompter& prompter_;
  platform::ado::Connection& second_;
  std::optional<TSession> session_;
  std::optional<TPendingOpen> pendingOpen_;
  int tokens_ = 0;
  std::ostringstream trail_;
};

// The window each run drives.
struct TModel {
  size_t window = 0;
};
using TCmd = rc::state::Command<TModel, TGridSut>;

const TProfile& profileOf(const TModel& m) { return profiles()[m.window]; }

QString typedStem() { return *rc::gen::element<QString>("ac", "bo", "zz"); }
TModalResult answerOf(int i) {
  return i == 0 ? TModalResult::Yes : i == 1 ? TModalResult::No : TModalResult::Cancel;
}
const char* answerName(TModalResult r) {
  return r == TModalResult::Yes ? "Yes" : r == TModalResult::No ? "No" : "Cancel";
}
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
    default:
      return "nothing (left open)";
  }
}

struct TFilter : TCmd {
  QString text;
  explicit TFilter(const TModel& m) : text(*rc::gen::elementOf(profileOf(m).filterTexts)) {}
  void run(const TModel&, TGridSut& s) const override {
    const QByteArray field = s.profile().filterField.toUtf8();
    s.run("filter '" + text.toStdString() + "'", {}, [&] {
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
  void run(const TModel&, TGridSut& s) const override {
    s.run("sort by " + field.toStdString(), {},
          [&] { clickHeader(*s.list().ref->gv(), s.list().column(field.toUtf8().constData())); });
  }
  void show(std::ostream& os) const override { os << "sort " << field.toStdString(); }
};

struct TGroup : TCmd {
  bool on = *rc::gen::arbitrary<bool>();
  void run(const TModel&, TGridSut& s) const override {
    const QString field = s.profile().groupField;
    s.run(on ? "group by " + field.toStdString() : "ungroup", {}, [&] {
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
  int which = *rc::gen::inRange(0, 4);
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
  int row = *rc::gen::inRange(0, 8);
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
  explicit TInsert(const TModel& m) { RC_PRE(profileOf(m).inserts); }
  void run(const TModel&, TGridSut& s) const override {
    TStep step;
    step.mayEnd = true;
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

// The open editor of a vertical grid's row of field, opened when none is.
QWidget* openRowEditor(pg::VerticalGrid* vg, const QString& field) {
  const int v = rowOfField(vg, field);
  if (v < 0) return nullptr;
  vg->setFocus();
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
  gv->setFocus();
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

struct TType : TCmd {
  TWhere where = *rc::gen::element(TWhere::Inspector, TWhere::RecordEditor, TWhere::Inline);
  QString field;
  Qt::Key end = *rc::gen::weightedElement<Qt::Key>({{3, Qt::Key_Return},
                                                    {3, Qt::Key_Tab},
                                                    {2, Qt::Key_Down},
                                                    {2, Qt::Key_Escape},
                                                    {2, Qt::Key_unknown}});
  bool clear = *rc::gen::weightedElement<bool>({{4, false}, {1, true}});
  QString stem = typedStem();

  explicit TType(const TModel& m) {
    std::vector<QString> names;
    for (const TFieldDef& f : profileOf(m).fields) names.push_back(f.name);
    field = *rc::gen::elementOf(names);
  }
  void run(const TModel&, TGridSut& s) const override {
    const TTyped typed = typedValue(s.fieldDef(field).kind, stem, s.nextToken(), clear);
    // Down in a lookup box picks the next entry of its list.
    const Qt::Key key =
        end == Qt::Key_Down && s.fieldDef(field).kind == TKind::Lookup ? Qt::Key_Tab : end;
    TStep step;
    step.field = field;
    step.typed = typed;
    step.typing = true;
    step.abandoned = key == Qt::Key_Escape;
    const std::string what = std::string(whereName(where)) + ": " + field.toStdString() + " " +
                             (clear ? std::string("cleared") : "'" + typed.text.toStdString() + "'") +
                             ", " + keyName(key);
    // Opening the editor is part of the step: it takes the focus from an
    // editor that may hold a value typed before.
    auto type = [&](QWidget* editor) {
      if (editor == nullptr || lineOf(editor) == nullptr) {
        step.typing = step.enters = step.leftOpen = step.abandoned = false;
        return;
      }
      step.editor = editor;
      typeInto(editor, typed.text);
      if (key != Qt::Key_unknown) QTest::keyClick(keyTarget(editor), key);
      QCoreApplication::processEvents();
    };
    if (where == TWhere::Inline) {
      pg::BandedView* gv = s.list().ref->gv();
      if (s.model().focusedRecord() < 0) return;
      clickInto(s, gv, "the grid");
      const int row = s.model().focusedRow();
      const int column = gv->viewColumn(s.list().column(field.toUtf8().constData()));
      if (s.model().focusedRecord() < 0 || column < 0) return;
      // Down moves to the next row, which enters the value and posts it;
      // on the last row it stays in the open editor.
      const bool last = row == s.model().rowCount() - 1;
      step.enters = key == Qt::Key_Return || key == Qt::Key_Tab || (key == Qt::Key_Down && !last);
      step.leftOpen = (key == Qt::Key_Down && last) || key == Qt::Key_unknown;
      step.intoCurrent = s.model().focusedRecord() == s.data().current();
      // Tab from the last column goes on to the next row, which posts.
      const bool lastColumn = column == gv->model()->columnCount() - 1;
      step.mayEnd = !step.intoCurrent || key == Qt::Key_Down || (key == Qt::Key_Tab && lastColumn);
      // The cell's editor opened on the focused row (Qt opens none for a
      // while after a click on a selected row): nothing is typed without.
      s.run(what, step, [&] { type(openCellEditor(s, field)); });
      return;
    }
    if (where == TWhere::Inspector) s.list().openInspector();
    pg::VerticalGrid* vg = enterVerticalGrid(s, where);
    // The record editor shows the inspector's rows.
    pg::VerticalGrid* rows = vg != nullptr ? vg : s.list().ref->vg();
    const bool last = rowOfField(rows, field) == rows->model()->rowCount() - 1;
    step.intoCurrent = true;
    // Down on the last row: the record editor enters and posts, the
    // inspector keeps the value in its open editor.
    step.enters = key == Qt::Key_Return || key == Qt::Key_Tab ||
                  (key == Qt::Key_Down && (!last || where == TWhere::RecordEditor));
    step.leftOpen = (key == Qt::Key_Down && last && where == TWhere::Inspector) ||
                    key == Qt::Key_unknown;
    // A record in browse that the grid shows as none is not edited.
    if (s.data().current() < 0 && s.data().recordCount() > 0) step.enters = step.leftOpen = false;
    // Opening the record editor moves no record.
    step.mayEnd = where == TWhere::RecordEditor && last &&
                  (key == Qt::Key_Return || key == Qt::Key_Down);
    s.run(what, step, [&] {
      pg::VerticalGrid* into = verticalGrid(s, where);
      type(into != nullptr ? openRowEditor(into, field) : nullptr);
    });
  }
  void show(std::ostream& os) const override {
    os << whereName(where) << " " << field.toStdString() << (clear ? " cleared " : " typed ")
       << keyName(end);
  }
};

// Tab, Enter or Down through cells from one of them, nothing typed.
struct TPass : TCmd {
  TWhere where = *rc::gen::element(TWhere::Inspector, TWhere::RecordEditor, TWhere::Inline);
  QString field;
  Qt::Key key = *rc::gen::element(Qt::Key_Tab, Qt::Key_Return, Qt::Key_Down);
  int times = *rc::gen::inRange(1, 6);

  explicit TPass(const TModel& m) {
    std::vector<QString> names;
    for (const TFieldDef& f : profileOf(m).fields) names.push_back(f.name);
    field = *rc::gen::elementOf(names);
  }
  void run(const TModel&, TGridSut& s) const override {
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
        // Down in a lookup box picks the next entry: passing over it is Tab.
        const Qt::Key k = key == Qt::Key_Down && qobject_cast<QComboBox*>(open) ? Qt::Key_Tab : key;
        QTest::keyClick(open != nullptr ? keyTarget(open) : static_cast<QWidget*>(view), k);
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
// editor that is open takes the first Escape and gives up its value).
struct TCancel : TCmd {
  int how = *rc::gen::inRange(0, 4);  // navigator, record editor, grid, inspector
  void run(const TModel&, TGridSut& s) const override {
    TStep step;
    step.mayEnd = step.cancels = true;
    if (how == 1 && s.editor() != nullptr) {
      step.mustCancel = true;
      s.run("Escape in the record editor", step,
            [&] { s.editor()->FormKeyDown(Qt::Key_Escape, Qt::NoModifier); });
    } else if (how == 2 || (how == 3 && s.list().ref->InspectorOpen())) {
      // An open cell takes the first Escape; the second finds none.
      QAbstractItemView* view = how == 2 ? static_cast<QAbstractItemView*>(s.list().ref->gv())
                                         : static_cast<QAbstractItemView*>(s.list().ref->vg());
      step.mustCancel = true;
      s.run(std::string("Escape twice ") + (how == 2 ? "in the grid" : "in the inspector"), step,
            [&] {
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
    const char* names[] = {"cancel", "escape rcd", "escape grid", "escape inspector"};
    os << names[how];
  }
};

// Another console changes a row, or none; then the window reads its rows
// again (the navigator's refresh, the objects window's 0x5F5), the
// question about a pending change answered as drawn.
struct TReread : TCmd {
  int kind = *rc::gen::inRange(0, 4);  // none, rename, insert, delete
  int which = *rc::gen::inRange(0, 6);
  bool message = false;
  TModalResult answer = answerOf(*rc::gen::inRange(0, 3));
  QString stem = typedStem();
  explicit TReread(const TModel& m) {
    if (profileOf(m).message5F5) message = *rc::gen::arbitrary<bool>();
    if (!profileOf(m).deletes && kind == 3) kind = 1;
  }
  void run(const TModel&, TGridSut& s) const override {
    const QString text = stem + QString::number(s.nextToken());
    TStep step;
    // The refresh and 0x5F5 post a pending edit before they read.
    step.rereads = step.mayEnd = true;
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
    const std::string how = message ? "0x5F5" : "Refresh";
    s.run((sql.isEmpty() ? std::string() : "another console: " + sql.toStdString() + "; ") + how +
              ", " + answerName(answer) + " to a question",
          step, [&] {
            QString error;
            if (!sql.isEmpty() && !s.second().execute(sql, &error))
              RC_FAIL("another console: " + error.toStdString());
            if (message) {
              PostWinMessage(s.list().ref, WinMsg::kMsg5F5);
              QCoreApplication::processEvents();
            } else {
              s.list().press(pg::Navigator::Refresh);
            }
          });
    s.prompter().save = TModalResult::Yes;
  }
  void show(std::ostream& os) const override {
    const char* kinds[] = {"", "rename ", "insert ", "delete "};
    os << "reread " << kinds[kind] << which << (message ? " 0x5F5 " : " refresh ")
       << answerName(answer);
  }
};

struct TDelete : TCmd {
  TModalResult confirm = *rc::gen::weightedElement<TModalResult>(
      {{3, TModalResult::Yes}, {1, TModalResult::No}});
  TModalResult save = answerOf(*rc::gen::inRange(0, 3));
  explicit TDelete(const TModel& m) { RC_PRE(profileOf(m).deletes); }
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

  // The window opened afresh over its starting rows, without the layout
  // the last run left (its sort, groups and widths).
  TListHand fresh(const TProfile& p) {
    if (TfRefRcd* editor = RecordEditorIfMade()) editor->close();
    uForms::FreeForms();
    platform::registry::RegKey layouts;
    if (layouts.open(platform::registry::Hive::CurrentUser, TStorer::kRootKey) ==
        platform::registry::kErrorSuccess)
      layouts.deleteSubKey(p.layoutKey.toStdString());
    dm_.Exec(p.freshRows);
    return {openFromMenu<TfRef>(p.menuItem, p.form)};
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
        const TModel model{*rc::gen::resize(100, rc::gen::inRange<size_t>(0, profiles().size()))};
        const TProfile& p = profiles()[model.window];
        TGridSut sut(p, fresh(p), answering, second);
        RC_ASSERT(sut.list().ref != nullptr);
        answering.clear();
        rc::state::check(model, sut,
                         rc::state::gen::execOneOfWithArgs<TFilter, TSort, TGroup, TToggleGroup,
                                                           TClick, TClick, TSelectAll, TInsert,
                                                           TType, TType, TType, TType, TPass,
                                                           TPass, TPost, TCancel, TReread,
                                                           TDelete>());
      },
      metadata, params);
  std::ostringstream message;
  rc::detail::printResultMessage(result, message);
  EXPECT_TRUE(result.template is<rc::detail::SuccessResult>()) << message.str();
}

}  // namespace gridprop
