// The ATM device page's commands: link settings, cameras, and adding,
// changing and removing sensors. They change only the working copies; the
// next apply stores them.

#include <algorithm>
#include <cstdlib>
#include <set>

#include "DialogSeam.h"
#include "ModuleTexts.h"
#include "TesqCamRelayDevice.h"
#include "dialogs/Dialogs.h"
#include "machine/CaseFold.h"

namespace relaycfg {
namespace {

namespace dlg = platform::dialogs;

// Positions in linkInts_, in the order of kLinkIntParams; reordering that array means renumbering
// these.
constexpr size_t kLinkSuperLight = 0, kLinkPortTcpSuperL = 1, kLinkIpBuffSize = 2,
                 kLinkInMonitoring = 3, kLinkTransport = 4, kLinkPortIP = 5, kLinkPortCOM = 6,
                 kLinkBaudRate = 7;
// Positions in linkTexts_, in the order of kLinkTextParams.
constexpr size_t kLinkFormatCOM = 0, kLinkAddrIPSuperL = 1;

}  // namespace

// Commands run only for a device on its own computer and with a page at hand. The resource scope
// lives until the chosen command returns, so its dialogs and messages run inside it.
void TesqCamRelayDevice::OnSetupCommand(CWnd* page, int controlId) {
  if (!ownComputer_ || page == nullptr) return;
  ResourceScope resources;
  switch (controlId) {
    case kLinkButton: linkCommand(); break;
    case kCamerasButton: camerasCommand(page); break;
    case kAddSensorButton: sensorCommand(page, true); break;
    case kChangeSensorButton: sensorCommand(page, false); break;
    case kRemoveSensorButton: removeSensorCommand(page); break;
    default: break;
  }
}

void TesqCamRelayDevice::warn(int textId) const {
  dialogs().message(moduleText(textId), moduleText(112), dlg::kMbIconWarning);
}

// Copies the link settings into the dialog logic and back only on OK, so Cancel leaves the working
// copies as they were.
void TesqCamRelayDevice::linkCommand() {
  LinkDialogLogic d;
  d.mode = linkInts_[kLinkSuperLight];
  d.transport = linkInts_[kLinkTransport];
  d.portCOM = linkInts_[kLinkPortCOM];
  d.baudRate = linkInts_[kLinkBaudRate];
  d.ipBuffSize = linkInts_[kLinkIpBuffSize];
  d.formatCOM = linkTexts_[kLinkFormatCOM];
  d.pollText = std::to_string(linkInts_[kLinkInMonitoring]);
  d.serverPort = linkInts_[kLinkPortIP];
  d.clientPort = linkInts_[kLinkPortTcpSuperL];
  // One edit serves two ports: mode 1 shows the client port (portTcpSuperL), any other mode the
  // server port (portIP).
  d.portText = std::to_string(d.mode == 1 ? d.clientPort : d.serverPort);
  d.addressText = linkTexts_[kLinkAddrIPSuperL];
  // A stored address that can't be read ends the command with an error before the dialog opens.
  if (!d.loadAddress()) {
    dialogs().message(moduleText(110), moduleText(65), dlg::kMbIconError);
    return;
  }
  if (!dialogs().runLink(d)) return;
  linkInts_[kLinkTransport] = d.transport;
  linkInts_[kLinkSuperLight] = d.mode;
  linkInts_[kLinkPortCOM] = d.portCOM;
  linkInts_[kLinkBaudRate] = d.baudRate;
  linkInts_[kLinkIpBuffSize] = d.ipBuffSize;
  // LinkDialogLogic::accept() leaves this text at 1 to 3 characters with a value of at least 10.
  linkInts_[kLinkInMonitoring] = d.pollPeriod();
  linkTexts_[kLinkFormatCOM] = d.formatCOM;
  linkTexts_[kLinkAddrIPSuperL] = d.addressText;
  // Only the port of the mode chosen last is written. A text that cleanPort refuses, such as
  // "70000" or "0", leaves the earlier port in place.
  if (const std::optional<int> port = cleanPort(d.portText))
    linkInts_[d.mode == 1 ? kLinkPortTcpSuperL : kLinkPortIP] = *port;
}

// Keeps the objects whose owner, after climbing the given number of levels, has this computer as
// its parent. With 0 levels the object's own parent is compared; CAM_TITLE objects are looked up
// with 2, so two owners lie between them and the computer.
std::vector<std::string> TesqCamRelayDevice::objectsOfComputer(const char* type, int levels) const {
  std::vector<std::string> out;
  CStringArray ids;
  m_pHost->ListObjects(type, &ids, 0);
  for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
    CString ownerType = type, owner = ids[i];
    for (int l = 0; l < levels; ++l) {
      // The parent id must be read while ownerType still names the type of owner; only then do
      // both move up a level.
      const CString parent = m_pHost->GetParam(ownerType, owner, "parent_id");
      ownerType = m_pHost->GetTypeParent(ownerType);
      owner = parent;
    }
    if (platform::equalsNoCase(m_pHost->GetParam(ownerType, owner, "parent_id").str(),
                               computerName_))
      out.push_back(ids[i].str());
  }
  return out;
}

