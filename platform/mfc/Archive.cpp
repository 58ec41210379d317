/*
 * Turns numbers, texts and object graphs into bytes of a CFile and back. Storing and loading
 * mirror each other: both number classes and objects in one shared sequence from 1, in the order
 * they first appear, so a later mention needs only its index. WriteObject and ReadObject recurse
 * through Serialize, which calls back into the same archive. A change to what one side writes or
 * counts must be made on the other side too, or every later index is off.
 */
#include "mfc/Archive.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Tag words as they stand in the file. An index below 0x7FFF fits into the word itself, so class 3
// is 0x8003; a larger one follows kBigObjectTag as four bytes, where kBigClassTag marks a class.
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
constexpr size_t kMaxClassName = 64;

}  // namespace

void CArchive::mustBeLoading() const {
  if (!IsLoading()) throw CArchiveException(CArchiveException::writeOnly);
}

void CArchive::mustBeStoring() const {
  if (!IsStoring()) throw CArchiveException(CArchiveException::readOnly);
}

UINT CArchive::Read(void* buffer, UINT count) {
  mustBeLoading();
  return count == 0 ? 0 : file_->Read(buffer, count);
}

void CArchive::Write(const void* buffer, UINT count) {
  mustBeStoring();
  if (count > 0) file_->Write(buffer, count);
}

CArchive& CArchive::putRaw(const void* data, UINT count) {
  Write(data, count);
  return *this;
}

// The shifts fix the byte order whatever the host uses: 0x1234 in two bytes becomes 34 12. At most
// four bytes fit.
CArchive& CArchive::putLe(DWORD value, int bytes) {
  BYTE out[4];
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<BYTE>(value >> (8 * i));
  return putRaw(out, static_cast<UINT>(bytes));
}

DWORD CArchive::getLe(int bytes) {
  BYTE in[4] = {};
  // Read may return fewer bytes at the end of the file; a number cut short must not pass as a
  // value.
  if (Read(in, static_cast<UINT>(bytes)) != static_cast<UINT>(bytes))
    throw CArchiveException(CArchiveException::endOfFile);
  DWORD value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<DWORD>(in[i]) << (8 * i);
  return value;
}

CArchive& CArchive::operator>>(BYTE& v) {
  v = static_cast<BYTE>(getLe(1));
  return *this;
}
CArchive& CArchive::operator>>(WORD& v) {
  v = static_cast<WORD>(getLe(2));
  return *this;
}
CArchive& CArchive::operator>>(short& v) {
  // getLe does not extend the sign; the cast restores it, so FE FF is 0xFFFE and becomes -2.
  v = static_cast<short>(getLe(2));
  return *this;
}
CArchive& CArchive::operator>>(DWORD& v) {
  v = getLe(4);
  return *this;
}
CArchive& CArchive::operator>>(LONG& v) {
  v = static_cast<LONG>(getLe(4));
  return *this;
}

CArchive& CArchive::operator<<(const CString& text) {
  const auto length = static_cast<DWORD>(text.GetLength());
  // 0xFF is the escape byte, so a length of 255 already takes the second form, and 300 is written
  // as FF 2C 01. The second form stops before 0xFFFE because the reader takes that value as the
  // wide-character mark.
  if (length < 0xFF) {
    *this << static_cast<BYTE>(length);
  } else if (length < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << length;
  }
  return putRaw(text.GetString(), length);
}

CArchive& CArchive::operator>>(CString& text) {
  DWORD length = getLe(1);
  if (length == 0xFF) {
    length = getLe(2);
    // 0xFFFE announces a wide-character text, which these archives never hold.
    if (length == 0xFFFE) throw CArchiveException(CArchiveException::badSchema);
    if (length == 0xFFFF) length = getLe(4);
  }
  // Read in pieces, so that a damaged length cannot ask for a huge buffer
  // before the file proves it holds that much.
  std::string out;
  char piece[4096];
  while (out.size() < length) {
    const UINT want = static_cast<UINT>(std::min<size_t>(sizeof piece, length - out.size()));
    if (Read(piece, want) != want) throw CArchiveException(CArchiveException::endOfFile);
    out.append(piece, want);
  }
  text = CString(std::move(out));
  return *this;
}

void CArchive::WriteCount(DWORD_PTR count) {
  // 0xFFFF is the escape itself, so a count of exactly 65535 takes the long form.
  if (count < 0xFFFF) {
    *this << static_cast<WORD>(count);
  } else {
    *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
  }
}

DWORD_PTR CArchive::ReadCount() {
  WORD small = 0;
  *this >> small;
  if (small != 0xFFFF) return small;
  DWORD big = 0;
  *this >> big;
  return big;
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
  mustBeStoring();
  // A class already written is only referred to by its index; its name and schema go out once per
  // archive.
  if (auto it = stored_.find(cls); it != stored_.end()) {
    if (it->second < kBigObjectTag) {
      *this << static_cast<WORD>(kClassTag | it->second);
    } else {
      *this << kBigObjectTag << static_cast<DWORD>(kBigClassTag | it->second);
    }
    return;
  }
  const CString name(cls->m_lpszClassName);
  *this << kNewClassTag << static_cast<WORD>(cls->m_wSchema) << static_cast<WORD>(name.GetLength());
  Write(name.GetString(), static_cast<UINT>(name.GetLength()));
  // Takes the same number that ReadClass gives the class by its push_back. With an empty archive
  // the first object's class becomes 1 and the object 2; a second object of that class writes
  // 0x8001 and becomes 3.
  stored_[cls] = mapCount_++;
}

