/*
 * Commands reach their dialogs through dialogs(), which returns the seam set last or, when that is
 * null, a built-in one. The built-in seam answers Cancel to each dialog but still passes messages
 * to the platform's message box.
 */
#include "DialogSeam.h"

#include "dialogs/Dialogs.h"

namespace relaycfg {
namespace {

class HeadlessDialogs final : public DialogSeam {
 public:
  bool runJournal(JournalDialogValues&) override { return false; }
  bool runSync(SyncDialogLogic&) override { return false; }
  bool runLink(LinkDialogLogic&) override { return false; }
  bool runSensor(SensorDialogLogic&) override { return false; }
  bool runCameras(CameraListLogic&) override { return false; }
  int message(const std::string& text, const std::string& caption, unsigned flags) override {
    return platform::dialogs::messageBox(text, caption, flags);
  }
};

HeadlessDialogs& headless() {
  static HeadlessDialogs seam;
  return seam;
}

// Borrowed: a seam must outlive its use here or be reset with null first.
DialogSeam* current = nullptr;

}  // namespace

DialogSeam& dialogs() { return current != nullptr ? *current : headless(); }
void setDialogs(DialogSeam* seam) { current = seam; }

}  // namespace relaycfg
