#include "uCompoundFilterLogic.h"

#include <QSqlQuery>

#include "grid/Messages.h"
#include "uBase.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uTransaction.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

// One row per named cause, with this filter's condition where it has one.
constexpr const char* kCondSql =
    "select (cc.cc_id is not null) as isUsed, c.CauseName, coalesce(cc.DownCount,0) as DownCount,"
    " coalesce(cc.cc_id,0) as cc_id, c.c_id, coalesce(cc.cf_id,0) as cf_id,"
    " coalesce(cc.DownDuration,0) as DownDuration, coalesce(cc.SumDuration,0) as SumDuration"
    " from causes as c left outer join compound_conditions as cc"
    " on cc.c_id=c.c_id and cc.cf_id=:cf"
    " where not (c.CauseName is null) order by c.OrdIdx,c.c_id";
constexpr const char* kInsertSql =
    "insert into compound_conditions(cf_id,c_id,DownDuration,DownCount,SumDuration)"
    " values (:cf,:c,:dd,:dc,:sd) returning cc_id";
constexpr const char* kDeleteSql = "delete from compound_conditions where cc_id=:cc";
constexpr const char* kDeleteAllSql = "delete from compound_conditions where cf_id=:cf";

// tCond's fields in their order; the key fields are written by the rules
// only, the cause is shown only.
std::vector<pg::DataSet::Field> condFields() {
  const struct {
    const char* name;
    int type;
    bool readOnly;
  } kFields[] = {{"isUsed", QMetaType::Bool, false},
                 {"CauseName", QMetaType::QString, true},
                 {"DownCount", QMetaType::Int, false},
                 {"cc_id", QMetaType::Int, false},
                 {"c_id", QMetaType::Int, true},
                 {"cf_id", QMetaType::Int, true},
                 {"DownDuration", QMetaType::Double, false},
                 {"SumDuration", QMetaType::Double, false}};
  std::vector<pg::DataSet::Field> fields;
  for (const auto& f : kFields) fields.push_back({f.name, f.type, {}, f.readOnly, {}});
  return fields;
}

void run(QSqlQuery& q) {
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
}

// A condition another console deleted is not written as if it were there.
void runOnRow(QSqlQuery& q) {
  run(q);
  if (q.numRowsAffected() < 1)
    throw EConsoleError(pg::message(pg::Message::RowGone, "compound_conditions"));
}

}  // namespace

TCompoundFilterLogic::TCompoundFilterLogic(TdmBase& dm, pg::DataSet& filters)
    : dm_(dm), filters_(filters), tCond_(std::make_unique<pg::DataSet>("tCond")) {
  pg::DataSet::Events& e = tCond_->events();
  // One row per cause: rows are neither added nor removed, and edited only
  // while they belong to a stored filter.
  e.beforeInsert = [](pg::DataSet&, QString&) { return false; };
  e.beforeDelete = [](pg::DataSet&, QString&) { return false; };
  e.beforeEdit = [this](pg::DataSet&, QString&) { return ConditionsEditable(); };
  e.beforePost = [this](pg::DataSet&, QString& error) { return postCondition(error); };
}

void TCompoundFilterLogic::HookFilters() {
  pg::DataSet::Events& e = filters_.events();
  e.beforePost = [before = e.beforePost](pg::DataSet& d, QString& error) {
    if (d.fieldValue("FilterDelta").isNull() && !d.setFieldValue("FilterDelta", 0.0, &error))
      return false;
    return !before || before(d, error);
  };
  e.afterPost = [this, after = e.afterPost](pg::DataSet& d) {
    changed_ = true;
    if (after) after(d);
  };
  e.beforeDelete = [this, before = e.beforeDelete](pg::DataSet& d, QString& error) {
    if (before && !before(d, error)) return false;
    // A condition being edited goes first, inside the delete's transaction.
    if (!tCond_->isBrowse() && !tCond_->post(&error)) return false;
    // Whether the delete commits or rolls back, the conditions shown are
    // read again from the table when the filters next move.
    cf_ = -1;
    try {
      deleteConditions(d.originalValue(d.current(), "cf_id").toInt());
    } catch (const EConsoleError& x) {
      error = x.message();
      return false;
    }
    return true;
  };
  e.afterDelete = [this, after = e.afterDelete](pg::DataSet& d) {
    changed_ = true;
    if (after) after(d);
  };
  // Focus moved, a filter stored or deleted: its conditions follow.
  filters_.addObserver([this] {
    QString error;
    if (!ReloadConditions(&error))
      LogAndShowError(FormatText(Txt(190), {"TfCompoundFilter.ReloadConditions", error}));
  });
}

int TCompoundFilterLogic::FocusedFilter() const {
  if (!filters_.isOpen() || filters_.current() < 0) return 0;
  return filters_.fieldValue("cf_id").toInt();
}

bool TCompoundFilterLogic::conditionsWritable() const {
  return filters_.isOpen() && filters_.isBrowse() && cf_ > 0 && tCond_->isOpen();
}

