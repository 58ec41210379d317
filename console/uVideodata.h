#pragma once
// The video data window ("fVideodata"): the exported pictures and clips of
// one object, grouped by alarm, newest first, opened in their viewers,
// marked watched or cancelled; files that vanished are marked missing when
// it opens. Shown modally from the control panel; the alarm journal opens
// one alarm's files without showing it. The rules are TVideodataLogic's.
// GUI thread.

#include <QStringList>
#include <memory>

#include "uRef.h"

class QAction;
class QEventLoop;
class QMenu;
class QToolButton;
class TVideodataLogic;

class TfVideodata : public TfRef {
 public:
  // The window of one object (0: none, for an alarm's files alone).
  TfVideodata(TdmBase& dm, int acId, QWidget* parent = nullptr);
  ~TfVideodata() override;

  // Makes the window for the object, shows it modally and frees it.
  static void ShowForObject(TdmBase& dm, QWidget* owner, int acId);
  // Opens every file of the alarm, without a window; the files opened.
  static int OpenAlarmData(TdmBase& dm, int acId, int faaId);

  void PrepareView() override;
  void Localize() override;
  void StdEventViewDblClick(platform::grid::BandedView* view) override;
  void StdEventViewMouseUp(platform::grid::BandedView* view, QObject* where,
                           const QPoint& at) override;

  void Cancel();
  void Watch(bool all);
  // Enables the actions for the focused row.
  void updateActions();
  TVideodataLogic& Files() { return *files_; }

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  void refreshKeepingPosition();
  // Viewers that did not start are logged; failed marks are also shown.
  static void ReportWatchFailures(const QStringList& viewers, const QStringList& marks);
  int focusedInt(const char* field) const;

  std::unique_ptr<TVideodataLogic> files_;
  QAction* actCancel_ = nullptr;
  QAction* actWatch_ = nullptr;
  QAction* actWatchAll_ = nullptr;
  QMenu* pupGrid_ = nullptr;
  QToolButton* btCancel_ = nullptr;
  QEventLoop* loop_ = nullptr;  // ShowForObject's, while it runs
};

void RegisterVideodataForm(TdmBase& dm);
