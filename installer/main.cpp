// schemaprep, the database installer: the single-instance guard, the
// command line, texts and the one window, whose action sets the exit code.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "namedlocks/NamedMutex.h"
#include "uAnswerFile.h"
#include "uMain.h"
#include "uWidgetPrompter.h"
#include "ui18n.h"

namespace {

constexpr const char* kInstanceMutex = "SCHEMAPREP-{44E678F7-DA79-11d3-9FE9-006067718D04}";
constexpr int kUsageExitCode = 2;

// Does what the answer file says in the window, one step after another once
// the window shows; when the steps run out the window is closed as by an
// operator who leaves. A window that is not shown waits for its close timer.
void operate(schemaprep::TfMain& window, schemaprep::TAnswerFile& answers) {
  QTimer::singleShot(0, &window, [&window, &answers] {
    if (!window.isVisible()) return;
    using Action = schemaprep::TAnswerFile::TAction;
    const std::optional<Action> next = answers.NextAction();
    if (next && next->kind == Action::Picture) {
      if (!window.grab().save(next->value, "PNG")) window.reject();
      operate(window, answers);
      return;
    }
    QWidget* target = nullptr;
    if (next && next->kind == Action::Click) target = window.findChild<QPushButton*>(next->value);
    if (next && next->kind == Action::Name) target = window.findChild<QLineEdit*>("etBaseName");
    if (target == nullptr) {
      window.reject();
      return;
    }
    if (auto* button = qobject_cast<QPushButton*>(target)) button->click();
    if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->setText(next->value);
    operate(window, answers);
  });
}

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
  const QString transcript = qEnvironmentVariable("ZRN_PROMPT_TRANSCRIPT");
  TWidgetPrompter prompter;
  prompter.setTranscript(transcript);
  std::unique_ptr<schemaprep::TAnswerFile> answers;
  if (qEnvironmentVariableIsSet(schemaprep::kAnswerFileVariable)) {
    QString error;
    answers = schemaprep::TAnswerFile::Load(
        qEnvironmentVariable(schemaprep::kAnswerFileVariable), &error);
    if (!answers) {
      std::fprintf(stderr, "schemaprep: %s\n", error.toLocal8Bit().constData());
      return kUsageExitCode;
    }
    answers->setTranscript(transcript);
  }
  setPrompter(answers ? static_cast<TPrompter*>(answers.get()) : &prompter);
  setI18n(CreateInstallerI18n(args, QCoreApplication::applicationDirPath()));
  PatchDialogTexts(i18n(), true);

  int rc = 1;
  {
    // The scripts lie beside the program.
    schemaprep::TfMain fMain(line, QCoreApplication::applicationDirPath(), answers.get());
    QObject::connect(&fMain, &QDialog::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    fMain.showUnlessTimed();
    if (answers) operate(fMain, *answers);
    QApplication::exec();
    rc = fMain.ExitCode();
  }
  setPrompter(nullptr);
  setI18n(nullptr);
  return rc;
}
