#include "uVideodata.h"

#include <QAction>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "grid/BandedView.h"
#include "uFormat.h"
#include "uForms.h"
#include "uGlobal.h"
#include "uGuarded.h"
#include "uProc.h"
#include "uVideodataLogic.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

QStringList columnSpecifiers() {
  return {"fd_id,fd_id",
          "fail_date," + Txt(162) + ",0,0",
          "cause_name," + Txt(242) + ",0,0",
          "device_name," + Txt(170) + ",0,0",
          "status_id,status_id,1,0",
          "status_name," + Txt(247) + ",0,0",
          "watched," + Txt(895) + ",0,0"};
}


}  // namespace

TfVideodata::TfVideodata(TdmBase& dm, int acId, QWidget* parent)
    : TfRef(dm, "fVideodata", Txt(897), TVideodataLogic::SelectText(),
            QString("WHERE ac_id = %1").arg(acId), TVideodataLogic::OrderText(),
            columnSpecifiers(), {}, true, parent),
      files_(std::make_unique<TVideodataLogic>(dm, acId)) {
  auto* bar = new QWidget(this);
  bar->setObjectName("plActions");
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 0, 2, 0);
  actCancel_ = new QAction(this);
  actCancel_->setObjectName("actCancel");
  actWatch_ = new QAction(this);
  actWatch_->setObjectName("actWatch");
  actWatchAll_ = new QAction(this);
  actWatchAll_->setObjectName("actWatchAll");
  btCancel_ = new QToolButton(bar);
  btCancel_->setObjectName("btCancel");
  btCancel_->setDefaultAction(actCancel_);
  row->addWidget(btCancel_);
  row->addStretch(1);
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, bar);
  pupGrid_ = new QMenu(this);
  pupGrid_->setObjectName("pupGrid");
  pupGrid_->addAction(actWatch_);
  pupGrid_->addAction(actWatchAll_);
  pupGrid_->setDefaultAction(actWatch_);
  connect(actCancel_, &QAction::triggered, this, &TfVideodata::Cancel);
  connect(actWatch_, &QAction::triggered, this, [this] { Watch(false); });
  connect(actWatchAll_, &QAction::triggered, this, [this] { Watch(true); });
  logic().gv().addObserver([this](pg::BandedModel::Change) { updateActions(); });
  Localize();
}

TfVideodata::~TfVideodata() = default;

void TfVideodata::ShowForObject(TdmBase& dm, QWidget* owner, int acId) {
  TfVideodata form(dm, acId, owner);
  form.setWindowFlag(Qt::Window);
  form.setWindowModality(Qt::ApplicationModal);
  form.resize(800, 500);
  QEventLoop loop;
  form.loop_ = &loop;
  Glb::ShowOnScreen(&form);
  // The window hides when closed; the loop ends then, or with the program.
  if (form.isVisible()) loop.exec();
  form.loop_ = nullptr;
}

void TfVideodata::hideEvent(QHideEvent* e) {
  TfRef::hideEvent(e);
  // Not when minimised: the window is still open then.
  if (loop_ != nullptr && !isVisible()) loop_->quit();
}

int TfVideodata::OpenAlarmData(TdmBase& dm, int acId, int faaId) {
  TVideodataLogic files(dm, acId);
  int opened = 0;
  RunGuarded("TfVideodata.OpenAlarmData", [&] {
    const int fd = files.FirstFileOfAlarm(faaId);
    if (fd == 0) return;
    QStringList viewers, marks;
    opened = files.Watch(fd, true, &viewers, &marks);
    ReportWatchFailures(viewers, marks);
  });
  return opened;
}

void TfVideodata::ReportWatchFailures(const QStringList& viewers, const QStringList& marks) {
  // A viewer that does not start is not the operator's concern; it is logged.
  for (const QString& f : viewers) Glb::WriteLog(f, 1);
  for (const QString& f : marks) LogAndShowError(f);
}

