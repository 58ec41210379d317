#pragma once
// Test fixture: one database made from the installer's scripts for a whole
// test suite; each test runs in a transaction that is rolled back.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>

class TScratchDatabase;
namespace platform::ado {
class Connection;
}

class SchemaTest : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 protected:
  void SetUp() override;
  void TearDown() override;

  QSqlDatabase db();
  // Runs statements without records; fails the test on error.
  void exec(const QString& sql);
  // The first column of the first row, or an invalid QVariant.
  QVariant scalar(const QString& sql);

  static std::unique_ptr<TScratchDatabase> database_;
  static std::unique_ptr<platform::ado::Connection> connection_;
};
