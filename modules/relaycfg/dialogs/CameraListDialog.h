#pragma once
// The camera list dialog (AddCamList) over its rules: two tables drawn from
// the caller's lists after every move. Modal, on the caller's stack;
// Thread: the GUI thread.

#include <set>

#include "CameraListLogic.h"
#include "ColoredDialog.h"

class QCheckBox;
class QLineEdit;
class QTableWidget;

namespace relaycfg {

class CameraListDialog final : public ColoredDialog {
 public:
  explicit CameraListDialog(CameraListLogic& logic, QWidget* parent = nullptr);

 private:
  void refresh();
  void readControls();
  static std::set<size_t> selectedRows(const QTableWidget* table);

  CameraListLogic& logic_;
  QTableWidget *left_ = nullptr, *right_ = nullptr;
  QLineEdit* days_ = nullptr;
  QCheckBox* captions_ = nullptr;
};

}  // namespace relaycfg
