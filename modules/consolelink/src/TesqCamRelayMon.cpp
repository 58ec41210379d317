/*
 * Links the platform's display and object events to the operator console's window. Setup, deletion
 * and update calls act on the console at once, while OnHostMessage also drives the watchdog and
 * delivers what is still pending. A pending flag is cleared only by a later host message for this
 * computer, so rights read at init wait for one. The titled window tells whether a console is
 * there, but messages go to the window that findConsoleMain returns. The active display is
 * remembered even without a console, because later moves of an object are judged against it.
 */
#include "TesqCamRelayMon.h"

#include <cstdlib>

#include "ConsoleWindow.h"
#include "ProgramWatchdog.h"
#include "clientlib/RegistryKey.h"
#include "machine/Machine.h"
#include "mfc/WinTypes.h"

namespace consolelink {

namespace {

constexpr const char* kPlatformKey = "SOFTWARE\\Kavrel\\Veltrane";
constexpr const char* kRelayKey = "SOFTWARE\\ZelSoft\\HALVO\\HalvoService";
constexpr std::size_t kMaxComputerName = 15;

struct Default {
  const char* name;
  const char* value;
};
// Has an entry for each name in kSettingNames. Positions and the frame rate must be whole numbers
// here, or SettingsRecord::text would refuse the whole record of a new object.
constexpr Default kDefaults[] = {
    {"comment", "1"}, {"View1", "1"},  {"x1", "0"},     {"y1", "50"},       {"w1", "100"},
    {"h1", "50"},     {"View2", "1"},  {"x2", "0"},     {"y2", "0"},        {"w2", "100"},
    {"h2", "50"},     {"AlrCam", "1"}, {"AlrSKD", "1"}, {"AlrOPS", "1"},    {"AlrDet", "1"},
    {"AlrTerm", "0"}, {"AlrReserv", "0"}, {"VideoFPS", "25"}, {"WarnLiveVideo", "1"}};

// Check boxes of the page and their parameters.
struct Box {
  int control;
  const char* name;
};
constexpr Box kBoxes[] = {{2000, "View1"},  {2001, "View2"},  {2002, "comment"},
                          {2007, "AlrCam"}, {2008, "AlrSKD"}, {2009, "AlrOPS"},
                          {2010, "AlrDet"}, {2011, "AlrTerm"}};
// These nine are the parameters for which travelsAsText is true, so ApplySetupPage checks each
// with isWholeNumber.
constexpr Box kEdits[] = {{7000, "x1"}, {7052, "y1"}, {7054, "w1"}, {7056, "h1"},
                          {7001, "x2"}, {7060, "y2"}, {7062, "w2"}, {7064, "h2"},
                          {2014, "VideoFPS"}};

// A folder of programs to run, from the machine's settings only (a user's
// settings must not choose what the platform runs); empty when the value is
// missing or empty, so that no program is ever run from a made-up folder.
std::string folderSetting(const char* key, const char* value) {
  return RegistryKey(key, false, HKEY_LOCAL_MACHINE).GetString(value, "").str();
}

std::string quotedCommand(const std::string& folder, const char* file) {
  return folder.empty() ? std::string() : "\"" + folder + file + "\"";
}

std::string param(const Msg& m, const char* name) { return m.GetParam(name).str(); }

}  // namespace

// The folders are read once here, so a changed setting takes effect only for objects created
// later.
TesqCamRelayMon::TesqCamRelayMon(ITesqHost* host) : TesqObjectDLLExt2(host) {
  computerName_ = platform::machineComputerName().substr(0, kMaxComputerName);
  consoleCommand_ = quotedCommand(folderSetting(kPlatformKey, "InstallPath"),
                                  "Modules\\camrelay_m.run");
  const std::string relayFolder = folderSetting(kRelayKey, "FolderLog");
  relayCommand_ = quotedCommand(relayFolder, "camrelay.exe");
  loaderCommand_ = quotedCommand(relayFolder, "MONITOR\\LOADER\\datafeeder.exe");
}

void TesqCamRelayMon::SetDefaults(Msg* object) {
  for (const Default& d : kDefaults) object->SetParam(d.name, d.value);
  // The result is ignored: the object keeps its defaults whether or not the console starts.
  if (RegistryKey(kRelayKey, true).GetInt("run_mdl", 0) != 0) startProgram(consoleCommand_);
}

void TesqCamRelayMon::FillSetupPage(CWnd* page, Msg* object) {
  for (const Box& b : kBoxes) page->CheckDlgButton(b.control, object->GetParamInt(b.name) != 0);
  // These boxes are shown checked whatever the object holds, and ApplySetupPage does not read them
  // back.
  for (int id = kFirstFixed; id <= kLastFixed; ++id) page->CheckDlgButton(id, 1);
  for (const Box& e : kEdits) page->SetDlgItemText(e.control, object->GetParam(e.name));
  // The frame rate and live-warning controls are hidden but still filled, because ApplySetupPage
  // reads them back; left unfilled, they would not carry the object's values through.
  for (int id : {kVideoFps, kHidden1, kHidden2, kWarnLive})
    if (CWnd* control = page->GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  page->CheckDlgButton(kWarnLive, object->GetParamInt("WarnLiveVideo") != 0);
}

void TesqCamRelayMon::ApplySetupPage(CWnd* page, Msg* object) {
  for (const Box& b : kBoxes) object->SetParamInt(b.name, page->IsDlgButtonChecked(b.control) ? 1 : 0);
  for (const Box& e : kEdits) {
    CString text;
    page->GetDlgItemText(e.control, text);
    // Only numbers are kept: the console cannot place a panel at a word.
    if (isWholeNumber(text.str())) object->SetParam(e.name, text);
  }
  object->SetParamInt("WarnLiveVideo", page->IsDlgButtonChecked(kWarnLive) ? 1 : 0);
  const ConsoleCall call;
  const std::string display = param(*object, "parent_id");
  // A display that is not activated gets its settings with its next ACTIVATE. The record is built
  // from the object just edited, not from the platform's parameters.
  if (findTitledConsole() && m_pHost->GetObjectState("DISPLAY", display.c_str()) == "ACTIVATED")
    sendSettings(call, SettingsRecord::fromObject(display, *object));
}

void TesqCamRelayMon::OnObjectInit(Msg* object) {
  readRights();
  initialised_ = true;
  // With the same object as new and old state the parents are equal, so OnSetup sends the SETUP
  // reaction and leaves the console alone.
  OnSetup(object, object);
}

void TesqCamRelayMon::OnObjectRefresh(Msg* object) { OnSetup(object, object); }

void TesqCamRelayMon::readRights() {
  const std::string person = m_pHost->GetPersonAt(computerName_.c_str()).str();
  // With nobody logged on, the earlier name, right and pending flag stay as they are.
  if (person.empty()) return;
  personName_ = m_pHost->GetObjectName("PERSON", person.c_str()).str();
  // This value stands when no RIGHTS object names the person. Otherwise the first that does
  // decides: with R2 holding 1 and R3 holding 0, both naming the person, the result is "1". An
  // empty flag becomes "0".
  archiveRight_ = "1";
  CStringArray rights;
  m_pHost->ListObjects("RIGHTS", &rights, 0);
  for (INT_PTR i = 0; i < rights.GetSize(); ++i) {
    const CString& id = rights[i];
    const CStringArray* persons = m_pHost->GetParamList("RIGHTS", id, "PERSON", "person");
    bool found = false;
    for (INT_PTR j = 0; persons != nullptr && j < persons->GetSize() && !found; ++j)
      found = (*persons)[j] == person.c_str();
    if (!found) continue;
    archiveRight_ = m_pHost->GetParam("RIGHTS", id, "forbid_arch").str();
    if (archiveRight_.empty()) archiveRight_ = "0";
    break;
  }
  // Set again at each init, so every started object has the rights sent once more.
  rightsPending_ = true;
}

void TesqCamRelayMon::OnSetup(Msg* newState, Msg* oldState) {
  const ConsoleCall call;
  React reaction(newState->GetType(), newState->GetId(), "SETUP");
  reaction = *newState;
  // Must follow the assignment, which may replace the action given to the constructor.
  reaction.SetAction("SETUP");
  m_pHost->SendMsg(&reaction);

  const std::string newParent = param(*newState, "parent_id");
  const std::string oldParent = param(*oldState, "parent_id");
  // Only a move between displays concerns the console. With display 3 active, a move from 4 to 3
  // sends the settings and a move from 3 to 4 hides the panels; since the parents differ, at most
  // one of the two happens.
  if (newParent == oldParent || activeDisplay_.empty() || !findTitledConsole()) return;
  if (activeDisplay_ == newParent)
    sendSettings(call, SettingsRecord::fromObject(activeDisplay_, *newState));
  // Like every other hide, this one goes to the console's main window.
  if (activeDisplay_ == oldParent) hidePanels(call, activeDisplay_);
}

void TesqCamRelayMon::OnDelete(Msg* object) {
  const ConsoleCall call;
  hidePanels(call, param(*object, "parent_id"));
  React reaction(object->GetType(), object->GetId(), "DELETE");
  m_pHost->SendMsg(&reaction);
}

void TesqCamRelayMon::OnObjectUpdated(const char* type, const char* id) {
  if (type == nullptr || id == nullptr || CString(type).CompareNoCase("DISPLAY") != 0) return;
  // Displays without a console-link object are passed over, as no panels were laid out for them.
  if (!m_pHost->TestObject(type, id) || !displayRecord(id)) return;
  // From here until the next ACTIVATE, OnSetup sends nothing to the console.
  if (activeDisplay_ == id) activeDisplay_.clear();
  const ConsoleCall call;
  hidePanels(call, id);
}

int TesqCamRelayMon::OnHostMessage(Msg* message) {
  // The comparison is exact, so a message owned by "pc1" is ignored on PC1.
  if (param(*message, "owner") != computerName_) return 0;
  const ConsoleCall call;
  const CString type = message->GetType();
  const CString action = message->GetAction();
  if (type == "SLAVE" && action == "SHUTDOWN") {
    if (const auto console = findConsoleMain()) post(call, *console, kShutdown, 0);
    // Leaves before the pending sends, so a closing console gets nothing after the close.
    return 0;
  }
  // count() stands last so that only TIME messages advance the counter.
  if (type == "TIME_ZONE" && action == "TIME" && moduleWatchdog().count())
    restartMissingPrograms(loaderCommand_, relayCommand_);

  // A pending message stays pending until it has reached the console: one
  // that found no room within the budget goes at the next event instead.
  const bool consoleFound = findTitledConsole().has_value();
  if (rightsPending_ && consoleFound) rightsPending_ = !sendRights(call);
  // Comes before the late send because it records the display which that send uses. An ACTIVATE
  // that finds the console with the late send still pending therefore sends the settings twice.
  if (type == "DISPLAY") handleDisplay(call, *message, consoleFound);
  if (firstSendPending_ && initialised_ && consoleFound) {
    const std::optional<SettingsRecord> record =
        firstActivated_.empty() ? std::nullopt : displayRecord(firstActivated_);
    // Without a record the late send is given up, not kept: if a console is found before any
    // display was activated, the next ACTIVATE sends the settings by itself.
    firstSendPending_ = record && !sendSettings(call, *record);
  }
  return 0;
}

bool TesqCamRelayMon::sendRights(const ConsoleCall& call) const {
  if (personName_.empty() || archiveRight_.empty()) return true;  // nothing to tell
  const auto console = findConsoleMain();
  return console && sendText(call, *console, kRightsCode, archiveRight_ + ";" + personName_);
}

void TesqCamRelayMon::handleDisplay(const ConsoleCall& call, const Msg& message,
                                    bool consoleFound) {
  const std::string id = message.GetId().str();
  const CString action = message.GetAction();
  lastDisplayEvent_ = id;
  if (action == "ACTIVATE") {
    activeDisplay_ = id;
    // Each further ACTIVATE overwrites this while the late send is pending, so the latest display
    // is the one sent.
    if (firstSendPending_) firstActivated_ = id;
  } else if (action == "DEACTIVATE" && activeDisplay_ == id) {
    activeDisplay_.clear();
  }
  // The state above is kept even without a console, so that OnHostMessage can send the settings
  // once one is found.
  if (!consoleFound) return;
  const std::optional<SettingsRecord> record = displayRecord(id);
  if (!record) return;
  if (action == "ACTIVATE") sendSettings(call, *record);
  else if (action == "DEACTIVATE") hidePanels(call, id);
}

// Asks the platform anew on each call, so the record holds the current parameters; with several
// objects on one display the order of ListObjects decides.
std::optional<SettingsRecord> TesqCamRelayMon::displayRecord(const std::string& displayId) const {
  CStringArray ids;
  m_pHost->ListObjects("CAMRELAY_M", &ids, 0);
  for (INT_PTR i = 0; i < ids.GetSize(); ++i)
    if (m_pHost->GetParam("CAMRELAY_M", ids[i], "parent_id").str() == displayId)
      return SettingsRecord::fromPlatform(displayId, *m_pHost, ids[i].str());
  return std::nullopt;
}

bool TesqCamRelayMon::sendSettings(const ConsoleCall& call, const SettingsRecord& record) {
  const std::optional<std::string> text = record.text();
  if (!text) return true;  // a position or frame rate that is no number is not sent
  const auto console = findConsoleMain();
  // Only the late send uses a false result to try again; the other callers ignore it.
  return console && sendText(call, *console, kDisplaySettingsCode, *text);
}

void TesqCamRelayMon::hidePanels(const ConsoleCall& call, const std::string& displayId) {
  // The message carries the id as a number, "3" as 3; an id that does not start with a number
  // becomes 0. Without a console nothing is posted or kept for later.
  if (const auto console = findConsoleMain())
    post(call, *console, kHidePanels, static_cast<std::uint64_t>(std::atoi(displayId.c_str())));
}

}  // namespace consolelink
