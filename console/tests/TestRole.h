#pragma once
// Test helper: a login role without superuser rights on the test server,
// allowed to use one scratch database as a console's operator would (read
// and write its tables, make tables of its own), dropped again with
// everything it owns when the object goes. Thread: the test's thread.

#include <gtest/gtest.h>

#include <QString>
#include <QUuid>

#include "TestServer.h"
#include "ado/Connection.h"
#include "ado/ConnectionString.h"

class TTestRole {
 public:
  // databaseConnection: the scratch database's connection string as the
  // superuser that made it.
  explicit TTestRole(const QString& databaseConnection)
      : admin_(databaseConnection),
        name_("zrn_op_" + QUuid::createUuid().toString(QUuid::Id128).left(12)),
        password_(QUuid::createUuid().toString(QUuid::Id128)) {
    QString error;
    ok_ = platform::testing::execOnServer(
        "create role " + name_ + " login nosuperuser password '" + password_ + "'", &error);
    if (ok_) {
      const QString database = platform::ado::initialCatalog(admin_);
      ok_ = run("grant connect on database \"" + database + "\" to " + name_ +
                    "; grant usage, create on schema public to " + name_ +
                    "; grant all on all tables in schema public to " + name_ +
                    "; grant all on all sequences in schema public to " + name_,
                &error);
    }
    if (!ok_) ADD_FAILURE() << "the test role was not made: " << error.toStdString();
  }
  ~TTestRole() {
    run("drop owned by " + name_ + " cascade", nullptr);
    platform::testing::execOnServer("drop role if exists " + name_);
  }
  TTestRole(const TTestRole&) = delete;
  TTestRole& operator=(const TTestRole&) = delete;

  bool ok() const { return ok_; }
  const QString& name() const { return name_; }
  // The scratch database's connection string with this role's login.
  QString connectionString() const {
    auto cs = platform::ado::ConnectionString::parse(admin_);
    cs.set("User ID", name_);
    cs.set("Password", password_);
    return cs.toString();
  }

 private:
  bool run(const QString& sql, QString* error) {
    platform::ado::Connection c;
    return c.open(admin_, error) && c.execute(sql, error);
  }

  QString admin_;
  QString name_;
  QString password_;
  bool ok_ = false;
};
