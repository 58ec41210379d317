/*
 * Shows the console's settings in a non-modal dialog and passes edits to TOptionsLogic. Each time
 * the dialog is shown by the program, the controls are filled from Load and OK and Apply are
 * disabled; a change to an editable control enables them. Both buttons go through apply, which
 * collects the control values, gives them to the logic along with a callback that tells the other
 * forms, and reloads the controls if the logic corrected something. Database and validation errors
 * raised as EConsoleError end in a message box and leave the dialog open.
 */
#include "uOptions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "uFormBroadcast.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uMessages.h"

namespace {

// The range also limits values set by code: a stored 100 put into a box with range 5 to 30 shows
// as 30, and 30 is what controlValues then reads.
QSpinBox* spin(QWidget* parent, const char* name, int min, int max) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(min, max);
  return box;
}

// A spin box between a caption and a unit ("keep ... days").
QWidget* withUnit(QWidget* parent, QSpinBox* box, const QString& unit) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // The box is created under the tab page by spin and moves to the row here, so that it is laid
  // out and destroyed with its unit label.
  box->setParent(row);
  layout->addWidget(box);
  layout->addWidget(new QLabel(unit, row));
  layout->addStretch();
  return row;
}

void reportError(const char* routine, const EConsoleError& e) {
  LogAndShowError(FormatText(Glb::SharedText(190), {QString(routine), e.message()}));
}

}  // namespace

