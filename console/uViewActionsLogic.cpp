#include "uViewActionsLogic.h"

#include <QEventLoop>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include "grid/DataSet.h"
#include "uBase.h"
#include "uFailClose.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uPrompter.h"
#include "uSqlDialect.h"
#include "uTransaction.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

const QString kFailCloseSelect =
    QString(
        "select fac.fca_id,fa.fa_id,fa.ac_id,fa.bd,fa.ed,al.Name as AtmName"
        " from fail_close as fac join fail_atm as fa on fa.fa_id=fac.fa_id left join ") +
    sqld::kObjects + " as al on al.ac_id=fa.ac_id";
constexpr const char* kFailCloseOrder = " order by fa.bd,fa.ed,fac.fca_id";
constexpr const char* kDevSelect =
    "select l.ac_id,l.date,l.ht_id,coalesce(h.name,l.ht_id::text) as ht_name,l.ref"
    " from log_arc_ref as l left join hardware_type as h on h.ht_id=l.ht_id where l.ac_id=:ac";
constexpr const char* kDevOrder = " order by l.date,l.ht_id";
constexpr const char* kCubeSql = "select * from GetArcLogRefCube(:ac,:bd,:ed)";

// The console's day 0 and day 1, the range asked for without values.
const QDateTime kDayZero(QDate(1899, 12, 30), QTime(0, 0));

void run(QSqlQuery& q) {
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
}
void run(QSqlQuery& q, const QString& sql) {
  if (!q.exec(sql)) throw EConsoleError(Glb::SqlErrorText(q));
}

void info(int text) { prompter().message(TMsgKind::Information, Txt(text), mbOK); }

}  // namespace

TViewActionsLogic::TViewActionsLogic(TdmBase& dm)
    : Pause([](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
      }),
      dm_(dm),
      qFailClose_(std::make_unique<pg::DataSet>("qFailClose")),
      qDev_(std::make_unique<pg::DataSet>("qDev")),
      qCube_(std::make_unique<pg::DataSet>("qCube")) {
  qFailClose_->setKeyFields({"fca_id"});
  qDev_->setKeyFields({"date", "ht_id"});
}

TViewActionsLogic::~TViewActionsLogic() = default;

TViewActionsLogic::TForceClose TViewActionsLogic::ForceClose(int acId, const QDateTime& closeTime) {
  const std::optional<int> open = failclose::OpenFailure(dm_, acId, false);
  if (!open) {
    info(224);
    return TForceClose::NoOpenFailure;
  }
  const QDateTime latest = failclose::LatestOpenBegin(dm_, acId);
  const QString asked = FormatText(Txt(891), {closeTime.toString(kDateFormat)});
  if (prompter().message(TMsgKind::Confirmation, asked, mbYes | mbNo) != TModalResult::Yes)
    return TForceClose::Declined;
  if (latest.isValid() && closeTime <= latest) {
    prompter().message(TMsgKind::Error, Txt(228), mbOK);
    return TForceClose::TooEarly;
  }
  for (;;) {
    if (!failclose::WaitForFreeBase(dm_, Pause)) return TForceClose::Abandoned;
    // Whatever the loader did while we waited is seen here: every check is
    // made again under the transaction that closes.
    TTransactionGuard tx(dm_.cBase().database());
    switch (failclose::CloseOpen(dm_, acId, *open, closeTime, true)) {
      case failclose::TResult::Busy:
        continue;
      case failclose::TResult::NoOpenFailure:
        info(224);
        return TForceClose::NoOpenFailure;
      case failclose::TResult::TooEarly:
        prompter().message(TMsgKind::Error, Txt(228), mbOK);
        return TForceClose::TooEarly;
      case failclose::TResult::Closed:
        tx.commit();
        return TForceClose::Closed;
    }
  }
}

QString TViewActionsLogic::FailCloseSql(const QString& condition) {
  QString sql = kFailCloseSelect;
  if (!condition.isEmpty()) sql += " where " + condition;
  return sql + kFailCloseOrder;
}

bool TViewActionsLogic::LoadFailClose(const QString& condition, QString* error) {
  qFailClose_->close();
  if (!qFailClose_->hasDatabase()) qFailClose_->setDatabase(dm_.cBase().database());
  qFailClose_->setSql(FailCloseSql(condition));
  return qFailClose_->open(error);
}

QString TViewActionsLogic::DevSql(const QString& condition) {
  QString sql = kDevSelect;
  if (!condition.isEmpty()) sql += " and " + condition;
  return sql + kDevOrder;
}

