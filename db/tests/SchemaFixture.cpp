/*
 * Keeps the database and its connection in static members shared by the suite's tests. The helpers
 * query through that one connection, so they see the uncommitted rows of the running test and
 * report a failed statement as a test failure.
 */
#include "SchemaFixture.h"

#include <QSqlError>
#include <QSqlQuery>

#include "ado/Connection.h"
#include "ScratchDatabase.h"

std::unique_ptr<TScratchDatabase> SchemaTest::database_;
std::unique_ptr<platform::ado::Connection> SchemaTest::connection_;

void SchemaTest::SetUpTestSuite() {
  database_ = std::make_unique<TScratchDatabase>("schema");
  ASSERT_TRUE(database_->ok());
  connection_ = std::make_unique<platform::ado::Connection>();
  QString error;
  ASSERT_TRUE(connection_->open(database_->connectionString(), &error)) << error.toStdString();
}

void SchemaTest::TearDownTestSuite() {
  // The connection goes first, so that it is closed before the object that owns the database is
  // destroyed.
  connection_.reset();
  database_.reset();
}

void SchemaTest::SetUp() {
  ASSERT_TRUE(connection_ && connection_->isOpen());
  ASSERT_TRUE(db().transaction());
}

void SchemaTest::TearDown() {
  // GoogleTest calls TearDown even after SetUp failed, so the connection may be missing here.
  if (connection_ && connection_->isOpen()) db().rollback();
}

QSqlDatabase SchemaTest::db() { return connection_->database(); }

void SchemaTest::exec(const QString& sql) {
  QSqlQuery q(db());
  EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

QVariant SchemaTest::scalar(const QString& sql) {
  QSqlQuery q(db());
  if (!q.exec(sql)) {
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return {};
  }
  return q.next() ? q.value(0) : QVariant();
}
