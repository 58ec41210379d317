#include "uRefLogic.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "uBase.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uGridTexts.h"
#include "uPrompter.h"
#include "uSqlDialect.h"
#include "uTransaction.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

// The columns of a table with a foreign key to a column of the given name
// (of the given table, when one is named).
constexpr const char* kReferencingColumnsSql =
    "select a.attname from pg_constraint c "
    "join pg_class t on t.oid = c.conrelid "
    "join pg_class r on r.oid = c.confrelid "
    "cross join lateral unnest(c.conkey, c.confkey) as k(col, refcol) "
    "join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.col "
    "join pg_attribute ra on ra.attrelid = c.confrelid and ra.attnum = k.refcol "
    "where c.contype = 'f' and pg_table_is_visible(t.oid) and lower(t.relname) = lower(:table) "
    "and lower(ra.attname) = lower(:field) and (:refTable = '' or r.relname = :refTable) "
    "order by a.attnum";

bool isText(int type) { return type == QMetaType::QString || type == QMetaType::QChar; }

}  // namespace

TRefLogic::TRefLogic(TdmBase& dm, QString name, QString caption, bool readOnly)
    : dm_(dm),
      name_(std::move(name)),
      caption_(std::move(caption)),
      readOnly_(readOnly),
      qRef_(std::make_unique<pg::DataSet>("qRef")) {
  mainBand_ = gv_.addBand(Txt(868));
  fixedBand_ = gv_.addBand(Txt(748), true);
  gv_.band(fixedBand_)->visible = false;
  gv_.setSource(qRef_.get());
  vg_.setDataSet(qRef_.get());
  HookDataSet(*qRef_);
  // However qRef comes to open after a failed first open (a reopen, the
  // navigator's refresh), the window gets its columns then.
  qRef_->addObserver([this] {
    if (!initPending_ && !inInit_ && BuildColumns && !columnsBuilt_ && qRef_->fieldCount() > 0) {
      buildColumns();
      if (!keyField_.isEmpty()) qRef_->setKeyFields({keyField_});
    }
  });
}

TRefLogic::~TRefLogic() = default;

QString TRefLogic::NextToken(QString& text, QChar separator) {
  const qsizetype at = text.indexOf(separator);
  if (at < 0) {
    QString all = text;
    text.clear();
    return all;
  }
  QString token = text.left(at);
  text.remove(0, at + 1);
  return token;
}

void TRefLogic::AddColSpecifier(const QString& specifier) {
  QString text = specifier.trimmed();
  TColSpecifier c;
  c.FieldName = NextToken(text, ',');
  if (c.FieldName.isEmpty()) return;
  c.Caption = NextToken(text, ',');
  if (c.Caption.isEmpty()) c.Caption = c.FieldName;
  c.Hidden = NextToken(text, ',') != "0";
  c.Editable = NextToken(text, ',') != "0";
  c.LookUp = NextToken(text, ',');
  c.LookUpField = NextToken(text, ',');
  if (!c.LookUp.isEmpty() && IndexOfLookUp(c.LookUp) < 0)
    throw EConsoleError(FormatText(Txt(794), {c.Caption, c.LookUp}));
  cols_.push_back(c);
}

void TRefLogic::AddLookUpSpecifier(const QString& specifier, const QString& editorForm) {
  QString text = specifier;
  TLookUpSpecifier l;
  l.Name = NextToken(text, '~');
  l.SQL = NextToken(text, '~');
  l.EditorForm = editorForm;
  const QString third = NextToken(text, '~');
  if (l.EditorForm.isEmpty()) l.EditorForm = third;
  const QString fourth = NextToken(text, '~');
  if (l.EditorForm.isEmpty()) l.Captions = fourth;
  const QString where = FormatText(Txt(791), {"TfRef.AddLookUpSpecifier"}) + "\n";
  if (l.Name.isEmpty() || l.SQL.isEmpty())
    throw EConsoleError(where + FormatText(Txt(792), {specifier}));
  if (IndexOfLookUp(l.Name) >= 0)
    throw EConsoleError(where + FormatText(Txt(793), {"LookUpData", specifier}));
  l.Query = std::make_unique<pg::DataSet>(l.Name);
  l.Query->setSql(l.SQL);
  if (qRef_->hasDatabase()) l.Query->setDatabase(qRef_->database());
  lookUps_.push_back(std::move(l));
}

