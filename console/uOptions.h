#pragma once
// The options dialog "fOptions": the operator's view settings and three
// database settings, applied through TOptionsLogic. Made once when first
// needed; the application (its parent, or the caller's unique_ptr) owns it;
// shown without being modal. GUI thread.

#include <QDialog>
#include <memory>

#include "uCmd.h"
#include "uOptionsLogic.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

class TfOptions : public QDialog, public TFormEntry {
 public:
  // db: the main connection.
  explicit TfOptions(QSqlDatabase db, QWidget* parent = nullptr);
  ~TfOptions() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildUi();
  void connectChanges();
  void FormShow();
  // Loads the controls; false after reporting a failure.
  bool loadControls();
  TOptionsValues controlValues() const;
  void setChanged(bool changed);
  // One apply; false when it failed with an error (already reported).
  bool apply();
  void btApplyClick();
  void btOkClick();
  void btForReqClick();

  std::unique_ptr<TOptionsLogic> logic_;

  QTabWidget* tabs_ = nullptr;
  QWidget* tsSystem_ = nullptr;
  QSpinBox* etNEXTCOLS = nullptr;
  QSpinBox* etVIEWCOLSCOUNT = nullptr;
  QSpinBox* etCOLWIDTH = nullptr;
  QSpinBox* etQUERYCOLS = nullptr;
  QSpinBox* etReload = nullptr;
  QSpinBox* etMaxCauseFails = nullptr;
  QLineEdit* etForReq = nullptr;
  QToolButton* btForReq = nullptr;
  QSpinBox* etErLg = nullptr;
  QCheckBox* cbTermo = nullptr;
  QGroupBox* gbStat = nullptr;
  QCheckBox* cbIsStat = nullptr;
  QLineEdit* etLastStat = nullptr;
  QSpinBox* etStatDay = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;
  QPushButton* btApply = nullptr;
};
