#pragma once
// The widgets of the history panel's operations on the focused object: the
// toolbar buttons and actions, the side list of failures closed by hand,
// the device history below the grid and the device table beside it. Made
// and owned by TfView (the widgets are its children); the data are
// TViewActionsLogic's. GUI thread.

#include <QString>
#include <memory>

class QAction;
class QLabel;
class QSplitter;
class QTableWidget;
class QTimer;
class QToolButton;
class QWidget;
class TfrDateFilter;
namespace platform::grid {
class BandedModel;
class BandedView;
class VerticalGrid;
class VerticalGridModel;
}  // namespace platform::grid

struct TViewActionsUi {
  TViewActionsUi();
  ~TViewActionsUi();

  QAction* actForceClose = nullptr;
  QAction* actShowDetails = nullptr;
  QToolButton* tbForceClose = nullptr;
  QToolButton* tbShowDetails = nullptr;
  QToolButton* btShowFailClose = nullptr;
  QToolButton* tbFailDlg = nullptr;
  QToolButton* btDev = nullptr;
  QToolButton* btDevTbl = nullptr;
  QToolButton* sbExcell = nullptr;
  QToolButton* btFilterExt = nullptr;
  // The list of hand-closed failures, left of the grid.
  QSplitter* spFailClose = nullptr;
  QWidget* plFailClose = nullptr;
  TfrDateFilter* frDateFlr = nullptr;
  platform::grid::BandedView* gvItems = nullptr;
  std::unique_ptr<platform::grid::BandedModel> itemsModel;
  // The device history below the grid and the device table beside it.
  QSplitter* spGrid = nullptr;
  QWidget* plDev = nullptr;
  TfrDateFilter* frDateFilterDev = nullptr;
  QSplitter* spDev = nullptr;
  platform::grid::BandedView* gvDev = nullptr;
  std::unique_ptr<platform::grid::BandedModel> devModel;
  // The focused history row field by field, left of the history.
  platform::grid::VerticalGrid* vgDevRecord = nullptr;
  std::unique_ptr<platform::grid::VerticalGridModel> devRecordModel;
  QLabel* lbDevCount = nullptr;
  QLabel* lbDevTitle = nullptr;
  QTableWidget* vgDev = nullptr;
  QTimer* tmSynchDev = nullptr;
  QString exportFileName;
  bool locating = false;
};
