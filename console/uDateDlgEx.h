#pragma once
// The date-range dialog "fDateDlgEx" with its list of causes: the caller
// sets Caption, shows it modally and after OK reads Causes(), From() and
// To(). Rules in TDateDlgExLogic. Made with a parent; GUI thread.

#include <QDate>
#include <QDialog>
#include <QList>

#include "uDateDlgExLogic.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TdmBase;

class TfDateDlgEx : public QDialog {
 public:
  explicit TfDateDlgEx(TdmBase& dm, QWidget* parent = nullptr);

  // Shown at the top at the next showing, then cleared.
  QString Caption;

  QList<TDateDlgExLogic::TCause> Causes() const;
  QDate From() const;
  QDate To() const;

  QListWidget* slCauses() const { return slCauses_; }
  QLineEdit* etBd() const { return etBd_; }
  QLineEdit* etEd() const { return etEd_; }
  QPushButton* btOk() const { return btOk_; }
  QPushButton* btCancel() const { return btCancel_; }
  QLabel* plCpt() const { return plCpt_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildUi();

  QList<TDateDlgExLogic::TCause> causes_;
  QLabel* plCpt_ = nullptr;
  QListWidget* slCauses_ = nullptr;
  QLineEdit* etBd_ = nullptr;
  QLineEdit* etEd_ = nullptr;
  QPushButton* btOk_ = nullptr;
  QPushButton* btCancel_ = nullptr;
};
