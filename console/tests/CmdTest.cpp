/*
 * Checks how commands are answered and how windows are made and found by name. A command goes to
 * CmdExec and brings its answer back in its own fields: Result, the error text and, for
 * TCmdExecFn, the form found. A window that already exists is found by its name without regard to
 * case; otherwise the uForms factory makes it, if a maker is registered under exactly that name.
 * FindFormByName takes the same path, can also show the window, and reports a failure through the
 * prompter. Expected messages are built from the same text table as the real ones.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <stdexcept>

#include "TestForms.h"
#include "testing/TempRoot.h"
#include "uAppData.h"
#include "uBase.h"
#include "uCmd.h"
#include "uFormat.h"
#include "uForms.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uOptions.h"
#include "uPrompter.h"
#include "ui18n.h"

namespace {

class CmdTest : public TMainWindowTest {
 protected:
  // Registers a reference-list maker that counts what it made.
  void registerReferenceForms() {
    // The maker captures the fixture to count in made_, so it must not be called once the test has
    // ended.
    uForms::RegisterReferenceForm([this](const TRefTableDef& table) {
      ++made_;
      return new TTestForm(QString::fromLatin1(table.name), true);
    });
  }

  int made_ = 0;
};

TEST_F(CmdTest, MainWindowServesOnlyLogAndWindowRequests) {
  TCmdWriteLog log(nullptr, "written through a command");
  fMain_->CmdExec(log);
  EXPECT_TRUE(log.Result);
  // The log file's name ends in the month without a leading zero, so March gives "_3.log".
  QFile file(Globals().LogBase + "_" + QString::number(QDate::currentDate().month()) + ".log");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("written through a command"));

  TCmdReadIniParam read(nullptr, "x");
  TCmdWriteIniParam write(nullptr, "x", "y", "", "");
  TCmdGetWorkPlaceID place(nullptr);
  TCmdModalLookUp lookUp(nullptr, 1);
  TCmdReqSearch search(nullptr, 5, QVariant(), false);
  // The list type is spelled out because pointers to different command classes would not deduce to
  // one element type.
  for (TCmd* cmd : std::initializer_list<TCmd*>{&read, &write, &place, &lookUp, &search}) {
    fMain_->CmdExec(*cmd);
    EXPECT_FALSE(cmd->Result) << cmd->ClassName();
    EXPECT_EQ(cmd->ErrorText, FormatText(Txt(783), {QString(cmd->ClassName())}));
    // The comparison above would also pass if text 783 had no place for the name; this line shows
    // that it has one.
    EXPECT_TRUE(cmd->ErrorText.contains(cmd->ClassName()));
    EXPECT_EQ(cmd->ErrorCode, 0);
  }
}

TEST_F(CmdTest, OptionsDialogKeepsTheDefaultAnswer) {
  // The braces make this an object: with empty parentheses after QSqlDatabase the line would
  // declare a function. The dialog gets an invalid connection and refuses even the log command,
  // which the main window serves.
  TfOptions options(QSqlDatabase{});
  TCmdWriteLog log(nullptr, "x");
  options.CmdExec(log);
  EXPECT_FALSE(log.Result);
  EXPECT_TRUE(log.ErrorText.contains("TCmdWriteLog"));
}

// Needs a factory without makers for these names: atm_model is a known reference table and fView2
// can be made, as other tests here show, but only after a maker is registered.
TEST_F(CmdTest, UnknownNamesAndUnbuiltWindowsAnswerText707) {
  for (const char* name : {"fNoSuchWindow", "atm_model", "fView2", "fAlarm"}) {
    TCmdExecFn cmd(fMain_.get(), name);
    fMain_->CmdExec(cmd);
    EXPECT_FALSE(cmd.Result) << name;
    EXPECT_EQ(cmd.ErrorText, Txt(707) + ": " + name);
    EXPECT_EQ(cmd.FoundForm, nullptr);
    EXPECT_TRUE(cmd.ShowKind.isEmpty());
  }
}

TEST_F(CmdTest, OneWindowPerNameFoundAgainWithoutCase) {
  registerReferenceForms();
  QWidget* first = fMain_->FindFormByName("atm_model", false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(fMain_->FindFormByName("atm_model", false), first);
  // Hiding does not destroy the window, so the next lookup must return the same object and made_
  // must stay at 1.
  first->hide();  // the operator closed it
  EXPECT_EQ(fMain_->FindFormByName("ATM_MODEL", false), first);
  EXPECT_EQ(made_, 1);

  // The factory itself compares exactly.
  TCmdExecFn upper(fMain_.get(), "ATM_OWNER");
  fMain_->CmdExec(upper);
  EXPECT_FALSE(upper.Result);
  EXPECT_EQ(upper.ErrorText, Txt(707) + ": ATM_OWNER");
  EXPECT_EQ(made_, 1);
}

TEST_F(CmdTest, LookupByNameFindsFormsOnly) {
  // A live widget whose name matches except for case, so only its not being a form can explain the
  // refusal.
  QWidget notAForm;
  notAForm.setObjectName("fPlain");
  TCmdExecFn cmd(fMain_.get(), "fplain");
  fMain_->CmdExec(cmd);
  EXPECT_FALSE(cmd.Result);
  TCmdExecFn self(fMain_.get(), "FMAIN");
  fMain_->CmdExec(self);
  EXPECT_TRUE(self.Result);
  EXPECT_EQ(self.FoundForm, fMain_.get());
}

TEST_F(CmdTest, AFailingWindowReportsText213) {
  // The return type is written out because a lambda that only throws would be deduced to return
  // void. The exception must not leave CmdExec; its message becomes the last part of text 213.
  uForms::RegisterForm("fFailCount", []() -> QWidget* { throw EConsoleError("no columns"); });
  TCmdExecFn cmd(fMain_.get(), "fFailCount");
  fMain_->CmdExec(cmd);
  EXPECT_FALSE(cmd.Result);
  EXPECT_EQ(cmd.ErrorText, FormatText(Txt(213), {"fFailCount", "uForms.ExecCmd", "no columns"}));

  // FindFormByName shows it and logs it as a failure.
  EXPECT_EQ(fMain_->FindFormByName("fFailCount", true), nullptr);
  // Exactly one message, although the maker failed twice: CmdExec alone only fills ErrorText, and
  // FindFormByName does the showing.
  ASSERT_EQ(prompter_.messageTexts().size(), 1);
  EXPECT_EQ(prompter_.messageTexts()[0], cmd.ErrorText);
}

TEST_F(CmdTest, ShowingAListWindowMakesItAnMdiChildAndOthersModal) {
  registerReferenceForms();
  uForms::RegisterForm("fCompoundFilter", [] { return new TTestForm("fCompoundFilter"); });
  auto* list = dynamic_cast<TTestForm*>(fMain_->FindFormByName("atm_link", true));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->finishedStartUps, 1);
  // An MDI area wraps its child in a QMdiSubWindow, so the parent's type tells that the list was
  // placed inside the main window.
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(list->parentWidget()), nullptr);

  auto* other = dynamic_cast<TTestForm*>(fMain_->FindFormByName("fCompoundFilter", true));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->finishedStartUps, 1);
  EXPECT_TRUE(other->isModal());
  EXPECT_TRUE(other->isVisible());
  // A visible modal window blocks input to the others, so it is closed before the test ends.
  other->hide();
}

TEST_F(CmdTest, PanelsAreRememberedAndFreedWithTheMainWindow) {
  uForms::RegisterForm("fView2", [] { return new TTestControlPanel; });
  // QPointer turns null when its object is deleted, which lets the test see that destroying the
  // main window freed the panel. The pointer uForms remembers must be cleared as well, or it would
  // dangle.
  QPointer<QWidget> panel = fMain_->FindFormByName("fView2", false);
  ASSERT_FALSE(panel.isNull());
  EXPECT_EQ(uForms::ControlPanelForm(), panel.data());
  EXPECT_NE(uForms::ControlPanel(), nullptr);
  EXPECT_EQ(uForms::HistoryPanel(), nullptr);
  fMain_.reset();
  EXPECT_TRUE(panel.isNull());
  EXPECT_EQ(uForms::ControlPanel(), nullptr);
}

TEST(FormFactory, ReferenceTablesCarryTheirTexts) {
  // This test has no main-window fixture, so it loads the texts that Txt and the column captions
  // need, and takes them away again at the end.
  setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/en-US", true));
  EXPECT_EQ(uForms::ReferenceTables().size(), 15u);
  const TRefTableDef* model = uForms::FindReferenceTable("atm_model");
  ASSERT_NE(model, nullptr);
  // A specifier is a field name, optionally followed by a caption from the text table and a
  // further value; the key of atm_status has neither.
  EXPECT_EQ(uForms::ColumnSpecifiers(*model),
            QStringList({"am_id," + Txt(435) + ",0", "Name," + Txt(249) + ",0"}));
  const TRefTableDef* status = uForms::FindReferenceTable("atm_status");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(uForms::ColumnSpecifiers(*status), QStringList({"as_id", "Name," + Txt(247)}));
  const TRefTableDef* actions = uForms::FindReferenceTable("operator_action");
  ASSERT_NE(actions, nullptr);
  EXPECT_STREQ(actions->where, "where isLook=1");
  EXPECT_EQ(uForms::FindReferenceTable("ATM_MODEL"), nullptr);
  setI18n(nullptr);
}

}  // namespace
