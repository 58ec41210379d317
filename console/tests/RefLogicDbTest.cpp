// The reference-list rules against a console database: the start-up over a
// built-in table, the audit lines and read-only rules, the required-field
// check, the delete check over several selected rows, and a window whose
// first open failed.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

#include "ViewDatabase.h"
#include "uBase.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uPrompter.h"
#include "uRefLogic.h"
#include "ui18n.h"

namespace {

class RefLogicDb : public TRefDatabaseTest<RefLogicDb> {
 public:
  static constexpr const char* kDatabase = "reflogic";

 protected:
  void prepare() override {
    dm_.Exec(
        "delete from atm_list; delete from atm_model; delete from atm_owner;"
        "insert into atm_model (am_id, name) values (1, 'M-one'), (2, 'M-two'), (3, 'M-three');"
        "insert into atm_list (ac_id, name, am_id) values (100, 'atm', 2)");
  }

  // The built-in model table's window rules, started.
  std::unique_ptr<TRefLogic> models() {
    auto l = std::make_unique<TRefLogic>(dm_, "atm_model", "Models", false);
    l->Select = "Select am_id,Name from atm_model";
    l->OrderBy = "Order by Name";
    l->AddColSpecifier("am_id,Number,0");
    l->AddColSpecifier("Name,Model,0");
    l->SetHooks({[this](const QString& line) { log_ << line; }, [] { return 0; }});
    QString openError, lookUpError;
    EXPECT_TRUE(l->Init(&openError, &lookUpError));
    EXPECT_TRUE(openError.isEmpty()) << openError.toStdString();
    return l;
  }
  int recordOf(TRefLogic& l, int id) { return l.qRef().locate({id}); }

