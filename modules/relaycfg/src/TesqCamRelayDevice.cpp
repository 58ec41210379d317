/*
 * Fills and applies a device's setup page, writes the device's own ini file, and stops or restarts
 * the relay program when the device is deleted or changed. FillSetupPage copies cameras, link
 * settings and sensor slots from the object into members. ApplySetupPage checks the typed id and
 * port and writes those members back, so filling must come first; writeDeviceFile takes its link
 * values from the same members. OnSetup compares the old and new states and restarts the program
 * if a watched parameter differs. Ownership is found by going from the device to its server and
 * then to the server's computer.
 */
#include "TesqCamRelayDevice.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ModuleTexts.h"
#include "RelayControl.h"
#include "RelayFiles.h"
#include "clientlib/RegistryKey.h"
#include "machine/CaseFold.h"
#include "machine/Machine.h"
#include "winpath/WinPath.h"

namespace relaycfg {
namespace {

CStringArray objectsOf(ITesqHost* host, const char* type) {
  CStringArray ids;
  host->ListObjects(type, &ids, 0);
  return ids;
}

std::string pageText(const CWnd* page, int id) {
  CString text;
  page->GetDlgItemText(id, text);
  return text.str();
}

// An empty path is ignored, and a file that is missing or cannot be removed raises no exception,
// so callers go on either way.
void removeFile(const std::string& windowsPath) {
  if (windowsPath.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(platform::winpath::toNative(windowsPath), ignored);
}

std::string deviceFileName(const std::string& systemId) { return "net" + systemId + ".ini"; }

}  // namespace

// The first four slots have names of their own, texts 75 to 78. Later ones share text 79 plus a
// number counted from 1, so slot 4 ends in "5".
std::string sensorKindName(int slot) {
  if (slot >= 0 && slot <= 3) return moduleText(75 + slot);
  if (slot >= 4 && slot < kSensorSlots) return moduleText(79) + " " + std::to_string(slot + 1);
  return "Unknown detector";
}

TesqCamRelayDevice::TesqCamRelayDevice(ITesqHost* host)
    : TesqObjectDLLExt2(host), computerName_(platform::machineComputerName()) {
  // Read once per module object; a missing InstallVersion gives an empty text, which
  // isNewPlatformVersion then judges. SetDefaults uses the answer for lengthAVI.
  RegistryKey key(kPlatformVersionKey, true);
  newPlatform_ = isNewPlatformVersion(key.GetString("InstallVersion", "").str());
}

// The server id comes from the message and the server's computer from the host, so the server must
// already be known to the host.
CString TesqCamRelayDevice::computerOf(const Msg& device) const {
  return m_pHost->GetParam(kServerTypeName, device.GetParam("parent_id"), "parent_id");
}

bool TesqCamRelayDevice::isOwn(const Msg& device) const {
  return platform::equalsNoCase(computerOf(device).str(), computerName_);
}

// Lists the ids of all devices whose server is on the given computer, the caller's own device
// included; callers skip that one themselves.
std::vector<std::string> TesqCamRelayDevice::devicesOf(const CString& computer) const {
  std::vector<std::string> out;
  const CStringArray devices = objectsOf(m_pHost, kDeviceTypeName);
  for (INT_PTR i = 0; i < devices.GetSize(); ++i) {
    const CString server = m_pHost->GetParam(kDeviceTypeName, devices[i], "parent_id");
    if (platform::equalsNoCase(m_pHost->GetParam(kServerTypeName, server, "parent_id").str(),
                               computer.str()))
      out.push_back(devices[i].str());
  }
  return out;
}

void TesqCamRelayDevice::SetDefaults(Msg* object) {
  std::vector<std::string> ports, systemIds;
  for (const std::string& id : devicesOf(computerOf(*object))) {
    // The device may already be listed, and its own values must not count as taken.
    if (id == object->GetId().str()) continue;
    for (const char* name : {"demonUPS", "portIP"})
      ports.push_back(m_pHost->GetParam(kDeviceTypeName, id.c_str(), name).str());
    systemIds.push_back(m_pHost->GetParam(kDeviceTypeName, id.c_str(), "systemID").str());
  }
  const int portIP = firstFreePort(kFirstServerPort, ports);
  // The port just chosen joins the taken ones, so that demonUPS cannot get the same number as
  // portIP.
  ports.push_back(std::to_string(portIP));
  const int demonUPS = firstFreePort(kFirstManagementPort, ports);
  object->SetParam("systemID", firstFreeSystemId(systemIds).c_str());
  object->SetParamInt("demonUPS", demonUPS);
  object->SetParamInt("portIP", portIP);
  for (const DefaultParam& d : kDeviceDefaults) object->SetParam(d.name, d.value);
  // Slot ids start at 1, so slot 0 gets idRay 1. Only slot 0 begins with enSendFile 1. Titles use
  // texts 104 to 107 for the first four slots and 108 for the rest.
  for (int n = 0; n < kSensorSlots; ++n) {
    auto set = [&](const char* name, const std::string& value) {
      object->SetParam(slotParam(name, n).c_str(), value.c_str());
    };
    set("idRay", std::to_string(n + 1));
    set("showRay", "0");
    set("idCamForAlrm", "1");
    set("enSendFile", n == 0 ? "1" : "0");
    set("waitShorox", "20");
    set("rewndTime", "0");
    set("countPic", "0");
    set("intervTime", "1");
    set("canTitle", "1");
    set("strTitle", moduleText(n < 4 ? 104 + n : 108));
    set("sleepTitle", "2");
    set("lengthAVI", newPlatform_ ? "0" : "2");
    set("speedAVI", "11");
  }
}

void TesqCamRelayDevice::OnObjectInit(Msg* object) {
  if (!isOwn(*object)) return;
  objectId_ = object->GetId().str();
  // The same object serves as old and new state, so the reaction is sent but no change is found
  // and no restart follows.
  OnSetup(object, object);
}

// Builds one list line: four spaces, the id padded to 20 characters, the kind name, two spaces and
// the suffix. The suffix depends on enSendFile (0, 1 or other) and on whether canTitle is set. For
// slot 4 with idRay 12, "12" is followed by 18 spaces and then text 79 with " 5". A line longer
// than 255 characters is cut by snprintf.
std::string TesqCamRelayDevice::sensorLine(int slot) const {
  const SensorSlot& s = slots_[static_cast<size_t>(slot)];
  std::string suffix;
  if (s.enSendFile == 0) suffix = s.canTitle != 0 ? moduleText(36) : " ";
  else if (s.enSendFile == 1) suffix = s.canTitle != 0 ? moduleText(102) : "(jpeg)";
  else suffix = s.canTitle != 0 ? moduleText(103) : "(avi)";
  char line[256];
  std::snprintf(line, sizeof line, "    %-20s%s  %s", std::to_string(s.idRay).c_str(),
                sensorKindName(slot).c_str(), suffix.c_str());
  return line;
}

void TesqCamRelayDevice::fillCameraList(CWnd* page) const {
  if (CWnd* list = page->GetDlgItem(kCameraList)) {
    list->ResetContent();
    for (const Camera& c : cameras_) list->AddString(cameraLine(c, moduleText(36)).c_str());
  }
  page->SetDlgItemText(kCameraCount,
                       (moduleText(35) + " " + std::to_string(cameras_.size())).c_str());
}

// Slots not in use are skipped, so a line's position is not its slot number: with slots 0 and 3 in
// use, the second line added is slot 3. The count shown is sensorCount_, which must be up to date
// before the call.
void TesqCamRelayDevice::fillSensorList(CWnd* page) const {
  if (CWnd* list = page->GetDlgItem(kSensorList)) {
    list->ResetContent();
    for (int n = 0; n < kSensorSlots; ++n)
      if (slots_[static_cast<size_t>(n)].inUse != 0) list->AddString(sensorLine(n).c_str());
  }
  page->SetDlgItemText(kSensorCount,
                       (moduleText(111) + " " + std::to_string(sensorCount_)).c_str());
}

void TesqCamRelayDevice::FillSetupPage(CWnd* page, Msg* object) {
  page->SetDlgItemText(kSystemIdLabel, loadText(4).c_str());
  page->SetDlgItemText(kPortLabel, loadText(1).c_str());
  objectId_ = object->GetId().str();
  ownComputer_ = isOwn(*object);
  // Kept as the id the device file has now; writeDeviceFile compares against it to find a file
  // left under the old id.
  systemId_ = object->GetParam("systemID").str();
  page->SetDlgItemText(kSystemIdEdit, systemId_.c_str());
  page->SetDlgItemText(kPortEdit, object->GetParam("demonUPS"));
  // The three lists describe the same cameras, one entry per camera in each; storeParams writes
  // them back in the same form.
  cameras_ = camerasFrom(object->GetParam("idCams").str(), object->GetParam("idDayArch").str(),
                         object->GetParam("idTitleEn").str());
  fillCameraList(page);
  rebuildChoiceLists();
  if (CWnd* combo = page->GetDlgItem(kCaptionTime))
    combo->SetCurSel(object->GetParamInt("timeShowSubt"));
  for (size_t i = 0; i < kCaptionParams.size(); ++i)
    page->CheckDlgButton(kFirstCaptionCheck + static_cast<int>(i),
                         object->GetParamInt(kCaptionParams[i]) != 0 ? BST_CHECKED : BST_UNCHECKED);
  for (size_t i = 0; i < kLinkIntParams.size(); ++i)
    linkInts_[i] = object->GetParamInt(kLinkIntParams[i]);
  for (size_t i = 0; i < kLinkTextParams.size(); ++i)
    linkTexts_[i] = object->GetParam(kLinkTextParams[i]).str();
  page->CheckDlgButton(kTermoCheck, object->GetParamInt("termoSensor") != 0 ? BST_CHECKED : 0);
  sensorCount_ = 0;
  for (int n = 0; n < kSensorSlots; ++n) {
    SensorSlot& s = slots_[static_cast<size_t>(n)];
    auto num = [&](const char* name) { return object->GetParamInt(slotParam(name, n).c_str()); };
    auto text = [&](const char* name) { return object->GetParam(slotParam(name, n).c_str()).str(); };
    s.idRay = num("idRay");
    // Reduced to 0 or 1 because the flags are added up below: a stored 5 still counts as one
    // sensor.
    s.inUse = num("showRay") != 0 ? 1 : 0;
    s.idCamForAlrm = num("idCamForAlrm");
    s.enSendFile = num("enSendFile");
    s.waitShorox = text("waitShorox");
    s.rewndTime = text("rewndTime");
    s.countPic = num("countPic");
    s.intervTime = text("intervTime");
    s.lengthAVI = num("lengthAVI");
    s.speedAVI = num("speedAVI");
    s.canTitle = num("canTitle");
    s.sleepTitle = num("sleepTitle");
    s.strTitle = text("strTitle");
    sensorCount_ += s.inUse;
  }
  fillSensorList(page);
}

// Another device of the computer with that id would share the file.
bool TesqCamRelayDevice::systemIdFree(const std::string& systemId, const CString& computer) const {
  // The device's own id is skipped through objectId_, so keeping the present system id is no
  // conflict. ApplySetupPage sets objectId_ before it calls this.
  for (const std::string& id : devicesOf(computer))
    if (id != objectId_ &&
        m_pHost->GetParam(kDeviceTypeName, id.c_str(), "systemID").str() == systemId)
      return false;
  return true;
}

void TesqCamRelayDevice::writeDeviceFile(const std::string& systemId,
                                         const std::string& portText) {
  const std::string folder = relayFolder();
  // Without a folder systemId_ also stays as it was, so a later apply still knows which old file
  // to remove.
  if (folder.empty()) return;
  ProfileText profile;
  const std::string section = "net" + systemId;
  // Finds a link value by name, so the order of keys in the file does not depend on
  // kLinkIntParams. A name not in that list gives 0.
  auto link = [&](const char* name) {
    for (size_t i = 0; i < kLinkIntParams.size(); ++i)
      if (std::string(kLinkIntParams[i]) == name) return linkInts_[i];
    return 0;
  };
  profile.setInt(section, "transport", link("transport"));
  profile.setInt(section, "portIP", link("portIP"));
  // The key is left out when portForFile does not accept the text; OnDelete then falls back to the
  // default port.
  if (portForFile(portText)) profile.set(section, "demonUPS", portText);
  for (const char* name : {"portCOM", "baudRate", "superLight", "inMonitoring", "portTcpSuperL"})
    profile.setInt(section, name, link(name));
  // Indexes 0 and 1 depend on the order of kLinkTextParams; reordering that list would put the
  // texts under the wrong keys.
  profile.set(section, "formatCOM", linkTexts_[0]);
  profile.set(section, "addrIPSuperL", linkTexts_[1]);
  profile.setInt(section, "ipBuffSize", link("ipBuffSize"));
  const std::string target = systemFile(folder, deviceFileName(systemId));
  // The old id's file goes first; a failed write must not leave it behind either.
  if (!systemId_.empty() && platform::foldCase(systemId_) != platform::foldCase(systemId))
    removeFile(systemFile(folder, deviceFileName(systemId_)));
  systemId_ = systemId;
  // The temporary name contains the section, so each system id has its own, such as "tmpnet7.tmp".
  replaceProfile(target, systemFile(folder, "tmp" + section + ".tmp"), profile);
}

void TesqCamRelayDevice::storeParams(CWnd* page, Msg* object) const {
  // The lists are built in one pass so that entry i of each belongs to camera i. Cameras 3 and 8
  // kept for 10 and 0 days give "3", "8" and "10", "0" before joining.
  std::vector<std::string> numbers, days, titles;
  for (const Camera& c : cameras_) {
    numbers.push_back(c.number);
    days.push_back(std::to_string(c.days));
    titles.push_back(c.captions ? "1" : "0");
  }
  object->SetParam("idCams", joinList(numbers).c_str());
  object->SetParam("idDayArch", joinList(days).c_str());
  object->SetParam("idTitleEn", joinList(titles).c_str());
  // If the page has no such control, the object keeps its present timeShowSubt.
  if (const CWnd* combo = page->GetDlgItem(kCaptionTime))
    object->SetParamInt("timeShowSubt", combo->GetCurSel());
  for (size_t i = 0; i < kCaptionParams.size(); ++i)
    object->SetParamInt(kCaptionParams[i],
                        page->IsDlgButtonChecked(kFirstCaptionCheck + static_cast<int>(i)) ==
                                BST_CHECKED ? 1 : 0);
  for (size_t i = 0; i < kLinkIntParams.size(); ++i)
    object->SetParamInt(kLinkIntParams[i], linkInts_[i]);
  for (size_t i = 0; i < kLinkTextParams.size(); ++i)
    object->SetParam(kLinkTextParams[i], linkTexts_[i].c_str());
}

void TesqCamRelayDevice::ApplySetupPage(CWnd* page, Msg* object) {
  if (!isOwn(*object)) return;
  objectId_ = object->GetId().str();
  const std::string typed = pageText(page, kSystemIdEdit);
  std::string spaceless;
  for (char c : typed)
    if (c != ' ') spaceless += c;
  // The page is corrected to show the id without spaces, while cleanSystemId below still gets the
  // text as typed.
  if (spaceless != typed) page->SetDlgItemText(kSystemIdEdit, spaceless.c_str());
  std::optional<std::string> systemId = cleanSystemId(typed);
  // A refused or taken id does not stop the apply: systemID and the device file stay untouched,
  // and everything else is still stored.
  if (systemId && !systemIdFree(*systemId, computerOf(*object))) systemId.reset();
  if (systemId) object->SetParam("systemID", systemId->c_str());
  const std::string portText = pageText(page, kPortEdit);
  // A port that cleanPort refuses leaves demonUPS in the object unchanged. The file has its own
  // test, portForFile, on the same text.
  if (const std::optional<int> port = cleanPort(portText)) object->SetParamInt("demonUPS", *port);
  storeParams(page, object);
  if (systemId) writeDeviceFile(*systemId, portText);
  object->SetParamInt("termoSensor", page->IsDlgButtonChecked(kTermoCheck) == BST_CHECKED);
  for (int n = 0; n < kSensorSlots; ++n) {
    const SensorSlot& s = slots_[static_cast<size_t>(n)];
    auto num = [&](const char* name, int v) { object->SetParamInt(slotParam(name, n).c_str(), v); };
    num("idRay", s.idRay);
    num("showRay", s.inUse);
    num("idCamForAlrm", s.idCamForAlrm);
    num("enSendFile", s.enSendFile);
    // The times are held as text and stored as numbers, so "007" becomes 7 and an empty text
    // becomes 0.
    num("waitShorox", std::atoi(s.waitShorox.c_str()));
    num("rewndTime", std::atoi(s.rewndTime.c_str()));
    num("countPic", s.countPic);
    num("intervTime", std::atoi(s.intervTime.c_str()));
    num("lengthAVI", s.lengthAVI);
    num("speedAVI", s.speedAVI);
    num("canTitle", s.canTitle);
    num("sleepTitle", s.sleepTitle);
    object->SetParam(slotParam("strTitle", n).c_str(), s.strTitle.c_str());
  }
}

void TesqCamRelayDevice::OnSetup(Msg* newState, Msg* oldState) {
  if (!isOwn(*newState)) return;
  React reaction(newState->GetType(), newState->GetId(), "SETUP_DEVICE");
  reaction = *newState;
  reaction.SetAction("SETUP_DEVICE");
  m_pHost->SendMsg(&reaction);
  // All differences are gathered into one flag, so several changed parameters lead to a single
  // restart.
  bool changed = false;
  for (const char* name : kDeviceTextParams)
    changed = changed || newState->GetParam(name).str() != oldState->GetParam(name).str();
  for (const char* name : kDeviceIntParams)
    changed = changed || newState->GetParamInt(name) != oldState->GetParamInt(name);
  for (int n = 0; n < kSensorSlots && !changed; ++n) {
    const std::string title = slotParam("strTitle", n);
    // A plain assignment loses nothing here, since the loop is entered only while changed is still
    // false.
    changed = newState->GetParam(title.c_str()).str() != oldState->GetParam(title.c_str()).str();
    for (const char* name : kSlotIntParams) {
      const std::string p = slotParam(name, n);
      changed = changed || newState->GetParamInt(p.c_str()) != oldState->GetParamInt(p.c_str());
    }
  }
  if (changed) restartRelay(kRestartChangedSettings);
}

void TesqCamRelayDevice::OnDelete(Msg* object) {
  if (!isOwn(*object)) return;
  React reaction(GetObjectType(), object->GetId(), "DELETE");
  m_pHost->SendMsg(&reaction);
  RegistryKey events((std::string(kMonitoringEventsKey) + object->GetId().str()).c_str(), true);
  // The event count kept in the registry under this device's id is set back to 0.
  events.SetInt("CountOfEvents", 0);
  const std::string folder = relayFolder();
  const std::optional<std::string> systemId = cleanSystemId(object->GetParam("systemID").str());
  // Stays in force when there is no folder or cleanSystemId refuses the id; in both cases no file
  // is read or removed.
  int port = kDefaultManagementPort;
  if (!folder.empty() && systemId) {
    const std::string file = systemFile(folder, deviceFileName(*systemId));
    // The port has to be read before the file is removed, because stopRelay needs it afterwards.
    port = profileInt(file, "net" + *systemId, "demonUPS", kDefaultManagementPort);
    removeFile(file);
  }
  stopRelay(port);
}

}  // namespace relaycfg
