// The control panel's own alarm journal: a click or a double click on a lit
// alarm icon opens the journal of that object and category, the toolbar's
// journal button the journal of every object.
#include <QToolButton>

#include "uAlarm.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uGuarded.h"
#include "uTileGrid.h"
#include "uView2.h"
#include "uView2AlarmLogic.h"
#include "uView2Logic.h"
#include "uView2Paint.h"
#include "ui18n.h"

void TfView2::ConnectAlarmJournal() {
  connect(tbJournal_, &QToolButton::clicked, this, &TfView2::tbJournalClick);
}

TfAlarm* TfView2::AlarmWindow() {
  if (alarmWindow_ == nullptr) {
    alarmWindow_ = new TfAlarm(dm_, this);
    alarmWindow_->setWindowFlag(Qt::Window);
    alarmWindow_->resize(900, 520);
    OwnWindow(alarmWindow_);
  }
  return alarmWindow_;
}

void TfView2::DetailInfo() {
  RunGuarded("TfView2.DetailInfo", [this] {
    const size_t index = size_t(gv_->Row() * gv_->ColCount() + gv_->Col());
    if (index >= logic_->Tiles().size()) return;
    // A copy: the journal's reloads rebuild the tiles.
    const TATMParam tile = logic_->Tiles()[index];
    TConsoleGlobals& g = Globals();
    const QPoint m = gv_->MouseDown();
    hitPosition_ = view2::HitIcon(geometry_, g.IconColumns, g.IconRows,
                                  gv_->CellRect(gv_->Col(), gv_->Row()), m.x(), m.y());
    if (hitPosition_ == 0) {
      ShowAtmFail(tile);
      return;
    }
    const int k = view2::GetTypeGrAlarm(g.IconSlots, hitPosition_);
    if (const auto category = view2::AlarmCategory(tile, k))
      ShowAlarm(tile, category->values, category->causeFilter);
  });
}

void TfView2::ShowAlarm(const TATMParam& tile, const std::vector<qint32>& values,
                        const QString& causeFilter) {
  RunGuarded("TfView2.ShowAlarm", [&] {
    const QDateTime begin = view2::EarliestBegin(dm_, values);
    if (!begin.isValid()) return;
    TfAlarm* journal = AlarmWindow();
    journal->SetupForObject(tile.AcId, begin, causeFilter);
    journal->ShowModal();
    UpdateView();
  });
}

void TfView2::tbJournalClick() {
  RunGuarded("TfView2.tbJournalClick", [this] {
    TfAlarm* journal = AlarmWindow();
    journal->SetupJournal();
    journal->ShowModal();
    UpdateView();
  });
}

