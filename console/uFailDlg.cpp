#include "uFailDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "uAppData.h"
#include "uCmd.h"
#include "uDateTimeDlg.h"
#include "uGuarded.h"
#include "uPrompter.h"
#include "ui18n.h"

namespace {

constexpr int kChecks = 10;
const char* const kShown = "dd.MM.yyyy hh:mm:ss";
const char* const kShort = "dd.MM.yy hh:mm:ss";

// While its list is open only the actions the operator may choose are
// offered; otherwise every action, so that a stored one shows its name.
class TActionCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void(bool open)> refill;
  void showPopup() override {
    if (refill) refill(true);
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (refill) refill(false);
  }
};

TFormEntry* mainEntry() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "fMain")
      if (auto* entry = dynamic_cast<TFormEntry*>(w)) return entry;
  return nullptr;
}

QTableWidget* grid(QWidget* parent, const char* name, const QList<int>& captions) {
  auto* g = new QTableWidget(parent);
  g->setObjectName(name);
  g->setColumnCount(int(captions.size()));
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

void setCaptions(QTableWidget* g, const QList<int>& captions) {
  QStringList texts;
  for (int id : captions) texts << Txt(id);
  g->setHorizontalHeaderLabels(texts);
}

const QList<int> kLogCaptions = {214, 467, 383, 172};
const QList<int> kReqCaptions = {239, 469, 470, 471, 472, 247, 473, 465, 474, 475};

QString dateText(const QDateTime& t, const char* format) {
  return t.isValid() ? t.toString(format) : QString();
}

void fillCell(QTableWidget* g, int row, int col, const QString& text) {
  g->setItem(row, col, new QTableWidgetItem(text));
}

}  // namespace

TfFailDlg::TfFailDlg(TdmBase& dm, QWidget* parent)
    : QDialog(parent), logic_(std::make_unique<TFailDlgLogic>(dm)) {
  setObjectName("fFailDlg");
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  buildUi();
  Localize();
}

TfFailDlg::~TfFailDlg() {
  // The base class hides the list and takes the focus from the time editor
  // while this part is already gone.
  static_cast<TActionCombo*>(ivAction_)->refill = nullptr;
  disconnect(ivSolveTime_, nullptr, this, nullptr);
}

QWidget* TfFailDlg::buildInspector() {
  auto* iv = new QWidget(this);
  iv->setObjectName("iv");
  auto* form = new QFormLayout(iv);
  ivbd_ = new QLineEdit(iv);
  ivbd_->setObjectName("ivbd");
  ived_ex_ = new QLineEdit(iv);
  ived_ex_->setObjectName("ived_ex");
  for (QLineEdit* e : {ivbd_, ived_ex_}) e->setReadOnly(true);
  auto* solve = new QWidget(iv);
  auto* solveRow = new QHBoxLayout(solve);
  solveRow->setContentsMargins(0, 0, 0, 0);
  ivSolveTime_ = new TDateTimeEdit(solve, true);
  ivSolveTime_->setObjectName("ivSolveTime");
  btSolveNow_ = new QToolButton(solve);
  btSolveNow_->setObjectName("ivSolveTimeButton");
  btSolveNow_->setText("...");
  solveRow->addWidget(ivSolveTime_, 1);
  solveRow->addWidget(btSolveNow_);
  ivFailType_ = new QComboBox(iv);
  ivFailType_->setObjectName("ivFailType");
  auto* action = new TActionCombo(iv);
  action->setObjectName("ivAction");
  action->refill = [this](bool open) {
    // A stored action that may not be chosen is blank while the list is
    // open and shows again when it closes without a choice.
    QVariant current = ivAction_->currentData();
    if (!open && !current.isValid() && logic_->Record().oa_id) current = *logic_->Record().oa_id;
    const QSignalBlocker quiet(ivAction_);
    ivAction_->clear();
    ivAction_->addItem(QString(), QVariant());
    for (const TFailDlgChoice& a : open ? logic_->ChoosableActions() : logic_->Actions())
      ivAction_->addItem(a.name, a.id);
    ivAction_->setCurrentIndex(std::max(0, ivAction_->findData(current)));
  };
  ivAction_ = action;
  form->addRow(Txt(333), ivbd_);
  form->addRow(Txt(163), ived_ex_);
  form->addRow(Txt(465), solve);
  form->addRow(Txt(466), ivFailType_);
  form->addRow(Txt(467), ivAction_);
  return iv;
}

