// The compound-filter editor's rules against the private PostgreSQL
// server, over the list window's own rules for the filters: a filter and
// its conditions written and read back, the statements each post runs,
// conditions refused while their filter has no key, a failed post that
// keeps the row and writes nothing, and the delete of a filter with its
// conditions in one transaction.
#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QRegularExpression>
#include <QSqlQuery>

#include "ViewDatabase.h"
#include "ado/Connection.h"
#include "grid/Messages.h"
#include "uCompoundFilterLogic.h"
#include "uRefLogic.h"

namespace pg = platform::grid;

namespace {

class CompoundFilterLogicTest : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    exec("insert into compound_filter (filtername, filterdelta) values ('Старый', 2)");
    ref_ = std::make_unique<TRefLogic>(dm_, "fCompoundFilter", "", false);
    ref_->BuildColumns = false;
    ref_->Select = TCompoundFilterLogic::kSelect;
    ref_->OrderBy = TCompoundFilterLogic::kOrderBy;
    logic_ = std::make_unique<TCompoundFilterLogic>(dm_, ref_->qRef());
    logic_->HookFilters();
    QString openError, lookUpError;
    ASSERT_TRUE(ref_->Init(&openError, &lookUpError));
    ASSERT_TRUE(openError.isEmpty()) << openError.toStdString();
  }
  void TearDown() override {
    logic_.reset();
    ref_.reset();
    ViewDatabase::TearDown();
  }
  pg::DataSet& filters() { return ref_->qRef(); }
  pg::DataSet& cond() { return logic_->tCond(); }
  int newFilter(const char* name) {
    EXPECT_TRUE(filters().insert());
    EXPECT_TRUE(filters().setFieldValue("FilterName", name));
    QString error;
    EXPECT_TRUE(filters().post(&error)) << error.toStdString();
    return filters().fieldValue("cf_id").toInt();
  }
  int causeRow(int c_id) {
    for (int r = 0; r < cond().recordCount(); ++r)
      if (cond().value(r, cond().fieldIndex("c_id")).toInt() == c_id) return r;
    return -1;
  }
  // Sets the fields of cause c_id's row and posts it.
  bool postCause(int c_id, std::initializer_list<std::pair<const char*, QVariant>> values,
                 QString* error = nullptr) {
    if (!cond().setCurrent(causeRow(c_id), error) || !cond().edit(error)) return false;
    for (const auto& [field, value] : values)
      if (!cond().setFieldValue(field, value, error)) return false;
    return cond().post(error);
  }
  QStringList stored() {
    QSqlQuery q(dm_.cBase().database());
    EXPECT_TRUE(
        q.exec("select cf_id, c_id, downcount, downduration, sumduration "
               "from compound_conditions order by cf_id, c_id"));
    QStringList out;
    while (q.next())
      out << QString("%1/%2:%3/%4/%5")
                 .arg(q.value(0).toInt())
                 .arg(q.value(1).toInt())
                 .arg(q.value(2).toInt())
                 .arg(q.value(3).toDouble())
                 .arg(q.value(4).toDouble());
    return out;
  }

  // The conditions tCond shows, as stored() reads the table.
  QStringList shown() {
    QStringList out;
    for (int r = 0; r < cond().recordCount(); ++r) {
      auto at = [&](const char* f) { return cond().value(r, cond().fieldIndex(f)); };
      if (!at("isUsed").toBool()) continue;
      out << QString("%1/%2:%3/%4/%5")
                 .arg(logic_->ConditionsFilter())
                 .arg(at("c_id").toInt())
                 .arg(at("DownCount").toInt())
                 .arg(at("DownDuration").toDouble())
                 .arg(at("SumDuration").toDouble());
    }
    out.sort();
    return out;
  }

  std::unique_ptr<TRefLogic> ref_;
  std::unique_ptr<TCompoundFilterLogic> logic_;
};

