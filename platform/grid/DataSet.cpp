/*
 * Keeps the rows of a query, or rows handed over in memory, and lets one record at a time be
 * changed in a buffer laid over them. A step begins with edit or insert, goes through
 * setFieldValue, and ends in post, which writes the buffer to the table and then into the rows, or
 * in cancel, which drops it. Moves, inserts and re-reads first take the open editor's text and
 * then settle the record, so the current index does not leave a changed buffer behind. Observers
 * and the open editor live in a shared hub that handles reach weakly; changed() tells the
 * observers, then runs whoever waits for the data set to settle.
 */
#include "grid/DataSet.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>

#include "ado/Connection.h"
#include "grid/Messages.h"

namespace platform::grid {

// What the handles of a data set point at; it goes with the data set, and
// a handle that outlives it then holds nothing.
struct DataSetHub {
  explicit DataSetHub(DataSet* ds) : owner(ds) {}
  DataSet* owner;
  // One counter numbers observers and editors alike, so an id names only one of them. It is raised
  // before use, so the first id is 1 and 0 can mean no hold.
  int nextId = 0;
  std::map<int, std::function<void()>> observers;  // in the order subscribed
  int editorId = 0;                                 // the open editor's handle, 0
  DataSet::Typing editor;
  std::vector<std::function<void()>> waiters;       // for the data set to settle