std::vector<std::string> TesqCamRelayDevice::otherDevices() const {
  std::vector<std::string> out;
  for (const std::string& id : devicesOf(computerName_.c_str()))
    if (!platform::equalsNoCase(id, objectId_)) out.push_back(id);
  return out;
}

// Camera ids stay whole: a longer id cut to its first characters would name
// another camera.
void TesqCamRelayDevice::rebuildChoiceLists() {
  // A camera serves one device at a time, so the free list leaves out this device's cameras, taken
  // from the working copy, and those the other devices of the computer have in their stored
  // idCams.
  freeCameras_.clear();
  deviceCameras_.clear();
  std::set<std::string> taken;
  for (const Camera& c : cameras_) taken.insert(c.number);
  for (const std::string& device : otherDevices())
    for (const std::string& n :
         splitList(m_pHost->GetParam(kDeviceTypeName, device.c_str(), "idCams").str()))
      taken.insert(n);
  std::vector<std::string> cams = objectsOfComputer("CAM");
  // Ids sort as numbers, so "9" comes before "10"; ids of equal value keep the host's order.
  std::stable_sort(cams.begin(), cams.end(), [](const std::string& a, const std::string& b) {
    return std::atoll(a.c_str()) < std::atoll(b.c_str());
  });
  for (const std::string& id : cams)
    if (taken.count(id) == 0) freeCameras_.push_back({id, m_pHost->GetObjectName("CAM", id.c_str()).str()});
  for (const Camera& c : cameras_)
    deviceCameras_.push_back({c.number, m_pHost->GetObjectName("CAM", c.number.c_str()).str(),
                              std::to_string(c.days), c.captions});
}

// The dialog logic moves rows directly in freeCameras_ and deviceCameras_, while cameras_ changes
// only on OK. Rebuilding both lists at the end therefore undoes a cancelled dialog's moves and
// otherwise brings them in line with the accepted table.
void TesqCamRelayDevice::camerasCommand(CWnd* page) {
  rebuildChoiceLists();
  CameraListLogic d(freeCameras_, deviceCameras_);
  if (dialogs().runCameras(d)) {
    cameras_.clear();
    for (const DeviceCamera& c : deviceCameras_)
      if (cameras_.size() < kMaxCameras)
        cameras_.push_back({c.number, std::atoi(c.days.c_str()), c.captions});
    fillCameraList(page);
    // Selects the last camera; with an empty list the index is -1, which selects nothing.
    if (CWnd* list = page->GetDlgItem(kCameraList)) list->SetCurSel(list->GetCount() - 1);
  }
  rebuildChoiceLists();
}

int TesqCamRelayDevice::slotOfLine(int line) const {
  for (int n = 0, seen = 0; n < kSensorSlots; ++n)
    if (slots_[static_cast<size_t>(n)].inUse != 0 && seen++ == line) return n;
  return -1;
}

// A sensor needs both a GRAY object and a camera on this computer. The first kind found missing is
// reported, and the second is then not checked.
bool TesqCamRelayDevice::sensorObjectsMissing() const {
  if (objectsOfComputer("GRAY").empty()) {
    warn(114);
    return true;
  }
  if (objectsOfComputer("CAM").empty()) {
    warn(113);
    return true;
  }
  return false;
}

