/*
 * Implements the string map as an array of singly linked chains, where each entry is owned by the
 * link before it. Lookups, insertion and removal pick the chain by HashKey modulo the table size,
 * and iteration follows the chains in bucket order. The table is allocated with the first entry,
 * and Serialize is built on the same iteration and on SetAt.
 */
#include "mfc/Collections.h"

#include "mfc/Archive.h"

CMapStringToString::~CMapStringToString() { RemoveAll(); }

UINT CMapStringToString::HashKey(const char* key) {
  UINT hash = 0;
  // Each step is hash * 33 plus the character, wrapping at 32 bits: "ab" gives 97 * 33 + 98 =
  // 3299, which is bucket 1 of 17. A byte such as 0xE4 counts as -28.
  for (; *key != '\0'; ++key)
    hash = (hash << 5) + hash + static_cast<UINT>(static_cast<int>(static_cast<signed char>(*key)));
  return hash;
}

void CMapStringToString::InitHashTable(UINT hashSize) {
  RemoveAll();
  // The size is never zero, which keeps the modulo in find and RemoveKey defined.
  hashTableSize_ = hashSize > 0 ? hashSize : kDefaultHashTableSize;
}

CMapStringToString::Assoc* CMapStringToString::find(const char* key, UINT& bucket) const {
  // Set even when the key is missing, because operator[] inserts into this bucket.
  bucket = HashKey(key) % hashTableSize_;
  if (table_.empty()) return nullptr;
  for (Assoc* a = table_[bucket].get(); a != nullptr; a = a->next.get())
    if (a->key == key) return a;
  return nullptr;
}

BOOL CMapStringToString::Lookup(const char* key, CString& value) const {
  UINT bucket = 0;
  const Assoc* a = find(key, bucket);
  if (a == nullptr) return FALSE;
  value = a->value;
  return TRUE;
}

CString& CMapStringToString::operator[](const char* key) {
  UINT bucket = 0;
  Assoc* a = find(key, bucket);
  if (a != nullptr) return a->value;
  if (table_.empty()) table_.resize(hashTableSize_);
  auto added = std::make_unique<Assoc>();
  added->next = std::move(table_[bucket]);
  added->bucket = bucket;
  added->key = key;
  a = added.get();
  table_[bucket] = std::move(added);
  ++count_;
  return a->value;
}

void CMapStringToString::SetAt(const char* key, const char* value) { (*this)[key] = value; }

BOOL CMapStringToString::RemoveKey(const char* key) {
  if (table_.empty()) return FALSE;
  const UINT bucket = HashKey(key) % hashTableSize_;
  // link points at the owning pointer, be it the head or a next, so the first entry needs no
  // special case.
  for (std::unique_ptr<Assoc>* link = &table_[bucket]; *link != nullptr; link = &(*link)->next) {
    if ((*link)->key == key) {
      std::unique_ptr<Assoc> gone = std::move(*link);
      *link = std::move(gone->next);
      --count_;
      return TRUE;
    }
  }
  return FALSE;
}

void CMapStringToString::RemoveAll() {
  // One entry at a time, so that a long chain is not freed recursively.
  for (std::unique_ptr<Assoc>& head : table_) {
    while (head != nullptr) head = std::move(head->next);
  }
  table_.clear();
  count_ = 0;
}

POSITION CMapStringToString::GetStartPosition() const {
  if (count_ == 0) return nullptr;
  for (const std::unique_ptr<Assoc>& head : table_)
    if (head != nullptr) return reinterpret_cast<POSITION>(head.get());
  return nullptr;
}

void CMapStringToString::GetNextAssoc(POSITION& next, CString& key, CString& value) const {
  const Assoc* a = reinterpret_cast<const Assoc*>(next);
  key = a->key;
  value = a->value;
  const Assoc* after = a->next.get();
  // next moves on before the caller sees the entry, so a loop may remove the key it was just
  // given. The position passed in must not be null.
  for (UINT b = a->bucket + 1; after == nullptr && b < table_.size(); ++b) after = table_[b].get();
  next = reinterpret_cast<POSITION>(const_cast<Assoc*>(after));
}

void CMapStringToString::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(count_));
    CString key, value;
    for (POSITION pos = GetStartPosition(); pos != nullptr;) {
      GetNextAssoc(pos, key, value);
      ar << key << value;
    }
    return;
  }
  RemoveAll();
  const DWORD_PTR n = ar.ReadCount();
  CString key, value;
  for (DWORD_PTR i = 0; i < n; ++i) {
    ar >> key >> value;
    // Each entry goes to the head of its chain, so keys that share a bucket come back in reverse
    // order; a repeated key keeps its last value.
    SetAt(key, value);
  }
}
