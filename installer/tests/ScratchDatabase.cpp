#include "ScratchDatabase.h"

#include <gtest/gtest.h>

#include "TestServer.h"
#include "ado/Connection.h"
#include "uDbScripts.h"

TScratchDatabase::TScratchDatabase(const QString& prefix)
    : name_(platform::testing::uniqueDatabaseName(prefix)) {
  platform::ado::Connection installer;
  QString connection = platform::testing::testServerConnection();
  const TScriptOutcome out = TDbScripts(installer, ZRN_DB_FOLDER).run(name_, connection, "RU");
  ok_ = out.ok;
  if (!ok_) ADD_FAILURE() << "the database scripts failed: " << out.message.toStdString();
  connection_ = connection;
}

TScratchDatabase::~TScratchDatabase() { platform::testing::dropDatabase(name_); }
