#pragma once
// CArray, CStringArray and CMapStringToString as the modules use them.
// CMapStringToString keeps MFC's hash table: a fixed number of buckets (17
// unless InitHashTable chose another), MFC's string hash, new entries at the
// head of their bucket, iteration bucket by bucket; so its iteration order,
// which archives and text forms follow, is MFC's. Value types; Thread: one
// at a time per object.

#include <memory>
#include <vector>

#include "mfc/Object.h"
#include "mfc/String.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(items_.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return items_.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }

  const TYPE& GetAt(INT_PTR index) const { return items_.at(static_cast<size_t>(index)); }
  TYPE& ElementAt(INT_PTR index) { return items_.at(static_cast<size_t>(index)); }
  void SetAt(INT_PTR index, ARG_TYPE value) { items_.at(static_cast<size_t>(index)) = value; }
  const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
  TYPE& operator[](INT_PTR index) { return ElementAt(index); }

  // Index of the new element.
  INT_PTR Add(ARG_TYPE value) {
    items_.push_back(value);
    return GetSize() - 1;
  }
  void SetSize(INT_PTR size) { items_.resize(size > 0 ? static_cast<size_t>(size) : 0); }
  void SetAtGrow(INT_PTR index, ARG_TYPE value) {
    if (index >= GetSize()) SetSize(index + 1);
    items_.at(static_cast<size_t>(index)) = value;
  }
  void RemoveAt(INT_PTR index) { items_.erase(items_.begin() + index); }
  void RemoveAll() { items_.clear(); }

 private:
  std::vector<TYPE> items_;
};

class CStringArray : public CArray<CString, const CString&> {
 public:
  CStringArray() = default;
};

// An iteration position of a map: opaque, null after the last entry.
using POSITION = struct __POSITION*;

class CMapStringToString : public CObject {
 public:
  static constexpr UINT kDefaultHashTableSize = 17;

  explicit CMapStringToString(INT_PTR blockSize = 10) : blockSize_(blockSize) {}
  ~CMapStringToString() override;
  CMapStringToString(const CMapStringToString&) = delete;
  CMapStringToString& operator=(const CMapStringToString&) = delete;

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }
  UINT GetHashTableSize() const { return hashTableSize_; }
  INT_PTR GetBlockSize() const { return blockSize_; }
  // Sets the number of buckets for the entries to come; the map must be
  // empty (the table is rebuilt empty).
  void InitHashTable(UINT hashSize);

  BOOL Lookup(const char* key, CString& value) const;
  void SetAt(const char* key, const char* value);
  CString& operator[](const char* key);
  BOOL RemoveKey(const char* key);
  void RemoveAll();

  POSITION GetStartPosition() const;
  void GetNextAssoc(POSITION& next, CString& key, CString& value) const;

  // Count, then key and value of each entry in iteration order.
  void Serialize(CArchive& ar) override;

  // MFC's hash of a text (signed characters, as MFC's TCHAR).
  static UINT HashKey(const char* key);

 private:
  struct Assoc {
    std::unique_ptr<Assoc> next;
    UINT bucket = 0;
    CString key;
    CString value;
  };
  Assoc* find(const char* key, UINT& bucket) const;

  std::vector<std::unique_ptr<Assoc>> table_;  // bucket chains; empty until the first entry
  UINT hashTableSize_ = kDefaultHashTableSize;
  INT_PTR count_ = 0;
  INT_PTR blockSize_;
};