void TfFailDlg::buildUi() {
  resize(820, 600);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(buildInspector(), 1);
  auto* comment = new QGroupBox(Txt(383), this);
  comment->setObjectName("plComment");
  auto* commentLayout = new QVBoxLayout(comment);
  mComment_ = new QPlainTextEdit(comment);
  mComment_->setObjectName("mComment");
  // Tab moves on, as in every memo: a TAB typed here would be stored.
  mComment_->setTabChangesFocus(true);
  commentLayout->addWidget(mComment_);
  top->addWidget(comment, 1);
  layout->addLayout(top);

  layout->addWidget(new QLabel(Txt(868), this));
  gvOprLog_ = grid(this, "gvOprLog", kLogCaptions);
  layout->addWidget(gvOprLog_, 1);
  auto* requests = new QGroupBox(Txt(468), this);
  requests->setObjectName("plReq");
  auto* reqLayout = new QVBoxLayout(requests);
  reqLayout->addWidget(new QLabel(Txt(868), requests));
  gvReq_ = grid(requests, "gvReq", kReqCaptions);
  reqLayout->addWidget(gvReq_);
  layout->addWidget(requests, 1);

  auto* buttons = new QHBoxLayout;
  auto make = [&](const char* name) {
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  btClose_ = make("btClose");
  btRequest_ = make("btRequest");
  btShowReq_ = make("btShowReq");
  buttons->addStretch(1);
  btCancel_ = make("btCancel");
  btOk_ = make("btOk");
  layout->addLayout(buttons);

  tmWait_ = new QTimer(this);
  tmWait_->setSingleShot(true);
  tmWait_->setInterval(1000);
  connect(tmWait_, &QTimer::timeout, this, [this] { checkBaseState(); });

  connect(btSolveNow_, &QToolButton::clicked, this, [this] {
    logic_->SolveTimeNow();
    showRecord();
  });
  // Typing starts the edit, as the comment does; the time is read when
  // the editor is left or the edit is posted.
  connect(ivSolveTime_, &QLineEdit::textEdited, this, [this] {
    if (showing_ || logic_->ReadOnly()) return;
    btOk_->setEnabled(true);
    btCancel_->setEnabled(true);
  });
  connect(ivSolveTime_, &QLineEdit::editingFinished, this, [this] {
    if (!showing_ && takeTypedSolveTime()) showRecord();
  });
  connect(ivFailType_, &QComboBox::currentIndexChanged, this, [this] {
    if (showing_) return;
    const QVariant v = ivFailType_->currentData();
    logic_->SetFailType(v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt);
    showRecord();
  });
  connect(ivAction_, &QComboBox::activated, this, [this] {
    if (showing_) return;
    const QVariant v = ivAction_->currentData();
    logic_->SetAction(v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt);
    showRecord();
  });
  connect(mComment_, &QPlainTextEdit::textChanged, this, [this] {
    if (showing_) return;
    commentTyped_ = true;
    logic_->SetComment(mComment_->toPlainText());
    btOk_->setEnabled(true);
    btCancel_->setEnabled(true);
  });
  connect(btOk_, &QPushButton::clicked, this, [this] { post(); });
  connect(btCancel_, &QPushButton::clicked, this, [this] {
    logic_->Cancel();
    showRecord();
  });
  connect(btClose_, &QPushButton::clicked, this, [this] { ManualClose(); });
  connect(btRequest_, &QPushButton::clicked, this, [this] { NewRequest(); });
  connect(btShowReq_, &QPushButton::clicked, this, [this] {
    const int row = focusedRequest();
    if (row >= 0) ShowRequest(logic_->AcId(), logic_->Requests()[size_t(row)].ar_id, false);
  });
  connect(gvReq_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (row >= 0 && row < int(logic_->Requests().size()))
      ShowRequest(logic_->AcId(), logic_->Requests()[size_t(row)].ar_id, false);
  });
}