int TRefLogic::IndexOfLookUp(const QString& name) const {
  for (size_t i = 0; i < lookUps_.size(); ++i)
    if (lookUps_[i].Name.toUpper() == name.toUpper()) return int(i);
  return -1;
}

QString TRefLogic::GetSQL() const {
  if (Select.isEmpty() && Where.isEmpty() && OrderBy.isEmpty()) return qRef_->sql();
  QString extra = GetExtWhere ? GetExtWhere().trimmed() : QString();
  if (!extra.isEmpty()) extra = (Where.isEmpty() ? "where " : " and ") + extra;
  return Select + " " + Where + " " + extra + " " + OrderBy;
}

bool TRefLogic::Init(QString* openError, QString* lookUpError) {
  initPending_ = false;
  // The columns come after the lookups here, not when qRef opens.
  struct TInInit {
    bool& flag;
    ~TInInit() { flag = false; }
  } inInit{inInit_ = true};
  if (!qRef_->hasDatabase()) qRef_->setDatabase(dm_.cBase().database());
  qRef_->setSql(GetSQL());
  for (TLookUpSpecifier& l : lookUps_) l.Query->setDatabase(qRef_->database());
  QString error;
  if (OpenOnInit && !qRef_->open(&error) && openError) *openError = FormatText(Txt(211), {error});
  if (!openLookUps(lookUpError)) return false;
  refillLists();
  if (BuildColumns && qRef_->isOpen()) buildColumns();
  if (pg::DataSet::Field* f = qRef_->field("WORKPLACE_ID")) f->readOnly = false;
  if (keyField_.isEmpty() && qRef_->fieldCount() > 0) keyField_ = qRef_->fieldName(0);
  if (!keyField_.isEmpty()) qRef_->setKeyFields({keyField_});
  return true;
}

bool TRefLogic::openLookUps(QString* error) {
  for (TLookUpSpecifier& l : lookUps_) {
    QString why;
    if (!l.Query->open(&why)) {
      if (error) *error = FormatText(Txt(194), {l.Name}) + "\n" + why;
      return false;
    }
    QString captions = l.Captions;
    l.KeyHidden = captions.section(',', 0, 0).trimmed().isEmpty();
    for (int f = 0; f < l.Query->fieldCount() && !captions.isEmpty(); ++f)
      l.Query->field(l.Query->fieldName(f))->label = NextToken(captions, ',').trimmed();
  }
  return true;
}

void TRefLogic::buildColumns() {
  gv_.beginUpdate();
  bool first = true;
  for (const TColSpecifier& s : cols_) {
    const bool isFirst = first;
    first = false;
    pg::DataSet::Field* f = qRef_->field(s.FieldName);
    if (f == nullptr) continue;
    pg::Column c;
    c.fieldName = f->name;
    c.caption = s.Caption;
    c.band = c.homeBand = mainBand_;
    c.autoWidth = true;  // until a stored layout gives one
    if (f->type == QMetaType::Bool) c.editor = pg::EditorKind::Check;
    if (!s.Hidden) {
      bool known = false;
      for (const auto& r : required_)
        known = known || r.first.compare(f->name, Qt::CaseInsensitive) == 0;
      if (!known) required_.emplace_back(f->name, s.Caption);
    }
    f->readOnly = !s.Editable;
    c.editable = s.Editable;
    if (isFirst) {
      c.visible = !s.Hidden;
      c.inChooser = c.filtering = c.visible;
      keyField_ = f->name;
    }
    if (!s.LookUp.isEmpty()) {
      c.editor = pg::EditorKind::LookupCombo;
      c.properties["LookUp"] = s.LookUp;
      c.properties["LookUpField"] = s.LookUpField;
      c.lookup = MakeLookUpList(s.LookUp, s.LookUpField);
    }
    gv_.addColumn(c);
  }
  gv_.endUpdate();
  columnsBuilt_ = true;
}

