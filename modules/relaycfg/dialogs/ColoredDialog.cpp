/*
 * Gives the derived dialogs their colours, small control factories, numbered texts and a way to
 * turn down an OK. Controls are found again by the object name that name() builds from their id,
 * which is how refuse() reaches the one to focus.
 */
#include "ColoredDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QLineEdit>
#include <QPalette>

#include "DialogSeam.h"
#include "ModuleTexts.h"
#include "dialogs/Dialogs.h"

namespace relaycfg {

ColoredDialog::ColoredDialog(QWidget* parent) : QDialog(parent) {
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(157, 176, 210));
  setPalette(p);
  setAutoFillBackground(true);
}

void ColoredDialog::ownField(QLineEdit* edit) {
  QPalette p = edit->palette();
  // Active and inactive windows have separate colours, so both are set; otherwise the field could
  // change colour when the window loses focus.
  p.setColor(QPalette::Active, QPalette::Base, Qt::white);
  p.setColor(QPalette::Inactive, QPalette::Base, Qt::white);
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(212, 208, 200));
  edit->setPalette(p);
}

QString ColoredDialog::text(int id) { return QString::fromStdString(moduleText(id)); }

void ColoredDialog::name(QWidget* widget, int controlId) {
  widget->setObjectName(QStringLiteral("c%1").arg(controlId));
}

// The name must match the one name() builds, such as "c7142" for 7142. The search includes nested
// children and gives null for an unknown id.
QWidget* ColoredDialog::control(int controlId) const {
  return findChild<QWidget*>(QStringLiteral("c%1").arg(controlId));
}

QComboBox* ColoredDialog::combo(const QStringList& items) {
  auto* box = new QComboBox;  // parented when laid out
  box->addItems(items);
  return box;
}

QLineEdit* ColoredDialog::digitsEdit(int maxLength, const QString& value) {
  auto* edit = new QLineEdit(value);  // parented when laid out
  if (maxLength > 0) edit->setMaxLength(maxLength);
  // The pattern also accepts an empty field, so callers must expect empty text. The edit owns the
  // validator.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  return edit;
}

QDialogButtonBox* ColoredDialog::okCancel() {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Cancel)->setText(text(18));
  // accept() is virtual, so OK reaches the override of a derived dialog, which can check the input
  // and stay open.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  return buttons;
}

void ColoredDialog::refuse(int controlId, int textId, int captionId, bool error) {
  if (textId != 0)
    dialogs().message(moduleText(textId), moduleText(captionId),
                      error ? platform::dialogs::kMbIconError : platform::dialogs::kMbIconWarning);
  if (QWidget* w = control(controlId)) w->setFocus();
}

}  // namespace relaycfg
