// The data set against the private PostgreSQL server: the identity of a new
// row read back, update and delete by the key the row was read with,
// before-events that refuse, failures that keep the row, and the current row
// kept across a refresh.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <functional>

#include "TestServer.h"
#include "ado/Connection.h"
#include "grid/DataSet.h"

namespace platform::grid {
namespace {

namespace pt = platform::testing;

class DataSetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    name_ = pt::uniqueDatabaseName("grid_ds");
    QString error;
    ASSERT_TRUE(pt::execOnServer("create database " + name_, &error)) << error.toStdString();
  }
  static void TearDownTestSuite() { pt::dropDatabase(name_); }

  void SetUp() override {
    QString error;
    ASSERT_TRUE(connection_.open(pt::connectionFor(name_), &error)) << error.toStdString();
    ASSERT_TRUE(connection_.execute(
        "drop table if exists item; create table item (id integer generated always as identity "
        "primary key, name text not null, note text default 'none');"
        "insert into item (name) values ('b'), ('d'), ('f');",
        &error))
        << error.toStdString();
    ds_.setDatabase(connection_.database());
    ds_.setSql("select id, name, note from item order by name");
    ASSERT_TRUE(ds_.open(&error)) << error.toStdString();
  }
  QStringList tableNames() {
    QSqlQuery q(connection_.database());
    EXPECT_TRUE(q.exec("select name from item order by name"));
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
  }
  int recordNamed(const QString& name) {
    for (int r = 0; r < ds_.recordCount(); ++r)
      if (ds_.value(r, 1).toString() == name) return r;
    return -1;
  }

  static QString name_;
  ado::Connection connection_;
  DataSet ds_{"qItem"};
};

QString DataSetTest::name_;

TEST_F(DataSetTest, TheKeyFieldsTableIsWrittenTo) {
  EXPECT_EQ(ds_.updateTable(), "item");
  EXPECT_EQ(ds_.keyFields(), QStringList{"id"});
  EXPECT_EQ(ds_.recordCount(), 3);
  EXPECT_EQ(ds_.state(), DataSet::State::Browse);
}

TEST_F(DataSetTest, InsertReadsTheIdentityAndDefaultsBack) {
  QString error;
  ASSERT_TRUE(ds_.insert(&error)) << error.toStdString();
  EXPECT_EQ(ds_.state(), DataSet::State::Insert);
  ASSERT_TRUE(ds_.setFieldValue("NAME", "c", &error)) << error.toStdString();
  ASSERT_TRUE(ds_.post(&error)) << error.toStdString();
  EXPECT_EQ(ds_.state(), DataSet::State::Browse);
  EXPECT_EQ(ds_.fieldValue("id").toInt(), 4);
  EXPECT_EQ(ds_.fieldValue("note").toString(), "none");
  EXPECT_EQ(tableNames(), (QStringList{"b", "c", "d", "f"}));
}

TEST_F(DataSetTest, UpdateAndDeleteGoByTheKeyTheRowWasReadWith) {
  QString error;
  ASSERT_TRUE(ds_.setCurrent(recordNamed("d"), &error));
  ASSERT_TRUE(ds_.edit(&error)) << error.toStdString();
  ASSERT_TRUE(ds_.setFieldValue("name", "e", &error));
  ASSERT_TRUE(ds_.post(&error)) << error.toStdString();
  EXPECT_EQ(tableNames(), (QStringList{"b", "e", "f"}));

  ASSERT_TRUE(ds_.setCurrent(recordNamed("b"), &error));
  ASSERT_TRUE(ds_.remove(&error)) << error.toStdString();
  EXPECT_EQ(tableNames(), (QStringList{"e", "f"}));
  EXPECT_EQ(ds_.recordCount(), 2);
}

