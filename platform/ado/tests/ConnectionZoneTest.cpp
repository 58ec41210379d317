// A client in other zones than the server's: a date-time goes to the server
// and comes back with its digits, whichever zones the two sides are in and
// whatever form the client's zone is given in, and "now" in SQL is the
// server's wall clock.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdlib>
#include <optional>
#include <ostream>

#include "ClientZone.h"
#include "TestServer.h"
#include "ado/Connection.h"

namespace platform::ado {
namespace {

namespace pt = platform::testing;

struct ZoneCase {
  const char* name;
  const char* client;  // TZ
  const char* server;  // the database's own zone
  const char* digits;  // yyyy-MM-dd hh:mm:ss.zzz
  bool loader;         // stored as a literal, as the loader writes it, not bound
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

const ZoneCase kZones[] = {
    {"BerlinWestOfTheServer", "Europe/Berlin", "Asia/Tokyo", "2026-07-01 10:00:00.000", false},
    {"BerlinEastOfTheServer", "Europe/Berlin", "America/New_York", "2026-07-01 10:00:00.000",
     false},
    {"BerlinFirstDay", "Europe/Berlin", "America/New_York", "0001-01-01 00:00:00.000", false},
    {"BerlinLastSecond", "Europe/Berlin", "Asia/Tokyo", "9999-12-31 23:59:59.000", false},
    {"BerlinMilliseconds", "Europe/Berlin", "UTC", "2026-01-05 10:00:00.123", false},
    {"BerlinTwiceInTheAutumn", "Europe/Berlin", "UTC", "2026-10-25 02:30:00.000", false},
    {"ZoneFileSummer", ":/usr/share/zoneinfo/Europe/Berlin", "UTC", "2026-07-01 10:00:00.000",
     false},
    {"ZoneFileFirstDay", ":/usr/share/zoneinfo/Europe/Berlin", "UTC", "0001-01-01 00:00:00.000",
     false},
    {"RuleWestFirstDay", "EST5EDT,M3.2.0,M11.1.0", "Asia/Tokyo", "0001-01-01 00:00:00.000", false},
    {"RuleWestLastSecond", "EST5EDT,M3.2.0,M11.1.0", "Asia/Tokyo", "9999-12-31 23:59:59.000",
     false},
    {"FixedEastFirstDay", "<+05>-5", "UTC", "0001-01-01 00:00:00.000", false},
    {"FixedEastLastSecond", "<+05>-5", "America/New_York", "9999-12-31 23:59:59.000", false},
    {"LoaderInBerlinsSpringGap", "Europe/Berlin", "UTC", "2026-03-29 02:30:00.000", true},
    {"LoaderInTheRulesSpringGap", "EST5EDT,M3.2.0,M11.1.0", "Asia/Tokyo",
     "2026-03-08 02:30:00.000", true},
};

class ConnectionZones : public ::testing::TestWithParam<ZoneCase> {
 protected:
  static void SetUpTestSuite() {
    name_ = pt::uniqueDatabaseName("ado_zone");
    QString error;
    ASSERT_TRUE(pt::execOnServer("create database " + name_, &error)) << error.toStdString();
  }
  static void TearDownTestSuite() { pt::dropDatabase(name_); }
  // The client is in its zone from before the session opens.
  void SetUp() override {
    zone_.emplace(GetParam().client);
    QString error;
    ASSERT_TRUE(pt::execOnServer("alter database " + name_ + " set timezone = '" +
                                     GetParam().server + "'",
                                 &error))
        << error.toStdString();
    ASSERT_TRUE(c_.open(pt::connectionFor(name_), &error)) << error.toStdString();
    ASSERT_TRUE(c_.execute("create temp table stamp (id integer, at timestamp)", &error))
        << error.toStdString();
  }

  void TearDown() override {
    c_.close();
    zone_.reset();
  }

  static QString name_;
  std::optional<pt::TClientZone> zone_;
  Connection c_;
};

QString ConnectionZones::name_;

TEST_P(ConnectionZones, ADateTimeKeepsItsDigitsBothWays) {
  const ZoneCase& c = GetParam();
  const QString digits = c.digits;
  const QString stored = digits.endsWith(".000") ? digits.chopped(4) : digits;
  QSqlQuery q(c_.database());
  if (c.loader) {
    ASSERT_TRUE(q.exec("insert into stamp values (1, '" + stored + "')"));
  } else {
    // As an editor gives it: local time with the digits typed.
    const QDateTime typed = QDateTime::fromString(digits, "yyyy-MM-dd hh:mm:ss.zzz");
    ASSERT_TRUE(typed.isValid());
    ASSERT_TRUE(q.prepare("insert into stamp values (1, ?)"));
    q.addBindValue(boundValue(typed));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
  }
  ASSERT_TRUE(q.exec("select at::text from stamp") && q.next());
  EXPECT_EQ(q.value(0).toString().toStdString(), stored.toStdString());

  for (const bool forward : {false, true}) {
    SCOPED_TRACE(forward ? "read forward" : "read at will");
    QSqlQuery read(c_.database());
    read.setForwardOnly(forward);
    ASSERT_TRUE(read.exec("select 0, null::timestamp union all select id, at from stamp "
                          "order by 1"));
    ASSERT_TRUE(read.next());
    EXPECT_TRUE(columnValue(read, 1).isNull());
    ASSERT_TRUE(read.next());
    const QDateTime back = columnValue(read, 1).toDateTime();
    EXPECT_EQ(back.toString("yyyy-MM-dd hh:mm:ss.zzz").toStdString(), c.digits);
    // What was read goes back as the same digits: it finds its row.
    QSqlQuery find(c_.database());
    ASSERT_TRUE(find.prepare("select count(*) from stamp where at = ?"));
    find.addBindValue(boundValue(back));
    ASSERT_TRUE(find.exec() && find.next()) << find.lastError().text().toStdString();
    EXPECT_EQ(find.value(0).toInt(), 1);
  }
  if (c.loader) {
    // A time the client's clock skips still orders as its next instant.
    QSqlQuery read(c_.database());
    ASSERT_TRUE(read.exec("select at from stamp") && read.next());
    const QDateTime skipped = columnValue(read, 0).toDateTime();
    EXPECT_EQ(skipped.toLocalTime().toString("hh:mm").toStdString(), "03:30");
  }
}

// "now" in SQL and a column's default are the server's wall clock.
TEST_P(ConnectionZones, NowIsTheServersWallClock) {
  const ZoneCase& c = GetParam();
  QString error;
  ASSERT_TRUE(c_.execute("create temp table made (at timestamp default localtimestamp); "
                         "insert into made default values",
                         &error))
      << error.toStdString();
  const QDateTime server = pt::wallClockIn(c.server);
  ASSERT_GT(std::abs(pt::clientWallClock().secsTo(server)), 1800) << "the two clocks differ";
  QSqlQuery q(c_.database());
  ASSERT_TRUE(q.exec("select localtimestamp::text, (select at::text from made)") && q.next());
  for (int column : {0, 1}) {
    const QDateTime seen = QDateTime::fromString(q.value(column).toString().left(19) + 'Z',
                                                 Qt::ISODate);
    EXPECT_LT(std::abs(seen.secsTo(server)), 120) << q.value(column).toString().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Clients, ConnectionZones, ::testing::ValuesIn(kZones),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace platform::ado
