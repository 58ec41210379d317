#pragma once
// The control panel ("fView2"): a frameless window of tiles, one per
// monitored object, with the alarm icons of its categories, the toolbar with
// the filter bar, and the two timers that keep the tiles fresh. Made once by
// the form factory and kept for the program's life; shown and hidden by the
// main window, never closed. The windows it owns are closed when it hides.
// GUI thread.

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "uCmd.h"
#include "uForms.h"
#include "uView2Paint.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;
class TCell;
class TdmBase;
class TfLegend2;
class TTileGrid;
class TView2Logic;
class TfAlarm;
struct TATMParam;
class QMouseEvent;

class TfView2 : public QWidget, public TFormEntry, public IControlPanel {
 public:
  explicit TfView2(TdmBase& dm, QWidget* parent = nullptr);
  ~TfView2() override;

  // IControlPanel
  void ReProcessResolution() override;
  void SetFrameRate(int rate) override { CameraFps = rate; }
  void SetWarnBeforeLive(bool on) override { WarnBeforeLive = on; }
  void UpdateView() override;
  void ClearMarks() override;
  std::vector<TStartedProcess>& StartedProcesses() override { return ViewerProcesses; }
  void SetHistoryRefresh(std::function<void()> refresh) override;

  // A reload 3 seconds (or the interval set) after the last call.
  void RestartReload();
  void SetReloadInterval(int ms);
  void GridReSize();
  void cbFilterUpdate();
  bool IsFailWindowShowing() const;
  // A window of this panel, closed when the panel hides.
  void OwnWindow(QWidget* window);

  TView2Logic& Logic() { return *logic_; }
  TTileGrid* Grid() const { return gv_; }
  const view2::TTileGeometry& TileGeometry() const { return geometry_; }
  const view2::TIconPictures& Pictures() const { return pictures_; }
  int Reloads() const { return reloads_; }
  int HitPosition() const { return hitPosition_; }

  // The tile menu, the clicks, the marks and the ignore list. Menu items
  // and handlers name the object by its ac_id: a reload meanwhile may have
  // moved its tile, and a handler works on a copy of the tile.
  void gvMouseUp(QMouseEvent* e);
  void gvDblClick(QMouseEvent* e);
  void ToggleMark(int index);
  void ShowVideo(int acId, int camera);
  void RunExec(int acId, int command);
  void ShowVideoData(int acId);
  void EditPopUpMenu();
  void tbCutIgnoreClick();
  void tbIgnoreClick();
  void actShowDetailsExecute();
  void ShowRefs(int tag, const QString& caption);
  // The failure decoding of the tile's lit failures, shown modally.
  void ShowAtmFail(const TATMParam& tile);
  QDialog* FailWindow() const { return FailWindow_; }
  // The history panel's way to reload this panel.
  void LinkedUpdate() { UpdateView(); }
  // Called for every object whose ignore state the panel changed.
  std::function<void(TfView2& panel, int acId, bool showingIgnored)> OnIgnoreChanged;
  QMenu* PopupMenu() const { return PopupMenu_; }
  QDialog* MenuEditor() const { return MenuEditor_; }
  QWidget* RefWindow() const { return RefWindow_; }

  int CameraFps = 0;
  bool WarnBeforeLive = true;
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  std::vector<TStartedProcess> ViewerProcesses;

  // The panel's alarm journal (uView2Alarm.cpp).
  // The tile of the current cell: its lit alarm icon opens the journal of
  // that category, elsewhere the failure decoding of the object.
  void DetailInfo();
  void ShowAlarm(const TATMParam& tile, const std::vector<qint32>& values,
                 const QString& causeFilter);
  // The toolbar's journal of every object.
  void tbJournalClick();
  // The panel's own journal, made on first use.
  TfAlarm* AlarmWindow();

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void FormCreate();
  void buildUi();
  QWidget* buildToolBar();
  void Localize();
  void gvDrawCell(QPainter& p, int col, int row, const QRect& rect);
  void filterChange(const char* routine);
  void btFilterClick();
  void tbReloadClick();
  void tbLegendClick();
  void showData();
  void ConnectAlarmJournal();
  void installActions();
  void updateActions();
  bool copyTile(int acId, TATMParam& tile) const;
  int tileAt(QPoint p, QRect* rect = nullptr) const;
  void buildPopupMenu(const TATMParam& tile);
  void addUserCommands(int acId);

  TdmBase& dm_;
  std::unique_ptr<TView2Logic> logic_;
  std::unique_ptr<TCell> cell_;
  view2::TIconPictures pictures_;
  view2::TTileGeometry geometry_;
  QImage cleanTimePicture_;
  std::function<void()> historyRefresh_;
  std::vector<QPointer<QWidget>> owned_;
  std::unique_ptr<TfLegend2> legend_;
  QMenu* PopupMenu_ = nullptr;
  QPointer<QDialog> MenuEditor_;
  QPointer<QWidget> RefWindow_;
  QPointer<QDialog> FailWindow_;
  int hitPosition_ = 0;
  int reloads_ = 0;
  QPointer<TfAlarm> alarmWindow_;

  QWidget* plTop_ = nullptr;
  QLabel* plTopLeft_ = nullptr;
  QToolButton* btTables_ = nullptr;
  QMenu* tablesMenu_ = nullptr;
  QWidget* plRight_ = nullptr;
  QWidget* toolBar_ = nullptr;
  QToolButton* tbLegend_ = nullptr;
  QToolButton* tbShowDetails_ = nullptr;
  QToolButton* tbReload_ = nullptr;
  QToolButton* tbCutIgnore_ = nullptr;
  QToolButton* tbIgnore_ = nullptr;
  QToolButton* btFilter_ = nullptr;
  QComboBox* cbFilter_ = nullptr;
  QToolButton* btFilterAbout_ = nullptr;
  QComboBox* cbDd_ = nullptr;
  QToolButton* tbJournal_ = nullptr;
  QLabel* imCurTimeView_ = nullptr;
  QLineEdit* etFont_ = nullptr;
  TTileGrid* gv_ = nullptr;
  QTimer* tmReload_ = nullptr;
  QTimer* tmReloadCheck_ = nullptr;
};

// Makes "fView2" known to the form factory, over the data module dm.
void RegisterView2Form(TdmBase& dm);
