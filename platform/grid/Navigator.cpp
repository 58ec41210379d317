#include "grid/Navigator.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

#include "grid/BandedView.h"
#include "grid/DataSet.h"

namespace platform::grid {

namespace {

struct ButtonDef {
  Navigator::Button button;
  const char* name;
  const char* glyph;
};

const ButtonDef kButtons[] = {
    {Navigator::First, "nbFirst", "|<"},  {Navigator::Prior, "nbPrior", "<"},
    {Navigator::Next, "nbNext", ">"},     {Navigator::Last, "nbLast", ">|"},
    {Navigator::Insert, "nbInsert", "+"}, {Navigator::Delete, "nbDelete", "-"},
    {Navigator::Edit, "nbEdit", "^"},     {Navigator::Post, "nbPost", "\u2713"},
    {Navigator::Cancel, "nbCancel", "x"}, {Navigator::Refresh, "nbRefresh", "\u21BB"},
};

}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  for (const ButtonDef& d : kButtons) {
    auto* b = new QToolButton(this);
    b->setObjectName(d.name);
    b->setText(QString::fromUtf8(d.glyph));
    b->setAutoRaise(true);
    // Like speed buttons: a click leaves the focus in the grid.
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    buttons_[d.button] = b;
    visible_[d.button] = true;
    const Button which = d.button;
    connect(b, &QToolButton::clicked, this, [this, which] { perform(which); });
  }
  updateButtons();
}

void Navigator::bind(BandedView* view, DataSet* dataSet) {
  view_ = view;
  dataSet_ = dataSet;
  updates_.reset();
  if (dataSet_ != nullptr) {
    QPointer<Navigator> self(this);
    updates_ = dataSet_->subscribe([self] {
      if (!self.isNull()) self->updateButtons();
    });
  }
  updateButtons();
}

void Navigator::setButtonVisible(Button b, bool on) {
  visible_[b] = on;
  buttons_.at(b)->setVisible(on);
}

bool Navigator::buttonVisible(Button b) const { return visible_.at(b); }

void Navigator::updateButtons() {
  const bool open = dataSet_ != nullptr && dataSet_->isOpen();
  const bool browse = !open || dataSet_->isBrowse();
  const bool any = open && dataSet_->recordCount() > 0;
  for (Button b : {First, Prior, Next, Last}) buttons_[b]->setEnabled(any && browse);
  buttons_[Insert]->setEnabled(open);
  buttons_[Delete]->setEnabled(any);
  buttons_[Edit]->setEnabled(any && browse);
  buttons_[Post]->setEnabled(!browse);
  buttons_[Cancel]->setEnabled(!browse);
  // A refresh over an edit posts it, or gives it up when nothing changed.
  buttons_[Refresh]->setEnabled(open);
}

bool Navigator::move(Button b) {
  BandedModel* m = view_ ? view_->bandedModel() : nullptr;
  if (m == nullptr || m->rowCount() == 0) return false;
  int r = m->focusedRow();
  const int step = (b == Prior || b == Last) ? -1 : 1;
  r = b == First ? 0 : b == Last ? m->rowCount() - 1 : r + step;
  // Group rows are passed over in the direction of the move.
  while (r >= 0 && r < m->rowCount() && m->row(r).kind != BandedModel::Row::Data)
    r += (b == Last) ? -1 : (b == First ? 1 : step);
  if (r < 0 || r >= m->rowCount()) return false;
  // By its record: a post on the way out may place the rows anew.
  const int record = m->row(r).record;
  QString error;
  if (!dataSet_->setCurrent(record, &error)) {
    if (onError_ && !error.isEmpty()) onError_(error);
    return false;
  }
  m->focusRecord(record);
  return true;
}

bool Navigator::perform(Button b) {
  if (dataSet_ == nullptr || (before_ && !before_(b))) return false;
  QString error;
  bool ok = true;
  switch (b) {
    case First:
    case Prior:
    case Next:
    case Last:
      return move(b);
    case Insert:
      ok = dataSet_->insert(&error);
      break;
    case Delete:
      ok = dataSet_->remove(&error);
      break;
    case Edit:
      ok = dataSet_->edit(&error);
      break;
    case Post:
      ok = dataSet_->post(&error);
      break;
    case Cancel:
      dataSet_->cancel();
      break;
    case Refresh:
      ok = dataSet_->refresh(&error);
      break;
  }
  if (!ok && onError_ && !error.isEmpty()) onError_(error);
  updateButtons();
  return ok;
}

}  // namespace platform::grid
