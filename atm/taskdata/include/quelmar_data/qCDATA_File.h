#pragma once
// qCDATA_File: an in-memory collection of records (not a disk file). New
// records go to the head of a chain linked forward; qCDATA_File_Opt builds an
// index array in which position i holds the i-th record added. Owns its
// records and its index array; not copyable; one thread at a time. No
// operation lets an exception escape except operator[]'s integer -1.

#include <cstdint>
#include <memory>

class qCDATA_Record;

class qCDATA_File {
 public:
  qCDATA_File();
  ~qCDATA_File();
  qCDATA_File(const qCDATA_File&) = delete;
  qCDATA_File& operator=(const qCDATA_File&) = delete;

  // A new record at the head of the chain. 1, or 0 (nothing changed) when
  // memory runs out.
  int qCDATA_File_Add(std::uint32_t tag, std::uint32_t index, std::uint32_t length,
                      const std::uint8_t* data);
  // Builds the index array (replacing an earlier one). 1, also when there is
  // no memory for it (the collection is then left without one); 0 when a
  // record's override raised an exception.
  int qCDATA_File_Opt();
  // 1 when an index array exists and i < count; else 0.
  int qCDATA_File_SetAt(std::uint32_t i, qCDATA_Record* record);
  // The record at position i; throws the integer -1 without an index array
  // or when i >= count.
  qCDATA_Record* operator[](std::uint32_t i) const;
  // Frees the index array and destroys every record.
  void qCDATA_File_CleanUp();
  // Removes one record of this collection from the chain and destroys it;
  // the count drops by one and an index array is rebuilt without it. A
  // record that is not in this collection is left alone.
  void qCDATA_File_CleanUp(qCDATA_Record* record);

  std::uint32_t qCDATA_File_GetCount() const { return count_; }
  void qCDATA_File_SetCount(std::uint32_t count) { count_ = count; }
  void qCDATA_File_IncCount() { ++count_; }
  qCDATA_Record* qCDATA_File_GetFirst() const { return first_; }
  void qCDATA_File_SetFirst(qCDATA_Record* record) { first_ = record; }

 private:
  std::uint32_t count_ = 0;
  qCDATA_Record* first_ = nullptr;
  std::unique_ptr<qCDATA_Record*[]> index_;
};
