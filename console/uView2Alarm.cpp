// The control panel's tile clicks and its own alarm journal: a click or a
// double click on a lit alarm icon opens the journal of that object and
// category, the toolbar's journal button the journal of every object.
#include <QMouseEvent>
#include <QToolButton>

#include "uAlarm.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uTileGrid.h"
#include "uView2.h"
#include "uView2AlarmLogic.h"
#include "uView2Logic.h"
#include "uView2Paint.h"
#include "ui18n.h"

namespace {

template <typename F>
void reported(const char* routine, F&& f) {
  try {
    f();
  } catch (const EConsoleError& e) {
    LogAndShowError(FormatText(Txt(190), {routine, e.message()}));
  } catch (const std::exception& e) {
    LogAndShowError(FormatText(Txt(190), {routine, QString::fromUtf8(e.what())}));
  }
}

// Left clicks without Shift and double clicks on the tile grid.
class TTileClicks : public QObject {
 public:
  TTileClicks(QWidget* viewport, std::function<void()> onClick)
      : QObject(viewport), onClick_(std::move(onClick)) {
    viewport->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonDblClick ||
        e->type() == QEvent::MouseButtonRelease) {
      const auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::LeftButton && !(m->modifiers() & Qt::ShiftModifier)) onClick_();
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

void TfView2::ConnectAlarmJournal() {
  new TTileClicks(gv_->viewport(), [this] { DetailInfo(); });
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
  reported("TfView2.DetailInfo", [this] {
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
  reported("TfView2.ShowAlarm", [&] {
    const QDateTime begin = view2::EarliestBegin(dm_, values);
    if (!begin.isValid()) return;
    TfAlarm* journal = AlarmWindow();
    journal->SetupForObject(tile.AcId, begin, causeFilter);
    journal->ShowModal();
    UpdateView();
  });
}

void TfView2::tbJournalClick() {
  reported("TfView2.tbJournalClick", [this] {
    TfAlarm* journal = AlarmWindow();
    journal->SetupJournal();
    journal->ShowModal();
    UpdateView();
  });
}

void TfView2::ShowAtmFail(const TATMParam& tile) {
  // The failure decoding of the object opens here.
  (void)tile;
}