// A new filter's key comes back with its insert, its conditions go under
// it, each post runs the statements it needs, and all of it reads back.
TEST_F(CompoundFilterLogicTest, AFilterAndItsConditionsMakeTheRoundTrip) {
  ASSERT_EQ(cond().recordCount(), 20);  // the named causes
  const int cf = newFilter("Новый");
  ASSERT_GT(cf, 0);
  EXPECT_EQ(scalar("select filterdelta from compound_filter where cf_id = " + QString::number(cf))
                .toDouble(),
            0.0);  // posted without a period: 0
  EXPECT_EQ(logic_->ConditionsFilter(), cf);
  EXPECT_TRUE(logic_->ConditionsEditable());
  const QString c = QString::number(cf);
  const struct {
    const char* action;
    int cause;
    std::vector<std::pair<const char*, QVariant>> values;
    int statements;
    QStringList expected;
  } steps[] = {
      {"ticking a cause without a condition inserts one with limits 0",
       3,
       {{"isUsed", true}},
       1,
       {c + "/3:0/0/0"}},
      {"changing only DownCount runs one update", 3, {{"DownCount", 5}}, 1, {c + "/3:5/0/0"}},
      {"changing two limits runs two updates",
       3,
       {{"DownDuration", 0.5}, {"SumDuration", 1.25}},
       2,
       {c + "/3:5/0.5/1.25"}},
      {"editing a cause without a condition creates it",
       7,
       {{"DownCount", 2}},
       2,
       {c + "/3:5/0.5/1.25", c + "/7:2/0/0"}},
      {"unticking deletes the condition", 7, {{"isUsed", false}}, 1, {c + "/3:5/0.5/1.25"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.action);
    const int before = logic_->Statements();
    QString error;
    ASSERT_TRUE(cond().setCurrent(causeRow(s.cause)));
    ASSERT_TRUE(cond().edit(&error)) << error.toStdString();
    for (const auto& [field, value] : s.values) ASSERT_TRUE(cond().setFieldValue(field, value));
    ASSERT_TRUE(cond().post(&error)) << error.toStdString();
    EXPECT_EQ(logic_->Statements() - before, s.statements);
    EXPECT_EQ(stored(), s.expected);
    EXPECT_TRUE(logic_->Changed());
  }
  EXPECT_EQ(cond().fieldValue("cc_id").toInt(), 0);

  // Read back: the other filter's conditions, then this one's again.
  ASSERT_TRUE(filters().setCurrent(filters().locate({QVariant(cf)}) == 0 ? 1 : 0));
  EXPECT_NE(logic_->ConditionsFilter(), cf);
  EXPECT_FALSE(cond().value(causeRow(3), cond().fieldIndex("isUsed")).toBool());
  ASSERT_TRUE(filters().setCurrent(filters().locate({QVariant(cf)})));
  const int r = causeRow(3);
  EXPECT_TRUE(cond().value(r, cond().fieldIndex("isUsed")).toBool());
  EXPECT_EQ(cond().value(r, cond().fieldIndex("DownCount")).toInt(), 5);
  EXPECT_DOUBLE_EQ(cond().value(r, cond().fieldIndex("SumDuration")).toDouble(), 1.25);
  EXPECT_GT(cond().value(r, cond().fieldIndex("cc_id")).toInt(), 0);
}

// While a new filter is being entered it has no key: its conditions cannot
// be edited, and a condition being edited is written under the filter it
// belongs to when the focus moves on.
TEST_F(CompoundFilterLogicTest, ConditionsWaitForTheirFiltersKey) {
  const int old = filters().fieldValue("cf_id").toInt();
  ASSERT_EQ(logic_->ConditionsFilter(), old);
  ASSERT_TRUE(cond().setCurrent(causeRow(2)));
  ASSERT_TRUE(cond().edit());
  ASSERT_TRUE(cond().setFieldValue("isUsed", true));
  ASSERT_TRUE(filters().insert());
  EXPECT_FALSE(logic_->ConditionsEditable());
  EXPECT_FALSE(cond().post());
  EXPECT_TRUE(stored().isEmpty());
  ASSERT_TRUE(filters().setFieldValue("FilterName", "Ещё"));
  ASSERT_TRUE(filters().post());
  const int cf = filters().fieldValue("cf_id").toInt();
  EXPECT_EQ(logic_->ConditionsFilter(), cf);
  EXPECT_EQ(stored(), QStringList{QString::number(old) + "/2:0/0/0"});
}

// A statement that fails keeps the row in edit and writes nothing.
TEST_F(CompoundFilterLogicTest, AFailedConditionPostKeepsTheRowAndWritesNothing) {
  exec("alter table compound_conditions add constraint test_positive check (downcount >= 0)");
  const auto undo = qScopeGuard(
      [this] { exec("alter table compound_conditions drop constraint test_positive"); });
  ASSERT_TRUE(postCause(4, {{"isUsed", true}}));
  const QStringList before = stored();
  const struct {
    const char* name;
    int cause;
    std::pair<const char*, QVariant> value;
  } cases[] = {
      {"an update of an existing condition", 4, {"DownCount", -1}},
      {"the insert of a new condition", 5, {"DownCount", -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    EXPECT_FALSE(postCause(c.cause, {c.value}, &error));
    EXPECT_TRUE(error.contains("test_positive")) << error.toStdString();
    EXPECT_EQ(cond().state(), pg::DataSet::State::Edit);
    EXPECT_EQ(stored(), before);
    cond().cancel();
  }
  EXPECT_EQ(cond().value(causeRow(5), cond().fieldIndex("cc_id")).toInt(), 0);
}

// Another console deletes a condition the editor shows: a change of it
// writes to no row, so it is refused with the list windows' text, and the
// row stays in edit; the filters' refresh reads the conditions again and
// shows it gone.
TEST_F(CompoundFilterLogicTest, AConditionDeletedElsewhereIsRefusedAndTheRefreshShowsItGone) {
  platform::ado::Connection other;
  QString error;
  ASSERT_TRUE(other.open(database_->connectionString(), &error)) << error.toStdString();
  const struct {
    const char* name;
    std::pair<const char*, QVariant> change;
  } cases[] = {
      {"another count", {"DownCount", 9}},
      {"unticked", {"isUsed", false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(postCause(1, {{"DownCount", 7}}));
    const int cc = cond().fieldValue("cc_id").toInt();
    ASSERT_GT(cc, 0);
    ASSERT_TRUE(other.execute("delete from compound_conditions where cc_id = " +
                              QString::number(cc)));
    EXPECT_FALSE(postCause(1, {c.change}, &error));
    EXPECT_EQ(error.toStdString(),
              pg::message(pg::Message::RowGone, "compound_conditions").toStdString());
    EXPECT_EQ(cond().state(), pg::DataSet::State::Edit);
    EXPECT_EQ(stored(), QStringList{});
    cond().cancel();
    EXPECT_TRUE(cond().value(causeRow(1), cond().fieldIndex("isUsed")).toBool())
        << "shown as read until the refresh";
    ASSERT_TRUE(filters().refresh(&error)) << error.toStdString();
    EXPECT_FALSE(cond().value(causeRow(1), cond().fieldIndex("isUsed")).toBool());
    EXPECT_EQ(cond().value(causeRow(1), cond().fieldIndex("cc_id")).toInt(), 0);
    EXPECT_EQ(shown(), stored());
  }
}

// Deleting filters deletes their conditions in the delete's transaction,
// and a condition still being edited is written in it too: a delete that
// fails on any of its rows leaves the filters, their conditions and the
// conditions shown as the table holds them.
TEST_F(CompoundFilterLogicTest, AFiltersConditionsGoWithItOrStay) {
  const int other = newFilter("Другой");
  ASSERT_TRUE(postCause(1, {{"isUsed", true}}));
  const int refused = newFilter("Запрет");
  ASSERT_TRUE(postCause(2, {{"isUsed", true}}));
  exec(
      "create table test_refused (cf_id integer);"
      "create function test_refuse() returns trigger language plpgsql as $$ begin"
      " if exists (select 1 from test_refused where cf_id = old.cf_id) then"
      " raise exception 'refused by test'; end if; return old; end $$;"
      "create trigger test_refuse before delete on compound_filter"
      " for each row execute function test_refuse()");
  const auto undo = qScopeGuard([this] {
    exec(
        "drop trigger test_refuse on compound_filter; drop function test_refuse();"
        "drop table test_refused");
  });
  exec("insert into test_refused values (" + QString::number(refused) + ")");
  auto text = [](const QStringList& rows) { return rows.join(" ").toStdString(); };
  const struct {
    const char* name;
    int cause;  // 0: no condition in edit
    std::pair<const char*, QVariant> pending;
  } cases[] = {
      {"nothing in edit", 0, {}},
      {"a changed limit of a condition in edit", 6, {"DownCount", 9}},
      {"a new condition in edit", 8, {"isUsed", true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int cf = newFilter(c.name);
    ASSERT_TRUE(postCause(1, {{"DownCount", 3}}));
    ASSERT_TRUE(postCause(6, {{"isUsed", true}}));
    const QStringList before = stored();
    const QStringList own = before.filter(QRegularExpression("^" + QString::number(cf) + "/"));
    const int filterCount = filters().recordCount();
    auto editAndSelect = [&](const std::vector<int>& doomed) {
      ASSERT_TRUE(filters().setCurrent(filters().locate({QVariant(cf)})));
      if (c.cause != 0) {
        ASSERT_TRUE(cond().setCurrent(causeRow(c.cause)));
        ASSERT_TRUE(cond().edit());
        ASSERT_TRUE(cond().setFieldValue(c.pending.first, c.pending.second));
      }
      // The rows as the window's grid shows them: only those are selected.
      ref_->gv().reload();
      for (int id : doomed) ref_->gv().select(filters().locate({QVariant(id)}));
    };
    logic_->ClearChanged();

    const struct {
      const char* name;
      std::vector<int> doomed;
      bool ownRefused;
    } failures[] = {
        {"the filter's own delete fails", {cf}, true},
        {"a later row's delete fails", {cf, refused}, false},
    };
    for (const auto& f : failures) {
      SCOPED_TRACE(f.name);
      if (f.ownRefused) exec("insert into test_refused values (" + QString::number(cf) + ")");
      editAndSelect(f.doomed);
      QString error;
      EXPECT_FALSE(ref_->DeleteSelected(&error));
      EXPECT_TRUE(error.contains("refused by test")) << error.toStdString();
      exec("delete from test_refused where cf_id = " + QString::number(cf));
      EXPECT_EQ(text(stored()), text(before));
      EXPECT_EQ(filters().recordCount(), filterCount);
      ASSERT_TRUE(filters().setCurrent(filters().locate({QVariant(cf)})));
      EXPECT_EQ(logic_->ConditionsFilter(), cf);
      EXPECT_TRUE(cond().isBrowse());
      EXPECT_EQ(text(shown()), text(own)) << "the conditions shown are the stored ones";
    }

    editAndSelect({cf});
    QString error;
    EXPECT_TRUE(ref_->DeleteSelected(&error)) << error.toStdString();
    EXPECT_EQ(text(stored()), text({QString::number(other) + "/1:0/0/0",
                                    QString::number(refused) + "/2:0/0/0"}));
    EXPECT_LT(filters().locate({QVariant(cf)}), 0);
    EXPECT_TRUE(logic_->Changed());
    EXPECT_EQ(logic_->ConditionsFilter(), filters().fieldValue("cf_id").toInt());
  }
}

}  // namespace