bool TRefLogic::Reopen(QString* error) {
  qRef_->setSql(GetSQL());
  QString why;
  if (!qRef_->open(&why)) {
    if (error) *error = FormatText(Txt(211), {why});
    return false;
  }
  return true;
}

bool TRefLogic::SetReadOnly(bool value, const QString& dataSetName) {
  if (readOnly_) return true;
  const QString n = dataSetName.isEmpty() ? qRef_->name() : dataSetName;
  if (value)
    readOnlyList_.insert(n);
  else
    readOnlyList_.erase(n);
  return IsReadOnly(n);
}

bool TRefLogic::IsReadOnly(const QString& dataSetName) const {
  const QString n = dataSetName.isEmpty() ? qRef_->name() : dataSetName;
  return readOnly_ || readOnlyList_.count(n) > 0;
}

bool TRefLogic::SetInitState(int& state) {
  const int was = state;
  const bool ro = SetReadOnly((state & 1) != 0, QString());
  state = ro ? (state | 1) : (state & ~1);
  return state == was;
}

void TRefLogic::writeLog(const QString& text) const {
  if (hooks_.WriteLog) hooks_.WriteLog(text);
}

void TRefLogic::HookDataSet(pg::DataSet& ds) {
  auto refuseReadOnly = [this](pg::DataSet& d, QString&) { return !IsReadOnly(d.name()); };
  pg::DataSet::Events& e = ds.events();
  e.beforeEdit = refuseReadOnly;
  e.beforeInsert = refuseReadOnly;
  e.newRecord = [this](pg::DataSet& d, QString&) {
    if (IsReadOnly(d.name())) return false;
    const pg::DataSet::Field* key = d.field(d.keyFields().value(0));
    if (key != nullptr && key->type == QMetaType::QUuid && !key->readOnly)
      d.setFieldValue(key->name, Glb::NewGUIDText());
    return true;
  };
  e.beforePost = [this](pg::DataSet& d, QString& error) {
    const pg::DataSet::Field* wp = d.field("WORKPLACE_ID");
    if (wp != nullptr && !wp->readOnly)
      d.setFieldValue(wp->name, hooks_.GetWorkPlaceID ? hooks_.GetWorkPlaceID() : 0);
    error = CheckRequired(d);
    return error.isEmpty();
  };
  e.afterPost = [this](pg::DataSet& d) {
    writeLog(caption_ + " >Modify. ID = " + d.fieldValue(d.keyFields().value(0)).toString());
  };
  e.beforeDelete = [this](pg::DataSet& d, QString&) {
    writeLog(caption_ +
             " >Delete (attempt). ID = " + d.fieldValue(d.keyFields().value(0)).toString());
    return !IsReadOnly(d.name());
  };
}

QString TRefLogic::CheckRequired(const pg::DataSet& ds) const {
  for (const auto& [name, caption] : required_) {
    const pg::DataSet::Field* f = ds.field(name);
    // A field the operator cannot fill does not hold the others back.
    if (f == nullptr || f->readOnly) continue;
    const QVariant v = ds.fieldValue(name);
    const bool empty = isText(f->type) ? v.toString().trimmed().isEmpty() : v.isNull();
    if (empty) return Txt(804) + caption;
  }
  return QString();
}

