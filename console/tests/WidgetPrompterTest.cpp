#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "uWidgetPrompter.h"
#include "ui18n.h"

namespace {

// Runs `act` on the modal dialog as soon as its event loop runs; the timer
// belongs to the test, so it never outlives it.
void whenModal(QTimer& timer, const std::function<void(QWidget*)>& act) {
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&timer, act] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer.stop();
      act(modal);
    }
  });
  timer.start();
}

TEST(WidgetPrompter, AMessageBoxUsesTheDialogTextsAndAnswersTheButtonPressed) {
  TWidgetPrompter prompter;
  QTimer timer;
  QString caption;
  QStringList buttons;
  whenModal(timer, [&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return modal->close(), void();  // the check below fails
    caption = box->windowTitle();
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(prompter.message(TMsgKind::Confirmation, "sure?", mbYes | mbNo), TModalResult::No);
  EXPECT_EQ(caption, dialogTexts().confirm);
  EXPECT_TRUE(buttons.contains(dialogTexts().yes));
  EXPECT_TRUE(buttons.contains(dialogTexts().no));
}

TEST(WidgetPrompter, TheInputBoxFollowsItsMaskAndKeepsTheValueOnCancel) {
  TWidgetPrompter prompter;
  QTimer timer;
  QString mask;
  whenModal(timer, [&](QWidget* modal) {
    auto* edit = modal->findChild<QLineEdit*>("edit");
    if (edit == nullptr) return modal->close(), void();  // the checks below fail
    mask = edit->inputMask();
    edit->setText("12ab34");
    for (QPushButton* b : modal->findChildren<QPushButton*>())
      if (b->text() == dialogTexts().ok) return b->click();
    modal->close();
  });
  QString value = "00";
  ASSERT_TRUE(prompter.input("caption", "prompt", value, "99-99;_"));
  EXPECT_EQ(mask, "99-99;_");
  EXPECT_EQ(value, "12-34") << "letters refused by the mask";

  QTimer cancelTimer;
  whenModal(cancelTimer, [](QWidget* modal) { modal->close(); });
  QString kept = "unchanged";
  EXPECT_FALSE(prompter.input("caption", "prompt", kept, QString()));
  EXPECT_EQ(kept, "unchanged");
}

}  // namespace
