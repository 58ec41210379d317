#pragma once
// A data set over one SQL query on a Qt SQL (QPSQL) connection: every row is
// read when it opens; a row is changed in an edit or insert buffer and
// written back to its table by the key it was read with, a new row's
// identity and defaults are read back, and a refresh keeps the current row
// by its key. Before-events may refuse a step (with a text, or silently
// without one); every failure comes back with the server's message and
// leaves the rows as they were. What is typed over it has one owner: the
// one editor open over the data set, whichever view opened it; views hold
// that and what they are told as handles. Owned by its window. Thread:
// owner (the connection's thread).

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include "grid/RecordSource.h"

namespace platform::grid {

struct DataSetHub;

// A hold on a data set: what a view is told, or the editor it has open. It
// lasts as long as the handle: dropped when the view shows another data set
// or goes, whichever goes first of the two. Move-only. Thread: owner.
class Subscription {
 public:
  Subscription() = default;
  ~Subscription() { reset(); }
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  void reset();
  bool active() const;

 private:
  friend class DataSet;
  Subscription(std::weak_ptr<DataSetHub> hub, int id) : hub_(std::move(hub)), id_(id) {}
  std::weak_ptr<DataSetHub> hub_;
  int id_ = 0;
};

class DataSet : public RecordSource {
  friend struct DataSetHub;

 public:
  enum class State { Inactive, Browse, Edit, Insert };
  struct Field {
    QString name;
    int type = 0;   // QMetaType id
    QString table;  // the table the column comes from; empty for expressions
    bool readOnly = false;
    QString label;  // shown name; empty: the field name
  };
  // False refuses the step; an empty error refuses it silently.
  using Guard = std::function<bool(DataSet&, QString& error)>;
  using Notice = std::function<void(DataSet&)>;
  struct Events {
    Guard beforeEdit, beforeInsert, newRecord, beforePost, beforeDelete;
    Notice afterPost, afterDelete, afterScroll;
  };

  explicit DataSet(QString name = QString());
  ~DataSet() override;
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  const QString& name() const { return name_; }
  void setDatabase(const QSqlDatabase& db) { db_ = db; }
  QSqlDatabase database() const { return db_; }
  bool hasDatabase() const { return db_.isValid(); }
  void setSql(const QString& sql) { sql_ = sql; }
  const QString& sql() const { return sql_; }
  // Values for the named parameters (":name") of the SQL, bound at every
  // open; none: the SQL runs as it stands.
  void setBindValues(const QVariantMap& values) { bindValues_ = values; }
  const QVariantMap& bindValues() const { return bindValues_; }
  // The fields that name a row (the first field when none are set).
  void setKeyFields(const QStringList& names) { keyFields_ = names; }
  QStringList keyFields() const;
  // The table written to; by default the key field's table.
  void setUpdateTable(const QString& table) { updateTable_ = table; }
  QString updateTable() const;
  Events& events() { return events_; }

  bool open(QString* error = nullptr);
  // Holds the given fields and rows in memory (an in-memory table): posts
  // keep the buffer and deletes drop the row without writing anywhere,
  // until the next open or close.
  void openInMemory(std::vector<Field> fields, QVector<QVariantList> rows);
  bool inMemory() const { return inMemory_; }
  void close();
  bool isOpen() const { return state_ != State::Inactive; }
  // Reads the rows again and stands on the row with the same key; an open
  // edit is posted first, or cancelled when nothing in it changed.
  bool refresh(QString* error = nullptr);

  State state() const { return state_; }
  bool isBrowse() const { return state_ == State::Browse || state_ == State::Inactive; }
  const std::vector<Field>& fields() const { return fields_; }
  Field* field(const QString& name);
  const Field* field(const QString& name) const;

  int current() const { return current_; }
  // Moves to a record; an open edit is posted first (false when that fails),
  // or cancelled when nothing in it changed.
  bool setCurrent(int record, QString* error = nullptr);
  // Stands on no record (the grid shows none focused), an open edit posted
  // or cancelled first, as by a move; edit and delete then refuse.
  bool clearCurrent(QString* error = nullptr);
  QVariant fieldValue(const QString& name) const;
  // Only while editing or inserting, and not for a read-only field.
  bool setFieldValue(const QString& name, const QVariant& value, QString* error = nullptr);
  // The row's values as read (the key it is written back by).
  QVariant originalValue(int record, const QString& name) const;

  bool edit(QString* error = nullptr);
  // A new record after the last; the buffer is the current record. An open
  // edit goes first as by a move (an insert with nothing changed too).
  bool insert(QString* error = nullptr);
  bool post(QString* error = nullptr);
  // An insert is dropped and the record current before it began is current
  // again; an edit's buffer is dropped.
  void cancel();
  // Deletes the current record.
  bool remove(QString* error = nullptr);
  // The record whose key fields hold these values; -1.
  int locate(const QVariantList& key) const;

