#include "uEditPopUpMenu.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "uEditPopUpMenuLogic.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uPrompter.h"
#include "ui18n.h"

namespace {

QAction* action(QObject* parent, const char* name, const QString& text) {
  auto* a = new QAction(text, parent);
  a->setObjectName(name);
  return a;
}

QToolButton* buttonFor(QWidget* parent, const char* name, QAction* a) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setDefaultAction(a);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // A tool button follows its action's state, but not whether it is shown.
  QObject::connect(a, &QAction::changed, b, [a, b] { b->setVisible(a->isVisible()); });
  return b;
}

QLineEdit* edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

}  // namespace

TfEditPopUpMenu::TfEditPopUpMenu(QWidget* parent)
    : QDialog(parent), logic_(std::make_unique<TEditPopUpMenuLogic>()) {
  setObjectName("fEditPopUpMenu");
  setWindowTitle(QString::fromUtf8("Меню..."));
  setModal(true);
  buildUi();
  Localize();
  showEditor(false);
  updateActions();
}

TfEditPopUpMenu::~TfEditPopUpMenu() = default;

void TfEditPopUpMenu::buildUi() {
  actAddRecord_ = action(this, "actAddRecord", "+");
  actEditRecord_ = action(this, "actEditRecord", "✎");
  actDeleteRecord_ = action(this, "actDeleteRecord", "−");
  actApplyNewRecord_ = action(this, "actApplyNewRecord", "OK");
  actCancelNewRecord_ = action(this, "actCancelNewRecord", "×");
  connect(actAddRecord_, &QAction::triggered, this, &TfEditPopUpMenu::actAddRecordExecute);
  connect(actEditRecord_, &QAction::triggered, this, &TfEditPopUpMenu::actEditRecordExecute);
  connect(actDeleteRecord_, &QAction::triggered, this, &TfEditPopUpMenu::actDeleteRecordExecute);
  connect(actApplyNewRecord_, &QAction::triggered, this,
          &TfEditPopUpMenu::actApplyNewRecordExecute);
  connect(actCancelNewRecord_, &QAction::triggered, this,
          &TfEditPopUpMenu::actCancelNewRecordExecute);

  auto* layout = new QVBoxLayout(this);
  tvMenu_ = new QTableWidget(0, 4, this);
  tvMenu_->setObjectName("tvMenu");
  tvMenu_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvMenu_->setSortingEnabled(false);
  tvMenu_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tvMenu_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tvMenu_->verticalHeader()->setVisible(true);
  tvMenu_->horizontalHeader()->setStretchLastSection(true);
  tvMenu_->setWordWrap(false);
  tvMenu_->setColumnWidth(0, 40);
  tvMenu_->setColumnWidth(1, 140);
  tvMenu_->setColumnWidth(2, 240);
  connect(tvMenu_, &QTableWidget::itemSelectionChanged, this, &TfEditPopUpMenu::updateActions);
  connect(tvMenu_, &QTableWidget::cellDoubleClicked, this, [this] { actEditRecord_->trigger(); });
  layout->addWidget(tvMenu_, 1);
  NavigatorPanel_ = buildNavigator();
  BottomPanel_ = buildEditPanel();
  layout->addWidget(NavigatorPanel_);
  layout->addWidget(BottomPanel_);
  resize(560, 320);
}

QWidget* TfEditPopUpMenu::buildNavigator() {
  auto* panel = new QWidget(this);
  panel->setObjectName("NavigatorPanel");
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(buttonFor(panel, "spAppend", actAddRecord_));
  row->addWidget(buttonFor(panel, "spEdit", actEditRecord_));
  row->addWidget(buttonFor(panel, "spDelete", actDeleteRecord_));
  row->addStretch(1);
  return panel;
}

QWidget* TfEditPopUpMenu::buildEditPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("BottomPanel");
  auto* form = new QFormLayout(panel);
  form->setContentsMargins(0, 0, 0, 0);
  edName_ = edit(panel, "edName");
  edPath_ = edit(panel, "edPath");
  edParams_ = edit(panel, "edParams");
  auto* path = new QWidget(panel);
  auto* pathRow = new QHBoxLayout(path);
  pathRow->setContentsMargins(0, 0, 0, 0);
  edPath_->setParent(path);
  pathRow->addWidget(edPath_, 1);
  edPathButton_ = new QToolButton(path);
  edPathButton_->setObjectName("edPathButton");
  edPathButton_->setText("…");
  connect(edPathButton_, &QToolButton::clicked, this, &TfEditPopUpMenu::edPathButtonClick);
  pathRow->addWidget(edPathButton_);
  form->addRow(new QLabel(panel), edName_);
  form->addRow(new QLabel(panel), path);
  form->addRow(new QLabel(panel), edParams_);
  auto* buttons = new QWidget(panel);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  row->addWidget(buttonFor(buttons, "spOk", actApplyNewRecord_));
  row->addWidget(buttonFor(buttons, "sbCancel", actCancelNewRecord_));
  form->addRow(buttons);
  for (QLineEdit* e : {edName_, edPath_, edParams_})
    connect(e, &QLineEdit::textChanged, this, &TfEditPopUpMenu::updateActions);
  return panel;
}

