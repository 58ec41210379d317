/*
 * Shows the free cameras and the device's cameras as two tables and lets buttons move selected
 * rows between them. The lists themselves live in the caller's CameraListLogic: a button hands it
 * the selected row numbers, and refresh() then redraws both tables and the days field from it. A
 * table row has the same number as its entry in the logic's list, and the selection code depends
 * on that.
 */
#include "CameraListDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace relaycfg {
namespace {

// The table starts without rows and is for display only: a click selects whole rows, several at a
// time, and cells cannot be edited.
QTableWidget* table(const QStringList& headings, const std::vector<int>& widths) {
  auto* t = new QTableWidget(0, static_cast<int>(headings.size()));
  t->setHorizontalHeaderLabels(headings);
  for (size_t i = 0; i < widths.size(); ++i) t->setColumnWidth(static_cast<int>(i), widths[i]);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->verticalHeader()->hide();
  return t;
}

// The row must already exist, so callers set the row count first. The table owns the new items and
// deletes the ones they replace.
void setRow(QTableWidget* t, int row, const QStringList& cells) {
  for (int c = 0; c < cells.size(); ++c) t->setItem(row, c, new QTableWidgetItem(cells[c]));
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CameraListDialog::CameraListDialog(CameraListLogic& logic, QWidget* parent)
    : ColoredDialog(parent), logic_(logic) {
  setWindowTitle(text(27));
  left_ = table({text(28), text(29)}, {50, 120});
  right_ = table({text(28), text(29), text(30), text(31)}, {50, 85, 120, 50});
  name(left_, 7142);
  name(right_, 7143);
  auto* toRight = new QPushButton("->");
  auto* toLeft = new QPushButton("<-");
  days_ = digitsEdit(3, q(logic_.daysText));
  ownField(days_);
  name(days_, 7146);
  captions_ = new QCheckBox(text(34));
  captions_->setChecked(logic_.captions);
  name(captions_, 7147);
  auto* setSelected = new QPushButton(text(32));
  name(setSelected, 7148);
  auto* ok = new QPushButton(text(33));
  auto* cancel = new QPushButton(text(18));
  auto* grid = new QGridLayout(this);
  grid->addWidget(left_, 0, 0, 4, 1);
  grid->addWidget(toRight, 1, 1);
  grid->addWidget(toLeft, 2, 1);
  grid->addWidget(right_, 0, 2, 4, 2);
  grid->addWidget(new QLabel(text(30)), 4, 0);
  grid->addWidget(days_, 4, 1);
  grid->addWidget(captions_, 4, 2);
  grid->addWidget(setSelected, 5, 2);
  grid->addWidget(ok, 6, 2);
  grid->addWidget(cancel, 6, 3);
  // The controls are read first because refresh() writes the days text back from the logic and
  // would otherwise undo what was typed. The rows that moveRight() returns are selected again
  // afterwards, since refresh() clears the selection.
  connect(toRight, &QPushButton::clicked, this, [this] {
    readControls();
    const std::set<size_t> still = logic_.moveRight(selectedRows(left_));
    refresh();
    for (size_t row : still)
      left_->selectionModel()->select(left_->model()->index(static_cast<int>(row), 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  });
  connect(toLeft, &QPushButton::clicked, this, [this] {
    logic_.moveLeft(selectedRows(right_));
    refresh();
  });
  connect(setSelected, &QPushButton::clicked, this, [this] {
    readControls();
    logic_.applyToSelected(selectedRows(right_));
    // The row numbers are taken before refresh() clears the selection, so the same cameras stay
    // marked for a further change.
    const std::set<size_t> rows = selectedRows(right_);
    refresh();
    for (size_t row : rows)
      right_->selectionModel()->select(right_->model()->index(static_cast<int>(row), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  refresh();
}

void CameraListDialog::readControls() {
  logic_.daysText = days_->text().toStdString();
  logic_.captions = captions_->isChecked();
}

// The selection is cleared first because the rows may stand for other cameras afterwards. Setting
// the row count drops surplus rows, and an empty list leaves an empty table.
void CameraListDialog::refresh() {
  days_->setText(q(logic_.daysText));
  left_->clearSelection();
  right_->clearSelection();
  left_->setRowCount(static_cast<int>(logic_.freeCameras().size()));
  for (size_t i = 0; i < logic_.freeCameras().size(); ++i)
    setRow(left_, static_cast<int>(i),
           {q(logic_.freeCameras()[i].number), q(logic_.freeCameras()[i].name)});
  right_->setRowCount(static_cast<int>(logic_.deviceCameras().size()));
  for (size_t i = 0; i < logic_.deviceCameras().size(); ++i) {
    const DeviceCamera& c = logic_.deviceCameras()[i];
    setRow(right_, static_cast<int>(i),
           {q(c.number), q(c.name), q(c.days), c.captions ? text(36) : QString()});
  }
}

// The set gives the logic each row once and in ascending order, whatever order the user clicked
// in.
std::set<size_t> CameraListDialog::selectedRows(const QTableWidget* t) {
  std::set<size_t> rows;
  for (const QModelIndex& index : t->selectionModel()->selectedRows())
    rows.insert(static_cast<size_t>(index.row()));
  return rows;
}

}  // namespace relaycfg
