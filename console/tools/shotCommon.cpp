#include "shotCommon.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>

#include "uBase.h"
#include "uMessages.h"

namespace shot {

void runEvents(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool openDatabase(TdmBase& dm, const QCommandLineParser& parser, QTextStream& err) {
  QString error;
  if (dm.Open(parser.value("connection"), &error)) return true;
  err << "windowshot: cannot connect: " << error << "\n";
  return false;
}

void sendFinishedStartUp(QWidget& form) {
  TWinMessageEvent finish(WinMsg::kMsg466, 0, 0);
  QCoreApplication::sendEvent(&form, &finish);
}

bool save(QWidget& form, const QString& file, QTextStream& err) {
  if (form.grab().save(file, "PNG")) return true;
  err << "windowshot: cannot write " << file << "\n";
  return false;
}

bool showAndSave(QWidget& form, int ms, const QString& file, QTextStream& err) {
  form.show();
  runEvents(ms);
  return save(form, file, err);
}

}  // namespace shot
