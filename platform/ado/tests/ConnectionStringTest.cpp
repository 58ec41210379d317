/*
 * Checks the connection string code on text alone, with no server: parsing and the PostgreSQL
 * target, the way back through toString(), the forms of Data Source, the default database and the
 * raw text search for the catalog.
 */
#include "ado/ConnectionString.h"

#include <gtest/gtest.h>

using platform::ado::ConnectionString;

namespace {

TEST(ConnectionString, ParsesKeysWithoutCaseAndQuotedValues) {
  // The C++ escapes leave Password="a;b""c" in the text: the ";" inside the quotes does not end
  // the value and the doubled quote becomes one, giving a;b"c.
  auto cs = ConnectionString::parse(
      "Provider=SQLOLEDB.1;Persist Security Info=True;user id=sa;"
      "Password=\"a;b\"\"c\";Initial Catalog = MonitorTrelm ;Data Source=db1,6543");
  EXPECT_EQ(cs.value("Provider"), "SQLOLEDB.1");
  EXPECT_EQ(cs.value("USER ID"), "sa");
  EXPECT_EQ(cs.value("password"), "a;b\"c");
  EXPECT_EQ(cs.value("Initial Catalog"), "MonitorTrelm");
  auto t = cs.target();
  EXPECT_EQ(t.host, "db1");
  EXPECT_EQ(t.port, 6543);
  EXPECT_EQ(t.database, "MonitorTrelm");
  EXPECT_EQ(t.user, "sa");
  EXPECT_EQ(t.password, "a;b\"c");
}

TEST(ConnectionString, RoundTripKeepsValuesThatNeedQuotes) {
  auto cs = ConnectionString::parse("Data Source=x");
  // Holds a ";" and both kinds of quote, so toString() has to quote it and double the inner double
  // quote.
  cs.set("Password", "p;w'd\"");
  cs.set("Initial Catalog", "Мониторинг");
  auto back = ConnectionString::parse(cs.toString());
  EXPECT_EQ(back.value("Password"), "p;w'd\"");
  EXPECT_EQ(back.value("Initial Catalog"), "Мониторинг");
  EXPECT_EQ(back.value("Data Source"), "x");
}

// One Data Source text with the host and port that target() must make of it; 5432 stands where the
// text names no port.
struct SourceCase {
  const char* dataSource;
  const char* host;
  int port;
};

TEST(ConnectionString, DataSourceForms) {
  const SourceCase cases[] = {
      {"", "127.0.0.1", 5432},
      {"(local)", "127.0.0.1", 5432},
      {".", "127.0.0.1", 5432},
      {"server1", "server1", 5432},
      {"server1\\SQLEXPRESS", "server1", 5432},
      {"10.0.0.5,1433", "10.0.0.5", 1433},
      {"/tmp/pg/socket", "/tmp/pg/socket", 5432},
      {"/tmp/pg/socket,31683", "/tmp/pg/socket", 31683},
  };
  for (const auto& c : cases) {
    // An empty Data Source is stored as a key with an empty value, and target() then falls back to
    // the loopback address.
    auto t = ConnectionString::parse(QString("Data Source=") + c.dataSource).target();
    EXPECT_EQ(t.host, c.host) << c.dataSource;
    EXPECT_EQ(t.port, c.port) << c.dataSource;
  }
}

TEST(ConnectionString, MissingOrMasterCatalogIsTheMaintenanceDatabase) {
  EXPECT_EQ(ConnectionString::parse("Data Source=x").target().database, "postgres");
  EXPECT_EQ(ConnectionString::parse("Initial Catalog=master").target().database, "postgres");
}

// The blanks around "Base 1" go, the one inside stays; a catalog at the end of the text needs no
// ";" after it.
TEST(ConnectionString, InitialCatalogTextRule) {
  EXPECT_EQ(platform::ado::initialCatalog("A=1;Initial Catalog= Base 1 ;B=2"), "Base 1");
  EXPECT_EQ(platform::ado::initialCatalog("A=1;initial catalog=x"), "x");
  EXPECT_EQ(platform::ado::initialCatalog("A=1"), "");
}

}  // namespace
