#include "uUpdate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui18n.h"

TfUpdate::TfUpdate(QWidget* centreOn, int countdown, int tickMs)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint),
      centreOn_(centreOn),
      countdown_(countdown) {
  buildUi();
  tmApply->setInterval(tickMs);
}

TfUpdate::~TfUpdate() = default;

void TfUpdate::buildUi() {
  setObjectName("fUpdate");
  setWindowTitle(QString::fromUtf8("Обновление базы"));
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(QString::fromUtf8("Требуется выполнить обновление базы"), this);
  Label1->setObjectName("Label1");
  layout->addWidget(Label1);
  auto* row = new QHBoxLayout;
  Label2 = new QLabel(QString::fromUtf8("с версии"), this);
  Label2->setObjectName("Label2");
  lbVer = new QLabel(this);
  lbVer->setObjectName("lbVer");
  row->addWidget(Label2);
  row->addWidget(lbVer, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  btCancel = new QPushButton(QString::fromUtf8("Не обновлять"), this);
  btCancel->setObjectName("btCancel");
  etCnt = new QLineEdit(this);
  etCnt->setObjectName("etCnt");
  etCnt->setReadOnly(true);
  buttons->addWidget(btCancel);
  buttons->addWidget(etCnt);
  layout->addLayout(buttons);
  plBot = new QWidget(this);
  plBot->setObjectName("plBot");
  auto* bottom = new QVBoxLayout(plBot);
  plUpdate = new QLabel(plBot);
  plUpdate->setObjectName("plUpdate");
  pb = new QProgressBar(plBot);
  pb->setObjectName("pb");
  pb->setRange(0, 100);
  bottom->addWidget(plUpdate);
  bottom->addWidget(pb);
  plBot->hide();
  layout->addWidget(plBot);
  tmApply = new QTimer(this);
  tmApply->setObjectName("tmApply");
  // FormCreate: the translated captions replace the built-in ones.
  setWindowTitle(Txt(492));
  Label1->setText(Txt(493));
  Label2->setText(Txt(494));
  connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
  connect(tmApply, &QTimer::timeout, this, [this] { tmApplyTimer(); });
}

void TfUpdate::StartCountdown() {
  etCnt->setText(QString::number(countdown_));
  tmApply->start();
}

void TfUpdate::tmApplyTimer() {
  --countdown_;
  etCnt->setText(QString::number(countdown_));
  if (countdown_ <= 0) {
    tmApply->stop();
    btCancel->setEnabled(false);
    btCancel->hide();
    etCnt->hide();
    plBot->show();
    decided(Go);
  }
}

void TfUpdate::btCancelClick() { decided(Refused); }

void TfUpdate::decided(int state) {
  if (state_ != Waiting) return;
  state_ = state;
  if (state == Refused) tmApply->stop();
  if (loop_) loop_->quit();
}

int TfUpdate::WaitForDecision(const QString& versions) {
  lbVer->setText(versions);
  adjustSize();
  if (centreOn_) move(centreOn_->geometry().center() - rect().center());
  show();
  StartCountdown();
  if (state_ == Waiting) {
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
  }
  // Only the program's end ends the loop from outside (the main window's
  // close ends every loop): that is a refusal, and the end goes on.
  if (state_ == Waiting) decided(Refused);
  return state_;
}

void TfUpdate::Step(const QString& text, int max) {
  plUpdate->setText(text);
  pb->setValue(0);
  pb->setMaximum(max);
  QCoreApplication::processEvents();
}

void TfUpdate::Progress() {
  pb->setValue(pb->value() + 1);
  QCoreApplication::processEvents();
}

void TfUpdate::Close() {
  tmApply->stop();
  state_ = Finished;
  close();
}

void TfUpdate::closeEvent(QCloseEvent* event) {
  // Closing while the countdown runs is a refusal; only the data module
  // closes the window for good.
  if (state_ == Waiting) decided(Refused);
  if (state_ == Finished)
    event->accept();
  else
    event->ignore();
}