bool TViewActionsLogic::LoadDevHistory(int acId, const QString& condition, bool cube,
                                       QString* error) {
  qDev_->close();
  CloseCube();
  if (!qDev_->hasDatabase()) qDev_->setDatabase(dm_.cBase().database());
  qDev_->setSql(DevSql(condition));
  qDev_->setBindValues({{"ac", acId}});
  if (!qDev_->open(error)) return false;
  const int n = qDev_->recordCount();
  const int date = qDev_->fieldIndex("date");
  cubeBegin_ = n > 0 ? qDev_->value(0, date).toDateTime() : kDayZero.addDays(1);
  cubeEnd_ = n > 0 ? qDev_->value(n - 1, date).toDateTime() : kDayZero;
  if (!cube) return true;
  try {
    readCube(acId);
    return true;
  } catch (const EConsoleError& e) {
    CloseCube();
    if (error != nullptr) *error = e.message();
    return false;
  }
}

void TViewActionsLogic::readCube(int acId) {
  QSqlDatabase db = dm_.cBase().database();
  // The statements outlive the transaction, so that a rollback comes first.
  QSqlQuery call(db), cube(db), names(db);
  // The function's cursors live until the transaction ends.
  TTransactionGuard tx(db);
  call.prepare(kCubeSql);
  call.bindValue(":ac", acId);
  call.bindValue(":bd", Glb::SQLDateTime(cubeBegin_));
  call.bindValue(":ed", Glb::SQLDateTime(cubeEnd_));
  run(call);
  QStringList cursors;
  while (call.next()) cursors << call.value(0).toString();
  if (cursors.size() != 2) throw EConsoleError(FormatText(Txt(211), {"GetArcLogRefCube"}));
  run(cube, "fetch all from " + sqld::Table(cursors[0]));
  std::vector<pg::DataSet::Field> fields;
  const QSqlRecord rec = cube.record();
  for (int i = 0; i < rec.count(); ++i)
    fields.push_back({rec.fieldName(i), rec.field(i).metaType().id(), {}, true, {}});
  QVector<QVariantList> rows;
  while (cube.next()) {
    QVariantList row;
    for (int i = 0; i < rec.count(); ++i) row << cube.value(i);
    rows << row;
  }
  QMap<QString, QString> captions;
  run(names, "fetch all from " + sqld::Table(cursors[1]));
  while (names.next()) captions["ht_id" + names.value(0).toString()] = names.value(1).toString();
  tx.commit();
  qCube_->openInMemory(fields, rows);
  cubeRows_.clear();
  for (const pg::DataSet::Field& f : fields)
    cubeRows_.push_back({f.name, f.name == "date" ? Txt(214) : captions.value(f.name, f.name)});
  if (!rows.isEmpty()) qCube_->setCurrent(int(rows.size()) - 1);
}

void TViewActionsLogic::CloseCube() {
  qCube_->close();
  cubeRows_.clear();
}

QString TViewActionsLogic::CubeText(int row, int record) const {
  if (row < 0 || size_t(row) >= cubeRows_.size()) return {};
  const QVariant v = qCube_->value(record, qCube_->fieldIndex(cubeRows_[size_t(row)].fieldName));
  if (v.isNull()) return {};
  if (row == 0) return v.toDateTime().toString(kDateFormat);
  return v.toString();
}

TExportTable TViewActionsLogic::CubeTable() const {
  TExportTable t;
  t.title = Txt(357);
  const int records = qCube_->isOpen() ? qCube_->recordCount() : 0;
  if (cubeRows_.empty()) return t;
  t.fields << cubeRows_[0].fieldName;
  t.captions << cubeRows_[0].caption;
  for (int r = 0; r < records; ++r) {
    t.fields << QString("r%1").arg(r);
    t.captions << CubeText(0, r);
  }
  for (size_t row = 1; row < cubeRows_.size(); ++row) {
    QVariantList values{cubeRows_[row].caption};
    QStringList texts{cubeRows_[row].caption};
    for (int r = 0; r < records; ++r) {
      const QVariant v = qCube_->value(r, qCube_->fieldIndex(cubeRows_[row].fieldName));
      values << v;
      texts << CubeText(int(row), r);
    }
    t.values << values;
    t.texts << texts;
  }
  return t;
}

int TViewActionsLogic::DevRowFor(const pg::RecordSource& dev, int current, const QString& dateText,
                                 const QString& device) {
  const int date = dev.fieldIndex("date"), name = dev.fieldIndex("ht_name");
  const auto dateOf = [&](int r) { return dev.value(r, date).toDateTime().toString(kDateFormat); };
  const auto matches = [&](int r) {
    return dateOf(r).startsWith(dateText) && dev.value(r, name).toString() == device;
  };
  if (current >= 0 && current < dev.recordCount() && matches(current)) return current;
  int first = -1;
  for (int r = 0; r < dev.recordCount(); ++r) {
    if (!dateOf(r).startsWith(dateText)) continue;
    if (first < 0) first = r;
    if (dev.value(r, name).toString() == device) return r;
  }
  return first;
}
