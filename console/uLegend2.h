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

  // A line's picture at (4, 4) and its text from 30: the picture is drawn
  // no wider than 22 pixels (a wider one scaled down to that, keeping its
  // shape), so that a gap stays before the text.
  static constexpr int kPictureLeft = 4;
  static constexpr int kTextLeft = 30;
  static constexpr int kPictureWidth = 22;
  static QRect PictureRect(const QRect& line, const QSize& picture);

 private:
  QListWidget* lbLegend_ = nullptr;
  QListWidget* lbColors_ = nullptr;
};
