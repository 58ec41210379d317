// The data set of a client in another zone than the server's: CTest runs
// this suite with TZ=Europe/Berlin, and its database keeps UTC as its own
// zone. A date-time inserted or changed through the data set is stored with
// the digits it was given and read back the same.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlQuery>
#include <QTimeZone>
#include <ostream>

#include "TestServer.h"
#include "ado/Connection.h"
#include "grid/DataSet.h"

// Found by argument lookup, so that a failure shows the texts and times.
static void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
static void PrintTo(const QDateTime& t, std::ostream* os) {
  *os << t.toString("yyyy-MM-dd hh:mm:ss.zzz t").toStdString();
}

namespace platform::grid {
namespace {

namespace pt = platform::testing;

class DataSetInBerlin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    name_ = pt::uniqueDatabaseName("grid_zone");
    QString error;
    ASSERT_TRUE(pt::execOnServer("create database " + name_, &error)) << error.toStdString();
    ASSERT_TRUE(pt::execOnServer("alter database " + name_ + " set timezone = 'UTC'", &error))
        << error.toStdString();
  }
  static void TearDownTestSuite() { pt::dropDatabase(name_); }

  void SetUp() override {
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), "Europe/Berlin") << "run through CTest, which sets TZ";
    QString error;
    ASSERT_TRUE(connection_.open(pt::connectionFor(name_), &error)) << error.toStdString();
    ASSERT_TRUE(connection_.execute(
        "drop table if exists stamp; create table stamp (id integer generated always as "
        "identity primary key, at timestamp); insert into stamp (at) values "
        "('2026-01-05 08:00:00')",
        &error))
        << error.toStdString();
  }
  QString storedTexts() {
    QSqlQuery q(connection_.database());
    EXPECT_TRUE(q.exec("select at::text from stamp order by id"));
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out.join(" | ");
  }
  void open(DataSet& ds) {
    ds.setDatabase(connection_.database());
    ds.setSql("select id, at from stamp order by id");
    QString error;
    ASSERT_TRUE(ds.open(&error)) << error.toStdString();
  }

  static QString name_;
  ado::Connection connection_;
};

QString DataSetInBerlin::name_;

TEST_F(DataSetInBerlin, InsertedAndChangedDateTimesKeepTheirDigits) {
  const QDateTime winter(QDate(2026, 1, 5), QTime(10, 0));
  const QDateTime summer(QDate(2026, 7, 1), QTime(10, 0, 5));
  DataSet ds("qStamp");
  open(ds);
  QString error;
  ASSERT_TRUE(ds.setCurrent(ds.locate({1}), &error)) << error.toStdString();
  ASSERT_TRUE(ds.edit(&error)) << error.toStdString();
  ASSERT_TRUE(ds.setFieldValue("at", winter, &error)) << error.toStdString();
  ASSERT_TRUE(ds.post(&error)) << error.toStdString();
  EXPECT_EQ(ds.fieldValue("at").toDateTime(), winter) << "as the update returned it";
  ASSERT_TRUE(ds.insert(&error)) << error.toStdString();
  ASSERT_TRUE(ds.setFieldValue("at", summer, &error)) << error.toStdString();
  ASSERT_TRUE(ds.post(&error)) << error.toStdString();
  EXPECT_EQ(ds.fieldValue("at").toDateTime(), summer) << "as the insert returned it";

  EXPECT_EQ(storedTexts(), "2026-01-05 10:00:00 | 2026-07-01 10:00:05");
  DataSet again("qStamp");
  open(again);
  ASSERT_EQ(again.recordCount(), 2);
  for (const auto& [id, at] : {std::pair{1, winter}, std::pair{2, summer}}) {
    ASSERT_TRUE(again.setCurrent(again.locate({id}), &error)) << error.toStdString();
    EXPECT_EQ(again.fieldValue("at").toDateTime(), at) << id;
  }
}

}  // namespace
}  // namespace platform::grid
