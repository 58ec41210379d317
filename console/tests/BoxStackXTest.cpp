// Boxes asked from a stay-on-top window, on X with a window manager: each
// shows above every window of the console, as the X server stacks them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QWindow>
#include <memory>

#include "BoxPrompter.h"
#include "RefDbWindow.h"
#include "WaitFor.h"
#include "XScreen.h"
#include "uFailDlg.h"
#include "uGlobal.h"
#include "uRequest.h"

namespace {

class TNoHost : public IFailDlgHost {
 public:
  QDateTime ReferenceLoadTime() const override { return QDateTime::currentDateTime(); }
  void SetLoadIndicator(bool) override {}
  void FocusGrid() override {}
  void RowStateChanged(int, const TFailRowState&) override {}
};

// The console's shown windows below it that the window manager lists
// above box; empty when the box is on top of them all.
QStringList windowsAbove(const QMessageBox& box) {
  const int place = xscreen::stackPlace(&box);
  if (place < 0) return {"(the box is not listed)"};
  QStringList above;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &box && w->isVisible() && xscreen::stackPlace(w) > place)
      above << (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName());
  return above;
}

struct TStackCase {
  const char* name;
  bool failureType;  // chosen in the dialog before the request
  // The main window is the active one when the button is clicked (a click
  // that reaches the dialog without activating it, as on Windows).
  bool mainActive;
};

void PrintTo(const TStackCase& c, std::ostream* os) { *os << c.name; }

class BoxStackXTest : public TDbWindowTest<BoxStackXTest>,
                      public ::testing::WithParamInterface<TStackCase> {
 public:
  static constexpr const char* kDatabase = "boxstackx";

 protected:
  void registerForms() override { RegisterRequestForm(dm_); }
  void prepare() override {
    dm_.Exec(
        "delete from operator_log; delete from atm_request; delete from fail_cause;"
        "delete from fail_atm; delete from atm_list; update sys_constant set BaseState=1,"
        " LastRequest=null;"
        "insert into fail_type (ft_id, FailName) values (9001, 'No link')"
        " on conflict (ft_id) do update set FailName=excluded.FailName;"
        "insert into atm_list (ac_id, terminal_id, name, bind) values (11, 'T11', 'A', '20000101')");
    QSqlQuery q(dm_.cBase().database());
    ASSERT_TRUE(q.exec("insert into fail_atm (ac_id, bd, ed) values"
                       " (11, localtimestamp - interval '1 hour', '30000101') returning fa_id") &&
                q.next());
    fa_ = q.value(0).toInt();
    Globals().RequestFolder = "C:\\Requests";
    QDir(QString::fromStdString(root_.path().string())).mkpath("c/Requests");
    boxes_.beforeAnswer = [this](QMessageBox& box) { return looked(box); };
    setPrompter(&boxes_);
    showMain(1000);
    ASSERT_TRUE(waitFor([this] { return xscreen::stackPlace(fMain_.get()) >= 0; }));
  }
  void TearDown() override {
    dialog_.reset();
    TDbWindowTest::TearDown();
  }

  // Where the box stands once the window manager has it and has given it
  // the keyboard (or a while passed): what the operator sees then.
  bool looked(QMessageBox& box) {
    if (!clock_.isValid()) clock_.start();
    const bool settled = xscreen::stackPlace(&box) >= 0 && xscreen::activeWindowIs(&box) &&
                         QGuiApplication::focusWindow() == box.windowHandle();
    if (!settled && clock_.elapsed() < 3000) return false;
    clock_.invalidate();
    const QStringList above = windowsAbove(box);
    seen_ << box.text() + (above.isEmpty() ? "" : " (under " + above.join(", ") + ")");
    return true;
  }

  TBoxPrompter boxes_{prompter_};
  TNoHost host_;
  std::unique_ptr<TfFailDlg> dialog_;
  QElapsedTimer clock_;
  QStringList seen_;
  int fa_ = 0;
};

TEST_P(BoxStackXTest, EachBoxOfTheRequestShowsAboveTheDialog) {
  dialog_ = std::make_unique<TfFailDlg>(dm_);
  TFailRowState state;
  state.FailId = fa_;
  state.OpenFailId = fa_;
  dialog_->Setup("A; ", 11, &host_, state);
  dialog_->show();
  ASSERT_TRUE(waitFor([this] {
    return xscreen::stackPlace(dialog_.get()) >= 0 && xscreen::activeWindowIs(dialog_.get()) &&
           QGuiApplication::focusWindow() == dialog_->windowHandle();
  }));
  if (GetParam().failureType) dialog_->findChild<QComboBox*>("ivFailType")->setCurrentIndex(1);
  if (GetParam().mainActive) {
    fMain_->activateWindow();
    ASSERT_TRUE(waitFor([this] {
      return xscreen::activeWindowIs(fMain_.get()) && QApplication::activeWindow() == fMain_.get();
    }));
  }
  prompter_.answerMessage(TModalResult::Yes);  // the request, and its file
  prompter_.answerMessage(TModalResult::Yes);
  auto* request = dialog_->findChild<QPushButton*>("btRequest");
  ASSERT_TRUE(request != nullptr && request->isEnabled());
  QTest::mouseClick(request, Qt::LeftButton);
  ASSERT_GE(seen_.size(), 2) << seen_.join(" | ").toStdString();
  QStringList expected;
  for (const QString& text : prompter_.messageTexts()) expected << text;
  EXPECT_EQ(seen_.join(" | ").toStdString(), expected.join(" | ").toStdString());
}

const TStackCase kStackCases[] = {
    {"WithAFailureType", true, false},
    {"WithoutAFailureType", false, false},
    {"WithAFailureTypeTheMainWindowActive", true, true},
    {"WithoutAFailureTypeTheMainWindowActive", false, true},
};

INSTANTIATE_TEST_SUITE_P(Request, BoxStackXTest, ::testing::ValuesIn(kStackCases),
                         [](const ::testing::TestParamInfo<TStackCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
