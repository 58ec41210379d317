/*
 * Keeps a relay server's settings in the platform and in camrelay.ini, and stops or restarts the
 * relay program when they change. FillSetupPage loads the settings into working copies in
 * settings_, the two dialogs change only those copies, and writeIni sends them to a store and to
 * the file. ApplySetupPage stores into the object handed in, while the restart button stores
 * through the host. OnObjectInit remembers the drives of the computer and its archive, which
 * OnObjectUpdated later compares to decide on a restart. Setup, deletion and applying do nothing
 * for a server of another computer.
 */
#include "TesqCamRelay.h"

#include <cassert>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "DeviceSettings.h"
#include "DialogSeam.h"
#include "ModuleTexts.h"
#include "RelayControl.h"
#include "RelayFiles.h"
#include "machine/CaseFold.h"
#include "machine/Machine.h"
#include "windowbus/WindowBus.h"
#include "winpath/WinPath.h"

namespace relaycfg {
namespace {

constexpr const char* kIniName = "camrelay.ini";
constexpr const char* kTempName = "tmpfilezel.tmp";
constexpr const char* kDeviceType = "CAMRELAY_C_DVC";
constexpr const char* kOwnWindowTitle = "camrelay_c";
constexpr std::uint32_t kWmClose = 0x0010;

bool sameNoCase(const char* a, const char* b) { return platform::equalsNoCase(a, b); }

CStringArray objectsOf(ITesqHost* host, const char* type) {
  CStringArray ids;
  host->ListObjects(type, &ids, 0);
  return ids;
}

}  // namespace

TesqCamRelay::TesqCamRelay(ITesqHost* host)
    : TesqObjectDLLExt2(host), computerName_(platform::machineComputerName()) {}

// Computer names compare without regard to case, so "PC1" and "pc1" are one computer.
bool TesqCamRelay::isThisComputer(const CString& computer) const {
  return sameNoCase(computer, computerName_.c_str());
}

bool TesqCamRelay::isOwn(const Msg& object) const {
  return isThisComputer(object.GetParam("parent_id"));
}

void TesqCamRelay::SetDefaults(Msg* object) {
  for (const DefaultParam& p : kServerDefaults) object->SetParam(p.name, p.value);
  if (isOwn(*object)) deleteStaleDeviceFiles();
}

// A new relay server starts without the device files of devices that are
// gone; the files of devices that still exist on this computer are kept.
void TesqCamRelay::deleteStaleDeviceFiles() {
  const std::string folder = relayFolder();
  if (folder.empty()) return;
  // Names are folded before they go in, so a file "NET5.INI" is kept for a device whose systemID
  // is 5.
  std::set<std::string> kept;
  const CStringArray devices = objectsOf(m_pHost, kDeviceType);
  for (INT_PTR i = 0; i < devices.GetSize(); ++i) {
    const CString server = m_pHost->GetParam(kDeviceType, devices[i], "parent_id");
    // A device names its server and the server names its computer, so ownership takes two lookups.
    if (!isThisComputer(m_pHost->GetParam("CAMRELAY_C", server, "parent_id"))) continue;
    const CString systemId = m_pHost->GetParam(kDeviceType, devices[i], "systemID");
    kept.insert(platform::foldCase("net" + systemId.str() + ".ini"));
  }
  for (const std::string& name : deviceFiles(folder + "SYSTEM")) {
    if (kept.count(platform::foldCase(name)) != 0) continue;
    // The error_code overload does not throw when a file cannot be removed; that file stays and
    // the loop goes on to the next name.
    std::error_code ignored;
    std::filesystem::remove(platform::winpath::toNative(systemFile(folder, name)), ignored);
  }
}

void TesqCamRelay::OnObjectInit(Msg* object) {
  if (!isOwn(*object)) return;
  objectId_ = object->GetId().str();
  computerDrives_ = m_pHost->GetParam("SLAVE", computerName_.c_str(), "drives").str();
  // Cleared first, so a computer without an archive follows none. The loop then stops at the first
  // archive found under this computer.
  archiveId_.clear();
  const CStringArray archives = objectsOf(m_pHost, "ARCH");
  for (INT_PTR i = 0; i < archives.GetSize(); ++i) {
    if (m_pHost->GetAncestorId("ARCH", archives[i], "SLAVE").str() != computerName_) continue;
    archiveId_ = archives[i].str();
    archiveDrives_ = m_pHost->GetParam("ARCH", archives[i], "drives").str();
    break;
  }
  // Passing the object as both states sends the SETUP reaction but finds no difference, so
  // initialising does not restart the relay program here.
  OnSetup(object, object);
}

// Gives 0 when a device, an ATM_KAVREL and an ACTIVEX object are all found on that computer. With
// only the device found the result is kNoInterface | kNoAtm, which is 3.
unsigned TesqCamRelay::checkSiblings(const CString& computer) const {
  unsigned flags = 0;
  bool device = false;
  const CStringArray devices = objectsOf(m_pHost, kDeviceType);
  for (INT_PTR i = 0; i < devices.GetSize() && !device; ++i) {
    const CString server = m_pHost->GetParam(kDeviceType, devices[i], "parent_id");
    device = sameNoCase(m_pHost->GetParam("CAMRELAY_C", server, "parent_id"), computer);
  }
  if (!device) flags |= kNoDevice;
  // The first object of the type on that computer decides; an id of 0 is none.
  auto missing = [&](const char* type) {
    const CStringArray ids = objectsOf(m_pHost, type);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
      if (sameNoCase(m_pHost->GetParam(type, ids[i], "parent_id"), computer))
        return std::atoi(ids[i]) == 0;
    return true;
  };
  if (missing("ATM_KAVREL")) flags |= kNoAtm;
  if (missing("ACTIVEX")) flags |= kNoInterface;
  return flags;
}

// Builds one label text from the flags, so a value of 5 shows text 39 followed by text 37. The
// three buttons are enabled only at 0. pageOpen_ has to be tested because page_ keeps its old
// pointer after CloseSetupPage.
void TesqCamRelay::showWarnings() const {
  if (!pageOpen_ || page_ == nullptr) return;
  std::string text;
  if ((warnings_ & kNoInterface) != 0) text += loadText(39);
  if ((warnings_ & kNoAtm) != 0) text += loadText(40);
  if ((warnings_ & kNoDevice) != 0) text += loadText(37);
  if (CWnd* label = page_->GetDlgItem(kWarningLabel)) label->SetWindowText(text.c_str());
  for (int id : {kSyncControl, kRestartControl, kLogControl})
    if (CWnd* button = page_->GetDlgItem(id)) button->EnableWindow(warnings_ == 0);
}

void TesqCamRelay::FillSetupPage(CWnd* page, Msg* object) {
  pageOpen_ = true;
  page_ = page;
  const CString computer = object->GetParam("parent_id");
  warnings_ = checkSiblings(computer);
  showWarnings();
  // OnSetupCommand is given no object, so the id and the ownership it needs are kept here.
  objectId_ = object->GetId().str();
  ownComputer_ = isThisComputer(computer);
  if (!ownComputer_)
    if (CWnd* button = page->GetDlgItem(kRestartControl)) button->ShowWindow(SW_HIDE);
  if (CWnd* edit = page->GetDlgItem(kInterfaceEdit))
    edit->SetWindowText(object->GetParam(kInterfaceParam));
  // The dialogs and writeIni work on these copies, and ApplySetupPage writes all of them, so the
  // page has to be filled before it is applied.
  for (size_t i = 0; i < kIniSettings.size(); ++i)
    settings_[i] = object->GetParamInt(kIniSettings[i].param);
}

void TesqCamRelay::CloseSetupPage(void*) { pageOpen_ = false; }

std::string TesqCamRelay::interfaceText(CWnd* page) const {
  CString text;
  if (CWnd* edit = page != nullptr ? page->GetDlgItem(kInterfaceEdit) : nullptr)
    edit->GetWindowText(text);
  return text.str();
}

// The store gets each value unchanged, while the file gets it with the entry's offset added: a 2
// with offset 1 is stored as 2 and written as 3. An empty interface is left out of both. False
// means that there was no folder or that replaceProfile failed; the store has already received its
// values by then.
template <class Store>
bool TesqCamRelay::writeIni(const std::string& interface, Store&& store) {
  ProfileText profile;
  profile.set("Application", "TypeHost", "1");
  if (!interface.empty()) {
    store.text(kInterfaceParam, interface);
    profile.set("Application", "IdActiveX", interface);
  }
  for (size_t i = 0; i < kIniSettings.size(); ++i) {
    const IniSetting& s = kIniSettings[i];
    store.number(s.param, settings_[i]);
    profile.setInt(s.section, s.key, settings_[i] + s.offset);
  }
  const std::string folder = relayFolder();
  if (folder.empty()) return false;  // nowhere to write: the settings stay in the platform
  return replaceProfile(systemFile(folder, kIniName), systemFile(folder, kTempName), profile).ok;
}

void TesqCamRelay::ApplySetupPage(CWnd* page, Msg* object) {
  if (!isOwn(*object)) return;
  object->SetParamInt("rmt_change", 0);
  object->SetParamInt("load_svc", 0);
  // This adapter writes into the object passed in. The result of writeIni is not used, so the
  // object keeps the settings even when the file cannot be written.
  struct {
    Msg* object;
    void text(const char* name, const std::string& value) { object->SetParam(name, value.c_str()); }
    void number(const char* name, int value) { object->SetParamInt(name, value); }
  } store{object};
  writeIni(interfaceText(page), store);
}

void TesqCamRelay::OnSetupCommand(CWnd* page, int controlId) {
  if (!ownComputer_) return;
  // Declared ahead of the branches so that it lives until the command returns, including the time
  // a dialog is open.
  ResourceScope resources;
  if (controlId == kLogControl) return journalCommand();
  if (controlId == kSyncControl) return syncCommand();
  if (controlId != kRestartControl) return;
  const std::string interface = interfaceText(page);
  // Without an interface text the restart button neither stores nor restarts anything.
  if (interface.empty()) return;
  // With no object at hand, this adapter changes the server through the host, under the id kept by
  // FillSetupPage.
  struct {
    ITesqHost* host;
    const char* id;
    void text(const char* name, const std::string& value) {
      host->SetParam("CAMRELAY_C", id, name, value.c_str());
    }
    void number(const char* name, int value) { host->SetParamInt("CAMRELAY_C", id, name, value); }
  } store{m_pHost, objectId_.c_str()};
  // The relay program reads camrelay.ini, so it is restarted only once the file has been replaced.
  if (writeIni(interface, store)) restart(kRestartButton);
}

void TesqCamRelay::OnSetup(Msg* newState, Msg* oldState) {
  if (!isOwn(*newState)) return;
  React reaction(newState->GetType(), newState->GetId(), "SETUP");
  reaction = *newState;
  // Set again after the assignment, so that the action is "SETUP" whatever the new state brought
  // with it.
  reaction.SetAction("SETUP");
  m_pHost->SendMsg(&reaction);
  // One difference is enough; the return keeps several changed parameters from causing several
  // restarts.
  for (const char* name : kRestartParams)
    if (newState->GetParamInt(name) != oldState->GetParamInt(name)) {
      restart(kRestartChangedSettings);
      return;
    }
}

void TesqCamRelay::OnDelete(Msg* object) {
  if (!isOwn(*object)) return;
  page_ = nullptr;
  if (const auto window = platform::windowbus::findWindow("", kOwnWindowTitle))
    platform::windowbus::postMessage(*window, kWmClose, 0, 0);
  React reaction(GetObjectType(), object->GetId(), "DELETE");
  m_pHost->SendMsg(&reaction);
  // The program is stopped before its settings file is removed below.
  stopRelay(0);
  const std::string ini = systemFile(relayFolder(), kIniName);
  if (ini.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(platform::winpath::toNative(ini), ignored);
}

void TesqCamRelay::OnObjectUpdated(const char* type, const char* id) {
  Msg params;
  m_pHost->GetObjectParams(type, id, &params);
  const CString slave = m_pHost->GetAncestorId(type, id, "SLAVE");
  const bool archive = std::string(type) == "ARCH";
  // The remembered id still recognises the followed archive when its parameters and ancestor no
  // longer lead to this computer, as can happen once the object is gone.
  const bool followed = archive && !archiveId_.empty() && archiveId_ == id;
  // This computer's own SLAVE object counts too: its drives are the ones kept.
  const bool ownComputer = std::string(type) == "SLAVE" && isThisComputer(id);
  if (!isThisComputer(params.GetParam("parent_id")) && !isThisComputer(slave) && !followed &&
      !ownComputer)
    return;
  if (archive) {
    // An archive that is gone counts as a change of drives: what was remembered is emptied and the
    // program restarts.
    if (!m_pHost->ObjectExists(type, id)) {
      archiveId_.clear();
      archiveDrives_.clear();
      restart(kRestartChangedSettings);
    } else if (params.GetParam("drives").str() != archiveDrives_) {
      // The new drives are remembered before the restart, so another update with the same text
      // does nothing.
      archiveDrives_ = params.GetParam("drives").str();
      archiveId_ = id;
      restart(kRestartChangedSettings);
    }
  } else if (std::string(type) == "SLAVE" && params.GetParam("drives").str() != computerDrives_) {
    computerDrives_ = params.GetParam("drives").str();
    restart(kRestartChangedSettings);
  }
}

void TesqCamRelay::restart(int argument) { restartRelay(argument); }

// Returns a reference into settings_, so callers can assign through it. The name must be the param
// of an entry in kIniSettings.
int& TesqCamRelay::setting(const char* param) {
  for (size_t i = 0; i < kIniSettings.size(); ++i)
    if (std::string(kIniSettings[i].param) == param) return settings_[i];
  assert(false && "not a relay setting");
  return settings_[0];
}

// Changes the working copies only; they reach the platform and the file with the next apply or
// restart command. A cancelled dialog returns before the first assignment.
void TesqCamRelay::journalCommand() {
  constexpr std::array<const char*, 5> kFlags = {"logCmdChar", "logAlarmMsg", "logEventMsg",
                                                 "logStatusMsg", "logCore"};
  JournalDialogValues v;
  for (size_t i = 0; i < kFlags.size(); ++i) v.flags[i] = setting(kFlags[i]) != 0;
  // archDel holds the position in the list, not the number shown: item "3" is position 2.
  v.monthsIndex = setting("archDel");
  v.periodText = std::to_string(setting("archPeriod"));
  v.sizeText = std::to_string(setting("archSize"));
  if (!dialogs().runJournal(v)) return;
  for (size_t i = 0; i < kFlags.size(); ++i) setting(kFlags[i]) = v.flags[i] ? 1 : 0;
  setting("archDel") = v.monthsIndex;
  // An empty or all-zero text keeps the old value.
  if (const std::optional<int> period = significantNumber(v.periodText, 3)) setting("archPeriod") = *period;
  if (const std::optional<int> size = significantNumber(v.sizeText, 3)) setting("archSize") = *size;
}

void TesqCamRelay::syncCommand() {
  std::vector<SyncDevice> devices;
  const CStringArray ids = objectsOf(m_pHost, kDeviceType);
  for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
    const CString server = m_pHost->GetParam(kDeviceType, ids[i], "parent_id");
    if (isThisComputer(m_pHost->GetParam("CAMRELAY_C", server, "parent_id")))
      devices.push_back({std::atoi(ids[i]), m_pHost->GetObjectName(kDeviceType, ids[i]).str()});
  }
  // With no device on this computer there is no source to choose, so the dialog is not opened.
  if (devices.empty()) return;
  SyncDialogLogic d;
  d.syncOn = setting("enableSynATM") != 0;
  d.thresholdText = std::to_string(setting("valSynATM"));
  d.idSrcObj = setting("idSrcObj");
  d.linkControlOn = setting("enControlNet") != 0;
  d.linkRestart = setting("enRestartPort") != 0;
  // Must follow the assignment of idSrcObj, because setDevices searches the list for that id;
  // called earlier, it would search for 0.
  d.setDevices(std::move(devices));
  if (!dialogs().runSync(d)) return;
  setting("enableSynATM") = d.syncOn ? 1 : 0;
  setting("valSynATM") = d.threshold();
  setting("idSrcObj") = d.idSrcObj;
  setting("enControlNet") = d.linkControlOn ? 1 : 0;
  setting("enRestartPort") = d.linkRestart ? 1 : 0;
}

}  // namespace relaycfg
