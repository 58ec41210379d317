#include "ScratchDatabase.h"

#include <gtest/gtest.h>

#include "TestServer.h"
#include "ado/Connection.h"
#include "uDbScripts.h"

TScratchDatabase::TScratchDatabase(const QString& prefix)
    : TScratchDatabase(prefix, platform::testing::testServerConnection()) {
  dropAtEnd_ = true;
}

TScratchDatabase::TScratchDatabase(const QString& prefix, const QString& server)
    : name_(platform::testing::uniqueDatabaseName(prefix)), dropAtEnd_(false) {
  platform::ado::Connection installer;
  QString connection = server;
  const TScriptOutcome out = TDbScripts(installer, ZRN_DB_FOLDER).run(name_, connection, "RU");
  ok_ = out.ok;
  if (!ok_) ADD_FAILURE() << "the database scripts failed: " << out.message.toStdString();
  connection_ = connection;
}

TScratchDatabase::~TScratchDatabase() {
  if (dropAtEnd_) platform::testing::dropDatabase(name_);
}