TfOptions::TfOptions(QSqlDatabase db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      logic_(std::make_unique<TOptionsLogic>(std::move(db))) {
  // The controls must exist before their signals are connected, so this order is fixed.
  buildUi();
  connectChanges();
}

TfOptions::~TfOptions() = default;

void TfOptions::buildUi() {
  setObjectName("fOptions");
  setWindowTitle(QString::fromUtf8("Настройки"));
  setModal(false);
  auto* root = new QVBoxLayout(this);
  // Keeps the dialog at the size its contents ask for; the user cannot resize it.
  root->setSizeConstraint(QLayout::SetFixedSize);
  tabs_ = new QTabWidget(this);
  root->addWidget(tabs_);

  auto* tsView = new QWidget(tabs_);
  tsView->setObjectName("tsView");
  auto* view = new QFormLayout(tsView);
  etNEXTCOLS = spin(tsView, "etNEXTCOLS", 5, 30);
  etVIEWCOLSCOUNT = spin(tsView, "etVIEWCOLSCOUNT", 20, 500);
  etCOLWIDTH = spin(tsView, "etCOLWIDTH", 50, 500);
  etQUERYCOLS = spin(tsView, "etQUERYCOLS", 5, 50);
  etReload = spin(tsView, "etReload", 1, 1440);
  etMaxCauseFails = spin(tsView, "etMaxCauseFails", 8000, 999999999);
  etMaxCauseFails->setToolTip(QString::fromUtf8(
      "Наибольшее безболезненное число сбоев для отображения.\r\n"
      "Если сбоев слишком много, то система может не переварить данные."));
  view->addRow(QString::fromUtf8("Столбцов скролинга"), etNEXTCOLS);
  view->addRow(QString::fromUtf8("Столбцов для отображения"), etVIEWCOLSCOUNT);
  view->addRow(QString::fromUtf8("Ширина столбца (пикселей)"), etCOLWIDTH);
  view->addRow(QString::fromUtf8("Столбцов в запросе"), etQUERYCOLS);
  view->addRow(QString::fromUtf8("Период обновления (мин)"), etReload);
  view->addRow(QString::fromUtf8("Лимит сбоев"), etMaxCauseFails);
  tabs_->addTab(tsView, QString::fromUtf8("Параметры отображения"));

  tsSystem_ = new QWidget(tabs_);
  tsSystem_->setObjectName("tsSystem");
  auto* system = new QFormLayout(tsSystem_);
  auto* folderRow = new QWidget(tsSystem_);
  auto* folderLayout = new QHBoxLayout(folderRow);
  folderLayout->setContentsMargins(0, 0, 0, 0);
  etForReq = new QLineEdit(folderRow);
  etForReq->setObjectName("etForReq");
  // The folder cannot be typed, only picked with the button beside it, which is why btForReqClick
  // reports the change itself.
  etForReq->setReadOnly(true);
  btForReq = new QToolButton(folderRow);
  btForReq->setObjectName("btForReq");
  btForReq->setText("...");
  folderLayout->addWidget(etForReq);
  folderLayout->addWidget(btForReq);
  system->addRow(QString::fromUtf8("Каталог для заявок"), folderRow);
  etErLg = spin(tsSystem_, "etErLg", 1, 365);
  system->addRow(QString::fromUtf8("Хранить лог сообщений"),
                 withUnit(tsSystem_, etErLg, QString::fromUtf8("дней")));
  cbTermo = new QCheckBox(QString::fromUtf8("Использовать термодатчики"), tsSystem_);
  cbTermo->setObjectName("cbTermo");
  system->addRow(cbTermo);

  gbStat = new QGroupBox(QString::fromUtf8("Статистика"), tsSystem_);
  gbStat->setObjectName("gbStat");
  auto* stat = new QFormLayout(gbStat);
  cbIsStat = new QCheckBox(QString::fromUtf8("Сбор активен"), gbStat);
  cbIsStat->setObjectName("cbIsStat");
  // For display only, like the last request field below: neither is read back in controlValues or
  // connected to setChanged.
  cbIsStat->setEnabled(false);
  stat->addRow(cbIsStat);
  etLastStat = new QLineEdit(gbStat);
  etLastStat->setObjectName("etLastStat");
  etLastStat->setReadOnly(true);
  etLastStat->setEnabled(false);
  stat->addRow(QString::fromUtf8("Последний запрос"), etLastStat);
  etStatDay = spin(gbStat, "etStatDay", 1, 365);
  stat->addRow(QString::fromUtf8("Деактивировать после"),
               withUnit(gbStat, etStatDay, QString::fromUtf8("дней")));
  system->addRow(gbStat);
  tabs_->addTab(tsSystem_, QString::fromUtf8("Системные"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btOk = new QPushButton("OK", this);
  btOk->setObjectName("btOk");
  btOk->setDefault(true);
  btCancel = new QPushButton(QString::fromUtf8("Отмена"), this);
  btCancel->setObjectName("btCancel");
  btApply = new QPushButton(QString::fromUtf8("Применить"), this);
  btApply->setObjectName("btApply");
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  buttons->addWidget(btApply);
  root->addLayout(buttons);
}

void TfOptions::connectChanges() {
  // valueChanged also fires when code sets a different value, not just on user input. Filling the
  // controls therefore enables OK and Apply, and FormShow has to reset them afterwards.
  for (QSpinBox* box : {etNEXTCOLS, etVIEWCOLSCOUNT, etCOLWIDTH, etQUERYCOLS, etReload,
                        etMaxCauseFails, etErLg, etStatDay})
    connect(box, &QSpinBox::valueChanged, this, [this] { setChanged(true); });
  connect(cbTermo, &QCheckBox::toggled, this, [this] { setChanged(true); });
  connect(btApply, &QPushButton::clicked, this, &TfOptions::btApplyClick);
  connect(btOk, &QPushButton::clicked, this, &TfOptions::btOkClick);
  // Nothing is restored on cancel; the abandoned edits are overwritten when the next show loads
  // the values again.
  connect(btCancel, &QPushButton::clicked, this, &TfOptions::close);
  connect(btForReq, &QToolButton::clicked, this, &TfOptions::btForReqClick);
}

void TfOptions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored. Loading then would discard edits in progress.
  if (!event->spontaneous()) FormShow();
}

void TfOptions::FormShow() {
  // The data-loader tool button of the main window is always visible.
  tsSystem_->setEnabled(true);
  // The reset must follow the load, because the load itself can signal changes.
  loadControls();
  setChanged(false);
}

bool TfOptions::loadControls() {
  TOptionsValues v;
  // Load fills a local value first, so when it throws, the controls still hold what they showed
  // before.
  try {
    v = logic_->Load();
  } catch (const EConsoleError& e) {
    reportError("TfOptions.FormShow", e);
    return false;
  }
  etNEXTCOLS->setValue(v.NEXTCOLS);
  etVIEWCOLSCOUNT->setValue(v.VIEWCOLSCOUNT);
  etCOLWIDTH->setValue(v.COLWIDTH);
  etQUERYCOLS->setValue(v.QUERYCOLS);
  etReload->setValue(v.RELOAD);
  etMaxCauseFails->setValue(v.MAXCAUSEFAILS);
  etForReq->setText(v.requestFolder);
  // An unset optional leaves its control as it is, as for statLast and statDay below.
  if (v.logErase) etErLg->setValue(*v.logErase);
  cbIsStat->setChecked(v.isStat);
  if (v.statLast) etLastStat->setText(*v.statLast);
  if (v.statDay) etStatDay->setValue(*v.statDay);
  cbTermo->setChecked(v.termo);
  return true;
}

// isStat and statLast keep their defaults because their controls are not editable. logErase and
// statDay are set from whatever their boxes show, even if Load gave no value for them.
TOptionsValues TfOptions::controlValues() const {
  TOptionsValues v;
  v.NEXTCOLS = etNEXTCOLS->value();
  v.VIEWCOLSCOUNT = etVIEWCOLSCOUNT->value();
  v.COLWIDTH = etCOLWIDTH->value();
  v.QUERYCOLS = etQUERYCOLS->value();
  v.RELOAD = etReload->value();
  v.MAXCAUSEFAILS = etMaxCauseFails->value();
  v.requestFolder = etForReq->text();
  v.logErase = etErLg->value();
  v.statDay = etStatDay->value();
  v.termo = cbTermo->isChecked();
  return v;
}

void TfOptions::setChanged(bool changed) {
  btOk->setEnabled(changed);
  btApply->setEnabled(changed);
}

bool TfOptions::apply() {
  try {
    // The callback leaves it to the logic when the other forms are told to reread the settings and
    // the buttons are disabled.
    const TApplyResult r = logic_->Apply(controlValues(), [this] {
      PostToAllForms(WinMsg::kOptionsChanged);
      setChanged(false);
    });
    // Shows the corrected values in place of those entered. A box whose value this alters signals
    // a change, so OK and Apply become enabled again. The result is still true, which lets OK
    // close the dialog.
    if (r == TApplyResult::Corrected) loadControls();
    return true;
  } catch (const EConsoleError& e) {
    reportError("TfOptions.btApplyClick", e);
    return false;
  }
}

// The result is not needed: the dialog stays open either way, and apply has already shown any
// error.
void TfOptions::btApplyClick() { apply(); }

void TfOptions::btOkClick() {
  // A correction still closes (it is in effect in memory); an error does not.
  if (apply()) close();
}

void TfOptions::btForReqClick() {
  // When no folder is returned, the field and the button states stay as they were.
  if (std::optional<QString> folder = TOptionsLogic::SelectRequestFolder()) {
    etForReq->setText(*folder);
    setChanged(true);
  }
}
