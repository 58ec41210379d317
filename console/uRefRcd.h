#pragma once
// fRefRcd: the one record editor the list windows share. It shows the
// focused row of the list window that opened it, field by field, with post
// and cancel, and closes with that window. Made on first use, parented to
// the main window. GUI thread.

#include <QDialog>
#include <QPointer>

#include "grid/VerticalGridModel.h"

namespace platform::grid {
class Navigator;
class VerticalGrid;
}  // namespace platform::grid

class TfRefRcd : public QDialog {
 public:
  explicit TfRefRcd(QWidget* parent = nullptr);
  ~TfRefRcd() override;

  // Copies the inspector's rows (their tags and options with them), takes
  // its data set and shows itself for opener.
  virtual void ShowFor(const platform::grid::VerticalGridModel& inspector, QWidget* opener);
  QWidget* Opener() const { return opener_; }
  platform::grid::VerticalGrid* vg() const { return vg_; }
  platform::grid::VerticalGridModel& rows() { return rows_; }
  platform::grid::Navigator* nav() const { return nav_; }
  // The keys of the editor; true when one was taken.
  bool FormKeyDown(int key, Qt::KeyboardModifiers mods);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildUi();
  void showError(const QString& text) const;

  platform::grid::VerticalGridModel rows_;
  platform::grid::VerticalGrid* vg_ = nullptr;
  platform::grid::Navigator* nav_ = nullptr;
  QPointer<QWidget> opener_;
};

// The shared record editor, made on first use with the main window as its
// parent; RecordEditorIfMade gives nullptr before that.
TfRefRcd& RecordEditor(QWidget* anyWindow);
TfRefRcd* RecordEditorIfMade();