void TfVideodata::PrepareView() {
  TfRef::PrepareView();
  RunGuarded("TfVideodata.MarkMissingFiles", [this] {
    if (files_->MarkMissingFiles() > 0) refreshKeepingPosition();
  });
  pg::BandedModel& m = logic().gv();
  if (const int c = m.columnIndex("fail_date"); c >= 0) {
    m.setGroupColumns({c});
    // Newest alarm first: a group column takes the direction of the sort.
    m.setSort(c, false);
    m.setColumnVisible(c, false);
  }
  if (const int c = m.columnIndex("status_id"); c >= 0) m.setColumnVisible(c, false);
  // Watched and cancelled files stay hidden until the operator changes the
  // grid's filter.
  if (const int c = m.columnIndex("status_name"); c >= 0) {
    QStringList hidden;
    for (int ds : {TVideodataLogic::kWatched, TVideodataLogic::kCancelled})
      if (const QString name = files_->StatusName(ds); !name.isEmpty()) hidden << name;
    m.setExcludedValues(c, hidden);
  }
  updateActions();
}

void TfVideodata::Localize() {
  TfRef::Localize();
  if (files_ == nullptr) return;
  setWindowTitle(files_->Caption());
  if (auto* title = findChild<QLabel*>("lbRefTitle")) title->setText(Txt(897));
  actCancel_->setText(Txt(894));
  actWatch_->setText(Txt(900));
  actWatch_->setToolTip(Txt(902));
  actWatchAll_->setText(Txt(901));
  actWatchAll_->setToolTip(Txt(903));
}

int TfVideodata::focusedInt(const char* field) const {
  auto& self = const_cast<TfVideodata&>(*this);
  const pg::DataSet& q = self.logic().qRef();
  // The grid's focus, not the data set's: on an alarm's group row the data
  // set keeps the file focused before.
  const int record = self.logic().gv().focusedRecord();
  if (!q.isOpen() || record < 0 || record >= q.recordCount()) return -1;
  const QVariant v = q.originalValue(record, field);
  return v.isNull() ? -1 : v.toInt();
}

void TfVideodata::updateActions() {
  if (files_ == nullptr) return;
  const int status = focusedInt("status_id");
  actCancel_->setEnabled(status == 0 || status == 1 || status == 3 || status == 4);
  const bool available = status == 2 || status == 5;
  actWatch_->setEnabled(available);
  bool several = false;
  // Any file row counts: the alarm's other files may be available.
  if (const int fd = focusedInt("fd_id"); fd >= 0) {
    try {
      several = files_->GetAlarmFiles(fd).size() > 1;
    } catch (const EConsoleError& e) {
      Glb::WriteLog(e.message(), 1);
    }
  }
  actWatchAll_->setEnabled(several);
}

void TfVideodata::refreshKeepingPosition() {
  QString error;
  if (!logic().qRef().refresh(&error)) CPr::ShowError(error);
  gv()->sync();
  updateActions();
}

void TfVideodata::Cancel() {
  if (!actCancel_->isEnabled()) return;
  QString error;
  if (!files_->SetCancelled(focusedInt("fd_id"), &error)) LogAndShowError(error);
  refreshKeepingPosition();
}

void TfVideodata::Watch(bool all) {
  if (!(all ? actWatchAll_ : actWatch_)->isEnabled()) return;
  RunGuarded("TfVideodata.Watch", [&] {
    QStringList viewers, marks;
    files_->Watch(focusedInt("fd_id"), all, &viewers, &marks);
    ReportWatchFailures(viewers, marks);
  });
  refreshKeepingPosition();
}

void TfVideodata::StdEventViewDblClick(pg::BandedView* view) {
  if (view == gv()) Watch(false);
}

void TfVideodata::StdEventViewMouseUp(pg::BandedView* view, QObject* where, const QPoint& at) {
  if (view == gv() && where == view->viewport()) {
    const QModelIndex cell = view->indexAt(at);
    if (cell.isValid()) view->setCurrentIndex(cell);
    updateActions();
    pupGrid_->popup(view->viewport()->mapToGlobal(at));
    return;
  }
  TfRef::StdEventViewMouseUp(view, where, at);
}

void RegisterVideodataForm(TdmBase& dm) {
  // Opened by name it shows no object until the panel asks for one.
  uForms::RegisterForm("fVideodata", [&dm]() -> QWidget* { return new TfVideodata(dm, 0); });
}
