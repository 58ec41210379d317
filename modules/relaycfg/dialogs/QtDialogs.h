#pragma once
// The dialog seam over the module's Qt dialogs, for a host that runs a Qt
// application; questions still go through the machine's message box.
// Thread: the GUI thread.

#include "DialogSeam.h"

namespace relaycfg {

class QtDialogs final : public DialogSeam {
 public:
  bool runJournal(JournalDialogValues& values) override;
  bool runSync(SyncDialogLogic& dialog) override;
  bool runLink(LinkDialogLogic& dialog) override;
  bool runSensor(SensorDialogLogic& dialog) override;
  bool runCameras(CameraListLogic& dialog) override;
  int message(const std::string& text, const std::string& caption, unsigned flags) override;
};

// Makes QtDialogs the seam while a Qt application exists.
void useQtDialogsWhenAvailable();

}  // namespace relaycfg