  // Counts the times the set of rows changed (open, insert, delete), so a
  // view knows when to take the rows anew rather than repaint.
  int generation() const { return generation_; }
  // Counts the posts, so a view knows to place a posted record anew where
  // its filter, sort and groups put it.
  int posts() const { return posts_; }
  // Told after the rows or the state changed, while the handle lives (a
  // view's hold, dropped when it shows another data set or goes).
  [[nodiscard]] Subscription subscribe(std::function<void()> observer);
  // The same for the data set's owner, told for the data set's life.
  void addObserver(std::function<void()> observer);

  // What is being typed has one editor over the data set, whichever view
  // opened it. take: its text goes into the record and the editor closes;
  // false when the text is refused (the editor says so and stays open).
  // giveUp: it closes and writes nothing.
  // changed: the operator changed its text since it opened.
  struct Typing {
    std::function<bool()> take;
    std::function<void()> giveUp;
    std::function<bool()> changed;
  };
  // A view opens an editor: the one open is taken first; false (nothing
  // opens) while its text is refused.
  bool mayOpenEditor() { return takeTyped(); }
  // The editor a view has opened, the data set's until the handle goes
  // (the editor closed).
  [[nodiscard]] Subscription openEditor(Typing typing);
  bool typing() const;
  // The open editor's text into the record (true without one); a move, an
  // insert and a re-read begin with it and stop when it is refused. A
  // change given up or a record deleted gives the text up with them.
  bool takeTyped();
  // The operator gives the text up (Escape): and with it an edit that
  // its first key began, when nothing else changed.
  void giveUpTyped();
  // The first key that changes an editor's text puts its record in edit.
  bool editTyped(QString* error = nullptr);
  // An edit a key began with nothing changed since, no editor open, is
  // cancelled: the text that began it is gone.
  void endTypedEdit();
  // In edit or insert, a field holds another value than when the edit or
  // insert began; what the data set filled in itself on an insert (its
  // new-record event) does not count.
  bool fieldsChanged() const;
  // That, or the open editor's text was changed: what giving the record up
  // would lose. A move, an insert and a re-read cancel a record with no
  // field changed instead of posting it. In browse there is no record to
  // lose (an edit the data set refused).
  bool modified() const;
  // In browse with no editor open: nothing the operator typed is pending.
  bool settled() const;
  // Runs once the data set is settled (now when it is): a re-read the
  // operator did not ask for waits for what is typed, never ends it.
  void whenSettled(std::function<void()> run);

  int recordCount() const override { return int(rows_.size()); }
  int fieldCount() const override { return int(fields_.size()); }
  QString fieldName(int f) const override { return fields_[size_t(f)].name; }
  QVariant value(int record, int f) const override;

 private:
  // Open and close without telling the observers.
  bool read(QString* error);
  void clear();
  bool fail(QString* error, const QString& text);
  bool guard(const Guard& g, QString* error);
  bool writable(QString* error) const;
  bool writeBack(QString* error);
  bool deleteRow(QString* error);
  QString keyCondition(int record, QVariantList& binds) const;
  QString ident(const QString& name) const;
  void takeReturned(const class QSqlQuery& q);
  // tell: the observers are told; a move that posts tells them once, moved.
  bool post(QString* error, bool tell);
  // Closes the open editor, writing nothing, the record's state as it is.
  void dropTyped();
  // takeFirst: the open editor's text goes in first (not for the editor
  // whose first key begins the insert).
  bool insert(QString* error, bool takeFirst);
  // Before a move, an insert or a re-read: a changed record is posted, one
  // with nothing changed cancelled.
  bool settle(QString* error, bool tell);
  void cancel(bool tell);
  void changed();
  // Tells who waits for the data set to settle, when it has.
  void checkSettled();

  QString name_;
  QSqlDatabase db_;
  QString sql_;
  QVariantMap bindValues_;
  QStringList keyFields_;
  QString updateTable_;
  Events events_;
  std::vector<Field> fields_;
  QVector<QVariantList> rows_;  // as read or last written
  QVariantList buffer_;         // the current record while editing
  std::vector<bool> touched_;   // fields set in the buffer
  QVariantList began_;          // the buffer when the edit or insert began
  State state_ = State::Inactive;
  int current_ = -1;
  int generation_ = 0;
  int posts_ = 0;
  int beforeInsert_ = -1;  // the record current when the insert began
  bool typedEdit_ = false;  // the edit began with a key typed into an editor
  bool inMemory_ = false;
  std::shared_ptr<DataSetHub> hub_;
};

}  // namespace platform::grid
