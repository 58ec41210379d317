#pragma once
// The history panel ("fView"): one grid row per monitored object with its
// fixed columns and, to their right, a strip of time columns in which the
// object's failures are drawn, over the time window of the loaded data. A
// list window (TfRef) whose rows come from the panel's shared object table,
// rebuilt through the failure filter on every load. Made once by the form
// factory, shown and hidden by the main window, never closed by the
// operator. The data and the rules are TViewLogic's and TDraw's; this class
// builds the toolbar, the grid's columns and the status bar and routes the
// operator's actions and the panel's messages. GUI thread.

#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <QPointer>
#include <functional>
#include <memory>

#include "uForms.h"
#include "uRef.h"
#include "uViewLogic.h"
#include "uViewSettings.h"
#include "uCell.h"

class QAction;
class QComboBox;
class QMenu;
class QLabel;
class QLineEdit;
class QPainter;
class QStyleOptionViewItem;
class QTimer;
class QToolButton;
struct TCellPrm;
class TDraw;
class TfAtmFail;
class TfDateTime;
class TfFailDlg;
class TfLegend;
class TViewStatusBar;
class TViewActionsLogic;
struct TViewActionsUi;

// The panel's own messages (posted to itself).
namespace ViewMsg {
inline constexpr int kShift = 0x40B;        // wParam 1 forward, else back
inline constexpr int kFocusedCell = 0x40C;  // the focused cell was painted
inline constexpr int kGo2End = 0x40D;
inline constexpr int kSortByDuration = 0x40F;
inline constexpr int kDeviceGrid = 0x411;
inline constexpr int kScroll = 0x412;  // wParam 1 left, else right
inline constexpr int kFocusGrid = 0x41A;
}  // namespace ViewMsg

class TfView : public TfRef, public IHistoryPanel, public IFailDlgHost {
 public:
  explicit TfView(TdmBase& dm, QWidget* parent = nullptr);
  ~TfView() override;

  // IFailDlgHost
  QDateTime ReferenceLoadTime() const override { return viewLogic_->LoadTime(); }
  void SetLoadIndicator(bool on) override;
  void FocusGrid() override;
  void RowStateChanged(int acId, const TFailRowState& state) override;

  // IHistoryPanel
  void RefreshView(bool force) override { UpdateView(force); }
  void SetControlPanelRefresh(std::function<void()> refresh) override {
    LinkedRefresh = std::move(refresh);
  }

  void Init() override;
  void LoadParams() override;
  void PrepareView() override;
  void Localize() override;
  // The panel keeps its column widths under its own keys.
  bool StoreGrid(bool, QStringList&) override { return false; }

  // Reloads (the look-ups and the table) when forced or while auto-refresh
  // is down; failures are logged only.
  void UpdateView(bool force);
  // The table anew, then Start.
  void LoadObj(bool toEnd, bool rebuildColumns);
  // Filter, rows, states and time columns; only while the panel shows and
  // neither failure-decoding window does.
  void Start(bool toEnd, bool clearFocus, int atmId = -1);
  virtual void AfterLoad() {}
  virtual void SelectAtm2Table();
  // The control panel's refresh, bound by the main window; called after the
  // panel changes the ignore list.
  std::function<void()> LinkedRefresh;
  // Told once per object whose ignore state the operator toggled.
  std::function<void(int acId, bool ignoredShown)> OnIgnoreChanged;
  // Whether the control panel's failure-decoding window shows (the panel
  // does not load meanwhile); by default asked of the control panel.
  std::function<bool()> ControlPanelFailWindowShowing;
  // The panel's own failure-decoding window and last-problem dialog, made
  // at set-up; the object name the decoding window was opened for.
  TfAtmFail* FailWindow() const;
  TfFailDlg* FailDialog() const;
  QString FailObjectName;

  // Going to a date; an invalid one asks for it with the date-time dialog.
  void Go2Date(QDateTime t);
  void SetStatus();
  void SetCausesFailCount();
  void ShowCols();
  // The visible-fields list's ticks; an empty list leaves the last ticked.
  void SetVisibleFields(const QStringList& ticked);
  const QStringList& VisibleFields() const { return visibleFields_; }
  QStringList FieldCaptions() const;
  void LoadSettings(const QVariant& firstLoad, const QVariant& lastLoad);
  void SaveSettings();
  TViewState CurrentSettings() const;
  const QDateTime& CurCellTime() const { return curCellTime_; }
  void SetCurCellTime(const QDateTime& t);
  const std::vector<int>& CauseCounts() const { return causeCounts_; }
  TViewStatusBar* StatusBar() const { return statusBar_; }
  TfDateTime* DateTimeDialog() const;

  TViewLogic& ViewLogic() { return *viewLogic_; }
  TDraw& Draw() { return *draw_; }
  const TCellPrm& CellPrm() const { return *cellPrm_; }
  const view::TTimeWindow& Window() const { return window_; }
  const QDateTime& ViewStart() const { return viewStart_; }
  qint64 ScaleMs() const { return scaleMs_; }
  int Loads() const { return loads_; }
  QTimer* ReloadTimer() const { return tmReload_; }
  // The first time column of the grid's model.
  static constexpr int kFirstTimeColumn = view::kFixedColumns;

