#include "uCalendarEdit.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace {

class TCalendarOnly : public QObject {
 public:
  TCalendarOnly(QDateTimeEdit* edit, std::function<void(const QDate&)> picked)
      : QObject(edit), edit_(edit), picked_(std::move(picked)) {
    // Made first: making the pop-up tells the edit of a new child.
    QCalendarWidget* calendar = edit->calendarWidget();
    popup_ = calendar->window();
    popup_->installEventFilter(this);
    edit->installEventFilter(this);
    if (auto* line = edit->findChild<QLineEdit*>()) line->installEventFilter(this);
    // The pop-up takes the date and closes before these are told.
    connect(calendar, &QCalendarWidget::clicked, this, &TCalendarOnly::pick);
    connect(calendar, &QCalendarWidget::activated, this, &TCalendarOnly::pick);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == popup_) {
      if (e->type() == QEvent::Show) opened();
      if (e->type() == QEvent::Hide) closed();
      return false;
    }
    return refused(e);
  }

 private:
  static bool refused(QEvent* e) {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        // Moving the focus on and leaving the window stay the keyboard's.
        const int key = static_cast<QKeyEvent*>(e)->key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Escape &&
               key != Qt::Key_Return && key != Qt::Key_Enter;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
        // The middle button pastes the selection.
        return static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton;
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }
  void opened() {
    before_ = edit_->dateTime();
    pickedSinceOpen_ = false;
  }
  void closed() {
    // A pick is told after the pop-up has gone: decide once it has been.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (pickedSinceOpen_ || popup_->isVisible()) return;
          const QSignalBlocker quiet(edit_);
          edit_->setDateTime(before_);
        },
        Qt::QueuedConnection);
  }
  void pick(QDate date) {
    pickedSinceOpen_ = true;
    if (edit_->date() != date) {
      const QSignalBlocker quiet(edit_);
      edit_->setDate(date);
    }
    if (picked_) picked_(date);
  }

  QDateTimeEdit* edit_;
  QWidget* popup_ = nullptr;  // the edit's
  std::function<void(const QDate&)> picked_;
  QDateTime before_;
  bool pickedSinceOpen_ = true;
};

}  // namespace

void SetCalendarOnly(QDateTimeEdit* edit, std::function<void(const QDate&)> picked) {
  new TCalendarOnly(edit, std::move(picked));
}
