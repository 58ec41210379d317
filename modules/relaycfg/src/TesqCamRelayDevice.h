#pragma once
// The module object of the ATM device type "CAMRELAY_C_DVC": one device of
// the relay program under a relay server. It keeps the device's settings as
// platform parameters, writes its link settings into the device file
// net<systemID>.ini that the relay program reads, keeps the registry list
// of its monitored events and restarts the relay program when a setting
// changes. One object serves every device of the type; the members hold the
// working state of the device whose page was filled last. Every operation
// but the type answers, the defaults and the page fill acts only on a device
// whose relay server belongs to this computer. Created by CreateTesqObject,
// freed by the platform through Release. Thread: the platform's calling
// thread.

#include <array>
#include <string>
#include <vector>

#include "CameraListLogic.h"
#include "DeviceSettings.h"
#include "SensorDialogLogic.h"
#include "clientlib/TesqObjectDLLExt.h"

namespace relaycfg {

class TesqCamRelayDevice final : public TesqObjectDLLExt2 {
 public:
  // Controls of the setup page.
  static constexpr int kSystemIdEdit = 7000, kSystemIdLabel = 7058, kPortEdit = 7097,
                       kPortLabel = 7059, kCameraList = 7055, kCameraCount = 7062,
                       kCaptionTime = 7022, kFirstCaptionCheck = 7030, kSensorList = 7056,
                       kSensorCount = 7063, kTermoCheck = 7067;
  static constexpr int kLinkButton = 1158, kCamerasButton = 1155, kAddSensorButton = 1154,
                       kChangeSensorButton = 1159, kRemoveSensorButton = 1151;

  explicit TesqCamRelayDevice(ITesqHost* host);
  ~TesqCamRelayDevice() override = default;

  CString GetObjectType() override { return kDeviceTypeName; }
  CString GetParentType() override { return kServerTypeName; }
  int GetTypeNumber() override { return 70; }
  CString GetTypeCode() override { return "2001"; }
  CString GetTypeAlias() override { return "camrelay_c"; }
  int GetTypeFlagB() override { return 1; }

  void FillSetupPage(CWnd* page, Msg* object) override;
  void ApplySetupPage(CWnd* page, Msg* object) override;
  void SetDefaults(Msg* object) override;
  void OnSetup(Msg* newState, Msg* oldState) override;
  void OnDelete(Msg* object) override;
  void OnObjectInit(Msg* object) override;
  // The page's buttons (DeviceCommands.cpp).
  void OnSetupCommand(CWnd* page, int controlId) override;

  bool newPlatformVersion() const { return newPlatform_; }

 private:
  // The computer of a device's relay server.
  CString computerOf(const Msg& device) const;
  bool isOwn(const Msg& device) const;
  // Ids of the devices whose relay server belongs to the computer.
  std::vector<std::string> devicesOf(const CString& computer) const;
  void fillCameraList(CWnd* page) const;
  void fillSensorList(CWnd* page) const;
  std::string sensorLine(int slot) const;
  // The system id typed on the page when it may name this device's file.
  bool systemIdFree(const std::string& systemId, const CString& computer) const;
  void writeDeviceFile(const std::string& systemId, const std::string& portText);
  void storeParams(CWnd* page, Msg* object) const;

  // Setup commands; the next apply stores what they change.
  void linkCommand();
  void camerasCommand(CWnd* page);
  void sensorCommand(CWnd* page, bool adding);
  void removeSensorCommand(CWnd* page);
  // The slot of the n-th line of the sensor list, -1 for none.
  int slotOfLine(int line) const;
  // Ids of the objects of the type whose parent (or, one level further,
  // grandparent) belongs to this computer.
  std::vector<std::string> objectsOfComputer(const char* type, int levels = 1) const;
  std::vector<std::string> otherDevices() const;
  void rebuildChoiceLists();
  // Warning of the sensor commands when the platform lacks sensors or cameras.
  bool sensorObjectsMissing() const;
  SensorDialogInput sensorInput(std::optional<int> editedSlot, int line) const;
  void warn(int textId) const;

  std::string objectId_;
  std::vector<FreeCamera> freeCameras_;
  std::vector<DeviceCamera> deviceCameras_;
  std::vector<Camera> cameras_;
  std::array<SensorSlot, kSensorSlots> slots_{};
  int sensorCount_ = 0;
  std::array<int, kLinkIntParams.size()> linkInts_{};
  std::array<std::string, kLinkTextParams.size()> linkTexts_{};
  std::string systemId_;
  std::string computerName_;
  bool ownComputer_ = false;
  bool newPlatform_ = false;
};

// The kind name of a sensor slot.
std::string sensorKindName(int slot);

}  // namespace relaycfg
