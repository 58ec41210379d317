// The list window's grid rules as a whole: random sequences of what the
// operator does in the owners list (filter, sort, group and shut a group,
// click and select, insert and type, inline and record-editor edits ended
// by Enter, Down, Tab or Escape, post, cancel, a refresh after a second
// connection renamed, inserted or deleted a row, select all, Delete with
// Yes), checked after every step:
// - an insert or edit in progress stays the current record until it is
//   posted or cancelled, and keeps every value entered into it;
// - otherwise the data set stands on the row the grid shows focused, or on
//   none;
// - the selection holds only rows in sight;
// - Delete removes exactly the rows in sight that were selected, else the
//   focused one;
// - a posted record holds every value entered into it, and a value entered
//   is never dropped without a box that says why.
// RapidCheck shrinks a failing sequence to the shortest; a fixed seed and
// bounded runs keep it the same in every build.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/state.h>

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
#include "uStorer.h"

namespace pg = platform::grid;

namespace gridprop {

const QStringList kTyped = {"name", "person", "phone", "mail"};

// The record being inserted or edited, and what was entered into it.
struct TSession {
  bool insert = false;
  QVariant key;        // an edit's ao_id
  int generation = 0;  // an insert's: the data set's rows as it began
  std::map<QString, QString> entered;
  // Typed and left in an open editor, which takes it when the focus leaves.
  std::map<QString, QString> pending;
};

// What a step may do to the record being edited.
struct TStep {
  bool mayEnd = false;   // it may post it (or move on, which posts)
  bool cancels = false;  // it may cancel or delete it
  // A value typed: into which field, and whether the key that ended it
  // enters it.
  QString field, token;
  bool enters = false;
  bool intoCurrent = false;  // typed into the data set's current record
  bool leftOpen = false;     // the key left the value in the open editor
  bool deletes = false;
  bool inEditor = false;  // the Delete key went into an open cell editor
};

class TGridSut {
 public:
  TGridSut(TListHand list, TScriptedPrompter& prompter, platform::ado::Connection& second)
      : list_(list), prompter_(prompter), second_(second) {}

  TListHand& list() { return list_; }
  // Another console's connection to the same database.
  platform::ado::Connection& second() { return second_; }
  pg::DataSet& data() { return list_.data(); }
  pg::BandedModel& model() { return list_.model(); }
  QString token(const QString& stem) { return stem + QString::number(++tokens_); }
  TfRefRcd* editor() const {
    TfRefRcd* e = RecordEditorIfMade();
    return (e != nullptr && e->isVisible()) ? e : nullptr;
  }

  void run(const std::string& what, const TStep& step, const std::function<void()>& act) {
    trail_ << what << "; ";
    const std::optional<TSession> before = session_;
    const std::map<int, QStringList> rowsBefore = stored();
    const std::set<int> doomed =
        step.deletes && !step.inEditor ? inSightToDelete() : std::set<int>{};
    prompter_.clear();
    act();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    check(step, before, rowsBefore, doomed);
    trail_ << "[" << describe() << "]; ";
  }

 private:
  // The data set's state, its current record's key and the grid's focused
  // record, for the trail of a failure.
  std::string describe() {
    pg::DataSet& d = data();
    const char* states[] = {"closed", "browse", "edit", "insert"};
    auto key = [&](int r) {
      return r < 0 ? std::string("none") : d.originalValue(r, "ao_id").toString().toStdString();
    };
    return std::string(states[int(d.state())]) + " on " + key(d.current()) + ", focused " +
           key(model().focusedRecord());
  }
  void fail(const std::string& why) {
    RC_FAIL(why + "\n  after: " + trail_.str() + "[" + describe() + "]");
  }