// Gathers a snapshot for the sensor dialog. This device's sensors and cameras come from the
// working copies, so changes not yet applied count; those of the other devices come from the
// host's stored parameters.
SensorDialogInput TesqCamRelayDevice::sensorInput(std::optional<int> editedSlot, int line) const {
  SensorDialogInput in;
  in.slots = slots_;
  for (const std::string& id : objectsOfComputer("GRAY"))
    in.sensors.push_back({id, m_pHost->GetObjectName("GRAY", id.c_str()).str(), false});
  const std::vector<std::string> titles = objectsOfComputer("CAM_TITLE", 2);
  for (const std::string& id : objectsOfComputer("CAM")) {
    bool captioner = false;
    // A camera is marked as a captioner when at least one CAM_TITLE object of this computer has it
    // as an ancestor.
    for (const std::string& t : titles)
      captioner = captioner ||
                  platform::equalsNoCase(m_pHost->GetAncestorId("CAM_TITLE", t.c_str(), "CAM").str(), id);
    in.cameras.push_back({id, m_pHost->GetObjectName("CAM", id.c_str()).str(), captioner});
  }
  for (const SensorSlot& s : slots_)
    if (s.inUse != 0) in.ownSensorIds.push_back(std::to_string(s.idRay));
  for (const Camera& c : cameras_) in.ownCameras.push_back(c.number);
  for (const std::string& device : otherDevices()) {
    const char* d = device.c_str();
    for (const std::string& n : splitList(m_pHost->GetParam(kDeviceTypeName, d, "idCams").str()))
      in.otherCameras.push_back(n);
    // showRay is the stored in-use flag, so an idRay left in an unused slot doesn't count as
    // taken.
    for (int n = 0; n < kSensorSlots; ++n)
      if (m_pHost->GetParamInt(kDeviceTypeName, d, slotParam("showRay", n).c_str()) != 0)
        in.otherSensorIds.push_back(
            m_pHost->GetParam(kDeviceTypeName, d, slotParam("idRay", n).c_str()).str());
  }
  in.editedSlot = editedSlot;
  in.editedLine = line;
  if (editedSlot) {
    in.currentSensorId = std::to_string(slots_[static_cast<size_t>(*editedSlot)].idRay);
    in.currentCameraId = std::to_string(slots_[static_cast<size_t>(*editedSlot)].idCamForAlrm);
  }
  in.newPlatform = newPlatform_;
  return in;
}

// Adding and changing share one path and differ in the edited slot, which stays empty when adding,
// and in the sensor count. Nothing is written until the dialog returns OK with a chosen slot.
void TesqCamRelayDevice::sensorCommand(CWnd* page, bool adding) {
  std::optional<int> edited;
  int line = -1;
  if (adding) {
    // With all 16 slots in use there is no room for another sensor.
    if (sensorCount_ > kSensorSlots - 1) return warn(115);
  } else {
    const CWnd* list = page->GetDlgItem(kSensorList);
    line = list != nullptr ? list->GetCurSel() : LB_ERR;
    if (line == LB_ERR || slotOfLine(line) < 0) return;
    edited = slotOfLine(line);
  }
  if (sensorObjectsMissing()) return;
  SensorDialogLogic d(sensorInput(edited, line));
  if (!dialogs().runSensor(d) || d.chosenSlot() < 0) return;
  SensorSlot& s = slots_[static_cast<size_t>(d.chosenSlot())];
  s = d.slot(d.chosenSlot());
  // Set after the whole slot is copied, since the copy would overwrite it.
  s.inUse = 1;
  if (adding) ++sensorCount_;
  fillSensorList(page);
}

// Frees the slot behind the selected line once the user confirms. With no selection the line is
// LB_ERR, for which slotOfLine finds no slot.
void TesqCamRelayDevice::removeSensorCommand(CWnd* page) {
  CWnd* list = page->GetDlgItem(kSensorList);
  const int line = list != nullptr ? list->GetCurSel() : LB_ERR;
  const int slot = slotOfLine(line);
  if (line == LB_ERR || slot < 0) return;
  if (dialogs().message(moduleText(96), moduleText(95), dlg::kMbIconQuestion | dlg::kMbYesNo) !=
      dlg::kIdYes)
    return;
  list->DeleteString(line);
  slots_[static_cast<size_t>(slot)].inUse = 0;
  --sensorCount_;
  page->SetDlgItemText(kSensorCount,
                       (moduleText(111) + " " + std::to_string(sensorCount_)).c_str());
}

}  // namespace relaycfg
