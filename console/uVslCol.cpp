#include "uVslCol.h"

#include <QApplication>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui18n.h"

namespace {

constexpr int kNodeRole = Qt::UserRole;
constexpr int kColumnRole = Qt::UserRole + 1;

// The three tick images: not ticked, ticked, partly ticked.
QIcon tickImage(int image, const QStyle* style) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  QStyleOptionButton opt;
  opt.rect = pixmap.rect();
  opt.state = QStyle::State_Enabled | (image == 1   ? QStyle::State_On
                                       : image == 2 ? QStyle::State_NoChange
                                                    : QStyle::State_Off);
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p);
  return QIcon(pixmap);
}

// The tree: a press on an item's image toggles it; a drop asks the dialog.
class TVslTree : public QTreeWidget {
 public:
  explicit TVslTree(TfVslCol* dialog) : QTreeWidget(dialog), dialog_(dialog) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    if (item != nullptr) {
      const QRect r = visualItemRect(item);
      if (e->position().x() < r.left() + iconSize().width() + 6) {
        dialog_->ImageClicked(item);
        return;
      }
    }
    QTreeWidget::mousePressEvent(e);
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    QTreeWidgetItem* target = itemAt(e->position().toPoint());
    const bool ok =
        target && currentItem() &&
        dialog_->logic()->CanDrop(TfVslCol::NodeOf(currentItem()), TfVslCol::NodeOf(target));
    if (ok)
      e->acceptProposedAction();
    else
      e->ignore();
  }
  void dropEvent(QDropEvent* e) override {
    dialog_->DropOn(itemAt(e->position().toPoint()));
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
  }

 private:
  TfVslCol* dialog_;
};

}  // namespace

TfVslCol::TfVslCol(QWidget* parent) : QDialog(parent) {
  setObjectName("fVslCol");
  buildUi();
}

TfVslCol::~TfVslCol() = default;

void TfVslCol::buildUi() {
  setWindowTitle(Txt(528));
  auto* layout = new QVBoxLayout(this);
  tv_ = new TVslTree(this);
  tv_->setObjectName("tv");
  tv_->setHeaderHidden(true);
  tv_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tv_->setDragDropMode(QAbstractItemView::InternalMove);
  layout->addWidget(tv_);
  auto* buttons = new QHBoxLayout;
  auto add = [&](QPushButton*& b, const char* name, int text, void (TfVslCol::*slot)()) {
    b = new QPushButton(Txt(text), this);
    b->setObjectName(name);
    b->setFlat(true);
    b->setAutoDefault(false);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, slot);
  };
  add(btUnCheck_, "btUnCheck", 529, &TfVslCol::btUnCheckClick);
  add(btCheckAll_, "btCheckAll", 530, &TfVslCol::btCheckAllClick);
  add(btAdd_, "btAdd", 531, &TfVslCol::btAddClick);
  add(btDel_, "btDel", 532, &TfVslCol::btDelClick);
  layout->addLayout(buttons);
  resize(360, 420);
}

void TfVslCol::Load(platform::grid::BandedModel& view) {
  logic_ = std::make_unique<TVslColLogic>(view);
  refill();
}

void TfVslCol::ShowFor(platform::grid::BandedModel& view) {
  Load(view);
  exec();
}

TVslNode TfVslCol::NodeOf(const QTreeWidgetItem* item) {
  TVslNode n;
  if (item == nullptr) return n;
  n.band = item->data(0, kNodeRole).toInt();
  n.column = item->data(0, kColumnRole).toInt();
  n.caption = item->text(0);
  return n;
}

void TfVslCol::refill() {
  const std::optional<TVslNode> was = selectedNode();
  tv_->clear();
  if (!logic_) return;
  for (const TVslNode& band : logic_->Fill()) {
    auto* top = new QTreeWidgetItem(tv_, {band.caption});
    top->setData(0, kNodeRole, band.band);
    top->setData(0, kColumnRole, -1);
    top->setIcon(0, tickImage(band.image, style()));
    for (const TVslNode& c : band.children) {
      auto* child = new QTreeWidgetItem(top, {c.caption});
      child->setData(0, kNodeRole, c.band);
      child->setData(0, kColumnRole, c.column);
      child->setIcon(0, tickImage(c.image, style()));
      if (was && was->column == c.column && !was->isBand()) tv_->setCurrentItem(child);
    }
    if (was && was->isBand() && was->band == band.band) tv_->setCurrentItem(top);
  }
  tv_->expandAll();
}

std::optional<TVslNode> TfVslCol::selectedNode() const {
  if (tv_ == nullptr || tv_->currentItem() == nullptr) return std::nullopt;
  return NodeOf(tv_->currentItem());
}

void TfVslCol::ImageClicked(QTreeWidgetItem* item) {
  const TVslNode n = NodeOf(item);
  if (n.isBand())
    logic_->ToggleBand(n.band);
  else
    logic_->ToggleColumn(n.column);
  refill();
}

bool TfVslCol::DropOn(QTreeWidgetItem* target) {
  const std::optional<TVslNode> dragged = selectedNode();
  if (!dragged || target == nullptr || !logic_->CanDrop(*dragged, NodeOf(target))) return false;
  logic_->Drop(*dragged, NodeOf(target));
  refill();
  return true;
}

void TfVslCol::btUnCheckClick() {
  if (const auto n = selectedNode()) {
    logic_->UnCheckAll(n->band);
    refill();
  }
}

void TfVslCol::btCheckAllClick() {
  if (const auto n = selectedNode()) {
    logic_->CheckAll(n->band);
    refill();
  }
}

void TfVslCol::btAddClick() {
  if (logic_->AddBand()) refill();
}

void TfVslCol::btDelClick() {
  const auto n = selectedNode();
  if (logic_->DeleteBand(n ? &*n : nullptr)) refill();
}

void TfVslCol::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) close();
  QDialog::keyReleaseEvent(e);
}

void TfVslCol::done(int r) {
  if (logic_) logic_->Close();
  QDialog::done(r);
}

TfVslCol& VslColDialog(QWidget* anyWindow) {
  static QPointer<TfVslCol> shared;
  if (shared.isNull()) {
    QWidget* owner = nullptr;
    // The MDI area's top window is the main window; the dialog lives with it.
    for (QWidget* w = anyWindow; w != nullptr; w = w->parentWidget()) owner = w;
    shared = new TfVslCol(owner);
  }
  return *shared;
}