TEST_F(DataSetTest, ABeforeEventRefusesWithOrWithoutAText) {
  struct Case {
    const char* name;
    QString text;
  } cases[] = {{"with a text", "refused"}, {"silently", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ds_.events().beforePost = [&c](DataSet&, QString& e) {
      e = c.text;
      return false;
    };
    ds_.events().beforeDelete = ds_.events().beforePost;
    QString error = "untouched";
    ASSERT_TRUE(ds_.insert(&error));
    ASSERT_TRUE(ds_.setFieldValue("name", "x", &error));
    EXPECT_FALSE(ds_.post(&error));
    EXPECT_EQ(error, c.text);
    EXPECT_EQ(ds_.state(), DataSet::State::Insert);
    EXPECT_EQ(ds_.fieldValue("name").toString(), "x");
    ds_.cancel();
    EXPECT_EQ(ds_.recordCount(), 3);
    error = "untouched";
    EXPECT_FALSE(ds_.remove(&error));
    EXPECT_EQ(error, c.text);
    EXPECT_EQ(tableNames(), (QStringList{"b", "d", "f"}));
    // A refused delete of a record in edit keeps the edit.
    ASSERT_TRUE(ds_.edit(&error));
    ASSERT_TRUE(ds_.setFieldValue("name", "y", &error));
    EXPECT_FALSE(ds_.remove(&error));
    EXPECT_EQ(ds_.state(), DataSet::State::Edit);
    EXPECT_EQ(ds_.fieldValue("name").toString(), "y");
    ds_.cancel();
  }
}

TEST_F(DataSetTest, AFailedPostGivesTheServersMessageAndKeepsTheRow) {
  QString error;
  ASSERT_TRUE(ds_.setCurrent(recordNamed("d"), &error));
  ASSERT_TRUE(ds_.edit(&error));
  ASSERT_TRUE(ds_.setFieldValue("name", QVariant(QMetaType(QMetaType::QString)), &error));
  EXPECT_FALSE(ds_.post(&error));
  EXPECT_TRUE(error.contains("null value", Qt::CaseInsensitive)) << error.toStdString();
  EXPECT_EQ(ds_.state(), DataSet::State::Edit);
  ds_.cancel();
  EXPECT_EQ(ds_.fieldValue("name").toString(), "d");
}

TEST_F(DataSetTest, ARowGoneFromTheTableIsNotWrittenOrDeleted) {
  QString error;
  ASSERT_TRUE(ds_.setCurrent(recordNamed("f"), &error));
  ASSERT_TRUE(connection_.execute("delete from item where name = 'f'", &error));
  ASSERT_TRUE(ds_.edit(&error));
  ASSERT_TRUE(ds_.setFieldValue("note", "x", &error));
  EXPECT_FALSE(ds_.post(&error));
  EXPECT_TRUE(error.contains("no longer")) << error.toStdString();
  // A failed delete of a record in edit keeps the edit.
  EXPECT_FALSE(ds_.remove(&error));
  EXPECT_EQ(ds_.state(), DataSet::State::Edit);
  EXPECT_EQ(ds_.fieldValue("note").toString(), "x");
  ds_.cancel();
  EXPECT_FALSE(ds_.remove(&error));
  EXPECT_EQ(ds_.recordCount(), 3);
}

TEST_F(DataSetTest, RefreshKeepsTheCurrentRowByItsKey) {
  QString error;
  ASSERT_TRUE(ds_.setCurrent(recordNamed("d"), &error));
  const QVariant key = ds_.fieldValue("id");
  ds_.field("note")->readOnly = true;
  ASSERT_TRUE(connection_.execute("insert into item (name) values ('a'), ('c')", &error));
  ASSERT_TRUE(ds_.refresh(&error)) << error.toStdString();
  EXPECT_EQ(ds_.recordCount(), 5);
  EXPECT_EQ(ds_.current(), 3);  // a, b, c, d, f
  EXPECT_EQ(ds_.fieldValue("id"), key);
  EXPECT_TRUE(ds_.field("note")->readOnly);
}

TEST_F(DataSetTest, AKeyOutsideTheQueryOrAnExpressionIsNotWritten) {
  struct Case {
    const char* name;
    const char* sql;
    QStringList keys;
    const char* error;
  } cases[] = {
      {"key not selected", "select name from item order by name", {"id"}, "key field id"},
      {"expressions only", "select upper(name) as big from item", {}, "cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataSet ds;
    ds.setDatabase(connection_.database());
    ds.setSql(c.sql);
    ds.setKeyFields(c.keys);
    QString error;
    ASSERT_TRUE(ds.open(&error)) << error.toStdString();
    ASSERT_TRUE(ds.edit(&error));
    ASSERT_TRUE(ds.setFieldValue(ds.fieldName(0), "z", &error));
    EXPECT_FALSE(ds.post(&error));
    EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
    ds.cancel();
    EXPECT_FALSE(ds.remove(&error));
    EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
  }
  EXPECT_EQ(tableNames(), (QStringList{"b", "d", "f"}));
}

TEST_F(DataSetTest, ReadOnlyFieldsAndBrowseStateRefuseValues) {
  QString error;
  EXPECT_FALSE(ds_.setFieldValue("name", "z", &error));
  ds_.field("name")->readOnly = true;
  ASSERT_TRUE(ds_.edit(&error));
  EXPECT_FALSE(ds_.setFieldValue("name", "z", &error));
  EXPECT_TRUE(ds_.setFieldValue("note", "z", &error));
}

// Values reach the SQL as bound parameters, at every open and refresh: a
// quote in a value is data, never SQL.
TEST_F(DataSetTest, BoundValuesGoWithEveryOpen) {
  QString error;
  ASSERT_TRUE(connection_.execute("insert into item (name) values ('it''s')", &error));
  const struct {
    const char* name;
    QString value;
    int records;
  } cases[] = {{"plain", "d", 1}, {"quote", "it's", 1}, {"injection", "x' or 'a'='a", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ds_.setSql("select id, name from item where name = :name");
    ds_.setBindValues({{"name", c.value}});
    ASSERT_TRUE(ds_.open(&error)) << error.toStdString();
    EXPECT_EQ(ds_.recordCount(), c.records);
    ASSERT_TRUE(ds_.refresh(&error)) << error.toStdString();
    EXPECT_EQ(ds_.recordCount(), c.records);
  }
}

}  // namespace
}  // namespace platform::grid

namespace platform::grid {
namespace {

// Rows held in memory: edits post into the rows and deletes drop them,
// with the before-events still asked and nothing written anywhere.
TEST(DataSetInMemory, PostsAndDeletesStayInMemoryAndGuardsStillRefuse) {
  DataSet ds("tMem");
  ds.openInMemory({{"id", QMetaType::Int, {}, false, {}}, {"name", QMetaType::QString, {}, false, {}}},
                  {{1, "a"}, {2, "b"}});
  ASSERT_TRUE(ds.inMemory());
  ASSERT_TRUE(ds.isBrowse());
  QString error;
  ASSERT_TRUE(ds.edit(&error));
  ASSERT_TRUE(ds.setFieldValue("name", "x", &error));
  EXPECT_TRUE(ds.post(&error)) << error.toStdString();
  EXPECT_EQ(ds.originalValue(0, "name").toString(), "x");

  ds.events().beforePost = [](DataSet&, QString& why) {
    why = "refused";
    return false;
  };
  ASSERT_TRUE(ds.edit(&error));
  ASSERT_TRUE(ds.setFieldValue("name", "y", &error));
  EXPECT_FALSE(ds.post(&error));
  EXPECT_EQ(error, "refused");
  EXPECT_EQ(ds.state(), DataSet::State::Edit);
  ds.cancel();
  EXPECT_EQ(ds.originalValue(0, "name").toString(), "x");

  EXPECT_TRUE(ds.refresh(&error));
  EXPECT_EQ(ds.recordCount(), 2);
  ASSERT_TRUE(ds.setCurrent(1, &error));
  EXPECT_TRUE(ds.remove(&error)) << error.toStdString();
  EXPECT_EQ(ds.recordCount(), 1);
  ds.close();
  EXPECT_FALSE(ds.inMemory());
}

// An in-memory set of three names, for the rules of what is typed.
struct TTypingSet : ::testing::Test {
  void SetUp() override {
    ds.openInMemory(
        {{"id", QMetaType::Int, {}, false, {}}, {"name", QMetaType::QString, {}, false, {}}},
        {{1, "a"}, {2, "b"}, {3, "c"}});
  }
  // An editor over the set: take writes its text (or refuses it), giveUp
  // drops it; each says so in the log.
  Subscription open(const QString& who, const QString& text, bool refused = false) {
    DataSet::Typing t;
    t.take = [this, who, text, refused] {
      log << who + (refused ? " refused" : " taken");
      if (refused) return false;
      return (ds.isBrowse() ? ds.edit() : true) && ds.setFieldValue("name", text);
    };
    t.giveUp = [this, who] { log << who + " given up"; };
    return ds.openEditor(std::move(t));
  }
  DataSet ds{"tTyping"};
  QStringList log;
};

// One editor at a time, whichever view opened it: a second one takes the
// first one's text first, and opens nothing while it is refused.
TEST_F(TTypingSet, OneEditorAtATimeTakesTheOneBeforeIt) {
  Subscription first = open("inspector", "x");
  ASSERT_TRUE(ds.typing());
  ASSERT_TRUE(ds.mayOpenEditor());
  Subscription second = open("grid", "y");
  EXPECT_EQ(log, QStringList{"inspector taken"});
  EXPECT_EQ(ds.fieldValue("name").toString(), "x");
  EXPECT_FALSE(first.active());
  second.reset();
  EXPECT_FALSE(ds.typing());
  Subscription refused = open("grid", "z", true);
  log.clear();
  EXPECT_FALSE(ds.mayOpenEditor());
  EXPECT_TRUE(ds.typing()) << "a refused text stays open";
  EXPECT_EQ(log, QStringList{"grid refused"});
}

// What ends or keeps the typing: a move, an insert and a refresh take it
// (a refused text stops them where they are), a cancel and a delete give
// it up; the text never lands in another record.
TEST_F(TTypingSet, MovesTakeTheTextAndGivingUpDropsIt) {
  using Step = std::function<bool()>;
  const struct {
    const char* name;
    bool refused;
    Step step;
    bool done;
    const char* logged;
    int current;  // afterwards
    const char* stored;
  } cases[] = {
      {"a move", false, [this] { return ds.setCurrent(2); }, true, "e taken", 2, "a x c"},
      {"a move over a refused text", true, [this] { return ds.setCurrent(2); }, false,
       "e refused", 1, "a b c"},
      {"no record current", false, [this] { return ds.clearCurrent(); }, true, "e taken", -1,
       "a x c"},
      {"an insert over a refused text", true, [this] { return ds.insert(); }, false, "e refused",
       1, "a b c"},
      {"a refresh", false, [this] { return ds.refresh(); }, true, "e taken", 1, "a x c"},
      {"a cancel", false, [this] { ds.edit(); ds.cancel(); return true; }, true, "e given up", 1,
       "a b c"},
      {"a delete", false, [this] { return ds.remove(); }, true, "e given up", 1, "a c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    log.clear();
    ASSERT_TRUE(ds.setCurrent(1));
    Subscription e = open("e", "x", c.refused);
    EXPECT_EQ(c.step(), c.done);
    EXPECT_EQ(log.join(", ").toStdString(), c.logged);
    EXPECT_EQ(ds.current(), c.current);
    EXPECT_EQ(ds.typing(), c.refused);
    QStringList names;
    for (int r = 0; r < ds.recordCount(); ++r) names << ds.originalValue(r, "name").toString();
    EXPECT_EQ(names.join(" ").toStdString(), c.stored);
  }
}

// A record in edit or insert with no field changed since it began (what
// the new-record event filled in does not count) is cancelled, not posted,
// by a move, no record current, another insert or a refresh: nothing runs
// the before-post check, which would refuse an empty name; one with a
// value changed is posted.
TEST_F(TTypingSet, ARecordWithNothingChangedIsGivenUpNotPosted) {
  enum class Begin { Edit, Insert, InsertWithDefault };
  enum class Change { None, SetBack, Name };
  const struct {
    const char* name;
    Begin begin;
    Change change;
    std::function<bool(DataSet&)> leave;
    bool posted;
  } cases[] = {
      {"an edit moved off", Begin::Edit, Change::None, [](DataSet& d) { return d.setCurrent(0); },
       false},
      {"an edit set back to what it held, refreshed", Begin::Edit, Change::SetBack,
       [](DataSet& d) { return d.refresh(); }, false},
      {"an edit with a name, moved off", Begin::Edit, Change::Name,
       [](DataSet& d) { return d.setCurrent(0); }, true},
      {"an insert, another insert", Begin::Insert, Change::None,
       [](DataSet& d) { return d.insert(); }, false},
      {"an insert, no record current", Begin::Insert, Change::None,
       [](DataSet& d) { return d.clearCurrent(); }, false},
      {"an insert, refreshed", Begin::Insert, Change::None, [](DataSet& d) { return d.refresh(); },
       false},
      {"an insert with its default key, moved off", Begin::InsertWithDefault, Change::None,
       [](DataSet& d) { return d.setCurrent(0); }, false},
      {"an insert with a name, moved off", Begin::Insert, Change::Name,
       [](DataSet& d) { return d.setCurrent(0); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    int checked = 0;
    ds.events().beforePost = [&](DataSet& d, QString& error) {
      ++checked;
      error = "name required";
      return !d.fieldValue("name").isNull();
    };
    ds.events().newRecord = [&](DataSet& d, QString&) {
      return c.begin != Begin::InsertWithDefault || d.setFieldValue("id", 99);
    };
    ASSERT_TRUE(ds.setCurrent(1));
    ASSERT_TRUE(c.begin == Begin::Edit ? ds.edit() : ds.insert());
    if (c.change != Change::None) {
      ASSERT_TRUE(ds.setFieldValue("name", "x"));
    }
    if (c.change == Change::SetBack) {
      ASSERT_TRUE(ds.setFieldValue("name", "b"));
    }
    const int posts = ds.posts();
    EXPECT_TRUE(c.leave(ds));
    EXPECT_EQ(checked, c.posted ? 1 : 0);
    EXPECT_EQ(ds.posts(), posts + (c.posted ? 1 : 0));
    const bool insertsAgain =
        c.begin != Begin::Edit && !c.posted && ds.state() == DataSet::State::Insert;
    EXPECT_EQ(ds.recordCount(), 3 + (c.begin != Begin::Edit && c.posted) + insertsAgain);
    QStringList names;
    for (int r = 0; r < 3; ++r) names << ds.originalValue(r, "name").toString();
    EXPECT_EQ(names.join(" ").toStdString(),
              c.posted && c.begin == Begin::Edit ? "a x c" : "a b c");
  }
}

// A re-read that waits for the set to settle runs once it is in browse
// with no editor open, and not before.
TEST_F(TTypingSet, AWaiterRunsOnceTheSetHasSettled) {
  int ran = 0;
  Subscription e = open("e", "x");
  ds.whenSettled([&] { ++ran; });
  ASSERT_TRUE(ds.edit());
  ASSERT_TRUE(ds.setFieldValue("name", "y"));
  EXPECT_EQ(ran, 0);
  e.reset();
  EXPECT_EQ(ran, 0) << "still in edit";
  ASSERT_TRUE(ds.post());
  EXPECT_EQ(ran, 1);
  ASSERT_TRUE(ds.post());
  EXPECT_EQ(ran, 1) << "once";
  ds.whenSettled([&] { ++ran; });
  EXPECT_EQ(ran, 2) << "settled already: at once";
}

// A hold dropped tells nothing more; one that outlives its set holds nothing.
TEST_F(TTypingSet, AHoldLastsAsLongAsItsHandle) {
  int told = 0;
  Subscription view = ds.subscribe([&] { ++told; });
  ASSERT_TRUE(ds.setCurrent(2));
  EXPECT_EQ(told, 1);
  view.reset();
  ASSERT_TRUE(ds.setCurrent(0));
  EXPECT_EQ(told, 1);
  Subscription outlives;
  {
    DataSet gone("tGone");
    gone.openInMemory({{"id", QMetaType::Int, {}, false, {}}}, {{1}});
    outlives = gone.subscribe([&] { ++told; });
    EXPECT_TRUE(outlives.active());
  }
  EXPECT_FALSE(outlives.active());
  outlives.reset();
}

// Insert over a record in edit posts it first; when the post moves the set
// (a view placing the posted record out of its filter), Cancel still goes
// back to the record the operator was on when the insert began.
TEST_F(TTypingSet, AnInsertGivenUpGoesBackToTheRecordBeforeItsOwnPost) {
  ASSERT_TRUE(ds.setCurrent(1));
  const int posts = ds.posts();
  bool moved = false;
  ds.addObserver([&] {
    if (moved || ds.posts() == posts || !ds.isBrowse()) return;
    moved = true;
    ds.setCurrent(0);
  });
  ASSERT_TRUE(ds.edit());
  ASSERT_TRUE(ds.setFieldValue("name", "z"));
  ASSERT_TRUE(ds.insert());
  ds.cancel();
  EXPECT_EQ(ds.current(), 1);
}

}  // namespace
}  // namespace platform::grid
