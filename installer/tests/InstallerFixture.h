#pragma once
// Test helpers of the installer: a fresh stand-in machine with the English
// texts, a scripted prompter and data-link dialog, and questions to the test
// server about what the installer made. Thread: the test's.

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <optional>

#include "testing/TempRoot.h"
#include "uPrompter.h"
#include "uStartup.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
QT_END_NAMESPACE

// Answers the data-link dialog from a list; cancels when the list is empty.
class TScriptedDataLink : public TConnectionDialog {
 public:
  std::deque<std::optional<QString>> answers;
  int shown = 0;
  std::optional<QString> Edit(const QString& seed) override;
};

class TInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The deciphered MONCONNECT ("" when none).
  static QString storedConnection();
  static void storeConnection(const QString& plain);
  // Whether the test server has the database.
  static bool databaseExists(const QString& name);
  // One number from a query on the database.
  static int count(const QString& database, const QString& sql);
  // The English text with that id, formatted with one argument.
  static QString text(int id, const QString& arg = QString());

  platform::testing::TempRoot root_;
  TScriptedPrompter prompter_;
  TScriptedDataLink dialog_;
};