  // ao_id -> name, person, phone, mail as stored.
  std::map<int, QStringList> stored() const {
    std::map<int, QStringList> out;
    QSqlQuery q(list_.data().database());
    if (!q.exec("select ao_id, name, person, phone, mail from atm_owner")) return out;
    while (q.next())
      out[q.value(0).toInt()] = {q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString(), q.value(4).toString()};
    return out;
  }
  bool onSession(const TSession& s) {
    pg::DataSet& d = data();
    if (s.insert) return d.state() == pg::DataSet::State::Insert && d.generation() == s.generation;
    return d.state() == pg::DataSet::State::Edit && d.current() >= 0 &&
           d.originalValue(d.current(), "ao_id") == s.key;
  }
  // The rows in sight that Delete is to take: the selected ones, else the
  // focused one; by their keys (a new record has none).
  std::set<int> inSightToDelete() {
    std::vector<int> records = model().selectedRecords();
    if (records.empty() && model().focusedRecord() >= 0) records.push_back(model().focusedRecord());
    std::set<int> keys;
    for (int r : records) {
      const QVariant k = data().originalValue(r, "ao_id");
      if (!k.isNull()) keys.insert(k.toInt());
    }
    return keys;
  }
  // The row holds what was entered (or what an open editor held instead).
  static bool holds(const QStringList& row, const TSession& s) {
    for (const auto& [field, value] : s.entered) {
      const QString got = row.value(int(kTyped.indexOf(field)));
      const auto p = s.pending.find(field);
      if (got != value && (p == s.pending.end() || got != p->second)) return false;
    }
    return true;
  }
  bool anywhere(const std::map<int, QStringList>& rows, const QString& field,
                const QString& value) const {
    for (const auto& [key, row] : rows)
      if (row.value(int(kTyped.indexOf(field))) == value) return true;
    return false;
  }

  void check(const TStep& step, const std::optional<TSession>& before,
             const std::map<int, QStringList>& rowsBefore, const std::set<int>& doomed) {
    pg::DataSet& d = data();
    pg::BandedModel& m = model();
    const std::map<int, QStringList> rowsAfter = stored();
    QStringList boxes = prompter_.messageTexts();
    boxes.removeAll(GridText(TGridText::GridDeleteQuestion));
    boxes.removeAll(GridText(TGridText::GridDeleteSelectedQuestion));
    // Delete asks about an insert or edit of another row first; the
    // prompter's Yes posts it.
    boxes.removeAll(FormatText(Txt(805), {list_.ref->logic().Caption()}));

    for (int r : m.selectedRecords())
      if (m.rowOfRecord(r) < 0) fail("a selected record is not in sight");
    if (d.isBrowse() && d.current() != m.focusedRecord())
      fail("the data set stands on record " + std::to_string(d.current()) +
           ", the grid shows record " + std::to_string(m.focusedRecord()) + " focused");

    const bool kept = before && onSession(*before);
    if (before && !step.mayEnd && !step.cancels && !kept)
      fail("the record being edited was posted or left without the operator");
    if (kept) {
      TSession now = *before;
      now.entered.erase(step.enters ? step.field : QString());
      QStringList buffer;
      for (const QString& f : kTyped) buffer << d.fieldValue(f).toString();
      for (const auto& [field, value] : now.entered)
        if (!holds(buffer, TSession{false, {}, 0, {{field, value}}, now.pending}))
          fail("the record being edited lost " + field.toStdString());
    }
    if (before && !kept && !step.cancels) {
      // What was entered before, and this step's value where it went into
      // the same record (refused with a box, it may not be there).
      TSession expected = *before;
      if (step.enters && step.intoCurrent) expected.entered[step.field] = step.token;
      auto postedWith = [&](const QStringList& row) {
        return holds(row, expected) || (!boxes.isEmpty() && holds(row, *before));
      };
      bool found = false;
      if (before->insert) {
        for (const auto& [key, row] : rowsAfter) found = found || postedWith(row);
      } else {
        const auto it = rowsAfter.find(before->key.toInt());
        found = it != rowsAfter.end() && postedWith(it->second);
      }
      if (!found) fail("a posted record does not hold what was entered into it");
    }
    if (step.enters && !step.token.isEmpty()) {
      const bool held = d.fieldValue(step.field).toString() == step.token ||
                        anywhere(rowsAfter, step.field, step.token);
      if (!held && boxes.isEmpty())
        fail("the value entered into " + step.field.toStdString() + " was dropped unsaid");
    }
    if (step.deletes) {
      std::set<int> gone;
      for (const auto& [key, row] : rowsBefore)
        if (rowsAfter.count(key) == 0) gone.insert(key);
      if (boxes.isEmpty() && gone != doomed)
        fail("Delete took " + std::to_string(gone.size()) + " rows, not the " +
             std::to_string(doomed.size()) + " in sight selected or focused");
      if (!boxes.isEmpty() && !gone.empty()) fail("a refused delete took rows");
    }

    if (d.isBrowse()) {
      session_.reset();
      return;
    }
    if (!kept)
      session_ = TSession{d.state() == pg::DataSet::State::Insert,
                          d.originalValue(d.current(), "ao_id"), d.generation(), {}, {}};
    // An open editor's value taken when the focus left it.
    for (auto it = session_->pending.begin(); it != session_->pending.end();)
      if (d.fieldValue(it->first).toString() == it->second) {
        session_->entered[it->first] = it->second;
        it = session_->pending.erase(it);
      } else {
        ++it;
      }
    if (step.enters && !step.token.isEmpty()) {
      session_->pending.erase(step.field);
      if (d.fieldValue(step.field).toString() == step.token)
        session_->entered[step.field] = step.token;
      else
        session_->entered.erase(step.field);  // refused, and said so
    }
    if (step.leftOpen && step.intoCurrent) session_->pending[step.field] = step.token;
  }