void TfFailDlg::Localize() {
  setWindowTitle(title_.isEmpty() ? Txt(460) : Txt(460) + ": " + title_);
  btClose_->setText(Txt(476));
  btRequest_->setText(Txt(477));
  btShowReq_->setText(Txt(478));
  btCancel_->setText(Txt(176));
  btOk_->setText(Txt(479));
  setCaptions(gvOprLog_, kLogCaptions);
  setCaptions(gvReq_, kReqCaptions);
}

void TfFailDlg::Setup(const QString& title, int acId, IFailDlgHost* host,
                      const TFailRowState& state) {
  RunGuarded("TfFailDlg.Setup", [&] {
    // A time still in its editor is part of the edit the operator is asked
    // about before the contents are replaced.
    takeTypedSolveTime();
    tmWait_->stop();
    pendingClose_ = {};
    title_ = title;
    setWindowTitle(logic_->Setup(title, acId, host, state));
    showLists();
    showRecord();
    if (!isVisible())
      if (const QScreen* s = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        s->availableGeometry()));
  });
}

void TfFailDlg::showLists() {
  const QSignalBlocker quiet(ivFailType_);
  ivFailType_->clear();
  ivFailType_->addItem(QString(), QVariant());
  for (const TFailDlgChoice& t : logic_->FailTypes()) ivFailType_->addItem(t.name, t.id);

  const auto& log = logic_->OprLog();
  gvOprLog_->setRowCount(int(log.size()));
  for (int i = 0; i < int(log.size()); ++i) {
    const TFailLogRow& r = log[size_t(i)];
    fillCell(gvOprLog_, i, 0, dateText(r.ActionDate, kShown));
    fillCell(gvOprLog_, i, 1, r.ActionName);
    fillCell(gvOprLog_, i, 2, r.Comment);
    fillCell(gvOprLog_, i, 3, r.UserLogin);
  }
  const auto& req = logic_->Requests();
  gvReq_->setRowCount(int(req.size()));
  for (int i = 0; i < int(req.size()); ++i) {
    const TFailRequestRow& r = req[size_t(i)];
    const QStringList cells = {QString::number(r.ar_id),  r.isLastFail ? "+" : "",
                               dateText(r.InDate, kShort), dateText(r.OutDate, kShort),
                               r.FailName,                 r.Status,
                               dateText(r.RecvDate, kShort), dateText(r.SolveTime, kShort),
                               r.Receiver,                 r.isNoFail ? "+" : ""};
    for (int c = 0; c < int(cells.size()); ++c) fillCell(gvReq_, i, c, cells[c]);
  }
  for (QTableWidget* g : {gvOprLog_, gvReq_}) g->resizeColumnsToContents();
  const int own = logic_->RequestOfFailure();
  if (own >= 0) gvReq_->selectRow(own);
}

void TfFailDlg::showRecord() {
  showing_ = true;
  const TFailRecord& r = logic_->Record();
  ivbd_->setText(dateText(r.bd, kShown));
  ived_ex_->setText(dateText(r.ed_ex, kShown));
  ivSolveTime_->setValue(r.SolveTime);
  ivFailType_->setCurrentIndex(
      std::max(0, r.ft_id ? ivFailType_->findData(*r.ft_id) : 0));
  static_cast<TActionCombo*>(ivAction_)->refill(false);
  ivAction_->setCurrentIndex(std::max(0, r.oa_id ? ivAction_->findData(*r.oa_id) : 0));
  if (mComment_->toPlainText() != r.Comment) showComment(r.fa_id, r.Comment);
  commentFail_ = r.fa_id;
  const bool ro = logic_->ReadOnly();
  btSolveNow_->setEnabled(!ro);
  ivSolveTime_->setReadOnly(ro);
  ivFailType_->setEnabled(!ro);
  ivAction_->setEnabled(!ro);
  mComment_->setReadOnly(ro);
  const bool idle = !Waiting();
  btClose_->setEnabled(idle && logic_->CanClose());
  btRequest_->setEnabled(idle && logic_->CanRequest());
  btOk_->setEnabled(logic_->Editing());
  btCancel_->setEnabled(logic_->Editing());
  showing_ = false;
}

