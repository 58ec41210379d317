/*
 * Checks how connection strings are built from and split into the dialog's fields, and what the
 * modal dialog returns. BuildConnectionString merges the fields into a seed string and
 * ConnectFieldsOf reads them back. The dialog tests queue their input before calling Edit, which
 * blocks until the dialog is accepted or rejected.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include "ado/ConnectionString.h"
#include "uConnectDlg.h"

using platform::ado::ConnectionString;

namespace {

struct BuildCase {
  const char* seed;
  TConnectFields fields;
  const char* expected;
};

TEST(ConnectDlgTest, BuildsTheAdoString) {
  const BuildCase cases[] = {
      {"Provider=SQLOLEDB.1",
       {"db1,5433", "MonitorTrelm", "sa", "pw"},
       "Provider=SQLOLEDB.1;Data Source=db1,5433;Initial Catalog=MonitorTrelm;User ID=sa;"
       "Password=pw"},
      {"Provider=SQLOLEDB.1",
       {"/tmp/pg", "zrn", "op", ""},
       "Provider=SQLOLEDB.1;Data Source=/tmp/pg;Initial Catalog=zrn;User ID=op"},
      {"Provider=Other;Persist Security Info=False;Password=old",
       {" h ", "d", "u", ""},
       "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=h;Initial Catalog=d;User ID=u"},
  };
  // In the last case the seed's provider is replaced and its old password dropped because the
  // field is empty, " h " is trimmed, and the unrelated setting is kept.
  for (const BuildCase& c : cases)
    EXPECT_EQ(BuildConnectionString(c.seed, c.fields).toStdString(), c.expected) << c.seed;
}

TEST(ConnectDlgTest, PasswordWithSemicolonSurvivesTheRoundTrip) {
  // A bare semicolon would end the value early, so the password has to be quoted when the string
  // is built.
  const QString built = BuildConnectionString("", {"h", "d", "u", "a;b'c"});
  EXPECT_EQ(ConnectionString::parse(built).value("Password"), "a;b'c");
  const TConnectFields back = ConnectFieldsOf(built);
  EXPECT_EQ(back.server, "h");
  EXPECT_EQ(back.database, "d");
  EXPECT_EQ(back.user, "u");
  EXPECT_EQ(back.password, "a;b'c");
}

TEST(ConnectDlgTest, OkGivesTheStringAndCancelNothing) {
  TfConnectDlg dlg;
  auto* password = dlg.findChild<QLineEdit*>("etPassword");
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);

  QTimer::singleShot(0, &dlg, [&dlg] {
    dlg.setFields({"srv", "MonitorTrelm", "sa", ""});
    dlg.accept();
  });
  auto given = dlg.Edit("Provider=SQLOLEDB.1");
  ASSERT_TRUE(given.has_value());
  EXPECT_EQ(given->toStdString(),
            "Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=MonitorTrelm;User ID=sa");

  // Rejecting gives no value at all, which callers can tell from an empty string.
  QTimer::singleShot(0, &dlg, &QDialog::reject);
  EXPECT_FALSE(dlg.Edit("Provider=SQLOLEDB.1").has_value());
}

}  // namespace
