#pragma once
// Test helper: real boxes, shown by the console's own prompter over the
// window it picks and answered by a script once they show, so that a box
// takes the activation away and gives it back as the operator's does.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "uPrompter.h"
#include "uWidgetPrompter.h"

class TBoxPrompter : public TPrompter {
 public:
  explicit TBoxPrompter(TScriptedPrompter& script) : script_(script) {}

  // Looked at with each box while it shows; the answer waits until it
  // returns true (the box is where it is looked for).
  std::function<bool(QMessageBox& box)> beforeAnswer;

  TModalResult message(TMsgKind kind, const QString& text, int buttons) override {
    const TModalResult answer = script_.message(kind, text, buttons);
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, &press, [this, &press, answer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Answered once it has the activation, as the operator answers it (a
      // window manager gives it a while after the box shows).
      if (box == nullptr || !box->isVisible() || !box->isActiveWindow()) return;
      if (beforeAnswer && !beforeAnswer(*box)) return;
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
