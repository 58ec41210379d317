// schemaprep, the database installer: the single-instance guard, the
// command line, texts and the one window, whose action sets the exit code.
#include <QApplication>
#include <QTextStream>
#include <cstdio>

#include "namedlocks/NamedMutex.h"
#include "uMain.h"
#include "uWidgetPrompter.h"
#include "ui18n.h"

namespace {

constexpr const char* kInstanceMutex = "SCHEMAPREP-{44E678F7-DA79-11d3-9FE9-006067718D04}";
constexpr int kUsageExitCode = 2;

}  // namespace

int main(int argc, char** argv) {
  // Taken before anything needs a display, as the console does; held until
  // the process ends.
  auto instance = platform::locks::NamedMutex::create(kInstanceMutex, true);
  if (instance.alreadyExisted() || instance.lastError() == platform::locks::ERROR_ACCESS_DENIED)
    return 0;
  if (instance.valid()) instance.release();

  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const schemaprep::TCommandLine line = schemaprep::ParseCommandLine(args);
  // Without a mode there is no language and no folder: nothing to show.
  if (line.kind == schemaprep::TCommandLine::Kind::Usage) {
    std::fputs(schemaprep::UsageText().toLocal8Bit().constData(), stderr);
    return kUsageExitCode;
  }

  QApplication app(argc, argv);
  TWidgetPrompter prompter;
  prompter.setTranscript(qEnvironmentVariable("ZRN_PROMPT_TRANSCRIPT"));
  setPrompter(&prompter);
  setI18n(CreateInstallerI18n(args, QCoreApplication::applicationDirPath()));
  PatchDialogTexts(i18n(), true);

  int rc = 1;
  {
    // The scripts lie beside the program.
    schemaprep::TfMain fMain(line, QCoreApplication::applicationDirPath());
    QObject::connect(&fMain, &QDialog::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    fMain.showUnlessTimed();
    QApplication::exec();
    rc = fMain.ExitCode();
  }
  setPrompter(nullptr);
  setI18n(nullptr);
  return rc;
}
