/*
 * Keeps a linked list of class records, threaded through m_pNextClass, and answers type questions
 * from the records. Static AFX_CLASSINIT objects add records while the program loads; FromName
 * then searches that list, whereas IsDerivedFrom follows the separate m_pBaseClass chain. That
 * chain ends at CObject's own record, whose base is null.
 */
#include "mfc/Object.h"

#include <cstring>

namespace {

// Head of this library's list of run-time class records. A function-local
// static, so that records of other translation units may register first.
CRuntimeClass*& firstClass() {
  static CRuntimeClass* first = nullptr;
  return first;
}

}  // namespace

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), kNoSchema,
                                       nullptr,   nullptr,         nullptr};
static const AFX_CLASSINIT _init_CObject(&CObject::classCObject);

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* newClass) {
  // The old head is linked before it is replaced; in the other order the record would point at
  // itself.
  newClass->m_pNextClass = firstClass();
  firstClass() = newClass;
}

CObject* CRuntimeClass::CreateObject() const {
  return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr;
}

// The walk starts at this record, so a class counts as derived from itself.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(const char* className) {
  if (className == nullptr) return nullptr;
  for (CRuntimeClass* c = firstClass(); c != nullptr; c = c->m_pNextClass)
    if (std::strcmp(c->m_lpszClassName, className) == 0) return c;
  return nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext&) const {}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != kNoSchema; }
