#pragma once
// Test helpers: windows that stand where the console's panels and list
// windows will be, registered with the form factory by the tests, which
// record what the main window asks of them; and a fixture with a main
// window on a fresh stand-in root. GUI thread.

#include <gtest/gtest.h>

#include <QEvent>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "testing/TempRoot.h"
#include "uBase.h"
#include "uCmd.h"
#include "uForms.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMessages.h"
#include "uPrompter.h"
#include "ui18n.h"

class TTestForm : public QWidget, public TFormEntry {
 public:
  explicit TTestForm(const QString& name, bool referenceList = false) : TFormEntry(referenceList) {
    setObjectName(name);
  }
  int finishedStartUps = 0;  // 0x466 received
  int reloads = 0;           // 0x5F5 received

 protected:
  bool event(QEvent* e) override {
    if (e->type() == TWinMessageEvent::eventType()) {
      const int msg = static_cast<TWinMessageEvent*>(e)->msg();
      if (msg == WinMsg::kMsg466) ++finishedStartUps;
      if (msg == WinMsg::kMsg5F5) ++reloads;
      return true;
    }
    return QWidget::event(e);
  }
};

class TTestControlPanel : public TTestForm, public IControlPanel {
 public:
  TTestControlPanel() : TTestForm("fView2") {}
  void ReProcessResolution() override { ++relayouts; }
  void SetFrameRate(int rate) override { frameRate = rate; }
  void SetWarnBeforeLive(bool on) override { warnLive = on; }
  void UpdateView() override { ++updates; }
  void ClearMarks() override { ++markClears; }
  std::vector<TStartedProcess>& StartedProcesses() override { return started; }
  void SetHistoryRefresh(std::function<void()> refresh) override {
    historyRefresh = std::move(refresh);
  }

  int relayouts = 0;
  int frameRate = -1;
  bool warnLive = false;
  int updates = 0;
  int markClears = 0;
  std::vector<TStartedProcess> started;
  std::function<void()> historyRefresh;
};

class TTestHistoryPanel : public TTestForm, public IHistoryPanel {
 public:
  TTestHistoryPanel() : TTestForm("fView", true) {}
  void RefreshView(bool force) override { refreshes.push_back(force); }
  void SetControlPanelRefresh(std::function<void()> refresh) override {
    controlRefresh = std::move(refresh);
  }

  std::vector<bool> refreshes;
  std::function<void()> controlRefresh;
};

// A main window (not started) over an empty factory, English texts and a
// scripted prompter. registerForms() runs before the window is made.
class TMainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/en-US", true));
  }
  static void TearDownTestSuite() { setI18n(nullptr); }

  void SetUp() override {
    Glb::InitGlobals(QString::fromStdString((root_.path() / "camrelay_m").string()));
    setPrompter(&prompter_);
    uForms::ClearRegistrations();
    registerForms();
    fMain_ = std::make_unique<TfMain>(dm_);
  }
  void TearDown() override {
    fMain_.reset();
    uForms::ClearRegistrations();
    setPrompter(nullptr);
  }
  virtual void registerForms() {}

  platform::testing::TempRoot root_;
  TScriptedPrompter prompter_;
  TdmBase dm_;
  std::unique_ptr<TfMain> fMain_;
};
