#include "uAtmFail.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "uCalendarEdit.h"
#include "uFormat.h"
#include "uGuarded.h"
#include "ui18n.h"

namespace {

enum { kColBd, kColEd, kColDd, kColCause, kColBars, kColumns };
constexpr int kRowRole = Qt::UserRole + 1;
const char* const kShown = "dd.MM.yyyy hh:mm:ss";

QColor toQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Every cell: the default brush, yellow on the selected row, window text;
// the bar column draws the row's bar instead of text.
class TFailCellDelegate : public QStyledItemDelegate {
 public:
  TFailCellDelegate(TfAtmFail& window) : QStyledItemDelegate(&window), window_(window) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    RunGuarded("TfAtmFail.gFailCustomDrawCell", [&] {
      const bool selected = option.state.testFlag(QStyle::State_Selected);
      p->fillRect(option.rect, selected ? QColor(Qt::yellow) : option.palette.base().color());
      if (index.column() != kColBars) {
        p->setPen(option.palette.color(QPalette::WindowText));
        p->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    index.data().toString());
        return;
      }
      const int row = index.data(kRowRole).toInt();
      const TFailBar bar = window_.Logic().Bar(row, option.rect.width());
      if (bar.state == TFailBar::Invalid) {
        window_.CloseAfterPaint();
        return;
      }
      if (bar.state != TFailBar::Draw) return;
      const QRect r(QPoint(option.rect.left() + bar.x0, option.rect.top() + bar.topOffset),
                    QPoint(option.rect.left() + bar.x1 - 1, option.rect.bottom()));
      p->fillRect(r, bar.silver ? QColor(192, 192, 192) : toQColor(bar.color));
    });
  }

 private:
  TfAtmFail& window_;
};

}  // namespace

TfAtmFail::TfAtmFail(TdmBase& dm, QWidget* parent)
    : QDialog(parent), logic_(std::make_unique<TAtmFailLogic>(dm)) {
  setObjectName("fAtmFail");
  buildUi();
  Localize();
}

TfAtmFail::~TfAtmFail() = default;

void TfAtmFail::buildUi() {
  resize(1150, 420);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  gFail_ = new QTreeWidget(this);
  gFail_->setObjectName("gFail");
  gFail_->setColumnCount(kColumns);
  gFail_->setRootIsDecorated(true);
  gFail_->setUniformRowHeights(true);
  gFail_->setSelectionBehavior(QAbstractItemView::SelectRows);
  gFail_->setItemDelegate(new TFailCellDelegate(*this));
  gFail_->header()->setStretchLastSection(false);
  gFail_->header()->setSortIndicatorShown(true);
  gFail_->header()->setSortIndicator(kColBd, Qt::AscendingOrder);
  const int widths[kColumns] = {170, 150, 110, 380, 300};
  for (int c = 0; c < kColumns; ++c) gFail_->setColumnWidth(c, widths[c]);
  layout->addWidget(gFail_);

  plBottom_ = new QWidget(this);
  plBottom_->setObjectName("plBottom");
  auto* bottom = new QHBoxLayout(plBottom_);
  lbStart_ = new QLabel(plBottom_);
  lbStart_->setObjectName("Label1");
  deStart_ = new QDateTimeEdit(plBottom_);
  deStart_->setObjectName("cxDateEdit");
  deStart_->setDisplayFormat(kShown);
  deStart_->setCalendarPopup(true);
  btPrev_ = new QPushButton("<<", plBottom_);
  btPrev_->setObjectName("btPrev");
  btNext_ = new QPushButton(">>", plBottom_);
  btNext_->setObjectName("btNext");
  for (QPushButton* b : {btPrev_, btNext_}) b->setAutoDefault(false);
  bottom->addWidget(lbStart_);
  bottom->addWidget(deStart_);
  bottom->addWidget(btPrev_);
  bottom->addWidget(btNext_);
  bottom->addStretch(1);
  layout->addWidget(plBottom_);
  plBottom_->hide();

  connect(btNext_, &QPushButton::clicked, this, [this] { UpdateMultiScr(true); });
  connect(btPrev_, &QPushButton::clicked, this, [this] { UpdateMultiScr(false); });
  // Only a date picked in the calendar starts the paging anew.
  SetCalendarOnly(deStart_, [this](const QDate& d) {
    StartDateChosen(QDateTime(d, deStart_->time()));
  });
}

