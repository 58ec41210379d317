#pragma once
// The control panel's legend ("fLegend2"): which icon stands for which alarm
// category and what the state colours mean, drawn with the panel's own
// pictures. Opened modally from the panel; made once and kept. GUI thread.

#include <QDialog>

#include "uView2Paint.h"

class QListWidget;

class TfLegend2 : public QDialog {
 public:
  TfLegend2(const view2::TIconPictures& pictures, QWidget* parent = nullptr);

  QListWidget* lbLegend() const { return lbLegend_; }
  QListWidget* lbColors() const { return lbColors_; }

 private:
  QListWidget* lbLegend_ = nullptr;
  QListWidget* lbColors_ = nullptr;
};
