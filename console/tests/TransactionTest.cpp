// The transaction guard against the private PostgreSQL server: a guard
// opened inside another on the same connection joins it, so nothing it
// writes stays unless the outer one commits, and undoing it undoes only
// its own part, even after one of its statements failed.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "ViewDatabase.h"
#include "uTransaction.h"

namespace {

class TransactionTest : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    exec("create temporary table test_rows (v integer)");
  }
  void TearDown() override {
    exec("drop table test_rows");
    ViewDatabase::TearDown();
  }
  bool insert(int v) {
    QSqlQuery q(dm_.cBase().database());
    q.prepare("insert into test_rows values (:v)");
    q.bindValue(":v", v);
    return q.exec();
  }
  QString rows() {
    QSqlQuery q(dm_.cBase().database());
    if (!q.exec("select v from test_rows order by v")) return "error";
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out.join(",");
  }
};

TEST_F(TransactionTest, AnInnerGuardJoinsTheOuterOne) {
  enum class Inner { Commits, RollsBack, FailsAndRollsBack };
  const struct {
    const char* name;
    Inner inner;
    bool outerCommits;
    const char* kept;
  } cases[] = {
      {"both commit", Inner::Commits, true, "1,2,3"},
      {"the inner commits, the outer rolls back", Inner::Commits, false, ""},
      {"the inner rolls back, the outer commits", Inner::RollsBack, true, "1,3"},
      {"a failed inner statement, the outer goes on", Inner::FailsAndRollsBack, true, "1,3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("delete from test_rows");
    {
      TTransactionGuard outer(dm_.cBase().database());
      ASSERT_TRUE(insert(1));
      {
        TTransactionGuard inner(dm_.cBase().database());
        ASSERT_TRUE(insert(2));
        if (c.inner == Inner::FailsAndRollsBack) {
          QSqlQuery bad(dm_.cBase().database());
          EXPECT_FALSE(bad.exec("insert into test_rows values ('not a number')"));
        }
        if (c.inner == Inner::Commits) inner.commit();
      }
      ASSERT_TRUE(insert(3)) << "the outer transaction is usable again";
      if (c.outerCommits) outer.commit();
    }
    EXPECT_EQ(rows(), c.kept);
  }
  // Both guards gone: the next one is an outer transaction of its own.
  {
    TTransactionGuard alone(dm_.cBase().database());
    ASSERT_TRUE(insert(4));
    alone.commit();
  }
  EXPECT_EQ(rows(), "1,3,4");
}

}  // namespace