void TfAtmFail::Localize() {
  setWindowTitle(objectName_.isEmpty() ? Txt(375) : Txt(375) + ": " + objectName_);
  lbStart_->setText(Txt(180));
  gFail_->setHeaderLabels({Txt(333), Txt(163), Txt(267), Txt(376), Txt(377)});
  if (logic_->FailCount() > 0) gFail_->headerItem()->setText(kColBars, logic_->BarCaption());
}

void TfAtmFail::SetData(const QString& objectName, int acId, bool paged, QWidget* owner,
                        const TCellPrm& palette, const QDateTime& displayTime, qint64 spanMs,
                        const QDateTime& windowStart, const TvFailAtm& fails) {
  RunGuarded("TfAtmFail.SetData", [&] {
    if (owner != nullptr && owner != parentWidget()) setParent(owner, windowFlags());
    plBottom_->setVisible(paged);
    objectName_ = objectName;
    closing_ = false;
    gFail_->clear();
    logic_->SetData(acId, palette, displayTime, spanMs, windowStart, fails);
    fillTree();
    Localize();
  });
}

void TfAtmFail::fillTree() {
  const auto& rows = logic_->Rows();
  std::vector<QTreeWidgetItem*> byId(rows.size() + 1, nullptr);
  for (int i = 0; i < int(rows.size()); ++i) {
    const TFailRow& r = rows[size_t(i)];
    QTreeWidgetItem* parent =
        r.parent > 0 && size_t(r.parent) < byId.size() ? byId[size_t(r.parent)] : nullptr;
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(gFail_);
    item->setText(kColBd, r.bd.toString(kShown));
    item->setText(kColEd, r.ed_checkend.isValid() ? r.ed_checkend.toString(kShown) : QString());
    item->setText(kColDd, r.dd);
    item->setText(kColCause, r.cause);
    item->setData(kColBars, kRowRole, i);
    if (size_t(r.id) < byId.size()) byId[size_t(r.id)] = item;
  }
  gFail_->expandAll();
}

void TfAtmFail::StartPaging(TCell& cellModel, const TFailPageKey& nextPageStart,
                            const QDateTime& firstPageStart) {
  btNext_->show();
  btPrev_->hide();
  logic_->StartPaging(cellModel, nextPageStart, firstPageStart);
  const QSignalBlocker quiet(deStart_);
  deStart_->setDateTime(firstPageStart);
}

void TfAtmFail::applyStep(const TAtmFailLogic::TStep& step) {
  if (step.showBack) btPrev_->setVisible(*step.showBack);
  if (step.showForward) btNext_->setVisible(*step.showForward);
  if (!step.done) return;
  const QDateTime now = logic_->DisplayTime();
  SetData(objectName_, logic_->AcId(), true, parentWidget(), *logic_->Palette(), now,
          step.pageStart.msecsTo(now), step.pageStart, logic_->CellModel()->GetFails());
}

void TfAtmFail::UpdateMultiScr(bool forward) {
  RunGuarded("TfAtmFail.UpdateMultiScr", [&] {
    applyStep(forward ? logic_->Forward() : logic_->Backward());
  });
}

void TfAtmFail::StartDateChosen(const QDateTime& start) {
  if (!logic_->Paging() || !isVisible()) return;
  RunGuarded("TfAtmFail.cxDateEditPropertiesChange", [&] {
    TCell& cell = *logic_->CellModel();
    const TCellPrm& palette = *logic_->Palette();
    const int acId = logic_->AcId();
    const QDateTime now = logic_->DisplayTime();
    const TAtmFailLogic::TPage page = logic_->LoadPage(cell, palette, acId, start, now, {});
    const bool paged = page.rows >= TAtmFailLogic::kPageRows;
    if (paged) StartPaging(cell, page.last, start);
    SetData(objectName_, acId, paged, parentWidget(), palette, now, start.msecsTo(now), start,
            cell.GetFails());
  });
}

void TfAtmFail::CloseAfterPaint() {
  if (closing_) return;
  closing_ = true;
  QTimer::singleShot(0, this, [this] {
    if (closing_) close();
  });
}

void TfAtmFail::hideEvent(QHideEvent* e) {
  logic_->ClearPageStack();
  QDialog::hideEvent(e);
}

void TfAtmFail::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  fitBarColumn();
}

void TfAtmFail::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (isVisible()) fitBarColumn();
}

void TfAtmFail::fitBarColumn() {
  int fixed = 0;
  for (int c = 0; c < kColBars; ++c) fixed += gFail_->columnWidth(c);
  gFail_->setColumnWidth(kColBars, std::max(20, gFail_->width() - fixed - 35));
}
