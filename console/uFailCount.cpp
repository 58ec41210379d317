#include "uFailCount.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "uDateDlgEx.h"
#include "uFormat.h"
#include "uForms.h"
#include "uGlobal.h"
#include "uGuarded.h"
#include "uMain.h"
#include "uMessages.h"
#include "uStorer.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

QPointer<TfDateDlgEx> sharedDateDlg;

// The grid's columns in their order: field and caption text.
constexpr std::pair<const char*, int> kColumns[] = {
    {"ac_id", 435}, {"Terminal_id", 438}, {"name", 332}, {"AllCnt", 439}, {"c1", 440},
    {"c2", 441},    {"c20", 455},         {"c21", 442},  {"c3", 443},     {"c4", 444},
    {"c5", 445},    {"c6", 446},          {"c7", 447},   {"c8", 448},     {"c9", 449},
    {"c10", 450},   {"c11", 451},         {"c12", 452},  {"c13", 453},    {"c14", 454}};

bool isCauseColumn(const QString& field) { return field.startsWith('c') && field != "c_id"; }

QWidget* mainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "fMain") return w;
  return nullptr;
}

}  // namespace

TfDateDlgEx& SharedDateDlg(TdmBase& dm) {
  if (sharedDateDlg.isNull()) sharedDateDlg = new TfDateDlgEx(dm, mainWindow());
  return *sharedDateDlg;
}

TfDateDlgEx* SharedDateDlgIfMade() { return sharedDateDlg.data(); }

void FreeSharedDateDlg() { delete sharedDateDlg.data(); }

TfFailCount::TfFailCount(TdmBase& dm, QWidget* parent)
    : TfRef(dm, "fFailCount", parent), logic_(std::make_unique<TFailCountLogic>(dm)) {
  buildStrip();
  addColumns();
  SetReadOnly(true, QString());
  Localize();
}

TfFailCount::~TfFailCount() = default;

void TfFailCount::buildStrip() {
  auto* strip = new QWidget(this);
  strip->setObjectName("plPeriod");
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(4, 2, 4, 2);
  etPeriod_ = new QLabel(strip);
  etPeriod_->setObjectName("etPeriod");
  btRepeat_ = new QPushButton(strip);
  btRepeat_->setObjectName("btRepeat");
  row->addWidget(etPeriod_, 1);
  row->addWidget(btRepeat_);
  // Above the grid, under the window's top strip.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, strip);
  connect(btRepeat_, &QPushButton::clicked, this, &TfFailCount::btRepeatClick);
}

void TfFailCount::addColumns() {
  pg::BandedModel& m = logic().gv();
  m.beginUpdate();
  for (const auto& [field, text] : kColumns) {
    pg::Column c;
    c.fieldName = field;
    c.band = c.homeBand = logic().MainBand();
    c.autoWidth = true;
    c.editable = false;
    c.visible = !isCauseColumn(c.fieldName);
    m.addColumn(c);
  }
  m.endUpdate();
}

void TfFailCount::Localize() {
  TfRef::Localize();
  if (logic_ == nullptr) return;  // the base builds before the columns exist
  setWindowTitle(Txt(436));
  if (auto* title = findChild<QLabel*>("lbRefTitle")) title->setText(Txt(437));
  if (!periodShown_) etPeriod_->setText(Txt(457));
  btRepeat_->setText(Txt(456));
  pg::BandedModel& m = logic().gv();
  m.beginUpdate();
  for (const auto& [field, text] : kColumns) {
    const int i = m.columnIndex(field);
    if (i >= 0) m.column(i).caption = Txt(text);
  }
  m.endUpdate();
}

