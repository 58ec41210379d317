#pragma once
// The base of the module's dialogs (CamrelayColoredDialog): one colour
// scheme, the dialog background for the dialog and its labels, and the
// dialog's own edit fields white while enabled and grey while disabled. A
// modal QDialog owned by its caller's stack; Thread: the GUI thread.

#include <QDialog>
#include <QString>

class QWidget;
class QLineEdit;
class QComboBox;
class QDialogButtonBox;

namespace relaycfg {

class ColoredDialog : public QDialog {
 public:
  explicit ColoredDialog(QWidget* parent = nullptr);

 protected:
  // One of the dialog's own fields: the enabled and disabled field colours.
  static void ownField(QLineEdit* edit);
  // A text of the module by number.
  static QString text(int id);
  // A child named after its control id, for focus changes and tests.
  static void name(QWidget* widget, int controlId);
  QWidget* control(int controlId) const;
  static QComboBox* combo(const QStringList& items);
  // An edit that takes digits only (maxLength 0: no limit).
  static QLineEdit* digitsEdit(int maxLength, const QString& value = {});
  // OK and Cancel (text 18), wired to accept() and reject().
  QDialogButtonBox* okCancel();
  // Focus on a control and stay open; with a text id, show it first.
  void refuse(int controlId, int textId, int captionId, bool error);
};

}  // namespace relaycfg
