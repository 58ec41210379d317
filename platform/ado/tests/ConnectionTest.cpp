/*
 * Exercises a connection against the live test server: switching catalogs, error texts, the
 * connect timeout and the endpoint. These tests take their server from testServerConnection(),
 * except the one that dials a dead port. The UseStatement cases need no server, as they only pass
 * batches to useStatementCatalog() and compare the catalog it finds.
 */
#include "ado/Connection.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <QSqlQuery>
#include <QVariant>

#include "TestServer.h"
#include "ado/ConnectionString.h"

using platform::ado::Connection;

namespace {

TEST(AdoConnection, UseSwitchesTheSessionsCatalog) {
  const QString name = platform::testing::uniqueDatabaseName("ado_use");
  QString error;
  // The name goes in unquoted, which PostgreSQL folds to lower case. It has only lower-case
  // letters, digits and underscores, so current_database() later gives back the same text.
  ASSERT_TRUE(platform::testing::execOnServer("create database " + name, &error)) << error.toStdString();
  Connection c;
  ASSERT_TRUE(c.open(platform::testing::testServerConnection(), &error)) << error.toStdString();
  EXPECT_EQ(c.catalog(), "postgres");
  ASSERT_TRUE(c.execute("use [" + name + "]", &error)) << error.toStdString();
  EXPECT_EQ(c.catalog(), name);
  // Asks the server as well, so that catalog() is checked against the session itself. The query is
  // made after the switch, because "use" reopens the connection.
  QSqlQuery q(c.database());
  ASSERT_TRUE(q.exec("select current_database()") && q.next());
  EXPECT_EQ(q.value(0).toString(), name);
  ASSERT_TRUE(c.execute("use master", &error)) << error.toStdString();
  EXPECT_EQ(c.catalog(), "postgres");
  c.close();
  platform::testing::dropDatabase(name);
}

TEST(AdoConnection, ErrorsCarryTheServersText) {
  Connection c;
  QString error;
  ASSERT_TRUE(c.open(platform::testing::testServerConnection(), &error)) << error.toStdString();
  EXPECT_FALSE(c.execute("select * from no_such_table_here", &error));
  EXPECT_TRUE(error.contains("no_such_table_here")) << error.toStdString();
  // The switch is a reopen on another database, so its failure must still leave a usable session
  // on the old one.
  EXPECT_FALSE(c.execute("use no_such_database_here", &error));
  EXPECT_TRUE(error.contains("no_such_database_here")) << error.toStdString();
  EXPECT_TRUE(c.isOpen()) << "a failed use leaves the session where it was";
  EXPECT_EQ(c.catalog(), "postgres");
}

TEST(AdoConnection, MissingServerIsAClearError) {
  Connection c;
  QString error;
  // Port 1 on this computer, where no server is expected to listen. The timeout of two seconds
  // bounds the wait should the attempt not be refused at once.
  EXPECT_FALSE(c.open("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;User ID=sa;Password=x;"
                      "Connect Timeout=2",
                      &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(c.isOpen());
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores, as GoogleTest requires.
struct UseCase {
  const char* name;
  const char* batch;
  const char* catalog;  // empty: not a use statement, the server runs it
};

// GoogleTest finds this by argument type and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const UseCase& c, std::ostream* os) { *os << c.name; }

class UseStatement : public ::testing::TestWithParam<UseCase> {};

TEST_P(UseStatement, NamesTheCatalogOfAUseBatchOnly) {
  EXPECT_EQ(platform::ado::useStatementCatalog(GetParam().batch), GetParam().catalog)
      << GetParam().batch;
}

INSTANTIATE_TEST_SUITE_P(
    Batches, UseStatement,
    ::testing::Values(
        UseCase{"bare", "USE MonitorTrelm", "MonitorTrelm"},
        UseCase{"bracketed", "\n use [Monitor]]x] ;\n", "Monitor]x"},
        UseCase{"quoted", "use \"a\"\"b\"", "a\"b"},
        UseCase{"more_after_it", "use x; drop table y", ""},
        UseCase{"not_a_use", "select 1", ""},
        UseCase{"after_line_comments",
                "-- The console's database: system rows.\n-- Placeholder: x.\nuse \"Base\"\n",
                "Base"},
        UseCase{"after_blank_lines_and_comments", "\n\n  -- a\r\n\n-- b\r\n use x\r\n", "x"},
        UseCase{"after_a_block_comment", "/* header\n   two lines */\nuse x", "x"},
        UseCase{"after_a_nested_block_comment", "/* a /* b */ c */ use x", "x"},
        UseCase{"in_a_line_comment", "-- use x\nselect 1", ""},
        UseCase{"only_a_commented_use", "-- use x\n", ""},
        UseCase{"in_a_block_comment", "/* use x */ select 1", ""},
        UseCase{"behind_an_unended_comment", "/* a /* b */ use x", ""},
        UseCase{"comments_before_a_statement", "-- switch\ncreate table use_x(i int)", ""},
        UseCase{"a_line_comment_after_it", "use x -- after", "x"},
        UseCase{"a_line_comment_on_the_next_line", "use x;\n-- after\n", "x"},
        UseCase{"a_block_comment_after_it", "use [x] /* after */", "x"},
        UseCase{"a_comment_before_its_semicolon", "use \"x\" /* a */ ; -- b", "x"},
        UseCase{"a_comment_straight_after_the_name", "use x--after", "x"},
        UseCase{"a_statement_after_a_comment", "use x -- after\nselect 1", ""},
        UseCase{"an_unended_comment_after_it", "use x /* after", ""},
        UseCase{"two_semicolons", "use x;;", ""}),
    [](const ::testing::TestParamInfo<UseCase>& p) { return std::string(p.param.name); });

}  // namespace

namespace {

TEST(AdoConnection, ConnectTimeoutUnlessTheStringNamesOne) {
  Connection c;
  // Must come before open(), as it counts for later opens only. The test server's string must name
  // no "Connect Timeout" of its own, or the 7 would not show.
  c.setConnectTimeout(7);
  QString error;
  ASSERT_TRUE(c.open(platform::testing::testServerConnection(), &error)) << error.toStdString();
  EXPECT_EQ(c.database().connectOptions(), "connect_timeout=7");
  ASSERT_TRUE(c.open(platform::testing::testServerConnection() + ";Connect Timeout=3", &error));
  EXPECT_EQ(c.database().connectOptions(), "connect_timeout=3");
}

// The same server reached over TCP and through its socket folder.
TEST(AdoConnection, EndpointTellsSocketFromAddress) {
  Connection tcp;
  QString error;
  EXPECT_FALSE(tcp.endpoint()) << "no session, no endpoint";
  ASSERT_TRUE(tcp.open(platform::testing::testServerConnection(), &error)) << error.toStdString();
  auto e = tcp.endpoint();
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->unixSocket);
  EXPECT_EQ(e->address, "127.0.0.1");

  // The setting may list several folders parted by commas; the first is enough to reach the
  // server.
  QSqlQuery q(tcp.database());
  ASSERT_TRUE(q.exec("select split_part(current_setting('unix_socket_directories'), ',', 1), "
                     "current_setting('port')") &&
              q.next());
  auto cs = platform::ado::ConnectionString::parse(platform::testing::testServerConnection());
  // Gives "folder,port", such as "/tmp/pg/socket,31683". target() splits off the port, and the
  // client library takes a host that starts with "/" as a socket folder. User and password stay as
  // they were.
  cs.set("Data Source", q.value(0).toString().trimmed() + "," + q.value(1).toString());
  Connection socket;
  ASSERT_TRUE(socket.open(cs.toString(), &error)) << error.toStdString();
  e = socket.endpoint();
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->unixSocket);
  EXPECT_EQ(e->address, "");
}

}  // namespace
