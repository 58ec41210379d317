#pragma once
// CArchive: MFC's binary archive over a CFile. Numbers little-endian; texts
// as a length (one byte below 255, else 0xFF and two bytes below 0xFFFE,
// else 0xFF, 0xFFFF and four bytes) and the characters; counts as two bytes
// below 0xFFFF, else 0xFFFF and four bytes; objects with MFC's class and
// object tags (new class 0xFFFF with schema, name length and name; a class
// seen before 0x8000 | index; an object seen before its index; null 0).
// Reading past the end throws CArchiveException(endOfFile). The archive does
// not own its file. One thread at a time.

#include <map>
#include <vector>

#include "mfc/File.h"

class CArchiveException {
 public:
  enum Cause {
    none,
    genericException,
    readOnly,
    endOfFile,
    writeOnly,
    badIndex,
    badClass,
    badSchema
  };
  explicit CArchiveException(Cause cause, CString fileName = {})
      : m_cause(cause), m_strFileName(std::move(fileName)) {}
  Cause m_cause;
  CString m_strFileName;
};

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  CArchive(CFile* file, UINT mode) : file_(file), mode_(mode) {}
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (mode_ & load) != 0; }
  BOOL IsStoring() const { return !IsLoading(); }
  CFile* GetFile() const { return file_; }
  void Flush() { file_->Flush(); }
  void Close() { Flush(); }

  // Raw bytes. Read returns how many it got (fewer at the end, no throw).
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);

  CArchive& operator<<(BYTE v) { return putRaw(&v, 1); }
  CArchive& operator<<(WORD v) { return putLe(v, 2); }
  CArchive& operator<<(short v) { return putLe(static_cast<WORD>(v), 2); }
  CArchive& operator<<(DWORD v) { return putLe(v, 4); }
  CArchive& operator<<(LONG v) { return putLe(static_cast<DWORD>(v), 4); }
  CArchive& operator<<(const CString& text);
  CArchive& operator<<(const CObject* object) {
    WriteObject(object);
    return *this;
  }

  CArchive& operator>>(BYTE& v);
  CArchive& operator>>(WORD& v);
  CArchive& operator>>(short& v);
  CArchive& operator>>(DWORD& v);
  CArchive& operator>>(LONG& v);
  CArchive& operator>>(CString& text);
  CArchive& operator>>(CObject*& object) {
    object = ReadObject(nullptr);
    return *this;
  }

  void WriteCount(DWORD_PTR count);
  DWORD_PTR ReadCount();

  void WriteObject(const CObject* object);
  // A new object of the stored class (which must derive from `expected` when
  // given), an object read before, or null. The caller owns a new object.
  CObject* ReadObject(const CRuntimeClass* expected);
  void WriteClass(const CRuntimeClass* cls);
  CRuntimeClass* ReadClass(const CRuntimeClass* expected, UINT* schema = nullptr,
                           DWORD* objectTag = nullptr);

  // The schema of the object being read, once per object (then (UINT)-1).
  UINT GetObjectSchema();
  void SetObjectSchema(UINT schema) { objectSchema_ = schema; }

 private:
  CArchive& putRaw(const void* data, UINT count);
  CArchive& putLe(DWORD value, int bytes);
  DWORD getLe(int bytes);
  void mustBeLoading() const;
  void mustBeStoring() const;

  CFile* file_;
  UINT mode_;
  UINT objectSchema_ = static_cast<UINT>(-1);
  DWORD mapCount_ = 1;                   // index 0 is the null object
  std::map<const void*, DWORD> stored_;  // classes and objects written, by index
  std::vector<const void*> loaded_{nullptr};
  std::vector<UINT> loadedSchemas_{0};  // per loaded index; classes only
  std::vector<bool> loadedIsClass_{false};
};
