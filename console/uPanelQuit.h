#pragma once
// What the console's frameless panels share about closing: the operator
// cannot close them, the end of the program can. TQuitWatch tells whether
// the application is quitting (Qt asks every window to close then); a quit
// that another window refuses is over once the events already posted have
// run. Parented to its panel; GUI thread.

#include <QObject>

class TQuitWatch : public QObject {
 public:
  explicit TQuitWatch(QObject* parent);
  bool Quitting() const { return quitting_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool quitting_ = false;
};

// The activation of a panel restores the program's minimised windows.
void RestoreMinimizedWindows();