  // Serves both kinds of hold: erasing an editor's id from the observers does nothing. The editor
  // is cleared before checkSettled, which would otherwise still find it open and keep the waiters
  // waiting.
  void drop(int id) {
    observers.erase(id);
    if (id != editorId) return;
    editorId = 0;
    editor = {};
    owner->checkSettled();
  }
};

Subscription::Subscription(Subscription&& other) noexcept
    : hub_(std::move(other.hub_)), id_(other.id_) {
  other.id_ = 0;
}

// The hold this handle had is let go before the new one is taken over. Without the self check,
// moving a handle onto itself would drop its own hold.
Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    reset();
    hub_ = std::move(other.hub_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

// The id is zeroed before drop, because dropping an editor can run waiters, and one that comes
// back to this handle must find nothing left to drop. A second reset does nothing.
void Subscription::reset() {
  const int id = id_;
  id_ = 0;
  if (auto hub = hub_.lock(); hub && id != 0) hub->drop(id);
  hub_.reset();
}

// False also when the data set itself closed the editor: the handle still has its id then, but the
// hub no longer knows it.
bool Subscription::active() const {
  const auto hub = hub_.lock();
  return hub && id_ != 0 && (hub->editorId == id_ || hub->observers.count(id_) > 0);
}

namespace {

QString sqlError(const QSqlError& e) {
  const QString db = e.databaseText().trimmed();
  return db.isEmpty() ? e.driverText().trimmed() : db;
}

}  // namespace

DataSet::DataSet(QString name)
    : name_(std::move(name)), hub_(std::make_shared<DataSetHub>(this)) {}
DataSet::~DataSet() = default;

bool DataSet::fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

// A step with no guard set is allowed. A refusal passes on the guard's text, and an empty text
// makes it a silent one.
bool DataSet::guard(const Guard& g, QString* error) {
  if (!g) return true;
  QString text;
  if (g(*this, text)) return true;
  return fail(error, text);
}

void DataSet::changed() {
  // An observer may subscribe or let go of its hold while it is told.
  std::vector<int> ids;
  // Only ids are gathered, and each is looked up again before its call: an observer dropped during
  // the round is skipped, one added during it waits for the next.
  for (const auto& [id, o] : hub_->observers) ids.push_back(id);
  for (int id : ids) {
    const auto it = hub_->observers.find(id);
    if (it == hub_->observers.end()) continue;
    // Copied, since an observer that drops its own hold would otherwise destroy the function while
    // it runs.
    const auto observer = it->second;
    observer();
  }
  checkSettled();
}

Subscription DataSet::subscribe(std::function<void()> observer) {
  const int id = ++hub_->nextId;
  hub_->observers.emplace(id, std::move(observer));
  return Subscription(hub_, id);
}

void DataSet::addObserver(std::function<void()> observer) {
  hub_->observers.emplace(++hub_->nextId, std::move(observer));
}

// The id returned in the handle is also what takeTyped and dropTyped compare, to tell whether this
// editor or a later one is open.
Subscription DataSet::openEditor(Typing typing) {
  // Whoever opens an editor has taken the one open before (mayOpenEditor);
  // one still held is given up, so that two never write into one record.
  if (hub_->editorId != 0) dropTyped();
  const int id = ++hub_->nextId;
  hub_->editorId = id;
  hub_->editor = std::move(typing);
  return Subscription(hub_, id);
}

bool DataSet::typing() const { return hub_->editorId != 0; }

bool DataSet::takeTyped() {
  const int id = hub_->editorId;
  if (id == 0) return true;
  // Copied: the call closes the editor, which lets go of its hold.
  const auto take = hub_->editor.take;
  if (take && !take()) return false;
  // Closing the editor usually drops the hold through its handle already. The comparison covers an
  // editor that kept it, and spares a new editor opened during the call.
  if (hub_->editorId == id) hub_->drop(id);
  return true;
}

void DataSet::dropTyped() {
  const int id = hub_->editorId;
  if (id == 0) return;
  const auto giveUp = hub_->editor.giveUp;
  if (giveUp) giveUp();
  if (hub_->editorId == id) hub_->drop(id);
}

// The editor must go first: endTypedEdit does nothing while one is open.
void DataSet::giveUpTyped() {
  dropTyped();
  endTypedEdit();
}

bool DataSet::editTyped(QString* error) {
  if (!isBrowse()) return true;
  // An empty set takes a new record, the editor typing into it still open.
  const bool ok = current_ < 0 && recordCount() == 0 && state_ == State::Browse
                      ? insert(error, false)
                      : edit(error);
  if (!ok) return false;
  // Set after the call, because edit and insert both reset it.
  typedEdit_ = true;
  return true;
}

void DataSet::endTypedEdit() {
  if (typedEdit_ && !isBrowse() && !typing() && !fieldsChanged()) cancel();
}

bool DataSet::settled() const { return isBrowse() && !typing(); }

// Compares values rather than touched_: a field changed from 5 to 7 and back to 5 leaves the
// record unchanged, though touched_ still marks it.
bool DataSet::fieldsChanged() const {
  if (isBrowse()) return false;
  for (int f = 0; f < buffer_.size(); ++f)
    if (!sameValue(began_.value(f), buffer_[f])) return true;
  return false;
}

bool DataSet::modified() const {
  if (isBrowse()) return false;
  const auto& changed = hub_->editor.changed;
  return fieldsChanged() || (typing() && changed && changed());
}

bool DataSet::settle(QString* error, bool tell) {
  if (isBrowse()) return true;
  if (fieldsChanged()) return post(error, tell);
  cancel(tell);
  return true;
}

void DataSet::whenSettled(std::function<void()> run) {
  hub_->waiters.push_back(std::move(run));
  checkSettled();
}

void DataSet::checkSettled() {
  if (!settled() || hub_->waiters.empty()) return;
  // The list is taken out before the calls, so a waiter may call whenSettled again without
  // altering the list being walked.
  const auto waiters = std::move(hub_->waiters);
  hub_->waiters.clear();
  for (const auto& w : waiters) w();
}

QStringList DataSet::keyFields() const {
  if (!keyFields_.isEmpty() || fields_.empty()) return keyFields_;
  return {fields_.front().name};
}

// Empty when the key field is missing or comes from an expression; writable() then refuses to
// write.
QString DataSet::updateTable() const {
  if (!updateTable_.isEmpty()) return updateTable_;
  const QStringList keys = keyFields();
  const Field* f = keys.isEmpty() ? nullptr : field(keys.front());
  return f ? f->table : QString();
}

// The pointer goes into fields_ and is void once the data set is opened, refreshed or closed.
DataSet::Field* DataSet::field(const QString& n) {
  const int i = fieldIndex(n);
  return i < 0 ? nullptr : &fields_[size_t(i)];
}

const DataSet::Field* DataSet::field(const QString& n) const {
  const int i = fieldIndex(n);
  return i < 0 ? nullptr : &fields_[size_t(i)];
}

QString DataSet::ident(const QString& n) const {
  return db_.driver()->escapeIdentifier(n, QSqlDriver::FieldName);
}

bool DataSet::open(QString* error) {
  // An editor left open over rows read anew would write into whichever
  // record stands where its own stood; whoever reopens takes it first.
  typedEdit_ = false;
  dropTyped();
  const bool wasOpen = isOpen();
  const bool ok = read(error);
  // A failed first open changes nothing for a view, but a failed reopen has emptied the rows and
  // must be told.
  if (ok || wasOpen) changed();
  return ok;
}

// Clears first, so a failure leaves the data set inactive and without rows. Telling the observers
// is left to the caller, which lets refresh find its row before they look.
bool DataSet::read(QString* error) {
  clear();
  if (!db_.isValid() || !db_.isOpen()) return fail(error, message(Message::ConnectionNotOpen));
  QSqlQuery q(db_);
  bool ran = false;
  if (bindValues_.isEmpty()) {
    ran = q.exec(sql_);
  } else {
    ran = q.prepare(sql_);
    for (auto it = bindValues_.cbegin(); ran && it != bindValues_.cend(); ++it)
      q.bindValue(":" + it.key(), ado::boundValue(it.value()));
    ran = ran && q.exec();
  }
  if (!ran) return fail(error, sqlError(q.lastError()));
  const QSqlRecord rec = q.record();
  for (int i = 0; i < rec.count(); ++i) {
    const QSqlField f = rec.field(i);
    fields_.push_back(Field{f.name(), f.metaType().id(), f.tableName(), false, {}});
  }
  while (q.next()) {
    QVariantList row;
    for (int i = 0; i < rec.count(); ++i) row << ado::columnValue(q, i);
    rows_.push_back(row);
  }
  state_ = State::Browse;
  current_ = rows_.isEmpty() ? -1 : 0;
  ++generation_;
  return true;
}

void DataSet::openInMemory(std::vector<Field> fields, QVector<QVariantList> rows) {
  // Closing comes before the new rows are stored, as it gives up the open editor and clears the
  // fields, the rows and the in-memory mark.
  close();
  fields_ = std::move(fields);
  rows_ = std::move(rows);
  inMemory_ = true;
  state_ = State::Browse;
  current_ = rows_.isEmpty() ? -1 : 0;
  ++generation_;
  changed();
}

void DataSet::close() {
  typedEdit_ = false;
  dropTyped();
  const bool wasOpen = isOpen();
  clear();
  if (wasOpen) changed();
}

void DataSet::clear() {
  inMemory_ = false;
  fields_.clear();
  rows_.clear();
  buffer_.clear();
  state_ = State::Inactive;
  current_ = -1;
}

bool DataSet::refresh(QString* error) {
  if (isOpen() && !takeTyped()) return fail(error, QString());
  if (!settle(error, true)) return false;
  // Rows held in memory are their own source.
  if (inMemory_) return true;
  // Read after settling, since a post may have changed the key or read back one the server
  // assigned.
  QVariantList key;
  for (const QString& k : keyFields()) key << fieldValue(k);
  const int was = current_;
  // Read-only marks and labels are the window's; they outlive the reload.
  const std::vector<Field> kept = fields_;
  // Told once, standing on its row: a view never sees the rows read anew
  // with the first row current.
  if (!read(error)) {
    changed();
    return false;
  }
  for (const Field& f : kept)
    if (Field* now = field(f.name)) {
      now->readOnly = f.readOnly;
      now->label = f.label;
    }
  const int at = locate(key);
  // With the key gone, the position is kept as far as the rows reach: record 7 of a set that now
  // has 5 rows becomes record 4.
  current_ = at >= 0 ? at : std::min(was, recordCount() - 1);
  changed();
  return true;
}

// Searches the stored rows, not the buffer, and returns the first match. A key with another number
// of values than there are key fields matches nothing.
int DataSet::locate(const QVariantList& key) const {
  const QStringList keys = keyFields();
  if (key.size() != keys.size()) return -1;
  for (int r = 0; r < recordCount(); ++r) {
    bool same = true;
    for (int k = 0; k < keys.size() && same; ++k)
      same = rows_[r].value(fieldIndex(keys[k])) == key[k];
    if (same) return r;
  }
  return -1;
}

// The buffer stands in for the current record during an edit or insert, so views see unposted
// values; a record or field out of range gives an invalid value.
QVariant DataSet::value(int record, int f) const {
  if (!isBrowse() && record == current_) return buffer_.value(f);
  return rows_.value(record).value(f);
}

QVariant DataSet::fieldValue(const QString& n) const {
  const int f = fieldIndex(n);
  return (f < 0 || current_ < 0) ? QVariant() : value(current_, f);
}

// Reads past the buffer, so a key field being edited still gives the value the row is found by on
// the server.
QVariant DataSet::originalValue(int record, const QString& n) const {
  return rows_.value(record).value(fieldIndex(n));
}

bool DataSet::setFieldValue(const QString& n, const QVariant& v, QString* error) {
  const int f = fieldIndex(n);
  if (f < 0) return fail(error, message(Message::NoField, n));
  if (isBrowse()) return fail(error, message(Message::NotEditing));
  if (fields_[size_t(f)].readOnly) return fail(error, message(Message::FieldReadOnly, n));
  buffer_[f] = v;
  // Marks the field for writeBack, which sends only touched fields.
  touched_[size_t(f)] = true;
  changed();
  return true;
}

bool DataSet::setCurrent(int record, QString* error) {
  if (record < 0 || record >= recordCount()) return fail(error, message(Message::NoSuchRecord));
  if (record == current_) return true;
  // A refused text keeps the operator where it was typed; it said why.
  if (!takeTyped()) return fail(error, QString());
  // Settling may drop an unchanged insert, but its row is the last and the current one, so the
  // index asked for still names the same row.
  if (!settle(error, false)) return false;
  current_ = record;
  if (events_.afterScroll) events_.afterScroll(*this);
  changed();
  return true;
}

bool DataSet::clearCurrent(QString* error) {
  if (current_ < 0) return true;
  if (!takeTyped()) return fail(error, QString());
  if (!settle(error, false)) return false;
  current_ = -1;
  if (events_.afterScroll) events_.afterScroll(*this);
  changed();
  return true;
}

bool DataSet::edit(QString* error) {
  // An edit already under way is a success and does not ask beforeEdit again; an insert or a
  // closed data set is refused.
  if (state_ != State::Browse)
    return state_ == State::Edit || fail(error, message(Message::NotBrowse));
  // Only an empty set turns an edit into a new record; rows with none
  // current are rows the operator did not pick.
  if (current_ < 0 && recordCount() > 0) return fail(error, message(Message::NoRecordToEdit));
  if (current_ < 0) return insert(error);
  if (!guard(events_.beforeEdit, error)) return false;
  buffer_ = rows_[current_];
  began_ = buffer_;
  typedEdit_ = false;
  touched_.assign(fields_.size(), false);
  state_ = State::Edit;
  changed();
  return true;
}

bool DataSet::insert(QString* error) { return insert(error, true); }

bool DataSet::insert(QString* error, bool takeFirst) {
  if (state_ == State::Inactive) return fail(error, message(Message::NotOpen));
  if (takeFirst && !takeTyped()) return fail(error, QString());
  // The row the operator was on, before its edit is posted and placed anew;
  // an insert with nothing changed goes, and where it began is that row.
  const int was = state_ == State::Insert && !fieldsChanged() ? beforeInsert_ : current_;
  if (!settle(error, true)) return false;
  if (!guard(events_.beforeInsert, error)) return false;
  QVariantList empty;
  for (const Field& f : fields_) empty << QVariant(QMetaType(f.type));
  rows_.push_back(empty);
  ++generation_;
  beforeInsert_ = was;
  current_ = recordCount() - 1;
  buffer_ = empty;
  touched_.assign(fields_.size(), false);
  // Set before newRecord runs, so that it can fill fields through setFieldValue. Those fields
  // count as touched and are sent with the insert, yet are not counted as changes, because began_
  // is taken afterwards.
  state_ = State::Insert;
  QString text;
  if (events_.newRecord && !events_.newRecord(*this, text)) {
    cancel();
    current_ = was;
    return fail(error, text);
  }
  // What the data set filled in itself is no change of the operator's.
  began_ = buffer_;
  typedEdit_ = false;
  changed();
  return true;
}

void DataSet::cancel() { cancel(true); }

void DataSet::cancel(bool tell) {
  typedEdit_ = false;
  // Dropped while the record still counts as being edited, so closing the editor does not run the
  // waiters over a half-cancelled record; they run from changed() later.
  if (!isBrowse()) dropTyped();
  if (state_ == State::Insert) {
    rows_.removeLast();
    ++generation_;
    // Back to the row the operator was on, not to the last one read.
    current_ = std::min(beforeInsert_, recordCount() - 1);
  }
  if (!isBrowse()) state_ = State::Browse;
  buffer_.clear();
  if (tell) changed();
}

// Builds, for keys a and b, a condition such as "a" = ? and "b" = ?, adding the values to binds in
// the same order. Each key field must exist, which writable() has checked.
QString DataSet::keyCondition(int record, QVariantList& binds) const {
  QStringList parts;
  for (const QString& k : keyFields()) {
    parts << ident(field(k)->name) + " = ?";
    binds << originalValue(record, k);
  }
  return parts.join(" and ");
}

void DataSet::takeReturned(const QSqlQuery& q) {
  const QSqlRecord rec = q.record();
  for (int i = 0; i < rec.count(); ++i) {
    const int f = fieldIndex(rec.fieldName(i));
    // The returned row has the written table's columns only, so a field of the same name joined
    // from another table keeps its value.
    if (f >= 0 && fields_[size_t(f)].table == updateTable()) buffer_[f] = ado::columnValue(q, i);
  }
}

bool DataSet::writable(QString* error) const {
  for (const QString& k : keyFields())
    if (field(k) == nullptr) {
      if (error) *error = message(Message::KeyFieldMissing, k);
      return false;
    }
  if (updateTable().isEmpty()) {
    if (error) *error = message(Message::NotWritable);
    return false;
  }
  return true;
}

// For an edit of one field, qty, in table item with key id, this runs update "item" set "qty" = ?
// where "id" = ? returning *. The placeholders go by position: new values are bound first, then
// the key as read.
bool DataSet::writeBack(QString* error) {
  if (!writable(error)) return false;
  const QString table = updateTable();
  QStringList names;
  QVariantList binds;
  for (size_t f = 0; f < fields_.size(); ++f)
    if (touched_[f] && fields_[f].table == table) {
      names << ident(fields_[f].name);
      binds << buffer_[int(f)];
    }
  const QString target = db_.driver()->escapeIdentifier(table, QSqlDriver::TableName);
  QString sql;
  if (state_ == State::Insert) {
    sql = names.isEmpty() ? "insert into " + target + " default values returning *"
                          : "insert into " + target + " (" + names.join(", ") + ") values (" +
                                QStringList(names.size(), "?").join(", ") + ") returning *";
  } else {
    // An edit that touched no field of this table sends nothing and counts as written.
    if (names.isEmpty()) return true;
    for (QString& n : names) n += " = ?";
    sql = "update " + target + " set " + names.join(", ") + " where " +
          keyCondition(current_, binds) + " returning *";
  }
  QSqlQuery q(db_);
  q.prepare(sql);
  for (const QVariant& b : binds) q.addBindValue(ado::boundValue(b));
  if (!q.exec()) return fail(error, sqlError(q.lastError()));
  // No row returned means that none matched the key.
  if (!q.next()) return fail(error, message(Message::RowGone, table));
  takeReturned(q);
  return true;
}

bool DataSet::post(QString* error) { return post(error, true); }

bool DataSet::post(QString* error, bool tell) {
  if (isBrowse()) return true;
  if (!guard(events_.beforePost, error)) return false;
  // A refusal or failure up to here leaves the buffer and state alone, so the operator can correct
  // the record and post again.
  if (!inMemory_ && !writeBack(error)) return false;
  // Only now may the stored row change: until the write is done it holds the key the record is
  // found by.
  rows_[current_] = buffer_;
  buffer_.clear();
  state_ = State::Browse;
  ++posts_;
  if (events_.afterPost) events_.afterPost(*this);
  if (tell) changed();
  return true;
}

bool DataSet::deleteRow(QString* error) {
  if (!writable(error)) return false;
  const QString table = updateTable();
  QVariantList binds;
  const QString sql = "delete from " +
                      db_.driver()->escapeIdentifier(table, QSqlDriver::TableName) + " where " +
                      keyCondition(current_, binds);
  QSqlQuery q(db_);
  q.prepare(sql);
  for (const QVariant& b : binds) q.addBindValue(ado::boundValue(b));
  if (!q.exec()) return fail(error, sqlError(q.lastError()));
  if (q.numRowsAffected() < 1)
    return fail(error, message(Message::RowGone, table));
  return true;
}

bool DataSet::remove(QString* error) {
  if (current_ < 0) return fail(error, message(Message::NoRecordToDelete));
  // A new record has not reached the server, so dropping it is enough and beforeDelete is not
  // asked.
  if (state_ == State::Insert) {
    cancel();
    return true;
  }
  // A refused or failed delete leaves an edit as it was.
  if (!guard(events_.beforeDelete, error)) return false;
  if (!inMemory_ && !deleteRow(error)) return false;
  // The edit must end before the row goes, or its buffer would be shown over the row that moves
  // into its place.
  if (state_ == State::Edit)
    cancel();
  else
    dropTyped();
  rows_.removeAt(current_);
  ++generation_;
  // The row after the deleted one becomes current; after the last, the one before: deleting record
  // 4 of 5 gives 3, and deleting the only row gives -1.
  current_ = std::min(current_, recordCount() - 1);
  if (events_.afterDelete) events_.afterDelete(*this);
  changed();
  return true;
}

}  // namespace platform::grid