bool TCompoundFilterLogic::ConditionsEditable() const {
  return conditionsWritable() && FocusedFilter() == cf_;
}

bool TCompoundFilterLogic::ReloadConditions(QString* error) {
  if (!filters_.isOpen() || !filters_.isBrowse()) return true;
  const int focused = FocusedFilter();
  // The filters read again (a refresh) read their conditions again too.
  if (focused == cf_ && filters_.generation() == filtersRead_) return true;
  if (!tCond_->isBrowse() && !tCond_->post(error)) return false;
  return loadConditions(focused, error);
}

bool TCompoundFilterLogic::loadConditions(int cf_id, QString* error) {
  QSqlQuery q(dm_.cBase().database());
  q.prepare(kCondSql);
  q.bindValue(":cf", cf_id);
  if (!q.exec()) {
    if (error) *error = Glb::SqlErrorText(q);
    return false;
  }
  std::vector<pg::DataSet::Field> fields = condFields();
  QVector<QVariantList> rows;
  while (q.next()) {
    QVariantList row;
    for (size_t f = 0; f < fields.size(); ++f) {
      QVariant v = q.value(int(f));
      v.convert(QMetaType(fields[f].type));
      row << v;
    }
    rows.push_back(row);
  }
  cf_ = cf_id;
  filtersRead_ = filters_.generation();
  tCond_->openInMemory(std::move(fields), std::move(rows));
  return true;
}

bool TCompoundFilterLogic::postCondition(QString& error) {
  // Conditions of a filter that is not stored yet have no filter to go to;
  // a pending one still goes to its filter as the focus leaves it.
  if (!conditionsWritable()) {
    error = QString();
    return false;
  }
  changed_ = true;
  try {
    writeCondition();
    return true;
  } catch (const EConsoleError& e) {
    error = e.message();
    return false;
  }
}

void TCompoundFilterLogic::writeCondition() {
  pg::DataSet& t = *tCond_;
  const int cc = t.fieldValue("cc_id").toInt();
  QSqlDatabase db = dm_.cBase().database();
  // The row's statements go together; the row's key changes only after.
  TTransactionGuard transaction(db);
  if (cc != 0 && !t.fieldValue("isUsed").toBool()) {
    QSqlQuery del(db);
    del.prepare(kDeleteSql);
    del.bindValue(":cc", cc);
    ++statements_;
    runOnRow(del);
    transaction.commit();
    t.setFieldValue("cc_id", 0);
    return;
  }
  int id = cc;
  if (cc == 0) {
    QSqlQuery ins(db);
    ins.prepare(kInsertSql);
    ins.bindValue(":cf", cf_);
    ins.bindValue(":c", t.fieldValue("c_id").toInt());
    ins.bindValue(":dd", t.fieldValue("DownDuration").toDouble());
    ins.bindValue(":dc", t.fieldValue("DownCount").toInt());
    ins.bindValue(":sd", t.fieldValue("SumDuration").toDouble());
    ++statements_;
    run(ins);
    if (!ins.next()) throw EConsoleError("compound_conditions: no key returned");
    id = ins.value(0).toInt();
  }
  for (const char* limit : kLimits) {
    const QVariant now = t.fieldValue(limit);
    if (now == t.originalValue(t.current(), limit)) continue;
    QSqlQuery upd(db);
    // The field name is one of the three limits, never the operator's text.
    upd.prepare(QString("update compound_conditions set %1=:v where cc_id=:cc").arg(limit));
    upd.bindValue(":v",
                  QString(limit) == "DownCount" ? QVariant(now.toInt()) : QVariant(now.toDouble()));
    upd.bindValue(":cc", id);
    ++statements_;
    runOnRow(upd);
  }
  transaction.commit();
  if (cc == 0) {
    t.setFieldValue("cc_id", id);
    t.setFieldValue("isUsed", true);
  }
}

void TCompoundFilterLogic::deleteConditions(int cf_id) {
  QSqlQuery q(dm_.cBase().database());
  q.prepare(kDeleteAllSql);
  q.bindValue(":cf", cf_id);
  run(q);
}

bool TCompoundFilterLogic::AskDuration(const QString& field, QString* error) {
  const struct {
    const char* field;
    int caption, prompt;
  } kButtons[] = {{"FilterDelta", 396, 397}, {"DownDuration", 398, 399}, {"SumDuration", 400, 401}};
  for (const auto& b : kButtons) {
    if (field.compare(b.field, Qt::CaseInsensitive) != 0) continue;
    pg::DataSet& ds = field.compare("FilterDelta", Qt::CaseInsensitive) == 0 ? filters_ : *tCond_;
    QString value = "00 00:00:00";
    const QString prompt = Txt(b.prompt) + " " + Txt(395) + " dd hh:mm:ss";
    if (!Glb::InputQueryMask(Txt(b.caption), prompt, value, "99 99:99:99;1;_")) return false;
    const double days = Glb::StrToDuration(value);
    if (days < 0) return false;
    if (ds.isBrowse() && !ds.edit(error)) return false;
    return ds.setFieldValue(b.field, days, error);
  }
  return false;
}
