/*
 * Runs each settings dialog as a modal window over values that the caller owns, and reports true
 * only if it was accepted. The dialogs write to those values through references.
 */
#include "QtDialogs.h"

#include <QApplication>

#include "CameraListDialog.h"
#include "LinkDialog.h"
#include "SensorDialog.h"
#include "SyncDialog.h"
#include "dialogs/Dialogs.h"

namespace relaycfg {

bool QtDialogs::runJournal(JournalDialogValues& values) {
  JournalDialog d(values);
  return d.exec() == QDialog::Accepted;
}
bool QtDialogs::runSync(SyncDialogLogic& dialog) {
  SyncDialog d(dialog);
  return d.exec() == QDialog::Accepted;
}
bool QtDialogs::runLink(LinkDialogLogic& dialog) {
  LinkDialog d(dialog);
  return d.exec() == QDialog::Accepted;
}
bool QtDialogs::runSensor(SensorDialogLogic& dialog) {
  SensorDialog d(dialog);
  return d.exec() == QDialog::Accepted;
}
bool QtDialogs::runCameras(CameraListLogic& dialog) {
  CameraListDialog d(dialog);
  return d.exec() == QDialog::Accepted;
}
int QtDialogs::message(const std::string& text, const std::string& caption, unsigned flags) {
  return platform::dialogs::messageBox(text, caption, flags);
}

void useQtDialogsWhenAvailable() {
  // The static object outlives the call, so the registered pointer stays valid. Without an
  // application object, or with one that has no widgets, the cast gives null and the current seam
  // stays.
  static QtDialogs seam;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) setDialogs(&seam);
}

}  // namespace relaycfg
