// A connection whose client runs in another zone than the server's: CTest
// runs these suites with TZ=Europe/Berlin, and their database keeps UTC as
// its own zone. A bound date-time is stored and read back with its digits,
// whichever of the names of the zone the session takes.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <ostream>

#include "TestServer.h"
#include "ado/Connection.h"

// Found by argument lookup, so that a failure shows the texts.
static void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace platform::ado {
namespace {

namespace pt = platform::testing;

struct StampCase {
  const char* name;
  QDateTime typed;
  const char* stored;  // the column's text on the server
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

const StampCase kStamps[] = {
    {"Summer", QDateTime(QDate(2026, 7, 1), QTime(10, 0)), "2026-07-01 10:00:00"},
    {"WinterWithMilliseconds", QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0, 123)),
     "2026-01-05 10:00:00.123"},
    {"MidnightBeforeTheSpringChange", QDateTime(QDate(2026, 3, 29), QTime(0, 0)),
     "2026-03-29 00:00:00"},
    {"TwiceInTheAutumnChange", QDateTime(QDate(2026, 10, 25), QTime(2, 30)),
     "2026-10-25 02:30:00"},
};

class ConnectionInBerlin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    name_ = pt::uniqueDatabaseName("ado_zone");
    QString error;
    ASSERT_TRUE(pt::execOnServer("create database " + name_, &error)) << error.toStdString();
    ASSERT_TRUE(pt::execOnServer("alter database " + name_ + " set timezone = 'UTC'", &error))
        << error.toStdString();
  }
  static void TearDownTestSuite() { pt::dropDatabase(name_); }
  void SetUp() override {
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), "Europe/Berlin") << "run through CTest, which sets TZ";
    QString error;
    ASSERT_TRUE(c_.open(pt::connectionFor(name_), &error)) << error.toStdString();
    ASSERT_TRUE(c_.execute("create temp table stamp (id integer, at timestamp)", &error))
        << error.toStdString();
  }
  // Stores the value and gives back the column's text on the server.
  QString stored(const QDateTime& at) {
    QSqlQuery q(c_.database());
    EXPECT_TRUE(q.prepare("insert into stamp values (1, ?)"));
    q.addBindValue(at);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    EXPECT_TRUE(q.exec("select at::text from stamp") && q.next());
    return q.value(0).toString();
  }

  static QString name_;
  Connection c_;
};

QString ConnectionInBerlin::name_;

class BoundStampInBerlin : public ConnectionInBerlin, public ::testing::WithParamInterface<StampCase> {};

TEST_P(BoundStampInBerlin, KeepsItsDigitsBothWays) {
  const StampCase& c = GetParam();
  ASSERT_TRUE(c.typed.isValid());
  EXPECT_EQ(stored(c.typed), c.stored);
  QSqlQuery q(c_.database());
  ASSERT_TRUE(q.exec("select at from stamp") && q.next());
  // Compared by its digits: an hour the autumn change repeats is two
  // instants, and local time may pick either.
  const char* digits = "yyyy-MM-dd hh:mm:ss.zzz";
  EXPECT_EQ(q.value(0).toDateTime().toString(digits), c.typed.toString(digits));
  // A bound value finds the row it stored.
  ASSERT_TRUE(q.prepare("select count(*) from stamp where at = ?"));
  q.addBindValue(c.typed);
  ASSERT_TRUE(q.exec() && q.next());
  EXPECT_EQ(q.value(0).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Dates, BoundStampInBerlin, ::testing::ValuesIn(kStamps),
                         [](const auto& p) { return std::string(p.param.name); });

// The zone's rule stands in for its name on a server that lacks the name:
// it holds for summer and winter dates alike.
TEST_F(ConnectionInBerlin, TheZonesRuleKeepsTheDigitsAsItsNameDoes) {
  const QStringList names = sessionZoneNames(QTimeZone("Europe/Berlin"));
  const QString offsetNow =
      QString::number(QDateTime::currentDateTime().offsetFromUtc() / 3600.0);
  ASSERT_EQ(names, (QStringList{"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3", offsetNow}));
  for (const QString& name : names.mid(0, 2)) {
    SCOPED_TRACE(name.toStdString());
    QSqlQuery q(c_.database());
    ASSERT_TRUE(q.prepare("select set_config('TimeZone', ?, false)"));
    q.addBindValue(name);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    for (const StampCase& c : {kStamps[0], kStamps[1]}) {
      ASSERT_TRUE(q.exec("truncate stamp"));
      EXPECT_EQ(stored(c.typed), c.stored) << c.name;
    }
  }
}

// A zone the server knows by no name is set by its offset now: right for
// today's date-times.
TEST_F(ConnectionInBerlin, AZoneTheServerDoesNotKnowGoesByItsOffset) {
  const QDateTime now = QDateTime::currentDateTime();
  const QTimeZone unknown("Test/Nowhere", now.offsetFromUtc(), "Nowhere", "NWH");
  ASSERT_TRUE(unknown.isValid());
  EXPECT_EQ(sessionZoneNames(unknown),
            (QStringList{"Test/Nowhere", QString::number(now.offsetFromUtc() / 3600.0)}));
  QString error;
  ASSERT_TRUE(setSessionZone(c_.database(), unknown, &error)) << error.toStdString();
  const QDateTime today(now.date(), QTime(12, 0));
  EXPECT_EQ(stored(today), today.toString("yyyy-MM-dd hh:mm:ss"));
}

struct OffsetCase {
  const char* name;
  int seconds;
  const char* hours;
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }

class ZoneOffset : public ::testing::TestWithParam<OffsetCase> {};

// The server reads a bare number as hours east of UTC.
TEST_P(ZoneOffset, IsNamedInHoursEastOfUtc) {
  const OffsetCase& c = GetParam();
  const QTimeZone zone("Test/Offset", c.seconds, "Offset", "OFS");
  ASSERT_TRUE(zone.isValid());
  EXPECT_EQ(sessionZoneNames(zone).value(1), c.hours);
}

INSTANTIATE_TEST_SUITE_P(Offsets, ZoneOffset,
                         ::testing::Values(OffsetCase{"East", 7200, "2"},
                                           OffsetCase{"QuarterHour", 20700, "5.75"},
                                           OffsetCase{"West", -12600, "-3.5"},
                                           OffsetCase{"Utc", 0, "0"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace platform::ado
