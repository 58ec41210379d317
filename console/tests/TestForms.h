#pragma once
// Test helpers: windows that stand where the console's panels and list
// windows will be, registered with the form factory by the tests. They
// record what the main window asks of them. GUI thread.

#include <QEvent>
#include <QWidget>
#include <functional>
#include <vector>

#include "uCmd.h"
#include "uForms.h"
#include "uMessages.h"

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
