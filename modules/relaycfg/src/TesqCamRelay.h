#pragma once
// The module object of the relay server type "CAMRELAY_C": one relay server
// per computer, under that computer's "SLAVE" object. It keeps the settings
// that the outside relay program reads in camrelay.ini, writes them from the
// setup page and restarts the relay program when they change. Every
// operation but the type answers, the defaults and the page fill acts only
// on a relay server of this computer. Created by CreateTesqObject, freed by
// the platform through Release. Thread: the platform's calling thread.

#include <array>
#include <string>

#include "RelaySettings.h"
#include "clientlib/TesqObjectDLLExt.h"

namespace relaycfg {

class TesqCamRelay final : public TesqObjectDLLExt2 {
 public:
  // Warning flags of the setup page.
  static constexpr unsigned kNoInterface = 1, kNoAtm = 2, kNoDevice = 4;
  // Controls of the setup page.
  static constexpr int kInterfaceEdit = 7007, kLogControl = 1151, kRestartControl = 1152,
                       kSyncControl = 1153, kWarningLabel = 7123;

  explicit TesqCamRelay(ITesqHost* host);
  ~TesqCamRelay() override = default;

  CString GetObjectType() override { return "CAMRELAY_C"; }
  CString GetParentType() override { return "SLAVE"; }
  int GetTypeNumber() override { return 70; }
  CString GetTypeCode() override { return "2001"; }
  CString GetTypeAlias() override { return "camrelay_c"; }
  int GetTypeFlagA() override { return 1; }
  int GetTypeFlagB() override { return 1; }
  int GetExtFlag() override { return 1; }

  void FillSetupPage(CWnd* page, Msg* object) override;
  void ApplySetupPage(CWnd* page, Msg* object) override;
  void CloseSetupPage(void* page) override;
  void OnSetupCommand(CWnd* page, int controlId) override;
  void SetDefaults(Msg* object) override;
  void OnSetup(Msg* newState, Msg* oldState) override;
  void OnDelete(Msg* object) override;
  void OnObjectInit(Msg* object) override;
  void OnObjectUpdated(const char* type, const char* id) override;

 private:
  bool isOwn(const Msg& object) const;
  bool isThisComputer(const CString& computer) const;
  unsigned checkSiblings(const CString& computer) const;
  void showWarnings() const;
  // The text of edit 7007, empty when the page has no such control.
  std::string interfaceText(CWnd* page) const;
  // camrelay.ini from the working copies; each value also goes to `store`.
  template <class Store>
  bool writeIni(const std::string& interfaceText, Store&& store);
  void deleteStaleDeviceFiles();
  void restart(int argument);
  void journalCommand();
  void syncCommand();
  int& setting(const char* param);

  std::string objectId_;
  std::string computerDrives_;
  std::string archiveId_;
  std::string archiveDrives_;
  bool pageOpen_ = false;
  CWnd* page_ = nullptr;  // the platform's, while the page is open
  unsigned warnings_ = 0;
  bool ownComputer_ = false;
  std::array<int, kIniSettings.size()> settings_{};  // in the order of kIniSettings
  std::string computerName_;
};

}  // namespace relaycfg
