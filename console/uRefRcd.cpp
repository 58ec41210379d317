#include "uRefRcd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "grid/DataSet.h"
#include "grid/Navigator.h"
#include "grid/VerticalGrid.h"
#include "uProc.h"
#include "uRef.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {
QPointer<TfRefRcd>& shared() {
  static QPointer<TfRefRcd> editor;
  return editor;
}
}  // namespace

TfRefRcd::TfRefRcd(QWidget* parent) : QDialog(parent) {
  setObjectName("fRefRcd");
  buildUi();
}

TfRefRcd::~TfRefRcd() = default;

void TfRefRcd::buildUi() {
  setWindowTitle(Txt(867));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setMinimumHeight(200);
  auto* layout = new QVBoxLayout(this);
  vg_ = new pg::VerticalGrid(this);
  vg_->setObjectName("vg");
  vg_->setRowHeaderWidth(239);
  vg_->setErrorHandler([this](const QString& text) { showError(text); });
  vg_->setAutoSelect(false);
  // The editor's keys come here first, also from inside a cell's editor.
  vg_->setEnterHook(
      [this](Qt::KeyboardModifiers mods) { return FormKeyDown(Qt::Key_Return, mods); });
  layout->addWidget(vg_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  nav_ = new pg::Navigator(this);
  nav_->setObjectName("nav");
  for (auto b :
       {pg::Navigator::First, pg::Navigator::Prior, pg::Navigator::Next, pg::Navigator::Last,
        pg::Navigator::Insert, pg::Navigator::Delete, pg::Navigator::Edit, pg::Navigator::Refresh})
    nav_->setButtonVisible(b, false);
  nav_->setErrorHandler([this](const QString& text) { showError(text); });
  // What is typed and not entered, here or in the opener's grid and
  // inspector, goes into the edit before Post or Cancel acts on it, as the
  // click that brought the focus here would take it.
  nav_->setBeforeAction([this](pg::Navigator::Button) {
    if (auto* ref = dynamic_cast<TfRef*>(opener_.data())) return ref->TakeOpenEditors();
    return vg_->takeOpenEditor();
  });
  bottom->addWidget(nav_);
  layout->addLayout(bottom);
  resize(480, 360);
}

void TfRefRcd::showError(const QString& text) const { CPr::ShowError(text); }

void TfRefRcd::ShowFor(const pg::VerticalGridModel& inspector, QWidget* opener) {
  // What is typed here goes into the record it was typed for before the
  // rows show another window's.
  vg_->closeOpenEditor(true);
  opener_ = opener;
  rows_.clear();
  for (const pg::InspectorRow& r : inspector.rows()) rows_.addRow(r);
  rows_.setDataSet(inspector.dataSet());
  nav_->bind(nullptr, inspector.dataSet());
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  raise();
  // Bound once shown, so that the first row's editor opens visible.
  vg_->setGridModel(&rows_);
  if (!rows_.visibleRows().empty() && vg_->currentIndex().row() < 0)
    vg_->setCurrentIndex(vg_->model()->index(0, 0));
}

bool TfRefRcd::FormKeyDown(int key, Qt::KeyboardModifiers mods) {
  pg::DataSet* ds = rows_.dataSet();
  if (ds == nullptr) return false;
  QString error;
  const int shown = int(rows_.visibleRows().size());
  const bool lastRow = vg_->currentIndex().row() == shown - 1;
  const bool posting = (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) &&
                       lastRow && !(mods & Qt::AltModifier);
  // Down reaches us with the cell's editor still open: its value is part
  // of the record posted, as it is with Enter; a refused one posts nothing.
  if (posting && !vg_->takeOpenEditor()) return true;
  const bool browse = ds->isBrowse();
  if (posting && !browse) {
    if (!ds->post(&error) && !error.isEmpty()) showError(error);
    return true;
  }
  if (key == Qt::Key_Escape) {
    if (browse) {
      // What is typed here goes with the window.
      vg_->closeOpenEditor(false);
      close();
    } else {
      ds->cancel();
    }
    return true;
  }
  if (key == Qt::Key_Insert && !(mods & (Qt::ShiftModifier | Qt::ControlModifier)) && browse) {
    vg_->setFocus();
    if (!ds->insert(&error) && !error.isEmpty()) showError(error);
    return true;
  }
  if (key == Qt::Key_F2 && browse) {
    if (!ds->edit(&error) && !error.isEmpty()) showError(error);
    vg_->setFocus();
    return true;
  }
  return false;
}

void TfRefRcd::keyPressEvent(QKeyEvent* e) {
  if (!FormKeyDown(e->key(), e->modifiers())) QDialog::keyPressEvent(e);
}

void TfRefRcd::closeEvent(QCloseEvent* e) {
  // A close takes what is typed here: a refused text keeps the window (the
  // box said why, the focus back in its editor), where Escape gives it up.
  if (!vg_->takeOpenEditor()) return e->ignore();
  vg_->closeOpenEditor(true);
  rows_.clear();
  rows_.setDataSet(nullptr);
  vg_->setGridModel(&rows_);
  nav_->bind(nullptr, nullptr);
  QDialog::closeEvent(e);
}

TfRefRcd& RecordEditor(QWidget* anyWindow) {
  if (shared().isNull()) {
    QWidget* owner = nullptr;
    for (QWidget* w = anyWindow; w != nullptr; w = w->parentWidget()) owner = w;
    shared() = new TfRefRcd(owner);
  }
  return *shared();
}

TfRefRcd* RecordEditorIfMade() { return shared().data(); }
