#pragma once
// How the module's commands open their dialogs and ask their questions: one
// seam that tests replace with a scripted one, so that a command never
// blocks a test. The default asks through the machine's message box (which
// a test may script) and, where no dialog can be shown, answers Cancel.
// Thread: the platform's calling thread.

#include <string>

#include "CameraListLogic.h"
#include "LinkDialogLogic.h"
#include "SensorDialogLogic.h"
#include "SyncDialogLogic.h"

namespace relaycfg {

class DialogSeam {
 public:
  virtual ~DialogSeam() = default;
  // Each shows its dialog modally over the logic; true on OK.
  virtual bool runJournal(JournalDialogValues& values) = 0;
  virtual bool runSync(SyncDialogLogic& dialog) = 0;
  virtual bool runLink(LinkDialogLogic& dialog) = 0;
  virtual bool runSensor(SensorDialogLogic& dialog) = 0;
  virtual bool runCameras(CameraListLogic& dialog) = 0;
  // A message box (flags and answers as in winuser.h).
  virtual int message(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

// The seam in use.
DialogSeam& dialogs();
// Replaces the seam (borrowed; null restores the default).
void setDialogs(DialogSeam* seam);

}  // namespace relaycfg