  QStringList log_;
};

TEST_F(RefLogicDb, StartUpBuildsTheColumnsTheKeyAndTheRequiredFields) {
  auto l = models();
  EXPECT_EQ(l->qRef().recordCount(), 3);
  ASSERT_EQ(l->gv().columnCount(), 2);
  EXPECT_TRUE(l->gv().column(0).visible);
  EXPECT_EQ(l->gv().column(0).caption, "Number");
  EXPECT_EQ(l->KeyField(), "am_id");
  EXPECT_EQ(l->qRef().keyFields(), QStringList{"am_id"});
  ASSERT_EQ(l->RequiredFields().size(), 2u);
  EXPECT_EQ(l->RequiredFields()[1].second, "Model");
  EXPECT_FALSE(l->InitPending());
}

TEST_F(RefLogicDb, TheOperatorEntersTheModelNumberAndTheAuditLineNamesIt) {
  auto l = models();
  QString error;
  ASSERT_TRUE(l->qRef().insert(&error));
  EXPECT_EQ(l->qRef().post(&error), false);
  EXPECT_EQ(error, Txt(804) + "Number");
  ASSERT_TRUE(l->qRef().setFieldValue("am_id", 7));
  ASSERT_TRUE(l->qRef().setFieldValue("name", "   "));
  EXPECT_FALSE(l->qRef().post(&error));
  EXPECT_EQ(error, Txt(804) + "Model");
  ASSERT_TRUE(l->qRef().setFieldValue("name", "M-seven"));
  ASSERT_TRUE(l->qRef().post(&error)) << error.toStdString();
  EXPECT_EQ(log_, QStringList{"Models >Modify. ID = 7"});
}

TEST_F(RefLogicDb, TheRequiredCheckPassesOverReadOnlyFields) {
  TRefLogic l(dm_, "atm_owner", "Owners", false);
  l.Select = "Select ao_id,Name,Person,Phone from atm_owner";
  for (const char* s : {"ao_id", "Name,Owner,0", "Person,Person,0,0", "Phone,Phone,0"})
    l.AddColSpecifier(s);
  QString openError, lookUpError, error;
  ASSERT_TRUE(l.Init(&openError, &lookUpError));
  ASSERT_TRUE(l.qRef().insert(&error));
  ASSERT_TRUE(l.qRef().setFieldValue("name", "Bank"));
  EXPECT_FALSE(l.qRef().post(&error));
  EXPECT_EQ(error, Txt(804) + "Phone");
  ASSERT_TRUE(l.qRef().setFieldValue("phone", "123"));
  ASSERT_TRUE(l.qRef().post(&error)) << error.toStdString();
  EXPECT_GT(l.qRef().fieldValue("ao_id").toInt(), 0);
}

TEST_F(RefLogicDb, TheDeleteCheckCoversEverySelectedRow) {
  auto l = models();
  struct Case {
    const char* name;
    std::vector<int> selected;
    bool referenced;
  } cases[] = {
      {"unused rows", {1, 3}, false},
      {"used row among unused ones", {1, 2, 3}, true},
      {"used row alone", {2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    l->gv().clearSelection();
    for (int id : c.selected) l->gv().select(recordOf(*l, id));
    // The focused row is an unused one: the selection decides.
    ASSERT_TRUE(l->qRef().setCurrent(recordOf(*l, 1)));
    QString error;
    EXPECT_EQ(l->IsReferenced("atm_list", &error), c.referenced);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  }
  l->gv().clearSelection();
  ASSERT_TRUE(l->qRef().setCurrent(recordOf(*l, 2)));
  EXPECT_TRUE(l->IsReferenced("atm_list"));
  EXPECT_FALSE(l->IsReferenced("atm_owner"));
}

TEST_F(RefLogicDb, SelectedRowsAreDeletedTogetherOrNotAtAll) {
  auto l = models();
  dm_.Exec(
      "create or replace function keep_three() returns trigger language plpgsql as $$ begin "
      "if old.am_id = 3 then raise exception 'model three is kept'; end if; return old; end $$;"
      "create trigger keep_three before delete on atm_model for each row execute function "
      "keep_three()");
  l->gv().select(recordOf(*l, 1));
  l->gv().select(recordOf(*l, 3));
  QString error;
  EXPECT_FALSE(l->DeleteSelected(&error));
  EXPECT_TRUE(error.contains("model three is kept")) << error.toStdString();
  EXPECT_EQ(l->qRef().recordCount(), 3);
  QSqlQuery q(dm_.cBase().database());
  ASSERT_TRUE(q.exec("select count(*) from atm_model") && q.next());
  EXPECT_EQ(q.value(0).toInt(), 3);
  dm_.Exec("drop trigger keep_three on atm_model; drop function keep_three()");

  l->gv().clearSelection();
  l->gv().select(recordOf(*l, 1));
  l->gv().select(recordOf(*l, 3));
  ASSERT_TRUE(l->DeleteSelected(&error)) << error.toStdString();
  EXPECT_EQ(l->qRef().recordCount(), 1);
  EXPECT_EQ(l->qRef().fieldValue("am_id").toInt(), 2);
}

TEST_F(RefLogicDb, AReadOnlyDataSetRefusesSilentlyButLogsTheDeleteAttempt) {
  auto l = models();
  EXPECT_TRUE(l->SetReadOnly(true, ""));
  QString error = "untouched";
  EXPECT_FALSE(l->qRef().edit(&error));
  EXPECT_FALSE(l->qRef().insert(&error));
  EXPECT_FALSE(l->qRef().remove(&error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(l->qRef().recordCount(), 3);
  ASSERT_EQ(log_.size(), 1);
  EXPECT_TRUE(log_[0].startsWith("Models >Delete (attempt). ID = "));
  int state = 0;  // flag 1 off: writable again, the state as asked
  EXPECT_TRUE(l->SetInitState(state));
  EXPECT_FALSE(l->IsReadOnly(""));
  TRefLogic whole(dm_, "atm_model", "Models", true);
  state = 0;  // a read-only form stays read-only: the state changes
  EXPECT_FALSE(whole.SetInitState(state));
  EXPECT_EQ(state, 1);
}

TEST_F(RefLogicDb, UnsavedChangesAreAskedAbout) {
  struct Case {
    const char* name;
    std::vector<TModalResult> answers;
    bool browse;
    const char* stored;
  } cases[] = {
      {"cancel keeps editing", {TModalResult::Cancel}, false, "M-one"},
      {"no drops the change", {TModalResult::No}, true, "M-one"},
      {"yes posts", {TModalResult::Yes}, true, "changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = models();
    ASSERT_TRUE(l->qRef().setCurrent(recordOf(*l, 1)));
    ASSERT_TRUE(l->qRef().edit());
    ASSERT_TRUE(l->qRef().setFieldValue("name", "changed"));
    prompter_.clear();
    for (TModalResult a : c.answers) prompter_.answerMessage(a);
    EXPECT_EQ(l->CheckSaved(), c.browse);
    EXPECT_EQ(prompter_.messageTexts().value(0), FormatText(Txt(805), {"Models"}));
    QSqlQuery q(dm_.cBase().database());
    ASSERT_TRUE(q.exec("select name from atm_model where am_id = 1") && q.next());
    EXPECT_EQ(q.value(0).toString(), c.stored);
    if (!l->IsBrowse()) l->EndEdit(false);
  }
}

TEST_F(RefLogicDb, AFailedPostShowsTheServersMessageAndOffersToDropTheChange) {
  auto l = models();
  ASSERT_TRUE(l->qRef().setCurrent(recordOf(*l, 1)));
  ASSERT_TRUE(l->qRef().edit());
  ASSERT_TRUE(l->qRef().setFieldValue("am_id", 2));  // taken
  prompter_.answerMessage(TModalResult::Yes);
  prompter_.answerMessage(TModalResult::No);
  EXPECT_FALSE(l->CheckSaved());
  const QStringList shown = prompter_.messageTexts();
  ASSERT_EQ(shown.size(), 3);
  EXPECT_TRUE(shown[1].contains("duplicate key")) << shown[1].toStdString();
  EXPECT_EQ(shown[2], Txt(806));
  EXPECT_EQ(l->qRef().fieldValue("am_id").toInt(), 2);
}

TEST_F(RefLogicDb, AWindowWhoseFirstOpenFailedBuildsItsColumnsLater) {
  const struct {
    const char* name;
    std::function<bool(TRefLogic&, QString*)> open;
  } cases[] = {
      {"reopened", [](TRefLogic& l, QString* e) { return l.Reopen(e); }},
      {"refreshed", [](TRefLogic& l, QString* e) { return l.qRef().refresh(e); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dm_.Exec("drop table if exists later_list");
    TRefLogic l(dm_, "later_list", "Later", false);
    l.Select = "Select ll_id,Name from later_list";
    l.AddColSpecifier("ll_id");
    l.AddColSpecifier("Name,Name,0,0");
    QString openError, lookUpError, error;
    ASSERT_TRUE(l.Init(&openError, &lookUpError));
    EXPECT_TRUE(openError.startsWith(FormatText(Txt(211), {""}).trimmed()))
        << openError.toStdString();
    EXPECT_EQ(l.gv().columnCount(), 0);
    dm_.Exec(
        "create table later_list (ll_id integer generated by default as identity primary key, "
        "name citext)");
    ASSERT_TRUE(c.open(l, &error)) << error.toStdString();
    EXPECT_EQ(l.gv().columnCount(), 2);
    EXPECT_EQ(l.KeyField(), "ll_id");
    EXPECT_EQ(l.qRef().keyFields(), QStringList{"ll_id"});
    EXPECT_FALSE(l.gv().column(0).visible);
    EXPECT_TRUE(l.qRef().field("name")->readOnly);
  }
  dm_.Exec("drop table later_list");
}

}  // namespace
