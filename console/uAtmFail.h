#pragma once
// The failure decoding window ("fAtmFail"): one object's failures as a tree
// with their causes, devices and a bar per row, paged with a start date and
// "<<" / ">>" when the caller's query hit its row limit. Made by a panel
// (its parent, which owns it) on first use and reused; the panel shows it
// modally. GUI thread.
//
// How a caller opens it:
//   TAtmFailLogic::TPage p = w.Logic().LoadPage(cell, prm, acId, A, now, {});
//   if (p.rows < TAtmFailLogic::kPageRows)
//     w.SetData(name, acId, false, panel, prm, now, A.msecsTo(now), A, cell.GetFails());
//   else {
//     w.StartPaging(cell, p.last, A);
//     w.SetData(name, acId, true, panel, prm, now, A.msecsTo(now), A, cell.GetFails());
//   }
//   w.exec();

#include <QDialog>
#include <QPointer>
#include <memory>

#include "uAtmFailLogic.h"

class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TdmBase;

class TfAtmFail : public QDialog {
 public:
  explicit TfAtmFail(TdmBase& dm, QWidget* parent = nullptr);
  ~TfAtmFail() override;

  // Fills the tree. The owner becomes the window's parent when it is
  // another; the palette and the cell model stay borrowed from it.
  void SetData(const QString& objectName, int acId, bool paged, QWidget* owner,
               const TCellPrm& palette, const QDateTime& displayTime, qint64 spanMs,
               const QDateTime& windowStart, const TvFailAtm& fails);
  // Paging set up over the caller's cell model: ">>" shown, "<<" hidden,
  // the start date edit at the first page's start.
  void StartPaging(TCell& cellModel, const TFailPageKey& nextPageStart,
                   const QDateTime& firstPageStart);
  // ">>" (forward) and "<<".
  void UpdateMultiScr(bool forward);
  // A start date chosen in the calendar of the bottom panel.
  void StartDateChosen(const QDateTime& start);

  TAtmFailLogic& Logic() { return *logic_; }
  QTreeWidget* Tree() const { return gFail_; }
  void Localize();

  // The bar painting found a row whose record no longer holds: the window
  // closes once the paint is over.
  void CloseAfterPaint();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildUi();
  void fillTree();
  void fitBarColumn();
  void applyStep(const TAtmFailLogic::TStep& step);

  std::unique_ptr<TAtmFailLogic> logic_;
  QString objectName_;
  bool closing_ = false;

  QTreeWidget* gFail_ = nullptr;
  QWidget* plBottom_ = nullptr;
  QLabel* lbStart_ = nullptr;
  QDateTimeEdit* deStart_ = nullptr;
  QPushButton* btPrev_ = nullptr;
  QPushButton* btNext_ = nullptr;
};