bool TRefLogic::IsReferenced(const QString& table, QString* error) {
  if (qRef_->fieldCount() == 0) return false;
  const QString key = qRef_->fieldName(0);
  std::vector<int> records = gv_.selectedRecords();
  if (records.empty() && qRef_->current() >= 0) records.push_back(qRef_->current());
  QVariantList values;
  for (int r : records)
    if (r < qRef_->recordCount() && !qRef_->originalValue(r, key).isNull())
      values << qRef_->originalValue(r, key);
  if (values.isEmpty()) return false;

  QSqlQuery columns(dm_.cBase().database());
  columns.prepare(kReferencingColumnsSql);
  columns.bindValue(":table", table);
  columns.bindValue(":field", key);
  columns.bindValue(":refTable", qRef_->updateTable());
  if (!columns.exec()) {
    if (error) *error = Glb::SqlErrorText(columns);
    return false;
  }
  QStringList conditions;
  const QString marks = QStringList(values.size(), "?").join(", ");
  while (columns.next())
    conditions << sqld::Table(columns.value(0).toString()) + " in (" + marks + ")";
  if (conditions.isEmpty()) return false;

  QSqlQuery rows(dm_.cBase().database());
  rows.prepare("select 1 from " + sqld::Table(table) + " where " + conditions.join(" or ") +
               " limit 1");
  for (qsizetype c = 0; c < conditions.size(); ++c)
    for (const QVariant& v : values) rows.addBindValue(v);
  if (!rows.exec()) {
    if (error) *error = Glb::SqlErrorText(rows);
    return false;
  }
  return rows.next();
}

namespace {

// The rows a delete takes: the selected ones, else the current one while
// it is in sight (an insert or edit under a filter is not).
std::vector<int> rowsToDelete(const pg::BandedModel& view, const pg::DataSet& ds) {
  std::vector<int> records = view.selectedRecords();
  if (records.empty() && ds.current() >= 0 && ds.current() < ds.recordCount() &&
      view.rowOfRecord(ds.current()) >= 0)
    records.push_back(ds.current());
  return records;
}

}  // namespace

bool TRefLogic::DeleteSelected(QString* error) { return DeleteSelected(gv_, *qRef_, error); }

bool TRefLogic::AskDelete(const pg::BandedModel& view, const pg::DataSet& ds) {
  const size_t count = rowsToDelete(view, ds).size();
  if (count == 0) return false;
  const QString text = GridText(count > 1 ? TGridText::GridDeleteSelectedQuestion
                                          : TGridText::GridDeleteQuestion);
  return prompter().message(TMsgKind::Confirmation, text, mbYes | mbNo) == TModalResult::Yes;
}

bool TRefLogic::settleBeforeDelete(pg::DataSet& ds, bool going, QString* error) {
  if (ds.isBrowse()) return true;
  // One of the rows that go, or nothing changed: it goes unasked.
  if (going || !ds.modified()) {
    ds.cancel();
    return true;
  }
  const TModalResult answer = prompter().message(
      TMsgKind::Confirmation, FormatText(Txt(805), {caption_}), mbYes | mbNo | mbCancel);
  if (answer == TModalResult::Yes) return ds.post(error);
  if (answer != TModalResult::No) return false;
  ds.cancel();
  return true;
}

bool TRefLogic::DeleteSelected(const pg::BandedModel& view, pg::DataSet& ds, QString* error) {
  const std::vector<int> records = rowsToDelete(view, ds);
  if (records.empty()) return true;
  const bool inserting = ds.state() == pg::DataSet::State::Insert;
  std::vector<QVariantList> keys;
  for (int r : records) {
    if (inserting && r == ds.current()) continue;  // nothing stored yet
    QVariantList key;
    for (const QString& k : ds.keyFields()) key << ds.originalValue(r, k);
    keys.push_back(key);
  }
  // An insert or edit still open is settled before, outside the delete's
  // transaction: moving onto each row in there would post it, and a
  // rollback take it back unsaid.
  const bool going = std::find(records.begin(), records.end(), ds.current()) != records.end();
  if (!settleBeforeDelete(ds, going, error)) return false;
  if (keys.empty()) return true;
  QString why;
  try {
    // The selected rows go together or not at all.
    TTransactionGuard transaction(ds.database());
    bool ok = true;
    for (const QVariantList& key : keys) {
      const int at = ds.locate(key);
      ok = at < 0 || (ds.setCurrent(at, &why) && ds.remove(&why));
      if (!ok) break;
    }
    if (ok) {
      transaction.commit();
      return true;
    }
  } catch (const EConsoleError& e) {
    why = e.message();
  }
  // Rolled back: the rows read again as the table holds them.
  ds.refresh();
  if (error) *error = why;
  return false;
}

