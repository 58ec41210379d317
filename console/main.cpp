// camrelay_m, the operator console: the single-instance guard, texts, the
// data module and the main window, whose creation is the start-up.
#include <QApplication>
#include <memory>

#include "namedlocks/NamedMutex.h"
#include "uAlarm.h"
#include "uApplicationTexts.h"
#include "uVideodata.h"
#include "uBase.h"
#include "uCompoundFilter.h"
#include "uFailCount.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uRef.h"
#include "uRegistryCheck.h"
#include "uRequest.h"
#include "uUpdate.h"
#include "uView2.h"
#include "uView.h"
#include "uWidgetPrompter.h"
#include "ui18n.h"

namespace {

constexpr const char* kInstanceMutex = "CAMRELAY_M-{44E678F7-DA79-11d3-9FE9-006067718D04}";

}  // namespace

int main(int argc, char** argv) {
  // Taken before anything needs a display, so that a second start ends
  // silently wherever it is started. Held until the process ends: it names
  // the running instance.
  auto instance = platform::locks::NamedMutex::create(kInstanceMutex, true);
  if (instance.alreadyExisted() || instance.lastError() == platform::locks::ERROR_ACCESS_DENIED)
    return 0;
  if (instance.valid()) instance.release();

  QApplication app(argc, argv);
  // The hidden main window must not end the program when a dialog closes.
  QApplication::setQuitOnLastWindowClosed(false);

  // In place before the text loader, whose missing-file box must be seen.
  TWidgetPrompter prompter;
  prompter.setTranscript(qEnvironmentVariable("ZRN_PROMPT_TRANSCRIPT"));
  setPrompter(&prompter);
  // Texts, the connection and every setting come from the registry: a store
  // that cannot be read is said once, plainly, instead of empty questions.
  QString damaged;
  if (!CheckRegistryStores(damaged)) {
    Glb::InitGlobals(QCoreApplication::applicationFilePath());
    Glb::WriteLog(damaged, 1);
    prompter.message(TMsgKind::Error, damaged, mbOK);
    setPrompter(nullptr);
    return 1;
  }
  setI18n(std::make_unique<Ti18n>("camrelay_m", QCoreApplication::applicationDirPath(), false));
  TApplicationTexts texts;

  int rc = 0;
  {
    TdmBase dmBase;
    RegisterView2Form(dmBase);
    RegisterReferenceForms(dmBase);
    RegisterViewForm(dmBase);
    RegisterRequestForm(dmBase);
    RegisterAlarmForm(dmBase);
    RegisterVideodataForm(dmBase);
    RegisterCompoundFilterForm(dmBase);
    RegisterFailCountForm(dmBase);
    std::unique_ptr<TfMain> fMain;
    dmBase.SetUpdatePromptFactory([&fMain]() -> std::unique_ptr<TUpdatePrompt> {
      return std::make_unique<TfUpdate>(fMain.get());
    });
    fMain = std::make_unique<TfMain>(dmBase);
    if (fMain->FormCreate()) rc = QApplication::exec();
  }
  setPrompter(nullptr);
  setI18n(nullptr);
  return rc;
}
