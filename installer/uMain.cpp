/*
 * Shows what TMainLogic decides and passes the operator's clicks back to it. The constructor
 * builds the widgets, lets FormCreate fill the logic's window state and copies that state onto
 * them; after that each click on btInstall goes through InstallClick and the state is copied
 * again. The rules stay out of the widgets: only the typed name travels from them to the logic.
 * The close timer, when the state asks for it, ends the dialog without the window being shown.
 */
#include "uMain.h"

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "uConnectDlg.h"

namespace schemaprep {

namespace {

constexpr int kCloseTimerMs = 2000;
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 185;

}  // namespace

TfMain::TfMain(const TCommandLine& line, QString scriptFolder, TConnectionDialog* dialog,
               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setObjectName("fMain");
  buildUi();
  // Parented to the window, as the data-link dialog was owned by it.
  if (dialog == nullptr) dialog = new TfConnectDlg(this);
  // The logic keeps a reference to the dialog. A dialog made here is a child of the window, and Qt
  // deletes the children after the window's own members are destroyed, so the logic is gone first.
  logic_ = std::make_unique<TMainLogic>(line, *dialog, std::move(scriptFolder));
  logic_->FormCreate();
  showState(true);
  if (logic_->State().closeTimer) CloseTimer->start();
}

TfMain::~TfMain() = default;

void TfMain::buildUi() {
  setWindowTitle("Установка базы данных");
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kMinWidth, kMinHeight);

  gbBase = new QGroupBox("База данных :", this);
  gbBase->setObjectName("gbBase");
  Label1 = new QLabel("Наименование :", gbBase);
  Label1->setObjectName("Label1");
  // The texts given in this method last only until the constructor's showState(true), which puts
  // the logic's texts over them.
  etBaseName = new QLineEdit("MonitorTrelm", gbBase);
  etBaseName->setObjectName("etBaseName");
  Label2 = new QLabel("Существующие\nбазы :", gbBase);
  Label2->setObjectName("Label2");
  lbDB = new QListWidget(gbBase);
  lbDB->setObjectName("lbDB");
  Label5 = new QLabel(gbBase);
  Label5->setObjectName("Label5");
  Label5->setWordWrap(true);
  QFont larger = Label5->font();
  larger.setPointSizeF(larger.pointSizeF() * 1.3);
  Label5->setFont(larger);
  Label4 = new QLabel(gbBase);
  Label4->setObjectName("Label4");
  Label4->setWordWrap(true);
  QFont bold = Label4->font();
  bold.setBold(true);
  Label4->setFont(bold);
  // The casts give the braced list one element type, which could not be deduced from the different
  // widget classes.
  for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(lbDB),
                     static_cast<QWidget*>(Label5), static_cast<QWidget*>(Label4)})
    w->hide();

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(Label1);
  nameRow->addWidget(etBaseName, 1);
  auto* listRow = new QHBoxLayout;
  listRow->addWidget(Label2, 0, Qt::AlignTop);
  listRow->addWidget(lbDB, 1);
  auto* group = new QVBoxLayout(gbBase);
  group->addLayout(nameRow);
  group->addWidget(Label5);
  group->addWidget(Label4);
  group->addLayout(listRow, 1);

  btCancel = new QPushButton("Не устанавливать", this);
  btCancel->setObjectName("btCancel");
  btInstall = new QPushButton("Установить", this);
  btInstall->setObjectName("btInstall");
  btInstall->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btCancel);
  buttons->addWidget(btInstall);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gbBase, 1);
  layout->addLayout(buttons);

  CloseTimer = new QTimer(this);
  CloseTimer->setObjectName("CloseTimer");
  CloseTimer->setSingleShot(true);
  CloseTimer->setInterval(kCloseTimerMs);

  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btInstall, &QPushButton::clicked, this, &TfMain::btInstallClick);
  connect(CloseTimer, &QTimer::timeout, this, [this] {
    logic_->CloseTimerTick();
    done(QDialog::Accepted);
  });
}

void TfMain::showState(bool initial) {
  const TWindowState& s = logic_->State();
  setWindowTitle(s.caption);
  gbBase->setTitle(s.groupCaption);
  Label1->setText(s.nameLabel);
  Label2->setText(s.listLabel);
  btCancel->setText(s.cancelCaption);
  btInstall->setText(s.installCaption);
  if (initial) etBaseName->setText(s.nameText);
  etBaseName->setVisible(s.nameVisible);
  Label1->setVisible(s.nameVisible);
  etBaseName->setEnabled(s.nameEnabled);
  Label4->setText(s.label4Text);
  Label4->setVisible(s.label4Visible);
  Label5->setText(s.label5Text);
  Label5->setVisible(s.label5Visible);
  Label2->setVisible(s.listVisible);
  lbDB->setVisible(s.listVisible);
  // Emptied first, or each click would append the same databases again.
  lbDB->clear();
  lbDB->addItems(s.databases);
  if (s.height > 0) resize(width(), s.height);
}

void TfMain::showUnlessTimed() {
  if (CloseTimer->isActive()) return;
  // On a free area of 1920 by 1040 the centre is (959, 519); a window of 400 by 185 has its own at
  // (199, 92), so its corner goes to (760, 427).
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
}

void TfMain::btInstallClick() {
  // Asked before InstallClick, which moves the logic on to the next click. That call blocks the
  // GUI thread, so pending events are processed once beforehand to let the wait cursor appear.
  const bool installing = logic_->NextClickInstalls();
  if (installing) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
  }
  const bool closes = logic_->InstallClick(etBaseName->text());
  if (installing) QApplication::restoreOverrideCursor();
  showState(false);
  if (closes) done(logic_->ExitCode() == 0 ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace schemaprep