bool TRefLogic::EndEdit(bool post, QString* error) {
  if (post)
    qRef_->post(error);
  else
    qRef_->cancel();
  return IsBrowse();
}

bool TRefLogic::CheckSaved(pg::DataSet& ds, QString* error,
                           const std::function<bool()>& takeTyped) {
  if (!ds.modified()) {
    if (!ds.isBrowse()) ds.cancel();
    return true;
  }
  const TModalResult answer = prompter().message(
      TMsgKind::Confirmation, FormatText(Txt(805), {caption_}), mbYes | mbNo | mbCancel);
  if (answer == TModalResult::Yes) {
    // A text refused says so and stays, the question answered by it.
    if (takeTyped && !takeTyped()) return false;
    QString why;
    if (!ds.post(&why)) {
      if (!why.isEmpty()) prompter().message(TMsgKind::Error, why, mbOK);
      if (error) *error = why;
      if (prompter().message(TMsgKind::Confirmation, Txt(806), mbYes | mbNo) == TModalResult::Yes)
        ds.cancel();
    }
  } else if (answer == TModalResult::No) {
    ds.giveUpTyped();
    ds.cancel();
  }
  return ds.isBrowse();
}

int TRefLogic::FindRow(const pg::BandedModel& view, int column, const QString& text) {
  const int rows = view.rowCount();
  int start = view.focusedRow() < 0 ? 0 : view.focusedRow() + 1;
  if (start >= rows) start = 0;
  const QString wanted = text.toUpper();
  auto matches = [&](int r) {
    return view.row(r).kind == pg::BandedModel::Row::Data &&
           view.displayText(view.row(r).record, column).toUpper().contains(wanted);
  };
  for (int r = start; r < rows; ++r)
    if (matches(r)) return r;
  for (int r = 0; r < start; ++r)
    if (matches(r)) return r;
  return -1;
}

bool TRefLogic::Search(pg::BandedModel& view, int column, bool ask) {
  if (column < 0 || column >= view.columnCount()) {
    prompter().message(TMsgKind::Information, Txt(784), mbOK);
    return false;
  }
  const QString caption = view.column(column).caption;
  if (SearchText.isEmpty() || ask) {
    QString text = SearchText;
    if (!prompter().input(Txt(785), FormatText(Txt(786), {caption}), text, QString())) return false;
    SearchText = text;
  }
  SearchText = SearchText.trimmed();
  if (SearchText.isEmpty()) return false;
  const int row = FindRow(view, column, SearchText);
  if (row < 0) {
    prompter().message(TMsgKind::Information, FormatText(Txt(787), {SearchText, caption}), mbOK);
    return false;
  }
  view.clearSelection();
  view.setFocusedRow(row);
  view.select(view.row(row).record);
  return true;
}

void TRefLogic::BuildInspector(const pg::BandedModel& view, pg::VerticalGridModel& inspector,
                               bool rebuild) {
  if (inspector.rowCount() > 0 && !rebuild) return;
  inspector.clear();
  for (int i = 0; i < view.columnCount(); ++i) {
    const pg::Column& c = view.column(i);
    if (!c.inChooser) continue;
    pg::InspectorRow row;
    row.fieldName = c.fieldName;
    row.caption = c.caption;
    row.tag = c.tag;
    row.visible = (c.tag == -1 || c.tag == -4)   ? true
                  : (c.tag == -2 || c.tag == -3) ? false
                                                 : c.visible;
    row.editable = c.editable;
    row.editor = c.editor;
    row.properties = c.properties;
    row.displayText = c.displayText;
    row.editValue = c.editValue;
    row.lookup = c.lookup;
    inspector.addRow(std::move(row));
  }
  if (!inspector.visibleRows().empty()) inspector.setFocusedRow(inspector.visibleRows().front());
}
