#pragma once
// The pop-up editor of a memo cell: a framed box dropped below the cell
// with the cell's whole text, read-only when the cell is. It closes on Esc
// or a click outside; an editable one hands its text to the commit hook
// when it closes with a change. Made parented to the view's window. GUI
// thread.

#include <QFrame>
#include <functional>

class QPlainTextEdit;

namespace platform::grid {

class MemoPopup : public QFrame {
 public:
  explicit MemoPopup(QWidget* parent);

  void setText(const QString& text);
  QString text() const;
  void setReadOnly(bool on);
  bool isReadOnly() const;
  void setCommit(std::function<void(const QString&)> commit) { commit_ = std::move(commit); }
  // Drops down below the cell's rectangle (global coordinates), at least as
  // wide as the cell.
  void popup(const QRect& cellGlobal);
  QPlainTextEdit* editor() const { return memo_; }

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  QPlainTextEdit* memo_;
  QString shown_;
  std::function<void(const QString&)> commit_;
};

}  // namespace platform::grid