void TfEditPopUpMenu::Localize() {
  setWindowTitle(Txt(234));
  tvMenu_->setHorizontalHeaderLabels({Txt(428), Txt(429), Txt(430), Txt(431)});
  auto* form = static_cast<QFormLayout*>(BottomPanel_->layout());
  const int labels[] = {434, 430, 431};
  for (int r = 0; r < 3; ++r)
    static_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget())
        ->setText(Txt(labels[r]) + ":");
  actAddRecord_->setToolTip(Txt(432));
  actEditRecord_->setToolTip(Txt(889));
  actDeleteRecord_->setToolTip(Txt(433));
  actApplyNewRecord_->setToolTip(Txt(175));
  actCancelNewRecord_->setToolTip(Txt(176));
}

void TfEditPopUpMenu::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!logic_->Loaded()) LoadCommands();
}

void TfEditPopUpMenu::LoadCommands() {
  logic_->LoadCommands();
  showRows();
}

void TfEditPopUpMenu::showRows() {
  const auto& rows = logic_->Rows();
  tvMenu_->setRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    const TUserCommand& c = rows[size_t(r)];
    const QString cells[] = {QString::number(r + 1), c.caption, c.path, c.params};
    for (int col = 0; col < 4; ++col) tvMenu_->setItem(r, col, new QTableWidgetItem(cells[col]));
  }
  updateActions();
}

void TfEditPopUpMenu::showEditor(bool on) {
  NavigatorPanel_->setVisible(!on);
  BottomPanel_->setVisible(on);
}

void TfEditPopUpMenu::updateActions() {
  const bool selected = !tvMenu_->selectionModel()->selectedRows().isEmpty();
  actEditRecord_->setEnabled(selected);
  actDeleteRecord_->setVisible(selected);
  actApplyNewRecord_->setVisible(TEditPopUpMenuLogic::CanApply(edName_->text(), edPath_->text()));
}

void TfEditPopUpMenu::actAddRecordExecute() {
  showEditor(true);
  for (QLineEdit* e : {edName_, edPath_, edParams_}) e->clear();
  edName_->setFocus();
  logic_->BeginAdd();
}

void TfEditPopUpMenu::actEditRecordExecute() {
  TUserCommand values;
  if (!logic_->BeginEdit(tvMenu_->currentRow(), values)) return;
  showEditor(true);
  edName_->setText(values.caption);
  edPath_->setText(values.path);
  edParams_->setText(values.params);
}

void TfEditPopUpMenu::actApplyNewRecordExecute() {
  QString error;
  if (!logic_->Apply({edName_->text(), edPath_->text(), edParams_->text()}, error)) {
    LogAndShowError(FormatText(Glb::SharedText(190), {"TfEditPopUpMenu.actApplyNewRecord", error}));
    return;
  }
  showRows();
  for (QLineEdit* e : {edName_, edPath_, edParams_}) e->clear();
  showEditor(false);
}

void TfEditPopUpMenu::actCancelNewRecordExecute() { showEditor(false); }

void TfEditPopUpMenu::actDeleteRecordExecute() {
  const auto rows = tvMenu_->selectionModel()->selectedRows();
  if (rows.size() != 1) return;
  if (prompter().message(TMsgKind::Confirmation, Txt(235), mbOK | mbCancel) != TModalResult::OK)
    return;
  QString error;
  if (!logic_->Delete(rows.first().row(), error))
    LogAndShowError(FormatText(Glb::SharedText(190), {"TfEditPopUpMenu.actDeleteRecord", error}));
  showRows();
}

void TfEditPopUpMenu::edPathButtonClick() {
  const QString filter = QString("%1 (*.exe);;%2 (*)").arg(Txt(844), Txt(845));
  if (auto chosen = prompter().selectFile(Txt(843), filter, edPath_->text()))
    edPath_->setText(*chosen);
}
