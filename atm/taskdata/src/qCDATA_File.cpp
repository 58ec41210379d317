#include "quelmar_data/qCDATA_File.h"

#include <new>

#include "quelmar_data/qCDATA_Record.h"

namespace {

qCDATA_Record* nextRecord(const qCDATA_Record* record) {
  // The chain holds records only: qCDATA_File_Add is its one way in.
  return static_cast<qCDATA_Record*>(record->qCDATA_List_GetNext());
}

void destroy(qCDATA_Record* record) { std::unique_ptr<qCDATA_Record> owner(record); }

}  // namespace

qCDATA_File::qCDATA_File() = default;

qCDATA_File::~qCDATA_File() { qCDATA_File_CleanUp(); }

int qCDATA_File::qCDATA_File_Add(std::uint32_t tag, std::uint32_t index, std::uint32_t length,
                                 const std::uint8_t* data) {
  try {
    auto* record = new (std::nothrow) qCDATA_Record(tag, index, length, data);
    if (record == nullptr) return 0;
    // Forward only: the old head's previous link stays unset.
    record->qCDATA_List_SetNext(first_);
    first_ = record;
    ++count_;
    return 1;
  } catch (...) {
    return 0;
  }
}

int qCDATA_File::qCDATA_File_Opt() {
  try {
    if (count_ == 0) return 1;
    index_.reset();
    std::unique_ptr<qCDATA_Record*[]> index(new (std::nothrow) qCDATA_Record*[count_]());
    if (!index) return 1;
    std::uint32_t k = 0;
    for (qCDATA_Record* r = first_; r != nullptr && k < count_; r = nextRecord(r), ++k)
      index[count_ - 1 - k] = r;
    index_ = std::move(index);
    return 1;
  } catch (...) {
    return 0;
  }
}

int qCDATA_File::qCDATA_File_SetAt(std::uint32_t i, qCDATA_Record* record) {
  if (!index_ || i >= count_) return 0;
  index_[i] = record;
  return 1;
}

qCDATA_Record* qCDATA_File::operator[](std::uint32_t i) const {
  if (!index_ || i >= count_) throw -1;
  return index_[i];
}

void qCDATA_File::qCDATA_File_CleanUp() {
  try {
    index_.reset();
    while (first_ != nullptr) {
      qCDATA_Record* record = first_;
      first_ = nextRecord(record);
      if (count_ > 0) --count_;
      // Cleared first: the list destructor would otherwise link the next
      // record back to the previous one, which does not exist here.
      record->qCDATA_List_SetNext(nullptr);
      destroy(record);
    }
  } catch (...) {
    // A record's destructor stopped the clean-up at that record.
  }
}

void qCDATA_File::qCDATA_File_CleanUp(qCDATA_Record* record) {
  if (record == nullptr) return;
  try {
    qCDATA_Record* before = nullptr;
    qCDATA_Record* r = first_;
    while (r != nullptr && r != record) {
      before = r;
      r = nextRecord(r);
    }
    if (r == nullptr) return;
    qCDATA_Record* after = nextRecord(record);
    if (before != nullptr)
      before->qCDATA_List_SetNext(after);
    else
      first_ = after;
    record->qCDATA_List_SetNext(nullptr);
    record->qCDATA_List_SetPrev(nullptr);
    if (count_ > 0) --count_;
    const bool hadIndex = static_cast<bool>(index_);
    index_.reset();
    destroy(record);
    if (hadIndex) qCDATA_File_Opt();
  } catch (...) {
    // A record's destructor stopped the removal.
  }
}
