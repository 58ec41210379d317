/*
 * Tests the options window and the logic behind it, from loading the controls to storing them. A
 * value travels from a control through Apply, which first corrects it if needed, then broadcasts
 * the change, then saves the user's settings to the registry and last updates the sys_constant
 * row. A correction ends that path before the broadcast. Some tests drive the form by its control
 * names, others call TOptionsLogic directly; both see the results through the registry, the
 * database, a scripted prompter and a message probe. The view settings are global, so the fixture
 * resets them before each test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

#include "MessageProbe.h"
#include "TestServer.h"
#include "ado/Connection.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"
#include "uAppData.h"
#include "ScratchDatabase.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uMessages.h"
#include "uOptions.h"
#include "uOptionsLogic.h"
#include "uProc.h"
#include "uPrompter.h"
#include "ui18n.h"

namespace reg = platform::registry;

namespace {

// One console database for the suite; each test gets a fresh registry root,
// default settings and the database's settings row reset.
class OptionsTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // The texts have to be loaded before a test builds a form or compares a message with Txt().
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
    database_ = std::make_unique<TScratchDatabase>("options");
    ASSERT_TRUE(database_->ok());
    connection_ = std::make_unique<platform::ado::Connection>();
    QString error;
    ASSERT_TRUE(connection_->open(database_->connectionString(), &error)) << error.toStdString();
  }
  static void TearDownTestSuite() {
    // The connection is released before the scratch database it is open on.
    connection_.reset();
    database_.reset();
    setI18n(nullptr);
  }

 protected:
  void SetUp() override {
    // db() dereferences connection_, so a suite whose set-up failed stops here; after a fatal
    // failure in SetUp the test body is not run.
    ASSERT_TRUE(connection_ && connection_->isOpen());
    ASSERT_TRUE(dir_.isValid());
    Glb::InitGlobals(dir_.filePath("console.exe"));
    setPrompter(&prompter_);
    ViewSettings() = TViewSettings{};
    Globals().RequestFolder = "C:\\Requests\\";
    exec("update sys_constant set LogErase=90, isTermo=0, StatDay=30, isStat=0, StatLast=null");
  }
  // The prompter is a member of the fixture, so the global pointer to it is cleared before the
  // fixture is destroyed.
  void TearDown() override { setPrompter(nullptr); }

  static QSqlDatabase db() { return connection_->database(); }
  static void exec(const QString& sql) {
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
  }
  static QVariant scalar(const QString& sql) {
    QSqlQuery q(db());
    if (!q.exec(sql) || !q.next()) {
      ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
      return {};
    }
    return q.value(0);
  }
  // Gives no value when either the key or the named value is missing, which lets a test tell
  // "never saved" from a saved zero.
  static std::optional<std::uint32_t> userDword(const char* name) {
    reg::RegKey key;
    std::uint32_t v = 0;
    if (key.open(reg::Hive::CurrentUser, AppData::kKey) != reg::kErrorSuccess ||
        key.queryDword(name, v) != reg::kErrorSuccess)
      return std::nullopt;
    return v;
  }

  template <class T>
  T* control(QWidget& form, const char* name) {
    // findChild matches the class as well as the name, so a control of another type counts as
    // missing.
    T* w = form.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // No event loop runs in these tests. Posted broadcasts reach probe_ only when this is called, so
  // it has to come between a click and the check of its effects.
  static void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  static std::unique_ptr<TScratchDatabase> database_;
  static std::unique_ptr<platform::ado::Connection> connection_;
  platform::testing::TempRoot root_;
  QTemporaryDir dir_;
  TScriptedPrompter prompter_;
  // Never shown: broadcasts reach hidden top-level widgets too.
  TMessageProbe probe_;
};

std::unique_ptr<TScratchDatabase> OptionsTest::database_;
std::unique_ptr<platform::ado::Connection> OptionsTest::connection_;

TEST_F(OptionsTest, ShowingLoadsTheControlsWithOkAndApplyDisabled) {
  // The values are given by position: 6 turns up in etNEXTCOLS, 3 in etReload, 40 in
  // etVIEWCOLSCOUNT and 12000 in etMaxCauseFails.
  ViewSettings() = TViewSettings{6, 3, 40, 120, 8, 12000};
  // isTermo is 0 here while the check box is expected to be ticked, which proves that the box does
  // not follow the database. LogErase is not touched and keeps the 90 from SetUp.
  exec("update sys_constant set isTermo=0, isStat=1, StatLast='20260703 14:05:09', StatDay=12");
  TfOptions form(db());
  form.show();
  settle();
  EXPECT_EQ(form.objectName(), "fOptions");
  EXPECT_FALSE(form.isModal());
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(control<QSpinBox>(form, "etNEXTCOLS")->value(), 6);
  EXPECT_EQ(control<QSpinBox>(form, "etVIEWCOLSCOUNT")->value(), 40);
  EXPECT_EQ(control<QSpinBox>(form, "etReload")->value(), 3);
  EXPECT_EQ(control<QSpinBox>(form, "etMaxCauseFails")->value(), 12000);
  EXPECT_EQ(control<QLineEdit>(form, "etForReq")->text(), "C:\\Requests\\");
  EXPECT_EQ(control<QSpinBox>(form, "etErLg")->value(), 90);
  EXPECT_EQ(control<QSpinBox>(form, "etStatDay")->value(), 12);
  EXPECT_TRUE(control<QCheckBox>(form, "cbIsStat")->isChecked());
  EXPECT_FALSE(control<QCheckBox>(form, "cbIsStat")->isEnabled());
  EXPECT_EQ(control<QLineEdit>(form, "etLastStat")->text(), "03.07.2026 14:05:09");
  EXPECT_TRUE(control<QCheckBox>(form, "cbTermo")->isChecked()) << "isTermo is never shown";
  EXPECT_FALSE(control<QPushButton>(form, "btOk")->isEnabled());
  EXPECT_FALSE(control<QPushButton>(form, "btApply")->isEnabled());
  // One changed control is enough to enable both buttons, although filling the controls on show
  // has left them disabled.
  control<QSpinBox>(form, "etQUERYCOLS")->setValue(9);
  EXPECT_TRUE(control<QPushButton>(form, "btOk")->isEnabled());
  EXPECT_TRUE(control<QPushButton>(form, "btApply")->isEnabled());
}

TEST_F(OptionsTest, ACorrectionShowsTheErrorAndChangesNothingElse) {
  TfOptions form(db());
  form.show();
  settle();
  // With NEXTCOLS at 10, Apply does not accept VIEWCOLSCOUNT as it stands and corrects it to 30.
  control<QSpinBox>(form, "etNEXTCOLS")->setValue(10);
  // A valid change that has nothing to do with the correction. The database still holds 90 at the
  // end, so a single correction holds back the entire Apply.
  control<QSpinBox>(form, "etErLg")->setValue(77);
  control<QPushButton>(form, "btApply")->click();
  settle();
  EXPECT_EQ(control<QSpinBox>(form, "etVIEWCOLSCOUNT")->value(), 30) << "reloaded, corrected";
  EXPECT_EQ(ViewSettings().VIEWCOLSCOUNT, 30) << "in effect in memory";
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].kind, TMsgKind::Error);
  EXPECT_TRUE(prompter_.asked()[0].text.contains(Txt(735)));
  EXPECT_EQ(probe_.count(WinMsg::kOptionsChanged), 0);
  EXPECT_FALSE(userDword("NEXTCOLS").has_value()) << "nothing saved";
  EXPECT_EQ(scalar("select LogErase from sys_constant").toInt(), 90);
  // The file name carries the month without a leading zero, such as console_7.log in July.
  QFile log(dir_.filePath(QString("console_%1.log").arg(QDate::currentDate().month())));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("Fail\t")) << "logged as a failure";
}

TEST_F(OptionsTest, ACleanApplyBroadcastsSavesAndUpdates) {
  TfOptions form(db());
  form.show();
  settle();
  control<QSpinBox>(form, "etNEXTCOLS")->setValue(6);
  control<QSpinBox>(form, "etVIEWCOLSCOUNT")->setValue(40);
  control<QSpinBox>(form, "etCOLWIDTH")->setValue(120);
  control<QSpinBox>(form, "etQUERYCOLS")->setValue(8);
  control<QSpinBox>(form, "etReload")->setValue(3);
  control<QSpinBox>(form, "etMaxCauseFails")->setValue(12000);
  control<QSpinBox>(form, "etErLg")->setValue(45);
  control<QSpinBox>(form, "etStatDay")->setValue(12);
  // The box opens ticked and Apply stores what it shows, so without this line isTermo would become
  // 1.
  control<QCheckBox>(form, "cbTermo")->setChecked(false);
  control<QPushButton>(form, "btApply")->click();
  settle();
  EXPECT_TRUE(prompter_.asked().empty());
  EXPECT_EQ(probe_.count(WinMsg::kOptionsChanged), 1);
  EXPECT_FALSE(control<QPushButton>(form, "btOk")->isEnabled());
  EXPECT_FALSE(control<QPushButton>(form, "btApply")->isEnabled());
  EXPECT_EQ(userDword("NEXTCOLS"), 6u);
  EXPECT_EQ(userDword("VIEWCOLSCOUNT"), 40u);
  EXPECT_EQ(userDword("COLWIDTH"), 120u);
  EXPECT_EQ(userDword("QUERYCOLS"), 8u);
  EXPECT_EQ(userDword("RELOAD"), 3u);
  EXPECT_EQ(userDword("MAXCAUSEFAILS"), 12000u);
  reg::RegKey key;
  std::string folder;
  ASSERT_EQ(key.open(reg::Hive::CurrentUser, AppData::kKey), reg::kErrorSuccess);
  ASSERT_EQ(key.queryString("PATH_TO_SEND_REQ", folder), reg::kErrorSuccess);
  // The folder was not edited in the form; it comes from the global set in SetUp and is saved
  // along with the rest.
  EXPECT_EQ(folder, "C:\\Requests\\");
  EXPECT_EQ(scalar("select LogErase from sys_constant").toInt(), 45);
  EXPECT_EQ(scalar("select isTermo from sys_constant").toInt(), 0);
  EXPECT_EQ(scalar("select StatDay from sys_constant").toInt(), 12);

  form.close();
  // Showing the form again reloads it: etErLg returns with the stored 45, while cbTermo is ticked
  // although 0 was stored.
  form.show();
  settle();
  EXPECT_TRUE(control<QCheckBox>(form, "cbTermo")->isChecked()) << "reopened: ticked again";
  EXPECT_EQ(control<QSpinBox>(form, "etErLg")->value(), 45);
}

TEST_F(OptionsTest, OkAppliesAndClosesCancelClosesWithoutApplying) {
  TfOptions form(db());
  form.show();
  settle();
  control<QSpinBox>(form, "etCOLWIDTH")->setValue(150);
  control<QPushButton>(form, "btCancel")->click();
  settle();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(userDword("COLWIDTH").has_value());
  form.show();
  settle();
  // The value has to be set again because showing the form reloaded the controls. It also enables
  // OK, as click() on a disabled button does nothing.
  control<QSpinBox>(form, "etCOLWIDTH")->setValue(150);
  control<QPushButton>(form, "btOk")->click();
  settle();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(userDword("COLWIDTH"), 150u);
  // A single broadcast over both rounds means that Cancel sent none.
  EXPECT_EQ(probe_.count(WinMsg::kOptionsChanged), 1);
}

TEST_F(OptionsTest, AnOldMaxCauseFailsShowsAndSavesAsTheLowerBound) {
  // Guards the premise: the default of 500 lies below the range of the spin box. The control
  // therefore shows its minimum of 8000, and Apply saves what the control shows.
  ASSERT_EQ(ViewSettings().MAXCAUSEFAILS, 500);
  TfOptions form(db());
  form.show();
  settle();
  EXPECT_EQ(control<QSpinBox>(form, "etMaxCauseFails")->value(), 8000);
  control<QSpinBox>(form, "etCOLWIDTH")->setValue(110);  // any change enables Apply
  control<QPushButton>(form, "btApply")->click();
  settle();
  EXPECT_EQ(userDword("MAXCAUSEFAILS"), 8000u);
}

TEST_F(OptionsTest, TheBroadcastComesBeforeSavingAndTheUpdate) {
  TOptionsLogic logic(db());
  TOptionsValues v = logic.Load();
  v.COLWIDTH = 130;
  v.logErase = 20;
  v.termo = true;
  bool called = false;
  // The callback takes the place of the broadcast. The checks inside it run in the middle of
  // Apply, when the registry value is still absent and LogErase is still the 90 from SetUp.
  const TApplyResult r = logic.Apply(v, [&] {
    called = true;
    EXPECT_FALSE(userDword("COLWIDTH").has_value());
    EXPECT_EQ(scalar("select LogErase from sys_constant").toInt(), 90);
  });
  EXPECT_EQ(r, TApplyResult::Applied);
  EXPECT_TRUE(called);
  EXPECT_EQ(userDword("COLWIDTH"), 130u);
  EXPECT_EQ(scalar("select isTermo from sys_constant").toInt(), 1);
}

TEST_F(OptionsTest, ColumnWidth60IsCorrectedTo100WithItsText) {
  TOptionsLogic logic(db());
  TOptionsValues v = logic.Load();
  v.COLWIDTH = 60;
  bool called = false;
  EXPECT_EQ(logic.Apply(v, [&] { called = true; }), TApplyResult::Corrected);
  EXPECT_FALSE(called);
  // The corrected width is already in effect in memory, although Apply returned without calling
  // the callback.
  EXPECT_EQ(ViewSettings().COLWIDTH, 100);
  ASSERT_EQ(prompter_.messageTexts().size(), 1);
  EXPECT_TRUE(prompter_.messageTexts()[0].contains(FormatText(Txt(738), {"100"})));
}

TEST_F(OptionsTest, AFailingUpdateThrowsAfterTheUserValuesAreSaved) {
  // The maintenance database has no sys_constant.
  platform::ado::Connection other;
  QString error;
  ASSERT_TRUE(other.open(platform::testing::connectionFor("postgres"), &error))
      << error.toStdString();
  TOptionsLogic logic(other.database());
  // Built by hand rather than with Load(), which throws on this connection, as the last line
  // shows.
  TOptionsValues v;
  v.COLWIDTH = 140;
  v.requestFolder = "C:\\R\\";
  EXPECT_THROW(logic.Apply(v, {}), EConsoleError);
  // The registry is written before the database and is not rolled back, so the new width stays
  // even though the update failed.
  EXPECT_EQ(userDword("COLWIDTH"), 140u);
  EXPECT_THROW(logic.Load(), EConsoleError);
}

TEST_F(OptionsTest, TheRequestFolderRule) {
  EXPECT_EQ(TOptionsLogic::FolderStart(), "") << "C:\\Requests\\ does not exist";
  // NativePath maps the Windows path to its place on disk, so the folder the setting names now
  // exists and becomes the start folder.
  ASSERT_TRUE(QDir().mkpath(CPr::NativePath("C:\\Requests")));
  EXPECT_EQ(TOptionsLogic::FolderStart(), "C:\\Requests\\");

  prompter_.answerFolder(QString(" C:\\Requests\\New "));
  // The answer is trimmed and given a closing backslash: " C:\Requests\New " becomes
  // "C:\Requests\New\".
  EXPECT_EQ(TOptionsLogic::SelectRequestFolder(), QString("C:\\Requests\\New\\"));
  EXPECT_EQ(prompter_.asked().back().text, "C:\\Requests\\") << "the start folder";
  EXPECT_TRUE(QFileInfo(CPr::NativePath("C:\\Requests\\New")).isDir()) << "created";

  prompter_.answerFolder(std::nullopt);
  // Cancelling and failing both return no value; only a failure also leaves a message, as the last
  // case shows.
  EXPECT_FALSE(TOptionsLogic::SelectRequestFolder().has_value());
  EXPECT_TRUE(prompter_.messageTexts().isEmpty()) << "cancel says nothing";

  // A folder below a file cannot be created.
  QFile file(CPr::NativePath("C:\\Requests\\file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_FALSE(TOptionsLogic::AcceptFolder("C:\\Requests\\file\\sub").has_value());
  ASSERT_EQ(prompter_.messageTexts().size(), 1);
  EXPECT_EQ(prompter_.messageTexts()[0], FormatText(Txt(491), {"C:\\Requests\\file\\sub"}));
}

TEST_F(OptionsTest, TheFolderButtonFillsTheFolderAndEnablesApply) {
  TfOptions form(db());
  form.show();
  settle();
  // The answer is scripted before the click, because the button asks for the folder at once.
  prompter_.answerFolder(QString("C:\\Req2"));
  control<QWidget>(form, "btForReq");
  // Looked up as QAbstractButton, so the test holds for any kind of button; the line above reports
  // a missing one by name.
  form.findChild<QAbstractButton*>("btForReq")->click();
  EXPECT_EQ(control<QLineEdit>(form, "etForReq")->text(), "C:\\Req2\\");
  EXPECT_TRUE(control<QPushButton>(form, "btApply")->isEnabled());
}

}  // namespace
