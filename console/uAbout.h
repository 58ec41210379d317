#pragma once
// The about box "fAbout": the program, its version and who is working.
// Made once by the main window and shown modally; GUI thread.

#include <QDialog>
#include <QIcon>

// The console's own icon: the about box's picture, and every window's.
QIcon ProgramIcon();

class TfAbout : public QDialog {
 public:
  explicit TfAbout(QWidget* parent = nullptr);
};
