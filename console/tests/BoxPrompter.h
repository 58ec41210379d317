#pragma once
// Test helper: real message boxes, shown over the active window as the
// console shows them and answered by a script with a click on the answer's
// button: a box takes the activation and the focus away as the operator's
// does. GUI thread.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "uPrompter.h"
#include "uWidgetPrompter.h"

class TBoxPrompter : public TPrompter {
 public:
  explicit TBoxPrompter(TScriptedPrompter& script) : script_(script) {}

  TModalResult message(TMsgKind kind, const QString& text, int buttons) override {
    const TModalResult answer = script_.message(kind, text, buttons);
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, &press, [&press, answer] {
      // Answered once it has the activation, as the operator answers it (a
      // window manager gives it a while after the box shows).
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible() || !box->isActiveWindow()) return;
      press.stop();
      QAbstractButton* button = box->button(standardOf(answer));
      if (button == nullptr && !box->buttons().isEmpty()) button = box->buttons().first();
      if (button != nullptr) button->click();
    });
    press.start();
    return TWidgetPrompter().message(kind, text, buttons);
  }
  bool input(const QString& caption, const QString& prompt, QString& value,
             const QString& mask) override {
    return script_.input(caption, prompt, value, mask);
  }
  std::optional<QString> selectFolder(const QString& start) override {
    return script_.selectFolder(start);
  }

 private:
  static QMessageBox::StandardButton standardOf(TModalResult r) {
    switch (r) {
      case TModalResult::Yes: return QMessageBox::Yes;
      case TModalResult::No: return QMessageBox::No;
      case TModalResult::Cancel: return QMessageBox::Cancel;
      default: return QMessageBox::Ok;
    }
  }
  TScriptedPrompter& script_;
};
