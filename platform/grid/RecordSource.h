#pragma once
// What a grid shows: records of named fields. The data set over SQL is one;
// tests and lists held in memory use MemoryRecords. Thread: owner.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace platform::grid {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual int recordCount() const = 0;
  virtual int fieldCount() const = 0;
  virtual QString fieldName(int field) const = 0;
  virtual QVariant value(int record, int field) const = 0;
  // Field names match without regard to case (the server folds them); -1
  // when absent.
  int fieldIndex(const QString& name) const;
};

// A value that is a number and not null: it sorts by value and the
// exporters write it as a number.
bool isNumber(const QVariant& v);
// What an editor gives back is the value it was given: null and an empty
// text stand for one another.
bool sameValue(const QVariant& held, const QVariant& given);

// Records held in memory.
class MemoryRecords : public RecordSource {
 public:
  explicit MemoryRecords(QStringList fields) : fields_(std::move(fields)) {}
  void append(QVariantList record) { records_.push_back(std::move(record)); }
  void clear() { records_.clear(); }

  int recordCount() const override { return int(records_.size()); }
  int fieldCount() const override { return int(fields_.size()); }
  QString fieldName(int field) const override { return fields_.value(field); }
  QVariant value(int record, int field) const override {
    return records_.value(record).value(field);
  }

 private:
  QStringList fields_;
  QVector<QVariantList> records_;
};

}  // namespace platform::grid