  TListHand list_;
  TScriptedPrompter& prompter_;
  platform::ado::Connection& second_;
  std::optional<TSession> session_;
  int tokens_ = 0;
  std::ostringstream trail_;
};

struct TNoModel {};
using TCmd = rc::state::Command<TNoModel, TGridSut>;

QString typedStem() { return *rc::gen::element<QString>("ac", "bo", "zz"); }

struct TFilter : TCmd {
  QString text = *rc::gen::element<QString>("", "a", "ac", "o", "z");
  void run(const TNoModel&, TGridSut& s) const override {
    s.run("filter '" + text.toStdString() + "'", {}, [&] { s.list().filter("name", text); });
  }
  void show(std::ostream& os) const override { os << "filter " << text.toStdString(); }
};

struct TSort : TCmd {
  const char* field = *rc::gen::element("name", "person");
  void run(const TNoModel&, TGridSut& s) const override {
    s.run(std::string("sort by ") + field, {},
          [&] { clickHeader(*s.list().ref->gv(), s.list().column(field)); });
  }
  void show(std::ostream& os) const override { os << "sort " << field; }
};

struct TGroup : TCmd {
  bool on = *rc::gen::arbitrary<bool>();
  void run(const TNoModel&, TGridSut& s) const override {
    s.run(on ? "group by person" : "ungroup", {}, [&] {
      if (on)
        s.list().ref->gv()->groupByColumn(s.list().column("person"));
      else
        s.model().setGroupColumns({});
    });
  }
  void show(std::ostream& os) const override { os << (on ? "group" : "ungroup"); }
};

// A click on a group row opens or shuts it, and focuses it.
struct TToggleGroup : TCmd {
  int which = *rc::gen::inRange(0, 4);
  void run(const TNoModel&, TGridSut& s) const override {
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
  void run(const TNoModel&, TGridSut& s) const override {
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
  void run(const TNoModel&, TGridSut& s) const override {
    s.run("Ctrl+A", {}, [&] { s.list().key(Qt::Key_A, Qt::ControlModifier); });
  }
  void show(std::ostream& os) const override { os << "select all"; }
};

struct TInsert : TCmd {
  void run(const TNoModel&, TGridSut& s) const override {
    TStep step;
    step.mayEnd = true;
    s.run("Insert", step, [&] { s.list().press(pg::Navigator::Insert); });
  }
  void show(std::ostream& os) const override { os << "insert"; }
};

enum class TWhere { Inspector, RecordEditor, Inline };

struct TType : TCmd {
  TWhere where = *rc::gen::element(TWhere::Inspector, TWhere::RecordEditor, TWhere::Inline);
  QString field = *rc::gen::element<QString>("name", "person", "phone", "mail");
  Qt::Key end = *rc::gen::element(Qt::Key_Return, Qt::Key_Tab, Qt::Key_Down, Qt::Key_Escape);
  QString stem = typedStem();

  static const char* keyName(Qt::Key k) {
    return k == Qt::Key_Return ? "Enter" : k == Qt::Key_Tab ? "Tab" : k == Qt::Key_Down ? "Down"
                                                                                       : "Escape";
  }
  void run(const TNoModel&, TGridSut& s) const override {
    const QString value = s.token(stem);
    TStep step;
    step.field = field;
    step.token = value;
    std::string what = field.toStdString() + " '" + value.toStdString() + "' " + keyName(end);
    if (where == TWhere::Inline) {
      pg::BandedView* gv = s.list().ref->gv();
      const int row = s.model().focusedRow();
      const int column = gv->viewColumn(s.list().column(field.toUtf8().constData()));
      if (s.model().focusedRecord() < 0 || column < 0) return;
      // Down moves to the next row, which enters the value and posts it;
      // on the last row it stays in the open editor.
      const bool last = row == s.model().rowCount() - 1;
      step.enters = end == Qt::Key_Return || end == Qt::Key_Tab || (end == Qt::Key_Down && !last);
      step.leftOpen = end == Qt::Key_Down && last;
      step.intoCurrent = s.model().focusedRecord() == s.data().current();
      // Tab from the last column goes on to the next row, which posts.
      const bool lastColumn = column == gv->model()->columnCount() - 1;
      step.mayEnd = !step.intoCurrent || end == Qt::Key_Down || (end == Qt::Key_Tab && lastColumn);
      // The cell's editor opened on the focused row (Qt opens none for a
      // while after a click on a selected row): nothing is typed without.
      const QModelIndex cell = gv->model()->index(row, column);
      gv->setFocus();
      gv->setCurrentIndex(cell);
      if (!gv->editing()) gv->edit(cell);
      QCoreApplication::processEvents();
      auto* editor = qobject_cast<QLineEdit*>(pg::openEditorOf(gv));
      if (editor == nullptr) return;
      s.run("in the grid: " + what, step, [&] {
        editor->selectAll();
        QTest::keyClicks(editor, value);
        QTest::keyClick(editor, end);
      });
      return;
    }
    pg::VerticalGrid* vg = nullptr;
    if (where == TWhere::RecordEditor) {
      if (s.editor() == nullptr) s.list().key(Qt::Key_Return, Qt::AltModifier);
      QCoreApplication::processEvents();
      if (s.editor() == nullptr) return;
      vg = s.editor()->vg();
      what = "in the record editor: " + what;
    } else {
      s.list().openInspector();
      vg = s.list().ref->vg();
      what = "in the inspector: " + what;
    }
    const bool last = rowOfField(vg, field) == vg->model()->rowCount() - 1;
    step.intoCurrent = true;
    // Down on the last row: the record editor enters and posts, the
    // inspector keeps the value in its open editor.
    step.enters = end == Qt::Key_Return || end == Qt::Key_Tab ||
                  (end == Qt::Key_Down && (!last || where == TWhere::RecordEditor));
    step.leftOpen = end == Qt::Key_Down && last && where == TWhere::Inspector;
    // A record in browse that the grid shows as none is not edited.
    if (s.data().current() < 0 && s.data().recordCount() > 0) step.enters = false;
    step.mayEnd = where == TWhere::RecordEditor && last &&
                  (end == Qt::Key_Return || end == Qt::Key_Down);
    s.run(what, step, [&] { typeCell(vg, field, value, end); });
  }
  void show(std::ostream& os) const override {
    os << (where == TWhere::Inline ? "inline " : where == TWhere::Inspector ? "inspector " : "rcd ")
       << field.toStdString() << " " << keyName(end);
  }
};

struct TPost : TCmd {
  bool inEditor = *rc::gen::arbitrary<bool>();
  void run(const TNoModel&, TGridSut& s) const override {
    TStep step;
    step.mayEnd = true;
    pg::Navigator* nav = inEditor && s.editor() != nullptr ? s.editor()->nav() : s.list().ref->nvRef();
    s.run(inEditor ? "the record editor's Post" : "Post", step,
          [&] { nav->button(pg::Navigator::Post)->click(); });
  }
  void show(std::ostream& os) const override { os << "post" << (inEditor ? " rcd" : ""); }
};

struct TCancel : TCmd {
  bool escape = *rc::gen::arbitrary<bool>();
  void run(const TNoModel&, TGridSut& s) const override {
    TStep step;
    step.mayEnd = step.cancels = true;
    if (escape && s.editor() != nullptr)
      s.run("Escape in the record editor", step,
            [&] { s.editor()->FormKeyDown(Qt::Key_Escape, Qt::NoModifier); });
    else
      s.run("Cancel", step, [&] { s.list().press(pg::Navigator::Cancel); });
  }
  void show(std::ostream& os) const override { os << (escape ? "escape" : "cancel"); }
};

// Another console changes a row; then the navigator's refresh (which waits
// while an edit is open).
struct TSecondChange : TCmd {
  int kind = *rc::gen::inRange(0, 3);
  int which = *rc::gen::inRange(0, 6);
  QString stem = typedStem();
  void run(const TNoModel&, TGridSut& s) const override {
    const QString name = s.token(stem);
    const QString row = QString("(select ao_id from atm_owner order by ao_id offset %1 limit 1)")
                            .arg(which);
    const QString sql =
        kind == 0   ? "update atm_owner set name = '" + name + "' where ao_id = " + row
        : kind == 1 ? "insert into atm_owner (name, person) values ('" + name + "', 'Petrov')"
                    : "delete from atm_owner where ao_id = " + row;
    TStep step;
    s.run("another console: " + sql.toStdString() + "; Refresh", step, [&] {
      QString error;
      if (!s.second().execute(sql, &error)) RC_FAIL("another console: " + error.toStdString());
      s.list().press(pg::Navigator::Refresh);
    });
  }
  void show(std::ostream& os) const override {
    os << "second " << (kind == 0 ? "rename " : kind == 1 ? "insert " : "delete ") << which;
  }
};

struct TDelete : TCmd {
  void run(const TNoModel&, TGridSut& s) const override {
    TStep step;
    step.mayEnd = step.cancels = step.deletes = true;
    // With a cell's editor open the key is the editor's: it takes no row.
    QWidget* editor = s.list().ref->gv()->editing() ? pg::openEditorOf(s.list().ref->gv()) : nullptr;
    step.inEditor = editor != nullptr;
    s.run(editor ? "Delete in the open cell" : "Delete, Yes", step, [&] {
      if (editor)
        QTest::keyClick(editor, Qt::Key_Delete);
      else
        s.list().key(Qt::Key_Delete);
    });
  }
  void show(std::ostream& os) const override { os << "delete"; }
};

class RefGridPropertyTest : public TDbWindowTest<RefGridPropertyTest> {
 public:
  static constexpr const char* kDatabase = "refgridproperty";

 protected:
  void registerForms() override { RegisterReferenceForms(dm_); }
  void prepare() override { showMain(); }

  // The owners list opened afresh over the same four owners.
  TListHand freshOwners() {
    if (TfRefRcd* editor = RecordEditorIfMade()) editor->close();
    uForms::FreeForms();
    // Nor the layout the last run left (its sort, groups and widths).
    platform::registry::RegKey layouts;
    if (layouts.open(platform::registry::Hive::CurrentUser, TStorer::kRootKey) ==
        platform::registry::kErrorSuccess)
      layouts.deleteSubKey("atm_owner");
    dm_.Exec(
        "delete from atm_list; delete from atm_owner;"
        "insert into atm_owner (ao_id, name, person) overriding system value values"
        " (1, 'Acme', 'Ivanov'), (2, 'Bravo', 'Ivanov'), (3, 'Acorn', 'Petrov'), (4, 'Zed', null);"
        "select setval(pg_get_serial_sequence('atm_owner', 'ao_id'), 4)");
    prompter_.clear();
    return {openFromMenu<TfRef>("miAtmOwner", "atm_owner")};
  }
};

TEST_F(RefGridPropertyTest, TheOperatorsActionsKeepTheGridsRules) {
  platform::ado::Connection second;
  QString error;
  ASSERT_TRUE(second.open(database_->connectionString(), &error)) << error.toStdString();
  rc::detail::TestParams params;
  // Another seed or more runs, to look further: ZRN_GRID_PROPERTY="seed runs steps".
  const QStringList wanted = qEnvironmentVariable("ZRN_GRID_PROPERTY").split(' ', Qt::SkipEmptyParts);
  params.seed = wanted.size() > 0 ? wanted[0].toULongLong() : 2026;
  params.maxSuccess = wanted.size() > 1 ? wanted[1].toInt() : 60;
  params.maxSize = wanted.size() > 2 ? wanted[2].toInt() : 50;
  rc::detail::TestMetadata metadata;
  metadata.id = metadata.description = "TheOperatorsActionsKeepTheGridsRules";
  const auto result = rc::detail::checkTestable(
      [&] {
        TGridSut sut(freshOwners(), prompter_, second);
        RC_ASSERT(sut.list().ref != nullptr);
        rc::state::check(TNoModel{}, sut,
                         rc::state::gen::execOneOfWithArgs<TFilter, TSort, TGroup, TToggleGroup,
                                                           TClick, TClick, TSelectAll, TInsert,
                                                           TType, TType, TType, TPost, TCancel,
                                                           TSecondChange, TDelete>());
      },
      metadata, params);
  std::ostringstream message;
  rc::detail::printResultMessage(result, message);
  EXPECT_TRUE(result.template is<rc::detail::SuccessResult>()) << message.str();
}

}  // namespace gridprop
