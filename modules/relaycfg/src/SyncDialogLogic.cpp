/*
 * Checks the synchronisation dialog's threshold and keeps its source by id; set idSrcObj before
 * setDevices, which selects by it.
 */
#include "SyncDialogLogic.h"

#include <cstdlib>

namespace relaycfg {

void SyncDialogLogic::setDevices(std::vector<SyncDevice> devices) {
  devices_ = std::move(devices);
  selected_ = devices_.empty() ? -1 : 0;
  // An id that no device has leaves the first entry selected.
  for (size_t i = 0; i < devices_.size(); ++i)
    if (devices_[i].id == idSrcObj) {
      selected_ = static_cast<int>(i);
      break;
    }
}

int SyncDialogLogic::threshold() const { return std::atoi(thresholdText.c_str()); }

DialogVerdict SyncDialogLogic::accept() {
  // At most nine digits keep std::atoi within int, so 999999999 converts and is then refused as
  // above 100.
  bool digits = !thresholdText.empty() && thresholdText.size() <= 9;
  for (char c : thresholdText) digits = digits && c >= '0' && c <= '9';
  // The class library's integer exchange refuses an empty or foreign text.
  if (!digits) return {false, kSyncThresholdEdit, 0};
  const int value = threshold();
  if (value <= 0 || value > 100) return {false, kSyncThresholdEdit, 117};
  if (selected_ < 0 || selected_ >= static_cast<int>(devices_.size())) return {};
  idSrcObj = devices_[static_cast<size_t>(selected_)].id;
  return {true, 0, 0};
}

}  // namespace relaycfg
