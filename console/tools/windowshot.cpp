// Opens one console window against a database, offscreen, and saves a
// picture of it: for the demo and for engineers checking a layout.
//   windowshot --connection <ADO string with catalog> --languages <folder>
//              --window fOptions --out <file.png>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QTextStream>

#include "ado/Connection.h"
#include "uAppData.h"
#include "uGlobal.h"
#include "uOptions.h"
#include "ui18n.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"connection", "ADO connection string of the console's database.", "text"});
  parser.addOption({"languages", "The language folder of the console's texts.", "folder"});
  parser.addOption({"window", "The window to show (fOptions).", "name", "fOptions"});
  parser.addOption({"tab", "The tab to show first.", "index", "0"});
  parser.addOption({"out", "The PNG file to write.", "file"});
  parser.process(app);
  QTextStream err(stderr);

  setI18n(std::make_unique<Ti18n>("camrelay_m", parser.value("languages"), true));
  PatchDialogTexts(i18n(), false);
  Glb::InitGlobals(QDir::temp().filePath("windowshot"));
  AppData::LoadParams();

  platform::ado::Connection connection;
  QString error;
  if (!connection.open(parser.value("connection"), &error)) {
    err << "windowshot: cannot connect: " << error << "\n";
    return 1;
  }
  if (parser.value("window") != "fOptions") {
    err << "windowshot: unknown window " << parser.value("window") << "\n";
    return 2;
  }
  TfOptions form(connection.database());
  form.show();
  if (auto* tabs = form.findChild<QTabWidget*>()) tabs->setCurrentIndex(parser.value("tab").toInt());
  QApplication::processEvents();
  if (!form.grab().save(parser.value("out"), "PNG")) {
    err << "windowshot: cannot write " << parser.value("out") << "\n";
    return 1;
  }
  return 0;
}
