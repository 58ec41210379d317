/*
 * Drives the installer window inside the test's own process, clicking its real buttons while the
 * fixture's prompter and connection dialog give the answers. Each test opens a window from a
 * command line, finds widgets by object name, and checks the finished signal, the exit code and
 * the databases on the test server. The clicks work synchronously, so results can be checked on
 * the next line; only the timed drop needs the event loop to run.
 */
#include "installer/uMain.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "InstallerFixture.h"
#include "ScratchDatabase.h"
#include "TestServer.h"

using schemaprep::TfMain;

namespace {

// The window where the operator uses it: its buttons and what they leave.
class InstallerWindow : public TInstallerTest {
 protected:
  // The window keeps a pointer to the fixture's dialog_, so it must go before the fixture does; a
  // local unique_ptr in the test sees to that. A window that closes on a timer is left hidden.
  std::unique_ptr<TfMain> open(const QStringList& args) {
    auto w = std::make_unique<TfMain>(schemaprep::ParseCommandLine(args), ZRN_DB_FOLDER, &dialog_);
    w->showUnlessTimed();
    return w;
  }
  template <typename T>
  static T* child(TfMain& w, const char* name) {
    // The lookup needs both the type and the object name to match, so renaming a widget in the
    // window fails here with that name.
    T* found = w.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
};

TEST_F(InstallerWindow, ListsOnTheFirstClickAndInstallsOnTheSecond) {
  // Gives the list one entry known to exist, whatever else is on the server.
  TScratchDatabase existing("window");
  ASSERT_TRUE(existing.ok());
  const QString name = platform::testing::uniqueDatabaseName("windowed");
  // Queued before the click that opens the connection dialog; the click returns only after the
  // dialog has been answered.
  dialog_.answers.push_back(platform::testing::testServerConnection());
  auto w = open({"1049", "C:\\Setup"});
  ASSERT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), text(108));
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  auto* list = child<QListWidget>(*w, "lbDB");
  EXPECT_FALSE(list->isVisible());
  // A spy records only what is emitted after it is made, so it has to exist before the clicks.
  QSignalSpy closed(w.get(), &QDialog::finished);
  child<QPushButton>(*w, "btInstall")->click();
  EXPECT_TRUE(list->isVisible());
  EXPECT_TRUE(child<QLabel>(*w, "Label2")->isVisible());
  EXPECT_FALSE(list->findItems(existing.name(), Qt::MatchExactly).isEmpty());
  EXPECT_EQ(w->height(), schemaprep::TMainLogic::kListedHeight);
  EXPECT_TRUE(closed.isEmpty());
  // The blanks around the name must be trimmed: the check below looks for the database under the
  // bare name.
  child<QLineEdit>(*w, "etBaseName")->setText(" " + name + " ");
  child<QPushButton>(*w, "btInstall")->click();
  EXPECT_EQ(closed.size(), 1);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->ExitCode(), 0);
  EXPECT_EQ(prompter_.messageTexts(), QStringList{text(136)});
  EXPECT_TRUE(databaseExists(name));
  // The window made this database, not a TScratchDatabase, so nothing else drops it.
  platform::testing::dropDatabase(name);
}

TEST_F(InstallerWindow, ClosedWithoutActingEndsWithOne) {
  // No connection is stored or answered in these modes, as closing must give 1 before any work
  // starts.
  for (const QStringList& args : {QStringList{"1049", "C:\\Setup"}, QStringList{"STR_CONNECT"},
                                  QStringList{"STR_DROP_ALL"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    auto w = open(args);
    QSignalSpy closed(w.get(), &QDialog::finished);
    child<QPushButton>(*w, "btCancel")->click();
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(w->ExitCode(), 1);
  }
}

// Connecting needs no database name, so the name field and its label are hidden and the hint takes
// their place.
TEST_F(InstallerWindow, ConnectModeShowsItsHint) {
  auto w = open({"STR_CONNECT"});
  EXPECT_EQ(w->windowTitle(), text(105));
  EXPECT_FALSE(child<QLineEdit>(*w, "etBaseName")->isVisible());
  EXPECT_FALSE(child<QLabel>(*w, "Label1")->isVisible());
  EXPECT_TRUE(child<QLabel>(*w, "Label4")->isVisible());
  EXPECT_EQ(child<QLabel>(*w, "Label4")->text(), text(107));
}

TEST_F(InstallerWindow, DropModeShowsTheStoredDatabaseAndDropsIt) {
  TScratchDatabase doomed("windowdrop");
  ASSERT_TRUE(doomed.ok());
  storeConnection(doomed.connectionString());
  auto w = open({"STR_DROP_ALL"});
  auto* edit = child<QLineEdit>(*w, "etBaseName");
  EXPECT_EQ(edit->text(), doomed.name());
  // The name comes from the catalog of the stored connection and is locked, so only that database
  // can be dropped.
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_EQ(child<QPushButton>(*w, "btInstall")->text(), text(103));
  EXPECT_EQ(child<QPushButton>(*w, "btCancel")->text(), text(104));
  EXPECT_TRUE(child<QLabel>(*w, "Label5")->isVisible());
  child<QPushButton>(*w, "btInstall")->click();
  EXPECT_EQ(w->ExitCode(), 0);
  EXPECT_FALSE(databaseExists(doomed.name()));
}

TEST_F(InstallerWindow, DropWithoutTheRelayProgramClosesOnItsTimer) {
  TScratchDatabase kept("windowkept");
  ASSERT_TRUE(kept.ok());
  storeConnection(kept.connectionString());
  auto w = open({"STR_DROP"});
  EXPECT_FALSE(w->isVisible());
  // Early enough although the window is already open: the timer can fire only once wait() runs the
  // event loop.
  QSignalSpy closed(w.get(), &QDialog::finished);
  ASSERT_TRUE(closed.wait(10000));
  EXPECT_FALSE(w->isVisible()) << "never shown";
  EXPECT_EQ(w->ExitCode(), 0);
  EXPECT_TRUE(databaseExists(kept.name()));
}

}  // namespace
