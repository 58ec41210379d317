// The loader stand-in against a database made from the installer's scripts.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include "LoaderSim.h"
#include "ScratchDatabase.h"
#include "ado/Connection.h"

namespace {

using platform::dataloader::TLoaderSim;
using platform::dataloader::TNetworkOptions;

// The tests share one scratch database, while each opens its own connection. Rows of an earlier
// test are still there, so each test begins with Populate, which deletes them.
class LoaderSimTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new TScratchDatabase("loadersim");
    ASSERT_TRUE(database_->ok());
  }
  static void TearDownTestSuite() {
    delete database_;
    database_ = nullptr;
  }
  void SetUp() override {
    QString error;
    ASSERT_TRUE(c_.open(database_->connectionString(), &error)) << error.toStdString();
  }
  // A failed query is recorded as a test failure and gives an empty string. A null value gives an
  // empty string too, but without a failure.
  QString scalar(const QString& sql) {
    QSqlQuery q(c_.database());
    if (!q.exec(sql) || !q.next()) {
      ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
      return {};
    }
    return q.value(0).toString();
  }
  // Everything the loader writes, as one digest.
  QString digest() {
    // The order by inside each string_agg makes the digest independent of how the rows are stored.
    // Joining with || gives null if any part is null, so each table needs at least one row for the
    // digest to mean anything.
    return scalar(
        "select md5((select string_agg(concat_ws(',',ac_id,name,terminal_id,bind),';' order by id) "
        "from atm_list)"
        " || (select string_agg(concat_ws(',',fa_id,ac_id,bd,ed,isaction,ft_id),';' order by "
        "fa_id) from fail_atm)"
        " || (select string_agg(concat_ws(',',fc_id,fa_id,c_id,bd,ed),';' order by fc_id) from "
        "fail_cause)"
        " || (select string_agg(concat_ws(',',fc_id,ht_id,bd,ed),';' order by fc_id) from "
        "fail_device)"
        " || (select string_agg(concat_ws(',',faa_id,date,closedate,c_id,ht_id,fc_id),';' order by "
        "faa_id) from fail_atm_alarm)"
        " || (select string_agg(concat_ws(',',fd_id,faa_id,ds_id,watched),';' order by fd_id) from "
        "fail_data)"
        " || (select concat_ws(',',basestate,firstload,lastload) from sys_constant))");
  }
  // Rows that break the loader's rules: causes outside their failure, open
  // causes of closed failures, alarms without their cause.
  QString broken() {
    // Adds up the violations, so "0" means all rules hold. The open end time is later than any
    // real one, so fc.ed>fa.ed also catches an open cause in a closed failure.
    return scalar(
        "select (select count(*) from fail_cause fc join fail_atm fa on fa.fa_id=fc.fa_id"
        "  where fc.bd<fa.bd or fc.ed>fa.ed or fc.ed<fc.bd or fc.ac_id<>fa.ac_id)"
        " + (select count(*) from fail_atm where ed<bd)"
        " + (select count(*) from fail_atm_alarm faa left join fail_cause fc on fc.fc_id=faa.fc_id"
        "  where fc.fc_id is null or faa.c_id<>fc.c_id)"
        " + (select count(*) from fail_device fd left join fail_cause fc on fc.fc_id=fd.fc_id"
        "  where fc.fc_id is null or fd.ed<>fc.ed)"
        " + (select count(*) from fail_atm, sys_constant where ed<>'30000101' and ed>lastload)");
  }

  static TScratchDatabase* database_;
  platform::ado::Connection c_;
};

TScratchDatabase* LoaderSimTest::database_ = nullptr;

TEST_F(LoaderSimTest, TheSameSeedAndSizeGiveTheSameNetwork) {
  TLoaderSim sim(c_);
  TNetworkOptions o;
  o.atms = 30;
  o.days = 60;
  QString error;
  ASSERT_TRUE(sim.Populate(o, &error)) << error.toStdString();
  const QString first = digest();
  EXPECT_EQ(sim.Counts().atms, 30);
  // The bound is loose: with a 4 day gap and failures averaging about a third of a day, 60 days
  // give some 14 failures for each ATM.
  EXPECT_GT(sim.Counts().failures, 30 * 5);
  EXPECT_GT(sim.Counts().alarms, 0);
  EXPECT_EQ(scalar("select count(*) from fail_atm where ed='30000101'").toInt() > 0, true);
  EXPECT_EQ(broken(), "0");
  // The second run also shows that Populate clears the old rows and starts the ids over, since the
  // digest includes the ids.
  ASSERT_TRUE(sim.Populate(o, &error)) << error.toStdString();
  EXPECT_EQ(digest(), first);
  // Shows that the digest reacts to the data and is not the same for any network.
  o.seed = 2;
  ASSERT_TRUE(sim.Populate(o, &error)) << error.toStdString();
  EXPECT_NE(digest(), first);
}

TEST_F(LoaderSimTest, LoadCyclesAdvanceTheLoadTimeAndKeepTheRules) {
  TLoaderSim sim(c_);
  TNetworkOptions o;
  o.atms = 40;
  o.days = 10;
  QString error;
  ASSERT_TRUE(sim.Populate(o, &error)) << error.toStdString();
  // Step only adds or closes failures, so this number can only grow.
  const int failures = scalar("select count(*) from fail_atm").toInt();
  // With an hour a cycle, an open failure closes with chance 0.5, and 40 ATMs over 30 cycles give
  // about 12 new failures, enough for both checks below.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(sim.Step(7, 3600, &error)) << error.toStdString();
  // 30 cycles of 3600 seconds are 30 hours after the default load time, 2026-06-30 12:00. Both
  // sides go through scalar so that they are formatted alike.
  EXPECT_EQ(scalar("select lastload from sys_constant"),
            scalar("select timestamp '2026-07-01 18:00:00'"));
  EXPECT_EQ(scalar("select basestate from sys_constant"), "1");
  EXPECT_GT(sim.Counts().closed, 0);
  EXPECT_GT(scalar("select count(*) from fail_atm").toInt(), failures);
  EXPECT_EQ(broken(), "0");
  // New rows take their ids from the identity columns after the loader's.
  EXPECT_TRUE(c_.execute(
      "insert into fail_atm (ac_id, bd, ed) values (1, localtimestamp, localtimestamp)", &error))
      << error.toStdString();
}

TEST_F(LoaderSimTest, TheIgnoreListHoldsTheChosenNumberOfItsOwnAtms) {
  TLoaderSim sim(c_);
  TNetworkOptions o;
  o.atms = 20;
  o.days = 5;
  o.ignored = 4;
  QString error;
  ASSERT_TRUE(sim.Populate(o, &error)) << error.toStdString();
  EXPECT_EQ(sim.Counts().ignored, 4);
  // distinct would expose a repeated ATM, and the join drops any id that is not in the network.
  EXPECT_EQ(scalar("select count(distinct ai_ac_id) from atm_ignore"
                   " join atm_list on ac_id = ai_ac_id"),
            "4");
  // Checks that Populate removes the list left by the run before.
  o.ignored = 0;
  ASSERT_TRUE(sim.Populate(o, &error)) << error.toStdString();
  EXPECT_EQ(scalar("select count(*) from atm_ignore"), "0");
}

}  // namespace
