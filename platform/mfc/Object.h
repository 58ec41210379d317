#pragma once
// CObject and its run-time class records: class name, schema, base class and
// the creation function, so that an archive can build an object from the
// class name it reads. Every record registers itself in a list of its own
// library when the library is loaded (static initialisation); lookups by
// name search that list. Thread: any after loading (the list is read-only).

#include "mfc/WinTypes.h"

class CArchive;
class CDumpContext;
class CObject;

// Schema of a class whose records may be read with any schema; the object
// asks the archive which one it is reading.
inline constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;
// Schema of a class that has a run-time type only (not serialisable).
inline constexpr UINT kNoSchema = 0xFFFF;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;
  CRuntimeClass* m_pNextClass;  // the library's list of records

  // A new object of the class, or null when the class is not creatable.
  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  // The record registered under this exact name, or null.
  static CRuntimeClass* FromName(const char* className);
};

// Registers a record at static initialisation.
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* newClass);
};

class CObject {
 public:
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const;
  virtual void Dump(CDumpContext& dc) const;

  BOOL IsKindOf(const CRuntimeClass* cls) const;
  BOOL IsSerializable() const;

  static CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)       \
 public:                                  \
  static CRuntimeClass class##class_name; \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define ZRN_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, create)                         \
  CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class class_name), schema,   \
                                                 create,      RUNTIME_CLASS(base_name), nullptr}; \
  static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));                       \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
  ZRN_IMPLEMENT_RUNTIMECLASS(class_name, base_name, kNoSchema, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)               \
  CObject* class_name::CreateObject() { return new class_name; } \
  ZRN_IMPLEMENT_RUNTIMECLASS(class_name, base_name, kNoSchema, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_name, schema)          \
  CObject* class_name::CreateObject() { return new class_name; } \
  ZRN_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, class_name::CreateObject)