void TfFailDlg::showComment(int faId, const QString& text) {
  if (commentTyped_ && commentFail_ != faId) {
    const QTextCursor c = mComment_->textCursor();
    leftComment_ = {commentFail_, mComment_->toPlainText(), c.anchor(), c.position()};
  }
  commentTyped_ = false;
  mComment_->setPlainText(text);
  if (leftComment_.faId == faId && leftComment_.text == text) {
    QTextCursor c = mComment_->textCursor();
    c.setPosition(leftComment_.anchor);
    c.setPosition(leftComment_.position, QTextCursor::KeepAnchor);
    mComment_->setTextCursor(c);
    leftComment_ = {};
  }
}

int TfFailDlg::focusedRequest() const {
  const int row = gvReq_->currentRow();
  return row >= 0 && row < int(logic_->Requests().size()) ? row : -1;
}

bool TfFailDlg::takeTypedSolveTime() {
  if (!ivSolveTime_->isModified() || logic_->ReadOnly()) return true;
  ivSolveTime_->setModified(false);
  QString why;
  const std::optional<QDateTime> typed = ivSolveTime_->value(&why);
  if (!typed && !ivSolveTime_->isBlank()) {
    prompter().message(TMsgKind::Error, Txt(462) + ": " + why, mbOK);
    showRecord();
    return false;
  }
  // A blank editor takes the control time away.
  logic_->SetSolveTime(typed.value_or(QDateTime()));
  return true;
}

void TfFailDlg::post() {
  if (!takeTypedSolveTime()) return;
  RunGuarded("TfFailDlg.qFailBeforePost", [&] { logic_->Post(); });
  showLists();
  showRecord();
}

void TfFailDlg::ShowRequest(int acId, int arId, bool writeFile) {
  TFormEntry* main = mainEntry();
  if (main == nullptr) return;
  TCmdExecFn find(this, "fRequest");
  main->CmdExec(find);
  if (!find.Result || find.FoundForm == nullptr) {
    prompter().message(TMsgKind::Error, find.ErrorText, mbOK);
    return;
  }
  Glb::ShowAsMDIChild(find.FoundForm);
  if (auto* entry = dynamic_cast<TFormEntry*>(find.FoundForm)) {
    TCmdReqSearch search(this, acId, arId, writeFile);
    entry->CmdExec(search);
    if (!search.Result) prompter().message(TMsgKind::Error, search.ErrorText, mbOK);
  }
  close();
}

void TfFailDlg::NewRequest() {
  std::optional<TShowRequest> shown;
  RunGuarded("TfFailDlg.btRequestClick", [&] { shown = logic_->NewRequest(); });
  showLists();
  showRecord();
  if (shown) ShowRequest(shown->acId, shown->arId, shown->writeFile);
}

void TfFailDlg::ManualClose() {
  RunGuarded("TfFailDlg.ManualClose", [&] {
    const TFailDlgLogic::TCloseAsk ask = logic_->AskManualClose();
    if (!ask.go) return;
    pendingClose_ = ask;
    checks_ = 0;
    checkBaseState();
  });
}

// The loader must not be writing while the failure is closed: the state is
// checked up to ten times a second apart, on the event loop, so that the
// window keeps painting while it waits.
void TfFailDlg::checkBaseState() {
  if (!pendingClose_.go) return;
  RunGuarded("TfFailDlg.ManualClose", [&] {
    if (logic_->BaseState() == 1) {
      const TFailDlgLogic::TCloseAsk ask = pendingClose_;
      pendingClose_ = {};
      // The close posts or asks about the edit; a time typed while it
      // waited belongs to it.
      takeTypedSolveTime();
      logic_->CloseFailure(ask.faId, ask.closeTime);
      showLists();
      return;
    }
    if (++checks_ < kChecks) {
      tmWait_->start();
      return;
    }
    checks_ = 0;
    if (prompter().message(TMsgKind::Confirmation, Txt(230), mbYes | mbNo) == TModalResult::Yes)
      tmWait_->start();
    else
      pendingClose_ = {};
  });
  if (!tmWait_->isActive()) pendingClose_ = {};
  showRecord();
}

void TfFailDlg::SetWaitInterval(int ms) { tmWait_->setInterval(ms); }

bool TfFailDlg::Waiting() const { return pendingClose_.go; }

void TfFailDlg::hideEvent(QHideEvent* e) {
  logic_->Cancel();
  tmWait_->stop();
  pendingClose_ = {};
  QDialog::hideEvent(e);
}
