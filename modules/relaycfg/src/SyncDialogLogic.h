#pragma once
// The rules of the relay server's two small dialogs: journal options
// (LogDlg) and synchronisation with link control (SynDlg). Each holds the
// values its dialog edits; the thin dialog shows them and closes when
// accept() says so. Owned by the relay server's command; Thread: the
// platform's calling thread.

#include <array>
#include <string>
#include <vector>

#include "LinkDialogLogic.h"

namespace relaycfg {

inline constexpr int kSyncCheck = 7103, kSyncThresholdEdit = 7104, kLinkControlCheck = 7105,
                     kLinkRestartCheck = 7052, kSyncSourceCombo = 7112;

struct JournalDialogValues {
  std::array<bool, 5> flags{};  // logCmdChar, logAlarmMsg, logEventMsg, logStatusMsg, logCore
  int monthsIndex = -1;         // archDel, items "1" to "24"
  std::string periodText, sizeText;  // archPeriod, archSize: at most 3 digits each
};

struct SyncDevice {
  int id = 0;
  std::string name;
};

struct SyncEnabling {
  bool threshold, source, restart;  // 7109 and 7104; 7110 and 7112; 7052
};

class SyncDialogLogic {
 public:
  bool syncOn = false, linkControlOn = false, linkRestart = false;
  std::string thresholdText;
  int idSrcObj = 0;

  // The devices in list order; the source is selected by its id.
  void setDevices(std::vector<SyncDevice> devices);
  const std::vector<SyncDevice>& devices() const { return devices_; }
  // The entry selected in the source combo (-1 for none).
  int selected() const { return selected_; }
  void select(int index) { selected_ = index; }
  SyncEnabling enabling() const { return {syncOn, syncOn, linkControlOn}; }
  // OK: the threshold (1 to 100), then the source kept by the entry's id,
  // never looked up again by its name (two devices may share one).
  DialogVerdict accept();
  int threshold() const;

 private:
  std::vector<SyncDevice> devices_;
  int selected_ = -1;
};

}  // namespace relaycfg