void TfFailCount::LoadParams() {
  auto store = TStorer::ForForm(objectName(), QString());
  TLayoutStore* layouts = store.get();
  SetLayoutStore(std::move(store));
  logic_->CreateTable();
  logic().Select = logic_->Select();
  logic().OrderBy = TFailCountLogic::kOrderBy;
  // The saved columns first: the dialog's ticks follow what they show.
  QStringList lines;
  if (layouts->Load("gRef", lines)) StoreGrid(true, lines);
  if (SharedDateDlgIfMade() != nullptr) return;
  TfDateDlgEx& dialog = SharedDateDlg(dm());
  tickFromColumns(dialog);
  dialog.btCancel()->setEnabled(false);
  // The first report needs a range: asked until one is given, or until the
  // program ends, when the dialog's loop ends at once unanswered.
  do dialog.Caption = Txt(458);
  while (dialog.exec() != QDialog::Accepted && !ProgramEnding());
  dialog.btCancel()->setEnabled(true);
}

void TfFailCount::tickFromColumns(TfDateDlgEx& dialog) {
  const QList<TDateDlgExLogic::TCause> causes = dialog.Causes();
  for (int i = 0; i < causes.size() && i < dialog.slCauses()->count(); ++i) {
    if (!TFailCountLogic::HasCountColumn(causes[i].c_id)) continue;
    const int col = logic().gv().columnIndex(TFailCountLogic::CountField(causes[i].c_id));
    const bool shown = col >= 0 && logic().gv().column(col).visible;
    dialog.slCauses()->item(i)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
  }
}

QString TfFailCount::GetExtWhere() {
  TfDateDlgEx* dialog = SharedDateDlgIfMade();
  if (dialog == nullptr || !logic_->Table().Made()) return QString();
  RunGuarded("TfFailCount.GetExtWhere", [&] {
    etPeriod_->setText(FormatText(Txt(459), {dialog->etBd()->text(), dialog->etEd()->text()}));
    periodShown_ = true;
    for (const auto& c : logic_->Fill(dialog->From(), dialog->To(), dialog->Causes()))
      PostWinMessage(this, kMsgShowColumn, quintptr(c.c_id), c.visible ? 1 : -1);
  });
  return QString();
}

void TfFailCount::btRepeatClick() {
  TfDateDlgEx& dialog = SharedDateDlg(dm());
  // A cancelled dialog gives back the range and causes it was opened with,
  // so that this and later reports keep counting what was last chosen.
  const QString from = dialog.etBd()->text(), to = dialog.etEd()->text();
  QList<Qt::CheckState> ticks;
  for (int i = 0; i < dialog.slCauses()->count(); ++i)
    ticks << dialog.slCauses()->item(i)->checkState();
  dialog.Caption = Txt(458);
  if (dialog.exec() == QDialog::Accepted) {
    Reopen();
    return;
  }
  dialog.etBd()->setText(from);
  dialog.etEd()->setText(to);
  for (int i = 0; i < ticks.size() && i < dialog.slCauses()->count(); ++i)
    dialog.slCauses()->item(i)->setCheckState(ticks[i]);
}

void TfFailCount::showEvent(QShowEvent* e) {
  TfRef::showEvent(e);
  TfDateDlgEx* dialog = SharedDateDlgIfMade();
  if (dialog == nullptr) return;
  for (const auto& c : dialog->Causes())
    if (TFailCountLogic::HasCountColumn(c.c_id))
      PostWinMessage(this, kMsgShowColumn, quintptr(c.c_id), c.ticked ? 1 : -1);
}

bool TfFailCount::event(QEvent* e) {
  if (e->type() == TWinMessageEvent::eventType()) {
    const auto* m = static_cast<TWinMessageEvent*>(e);
    if (m->msg() == kMsgShowColumn) {
      WMShowColumn(int(m->wParam()), m->lParam() == 1);
      return true;
    }
  }
  return TfRef::event(e);
}

void TfFailCount::WMShowColumn(int c_id, bool visible) {
  const int col = logic().gv().columnIndex(TFailCountLogic::CountField(c_id));
  if (col >= 0) logic().gv().setColumnVisible(col, visible);
}

void RegisterFailCountForm(TdmBase& dm) {
  uForms::RegisterForm("fFailCount", [&dm]() -> QWidget* { return new TfFailCount(dm); });
}
