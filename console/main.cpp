// camrelay_m, the operator console: texts, the single-instance guard, the
// data module and the main window, whose creation is the start-up.
#include <QApplication>
#include <memory>

#include "namedlocks/NamedMutex.h"
#include "uBase.h"
#include "uMain.h"
#include "uUpdate.h"
#include "uView2.h"
#include "uWidgetPrompter.h"
#include "ui18n.h"

namespace {

constexpr const char* kInstanceMutex = "CAMRELAY_M-{44E678F7-DA79-11d3-9FE9-006067718D04}";

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The hidden main window must not end the program when a dialog closes.
  QApplication::setQuitOnLastWindowClosed(false);

  setI18n(std::make_unique<Ti18n>("camrelay_m", QCoreApplication::applicationDirPath(), false));
  PatchDialogTexts(i18n(), false);
  TWidgetPrompter prompter;
  setPrompter(&prompter);

  // Held until the process ends: it names the running instance.
  auto instance = platform::locks::NamedMutex::create(kInstanceMutex, true);
  if (instance.alreadyExisted() || instance.lastError() == platform::locks::ERROR_ACCESS_DENIED) {
    setPrompter(nullptr);
    return 0;
  }
  if (instance.valid()) instance.release();

  LocalizeGridTexts(i18n());
  int rc = 0;
  {
    TdmBase dmBase;
    RegisterView2Form(dmBase);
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