  // -- the operations on the focused object (uViewActions.cpp) --
  TViewActionsLogic& Actions() { return *actions_; }
  TViewActionsUi& ActionsUi() { return *actionsUi_; }
  void actForceCloseExecute();
  void actShowDetailsExecute();
  void btShowFailCloseClick(bool down);
  // Shows the last-problem dialog for the focused row.
  void tbFailDlgClick();
  void ApplyFilterItems();
  void ShowFailFocus();
  void btDevClick(bool down);
  void btDevTblClick(bool down);
  void LoadDevHistory();
  void sbExcellClick();
  void WMMsgDevGrid(int row, int record);
  // Opens the compound filter editor on cfId (nothing below 0).
  void FilterShow(int cfId);
  // A double click on a time cell opens the failure decoding for it.
  void StdEventViewDblClick(platform::grid::BandedView* view) override;
  bool FindSubString(platform::grid::BandedView* view) override;
  void GridExport(platform::grid::BandedView* view, int kind) override;
  // The visible fixed-column values of a record, each trimmed and followed
  // by "; ".
  QString GetVslColCpt(int record);

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void FormCreate();
  void buildToolBar();
  QWidget* buildToolBarLeft();
  void buildStatusBar();
  void LocalizeStatusBar();
  void buildColumns();
  void addTimeColumns();
  void applyTimeColumnWidths();
  void LoadPalette();
  void LoadColumnSettings();
  void fillVisibleFields();
  void cbVslFldsClickCheck(QAction* item);
  void cbFilterUpdate();
  void cbFilterChange();
  void btFilterClick();
  void btFltClick();
  void cbScaleChange();
  void tbGo2StartClick();
  void tbCutIgnoreClick();
  void tmReloadTimer();
  void WMMsgGo2End();
  void WMMsgNext(bool forward);
  void WMMsgViewHScroll(bool left);
  void WMMsgSortCol();
  void ScrollEvent(int action);
  void FocusFail();
  void OptionsChanged();
  void sortChanged();
  bool autoReview() const;
  bool mayLoad() const;
  bool failWindowShowing() const;
  bool controlPanelFailShowing() const;
  bool qRefFilterRecord(int record) const;
  bool drawCell(QPainter* p, const QStyleOptionViewItem& option, int record, int column);
  bool drawObjectCell(QPainter* p, const QStyleOptionViewItem& option, int record, int column);
  void captionColumns();
  void SetLastLoadTime(const QDateTime& t);
  void showWindowEnd();
  int idOf(int record);
  int focusedAtmId() const;
  int shownRecords() const;
  std::vector<int> filteredObjects();
  std::vector<int> selectedObjects();
  void guarded(const char* routine, const std::function<void()>& body, bool box = true);
  void buildActions();
  void localizeActions();
  void updateActions();
  void focusedRowChanged();
  void setupFailDialog();
  int focusedAcId();

  std::unique_ptr<TViewLogic> viewLogic_;
  std::unique_ptr<TCellPrm> cellPrm_;
  std::unique_ptr<TDraw> draw_;
  std::unique_ptr<TViewActionsLogic> actions_;
  std::unique_ptr<TViewActionsUi> actionsUi_;
  QPointer<TfLegend> legend_;
  QPointer<TfDateTime> dateTime_;
  QPointer<TfAtmFail> failWindow_;
  QPointer<TfFailDlg> failDialog_;
  std::vector<int> causeOrder_;
  std::vector<int> causeCounts_;
  int failingFiltered_ = 0;
  view::TTimeWindow window_ = view::FixedWindow();
  QDateTime viewStart_;
  QDateTime curCellTime_;
  qint64 scaleMs_ = 0;
  QStringList visibleFields_;
  QImage cleanTimePicture_;
  int loads_ = 0;
  int lastFilterItem_ = -1;
  int lastDurationItem_ = 0;
  int lastFocusColumn_ = -1;
  int lastFocusId_ = -1;
  bool nextRequested_ = false;
  bool previousRequested_ = false;
  bool justLoaded_ = false;
  bool sorting_ = false;
  bool settingsLoaded_ = false;

  QWidget* toolBar_ = nullptr;
  QToolButton* tbReload_ = nullptr;
  QToolButton* btAutoReview_ = nullptr;
  QToolButton* tbEnd_ = nullptr;
  QToolButton* tbGo2Start_ = nullptr;
  QToolButton* btGo2Date_ = nullptr;
  QComboBox* cbScale_ = nullptr;
  QToolButton* tbLegend_ = nullptr;
  QToolButton* tbCutIgnore_ = nullptr;
  QToolButton* tbIgnore_ = nullptr;
  QToolButton* btFilter_ = nullptr;
  QComboBox* cbFilter_ = nullptr;
  QToolButton* btFilterAbout_ = nullptr;
  QComboBox* cbDd_ = nullptr;
  QToolButton* btFlt_ = nullptr;
  QToolButton* btVslFlds_ = nullptr;
  QMenu* cbVslFlds_ = nullptr;
  QLabel* imCurTimeView_ = nullptr;
  QLineEdit* etFont_ = nullptr;
  TViewStatusBar* statusBar_ = nullptr;
  QTimer* tmReload_ = nullptr;
};

// Makes "fView" known to the form factory, over the data module dm.
void RegisterViewForm(TdmBase& dm);
