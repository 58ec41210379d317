#include "uWidgetPrompter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "uProc.h"
#include "ui18n.h"
#include "winpath/WinPath.h"

namespace {

struct TButtonMap {
  TMsgButton flag;
  QMessageBox::StandardButton standard;
  TModalResult result;
};

// In the order the buttons appear.
const TButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, TModalResult::Yes},
    {mbNo, QMessageBox::No, TModalResult::No},
    {mbOK, QMessageBox::Ok, TModalResult::OK},
    {mbCancel, QMessageBox::Cancel, TModalResult::Cancel},
    {mbAbort, QMessageBox::Abort, TModalResult::Abort},
    {mbRetry, QMessageBox::Retry, TModalResult::Retry},
    {mbIgnore, QMessageBox::Ignore, TModalResult::Ignore},
    {mbAll, QMessageBox::YesAll, TModalResult::All},
    {mbNoToAll, QMessageBox::NoToAll, TModalResult::NoToAll},
    {mbYesToAll, QMessageBox::YesToAll, TModalResult::YesToAll},
    {mbHelp, QMessageBox::Help, TModalResult::None},
};

QMessageBox::Icon iconOf(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Warning: return QMessageBox::Warning;
    case TMsgKind::Error: return QMessageBox::Critical;
    case TMsgKind::Information: return QMessageBox::Information;
    case TMsgKind::Confirmation: return QMessageBox::Question;
    case TMsgKind::Custom: return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

// A folder dialog that accepts a typed folder that does not exist yet,
// after asking, by creating it.
class TFolderDialog : public QFileDialog {
 public:
  TFolderDialog(QWidget* parent, const QString& start, TWidgetPrompter& asker)
      : QFileDialog(parent, QString(), start), asker_(asker) {
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    // The platform's own dialog would not let us ask before creating.
    setOption(QFileDialog::DontUseNativeDialog);
  }

  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && !files.first().isEmpty() && !QFileInfo(files.first()).exists()) {
      const QString folder = QDir::cleanPath(files.first());
      const QString question =
          QString::fromUtf8("Каталог «%1» не существует. Создать его?").arg(folder);
      if (asker_.message(TMsgKind::Confirmation, question, mbYes | mbNo) != TModalResult::Yes)
        return;
      if (!QDir().mkpath(folder)) return;
    }
    QFileDialog::accept();
  }

 private:
  TWidgetPrompter& asker_;
};

}  // namespace

namespace {

QWidget* stayOnTopShown(const QWidget* except) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != except && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint))
      return w;
  return nullptr;
}

// A box or a modal window shows above every stay-on-top window of the
// console, whichever window asked it: one owned by a plain window would
// stay under them, active but out of sight.
void keepAbove(QWidget& dialog) {
  if (stayOnTopShown(&dialog) != nullptr) dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace

QWidget* TWidgetPrompter::owner() const {
  if (parent_ != nullptr) return parent_;
  if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible())
    return active;
  // Between a box that closed and the next window the window manager
  // activates, none is active: a stay-on-top window is then in front.
  if (QWidget* onTop = stayOnTopShown(nullptr)) return onTop;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && qobject_cast<QMainWindow*>(w) != nullptr) return w;
  return nullptr;
}

void TWidgetPrompter::note(const QString& text) const { AppendToTranscript(transcript_, text); }

TModalResult TWidgetPrompter::message(TMsgKind kind, const QString& text, int buttons) {
  note(text);
  const TDialogTexts& texts = dialogTexts();
  QMessageBox box(iconOf(kind), texts.caption(kind), text, QMessageBox::NoButton, owner());
  if (kind == TMsgKind::Custom) box.setWindowTitle(QApplication::applicationDisplayName());
  QAbstractButton* first = nullptr;
  for (const TButtonMap& b : kButtons) {
    if ((buttons & b.flag) == 0) continue;
    QPushButton* button = box.addButton(b.standard);
    button->setText(texts.button(b.flag));
    if (first == nullptr) first = button;
  }
  if (first == nullptr) {
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    ok->setText(texts.ok);
  }
  keepAbove(box);
  box.exec();
  const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  for (const TButtonMap& b : kButtons)
    if (b.standard == pressed) return b.result;
  return TModalResult::Cancel;
}

bool TWidgetPrompter::input(const QString& caption, const QString& prompt, QString& value,
                            const QString& mask) {
  QDialog dialog(owner());
  dialog.setObjectName("InputQueryMask");
  dialog.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dialog);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* label = new QLabel(prompt, &dialog);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName("edit");
  edit->setMaxLength(255);
  if (!mask.isEmpty()) edit->setInputMask(mask);
  edit->setText(value);
  edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 41);
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* ok = buttons->addButton(dialogTexts().ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(dialogTexts().cancel, QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  edit->setFocus();
  keepAbove(dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  value = edit->text();
  return true;
}

std::optional<QString> TWidgetPrompter::selectFolder(const QString& start) {
  const QString nativeStart = start.isEmpty() ? QString() : CPr::NativePath(start);
  TFolderDialog dialog(owner(), nativeStart, *this);
  keepAbove(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = QDir::cleanPath(dialog.selectedFiles().first());
  return QString::fromStdString(platform::winpath::toWindows(chosen.toStdString()));
}

std::optional<QString> TWidgetPrompter::saveFile(const TSaveAsk& ask) {
  // "Html|*.html|Excel|*.xls" into Qt's "Html (*.html);;Excel (*.xls)".
  const QStringList parts = ask.filter.split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + " (" + parts[i + 1] + ")";
  QFileDialog dialog(owner());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  if (ask.filterIndex >= 1 && ask.filterIndex <= filters.size())
    dialog.selectNameFilter(filters[ask.filterIndex - 1]);
  dialog.setDefaultSuffix(ask.defaultExt);
  dialog.selectFile(ask.fileName);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  note(ask.fileName);
  keepAbove(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QFont> TWidgetPrompter::selectFont(const QFont& start) {
  QFontDialog dialog(start, owner());
  keepAbove(dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFont();
}

std::optional<QString> TWidgetPrompter::selectFile(const QString& title, const QString& filter,
                                                   const QString& start) {
  note(title);
  const QString nativeStart = start.isEmpty() ? QString() : CPr::NativePath(start);
  QFileDialog dialog(owner(), title, nativeStart, filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  keepAbove(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().first();
  return QString::fromStdString(
      platform::winpath::toWindows(QDir::cleanPath(chosen).toStdString()));
}