void CArchive::WriteObject(const CObject* object) {
  if (object == nullptr) {
    *this << kNullTag;
    return;
  }
  // Objects are told apart by address, so each one must stay alive until storing is done; another
  // one allocated at the same address would be written as a reference to the first.
  if (auto it = stored_.find(object); it != stored_.end()) {
    if (it->second < kBigObjectTag) {
      *this << static_cast<WORD>(it->second);
    } else {
      *this << kBigObjectTag << it->second;
    }
    return;
  }
  WriteClass(object->GetRuntimeClass());
  // The index is given before Serialize runs, so an object that leads back to itself is written as
  // a reference and does not recurse without end.
  stored_[object] = mapCount_++;
  const_cast<CObject*>(object)->Serialize(*this);
}

// Reads one tag. A null result means that the tag named an object, or the null object, and its
// index is then in objectTag; otherwise the class comes back with the schema it was stored with.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* expected, UINT* schema, DWORD* objectTag) {
  mustBeLoading();
  WORD tag = 0;
  *this >> tag;
  DWORD obTag = 0;
  if (tag == kBigObjectTag) {
    *this >> obTag;
  } else {
    // Moves the class bit from bit 15 to bit 31, so that short and long tags look alike below:
    // 0x8003 becomes 0x80000003, and 0x0005 stays 5.
    obTag = (static_cast<DWORD>(tag & kClassTag) << 16) | (tag & ~kClassTag);
  }
  if ((obTag & kBigClassTag) == 0) {
    if (objectTag != nullptr) *objectTag = obTag;
    return nullptr;
  }
  CRuntimeClass* cls = nullptr;
  UINT loadedSchema = 0;
  if (tag == kNewClassTag) {
    WORD storedSchema = 0, nameLength = 0;
    *this >> storedSchema >> nameLength;
    // Checked before the name is read, so a damaged length is refused early.
    if (nameLength == 0 || nameLength > kMaxClassName)
      throw CArchiveException(CArchiveException::badClass);
    std::string name(nameLength, '\0');
    if (Read(name.data(), nameLength) != nameLength)
      throw CArchiveException(CArchiveException::endOfFile);
    cls = CRuntimeClass::FromName(name.c_str());
    if (cls == nullptr) throw CArchiveException(CArchiveException::badClass);
    const UINT own = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
    // A versionable class accepts any stored schema and can ask for it through GetObjectSchema;
    // any other class must match exactly.
    if (own != storedSchema && (cls->m_wSchema & VERSIONABLE_SCHEMA) == 0)
      throw CArchiveException(CArchiveException::badSchema);
    loadedSchema = storedSchema;
    loaded_.push_back(cls);
    loadedSchemas_.push_back(loadedSchema);
    loadedIsClass_.push_back(true);
  } else {
    const DWORD index = obTag & ~kBigClassTag;
    // Index 0 is the null object, and an index that belongs to an object must not be cast to a
    // class.
    if (index == 0 || index >= loaded_.size() || !loadedIsClass_[index])
      throw CArchiveException(CArchiveException::badIndex);
    cls = static_cast<CRuntimeClass*>(const_cast<void*>(loaded_[index]));
    loadedSchema = loadedSchemas_[index];
  }
  if (expected != nullptr && !cls->IsDerivedFrom(expected))
    throw CArchiveException(CArchiveException::badClass);
  if (schema != nullptr) *schema = loadedSchema;
  return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
  UINT schema = 0;
  DWORD obTag = 0;
  CRuntimeClass* cls = ReadClass(expected, &schema, &obTag);
  if (cls == nullptr) {
    // Index 0 passes this check and yields the null pointer in the first slot.
    if (obTag >= loaded_.size() || loadedIsClass_[obTag])
      throw CArchiveException(CArchiveException::badIndex);
    auto* seen = static_cast<CObject*>(const_cast<void*>(loaded_[obTag]));
    if (seen != nullptr && expected != nullptr && !seen->IsKindOf(expected))
      throw CArchiveException(CArchiveException::badClass);
    return seen;
  }
  std::unique_ptr<CObject> object(cls->CreateObject());
  if (object == nullptr) throw CArchiveException(CArchiveException::badClass);
  // Registered before Serialize, as WriteObject does, so that references from inside the object
  // find it.
  loaded_.push_back(object.get());
  loadedSchemas_.push_back(0);
  loadedIsClass_.push_back(false);
  objectSchema_ = schema;
  try {
    object->Serialize(*this);
  } catch (...) {
    loaded_[loaded_.size() - 1] = nullptr;
    throw;
  }
  // The caller now owns the object, but loaded_ still points to it for later references, so it
  // must outlive the rest of the loading.
  return object.release();
}

// Hands out the schema once. Serialize should ask before it reads a nested object, since a new one
// overwrites the value.
UINT CArchive::GetObjectSchema() {
  const UINT schema = objectSchema_;
  objectSchema_ = static_cast<UINT>(-1);
  return schema;
}
