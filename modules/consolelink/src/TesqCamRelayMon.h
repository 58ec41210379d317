#pragma once
// The console-link object type "CAMRELAY_M": one object per display of a
// platform computer, holding the layout of the operator console's panels on
// that display, the alarm categories it shows and two viewer settings. It
// starts the console when an object gets its defaults, tells the running
// console a display's layout when the display is activated or its object
// changes, hides the panels when the display goes, sends the person logged
// on here and their archive right, closes the console on shutdown and keeps
// the data loader and the relay program running. Created by
// CreateTesqObject, freed by the platform through Release.
// Thread: the platform's calling thread.

#include <optional>
#include <string>

#include "ConsoleWindow.h"
#include "SettingsRecord.h"
#include "clientlib/TesqObjectDLLExt.h"

namespace consolelink {

class TesqCamRelayMon final : public TesqObjectDLLExt2 {
 public:
  // Controls of the setup page.
  static constexpr int kView1 = 2000, kView2 = 2001, kComment = 2002, kFirstFixed = 2003,
                       kLastFixed = 2006, kFirstAlarm = 2007, kVideoFps = 2014,
                       kWarnLive = 2015, kHidden1 = 2016, kHidden2 = 2017;

  explicit TesqCamRelayMon(ITesqHost* host);
  ~TesqCamRelayMon() override = default;

  CString GetObjectType() override { return "CAMRELAY_M"; }
  CString GetParentType() override { return "DISPLAY"; }
  CString GetTypeCode() override { return "2222"; }
  CString GetTypeAlias() override { return "CAMRELAY_M"; }
  int GetTypeFlagB() override { return 1; }
  int GetTypeFlagF() override { return 1; }
  int GetExtFlag() override { return 1; }

  void FillSetupPage(CWnd* page, Msg* object) override;
  void ApplySetupPage(CWnd* page, Msg* object) override;
  void SetDefaults(Msg* object) override;
  void OnSetup(Msg* newState, Msg* oldState) override;
  void OnDelete(Msg* object) override;
  void OnObjectInit(Msg* object) override;
  void OnObjectRefresh(Msg* object) override;
  int OnHostMessage(Msg* message) override;
  void OnObjectUpdated(const char* type, const char* id) override;

  // What the object was built with (for the platform's diagnostics).
  const std::string& consoleCommand() const { return consoleCommand_; }
  const std::string& loaderCommand() const { return loaderCommand_; }
  const std::string& relayCommand() const { return relayCommand_; }

 private:
  // The record of the first console-link object of that display.
  std::optional<SettingsRecord> displayRecord(const std::string& displayId) const;
  // Both true when done with: the message reached the console, or there is
  // nothing to send; false when it did not reach the console.
  static bool sendSettings(const ConsoleCall& call, const SettingsRecord& record);
  bool sendRights(const ConsoleCall& call) const;
  static void hidePanels(const ConsoleCall& call, const std::string& displayId);
  void readRights();
  void handleDisplay(const ConsoleCall& call, const Msg& message, bool consoleFound);

  std::string lastDisplayEvent_;
  std::string firstActivated_;
  std::string activeDisplay_;
  std::string consoleCommand_;
  std::string personName_;
  std::string archiveRight_;
  std::string computerName_;
  std::string relayCommand_;
  std::string loaderCommand_;
  // Each cleared once its message has reached the console.
  bool firstSendPending_ = true;
  bool rightsPending_ = false;
  bool initialised_ = false;
};

}  // namespace consolelink
