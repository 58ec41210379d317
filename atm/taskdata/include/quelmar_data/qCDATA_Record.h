#pragma once
// qCDATA_Record: a list node with a tag, an index and its own copy of a block
// of bytes. Owned by whoever made it (a qCDATA_File for its records); not
// copyable; one thread at a time.

#include <cstdint>
#include <memory>

#include "quelmar_data/qCDATA_List.h"

class qCDATA_Record : public qCDATA_List {
 public:
  // Copies `length` bytes of `data` (zeros when data is null). Throws the
  // text "NO MEMORY" (a const char*) when the copy cannot be allocated.
  qCDATA_Record(std::uint32_t tag, std::uint32_t index, std::uint32_t length,
                const std::uint8_t* data);
  ~qCDATA_Record() override;

  std::uint32_t qCDATA_Record_GetTag() const { return tag_; }
  std::uint32_t qCDATA_Record_GetIndex() const { return index_; }
  std::uint32_t qCDATA_Record_GetLength() const { return length_; }
  // Null when the length is 0.
  std::uint8_t* qCDATA_Record_GetData() const { return data_.get(); }
  void qCDATA_Record_SetTag(std::uint32_t tag) { tag_ = tag; }
  void qCDATA_Record_SetIndex(std::uint32_t index) { index_ = index; }

 private:
  std::uint32_t tag_;
  std::uint32_t index_;
  std::uint32_t length_;
  std::unique_ptr<std::uint8_t[]> data_;
};
