/*
 * Gives each installer test its texts and a scripted prompter, and lets it look at what the
 * installer left in the registry and on the server. SetUp sets the global texts and prompter, and
 * TearDown takes them back before the prompter, a member, is destroyed. The connection helpers use
 * the installer's own registry key; the database helpers each open their own connection.
 */
#include "InstallerFixture.h"

#include <QSqlQuery>
#include <QVariant>

#include "TestServer.h"
#include "ado/Connection.h"
#include "installer/uMainLogic.h"
#include "registry/RegKey.h"
#include "sealkit/Sealkit.h"
#include "uFormat.h"
#include "ui18n.h"

namespace reg = platform::registry;

// An entry that is itself nullopt also cancels, so a list can cancel once and answer later.
std::optional<QString> TScriptedDataLink::Edit(const QString&) {
  ++shown;
  if (answers.empty()) return std::nullopt;
  // Swapped out rather than copied: GCC's optimiser takes a copied
  // optional<QString> for one that may be uninitialised.
  std::optional<QString> answer;
  answer.swap(answers.front());
  answers.pop_front();
  return answer;
}

void TInstallerTest::SetUp() {
  setI18n(std::make_unique<Ti18n>("tablewright", ZRN_INSTALLER_LANGUAGES "/en-US", true));
  setPrompter(&prompter_);
}

void TInstallerTest::TearDown() {
  setPrompter(nullptr);
  setI18n(nullptr);
}

// Returns "?" for a value that does not decipher, so it is not mistaken for an absent one.
QString TInstallerTest::storedConnection() {
  reg::RegKey k;
  std::string v;
  if (k.open(reg::Hive::LocalMachine, schemaprep::TMainLogic::kMachineKey) != reg::kErrorSuccess ||
      k.queryString("MONCONNECT", v) != reg::kErrorSuccess)
    return "";
  EXPECT_EQ(v.rfind("SK1:", 0), 0u) << "never stored in clear";
  auto plain = platform::sealkit::decrypts(v);
  return plain ? QString::fromStdString(*plain) : QString("?");
}

void TInstallerTest::storeConnection(const QString& plain) {
  reg::RegKey k;
  ASSERT_EQ(k.create(reg::Hive::LocalMachine, schemaprep::TMainLogic::kMachineKey),
            reg::kErrorSuccess);
  auto sealed = platform::sealkit::encrypts(plain.toStdString());
  ASSERT_TRUE(sealed);
  ASSERT_EQ(k.setString("MONCONNECT", *sealed), reg::kErrorSuccess);
}

bool TInstallerTest::databaseExists(const QString& name) {
  platform::ado::Connection c;
  if (!c.open(platform::testing::testServerConnection())) return false;
  QSqlQuery q(c.database());
  q.prepare("select count(*) from pg_database where datname = :n");
  q.bindValue(":n", name);
  return q.exec() && q.next() && q.value(0).toInt() == 1;
}

int TInstallerTest::count(const QString& database, const QString& sql) {
  platform::ado::Connection c;
  QString error;
  if (!c.open(platform::testing::connectionFor(database), &error)) {
    ADD_FAILURE() << error.toStdString();
    return -1;
  }
  QSqlQuery q(c.database());
  if (!q.exec(sql) || !q.next()) return -1;
  return q.value(0).toInt();
}

// A null argument returns the text unformatted, while "" is not null and fills the placeholder
// with nothing; tests use that to get a message's fixed beginning.
QString TInstallerTest::text(int id, const QString& arg) {
  return arg.isNull() ? Txt(id) : FormatText(Txt(id), {arg});
}
