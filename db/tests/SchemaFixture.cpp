#include "SchemaFixture.h"

#include <QSqlError>
#include <QSqlQuery>

#include "TestServer.h"
#include "ado/Connection.h"
#include "uDbScripts.h"

QString SchemaTest::name_;
std::unique_ptr<platform::ado::Connection> SchemaTest::connection_;

void SchemaTest::SetUpTestSuite() {
  name_ = platform::testing::uniqueDatabaseName("schema");
  connection_ = std::make_unique<platform::ado::Connection>();
  QString connection = platform::testing::testServerConnection();
  TDbScripts scripts(*connection_, ZRN_DB_FOLDER);
  TScriptOutcome out = scripts.run(name_, connection, "RU");
  ASSERT_TRUE(out.ok) << out.message.toStdString();
  QString error;
  ASSERT_TRUE(connection_->open(connection, &error)) << error.toStdString();
}

void SchemaTest::TearDownTestSuite() {
  connection_.reset();
  platform::testing::dropDatabase(name_);
}

void SchemaTest::SetUp() {
  ASSERT_TRUE(connection_ && connection_->isOpen());
  ASSERT_TRUE(db().transaction());
}

void SchemaTest::TearDown() {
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
