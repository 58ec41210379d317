// TfRef's menus: the grid header menu with the export, and the inspector's
// menu, which offers nothing.
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>

#include "grid/BandedView.h"
#include "grid/VerticalGrid.h"
#include "process/ShellOpen.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uGridExport.h"
#include "uGridMenu.h"
#include "uGridMenuLogic.h"
#include "uPrompter.h"
#include "uRef.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

// Shows a list window's menus, exports a grid to a file, and loads or saves the default layout of
// a section. GridExport asks for the path first, then whether to take just the selected rows,
// writes, and offers to open the result. Layout lines pass between storeSection and storer_, and a
// save ends with a command to the main window. The filter entry is chosen by kind + 1, so the
// order of the entries is tied to the export kinds.
constexpr const char* kExportFilter = "Html|*.html|Excel|*.xls|Xml|*.xml|Text|*.txt";

}  // namespace

void TfRef::SetupPopupMenu(int& flags) { flags = GridMenu::kListWindowFlags; }

QMenu* TfRef::HeaderMenu(pg::BandedView* view, int column) {
  TGridMenuContext context{view, column, this, this, menuFlags_};
  return BuildGridMenu(context, this);
}

void TfRef::popUpMenu(QMenu* menu, const QPoint& globalPos) {
  // The previous menu lives until the next one arrives, and deleteLater keeps it valid until
  // control is back in the event loop.
  if (popup_) popup_->deleteLater();
  popup_ = menu;
  // A menu that offers nothing is not shown.
  if (menu->actions().isEmpty()) return;
  menu->popup(globalPos);
}

void TfRef::GridExport(pg::BandedView* view, int kind) {
  const QString ext = TGridExport::Extension(kind);
  if (ext.isEmpty()) throw EConsoleError(FormatText(Txt(788), {"TfRef.GridExport"}));
  QString proposed = "table1";
  // After an export to /tmp/stock.html the next one proposes /tmp/stock, leaving the extension to
  // the kind chosen then.
  if (!exportFileName_.isEmpty()) {
    const QFileInfo last(exportFileName_);
    proposed = last.path() + "/" + last.completeBaseName();
  }
  const std::optional<QString> chosen =
      prompter().saveFile({kExportFilter, kind + 1, ext, proposed});
  if (!chosen) return;
  QString path = *chosen;
  if (QFileInfo(path).suffix().isEmpty()) path += "." + ext;
  exportFileName_ = path;
  pg::BandedModel& m = *view->bandedModel();
  bool selectedOnly = false;
  // The question makes sense from two selected records on; with fewer the whole table is written.
  if (m.selectedRecords().size() >= 2)
    selectedOnly = prompter().message(TMsgKind::Confirmation, Txt(789), mbYes | mbNo) ==
                   TModalResult::Yes;
  // Lets the screen repaint after the dialogs before the write holds up the GUI thread.
  QCoreApplication::processEvents();
  QString error;
  if (!TGridExport::Write(TGridExport::Table(m, windowTitle(), selectedOnly), kind, path,
                          &error)) {
    showError(error);
    return;
  }
  if (prompter().message(TMsgKind::Confirmation, Txt(216), mbYes | mbNo) != TModalResult::Yes)
    return;
  const auto opened = platform::process::openDocument(path.toStdString());
  if (!opened) showError(QString::fromStdString(opened.error));
}

bool TfRef::LoadDefaultLayout(const QString& section) {
  QStringList lines;
  // LoadDefault fills lines, and storeSection then applies them; true means reading into the
  // window, false in AskSaveDefaultLayout means collecting from it.
  return storer_ && storer_->LoadDefault(section, lines) && storeSection(section, true, lines);
}

bool TfRef::AskSaveDefaultLayout(const QString& section, int question) {
  if (!storer_) return false;
  if (prompter().message(TMsgKind::Confirmation, Txt(question), mbYes | mbNo) !=
      TModalResult::Yes)
    return false;
  QStringList lines;
  QString error;
  bool saved = storeSection(section, false, lines) && storer_->SaveDefault(section, lines, &error);
  if (saved) {
    // The defaults are the main window's to keep.
    TCmdWriteIniParam cmd(this, objectName(), storer_->DefaultsText(), QString(), QString());
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "fMain")
        if (auto* main = dynamic_cast<TFormEntry*>(w)) main->CmdExec(cmd);
    // CmdExec has run to its end here, so its result and error text replace those of the local
    // save.
    saved = cmd.Result;
    error = cmd.ErrorText;
  }
  if (!error.isEmpty()) showError(error);
  if (saved)
    prompter().message(TMsgKind::Information, Txt(761), mbOK);
  else
    prompter().message(TMsgKind::Error, Txt(762), mbOK);
  return saved;
}

QMenu* TfRef::InspectorMenu() {
  // Its items (expand, collapse, the default view) are hidden in every
  // window of this system.
  auto* menu = new QMenu(this);
  // With no actions in it, popUpMenu keeps this menu but does not show it.
  menu->setObjectName("pmVG");
  return menu;
}
