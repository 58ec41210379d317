#pragma once
// The about box "fAbout": the program, its version and who is working.
// Made once by the main window and shown modally; GUI thread.

#include <QDialog>

class TfAbout : public QDialog {
 public:
  explicit TfAbout(QWidget* parent = nullptr);
};
