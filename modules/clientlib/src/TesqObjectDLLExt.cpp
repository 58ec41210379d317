/*
 * Supplies the default behaviour of object-type extensions: neutral answers and empty handlers
 * that a concrete type overrides where it needs to. The extended form also answers interface
 * queries and tells the host when an object is deleted. Lifetime ends through Release, so these
 * objects must be created with new. The last part checks the memory layout that the interface
 * lookup depends on.
 */
#include "clientlib/TesqObjectDLLExt.h"

int TesqObjectDLLExt::GetTypeNumber() { return -1; }
CString TesqObjectDLLExt::GetTypeCode() { return {}; }
CString TesqObjectDLLExt::GetTypeAlias() { return {}; }
CString TesqObjectDLLExt::GetTypeComment() { return {}; }
int TesqObjectDLLExt::GetTypeFlagA() { return 0; }
int TesqObjectDLLExt::GetTypeFlagB() { return 0; }
void TesqObjectDLLExt::NotifyA(void*) {}
void TesqObjectDLLExt::FillSetupPage(CWnd*, Msg*) {}
void TesqObjectDLLExt::ApplySetupPage(CWnd*, Msg*) {}
void TesqObjectDLLExt::CloseSetupPage(void*) {}
void TesqObjectDLLExt::OnSetupCommand(CWnd*, int) {}
int TesqObjectDLLExt::GetTypeFlagC() { return 0; }
int TesqObjectDLLExt::GetTypeFlagD() { return 0; }
int TesqObjectDLLExt::GetTypeFlagE() { return 0; }
int TesqObjectDLLExt::GetTypeFlagF() { return 0; }
CString TesqObjectDLLExt::GetTypeTextA() { return {}; }
CString TesqObjectDLLExt::GetTypeTextB() { return {}; }
CString TesqObjectDLLExt::GetTypeTextC() { return {}; }
void TesqObjectDLLExt::SetDefaults(Msg*) {}
void TesqObjectDLLExt::OnSetup(Msg*, Msg*) {}
void TesqObjectDLLExt::OnDelete(Msg*) {}
void TesqObjectDLLExt::OnObjectInit(Msg*) {}
void TesqObjectDLLExt::OnObjectRefresh(Msg*) {}
void TesqObjectDLLExt::OnObjectRemove(Msg*) {}
int TesqObjectDLLExt::OnHostMessage(Msg*) { return 0; }
int TesqObjectDLLExt::OnHostMessageB(void*) { return 0; }
int TesqObjectDLLExt::OnHostMessageC(void*) { return 1; }
int TesqObjectDLLExt::CheckPair(INT_PTR, INT_PTR) { return 1; }
// Built from the type name: a type "ABC" gets "IDD_ABC_SETUP".
CString TesqObjectDLLExt::GetSetupDialogName() { return "IDD_" + GetObjectType() + "_SETUP"; }
CString TesqObjectDLLExt::GetBitmapName() { return GetObjectType(); }
CString TesqObjectDLLExt::GetTypeTextD() { return {}; }

void TesqObjectDLLExt::Release() {
  delete this;  // the platform hands the object back to the module that built it
}

// Each interface is a separate base with its own address inside the object, so the pointer must
// come from a cast to that base and not from a plain copy of this. An unknown id sets *out to
// null, and a null out is refused before anything is written. No reference is counted.
HRESULT TesqObjectDLLExt2::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_NOINTERFACE;
  if (iid == IID_IQueryInterface || iid == IID_ITesqObjectDLLExt) {
    *out = static_cast<ITesqObjectDLLExt*>(this);
  } else if (iid == IID_IResourceNames) {
    *out = static_cast<IResourceNames*>(this);
  } else if (iid == IID_IObjectUpdateNotifier) {
    *out = static_cast<IObjectUpdateNotifier*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

// Needs a host. The reaction lives on the stack, so the pointer passed to SendMsg is valid only
// until that call returns.
void TesqObjectDLLExt2::OnDelete(Msg* object) {
  React reaction(GetObjectType(), object->GetId(), "DELETE");
  m_pHost->SendMsg(&reaction);
}

void CTesqObjectDLLExtArray::Release() {
  delete this;  // allocated by the module's CreateTesqObject
}

// The array then holds the object under a type it does not have, so a call beyond the shared slots
// would read past its vtable.
void TesqObjectDLLExtShort::AddTo(CTesqObjectDLLExtArray& array, TesqObjectDLLExtShort* object) {
  // Both forms begin with the same vtable slots 0 to 29; the platform calls
  // no others on an object of the short form.
  array.Add(reinterpret_cast<TesqObjectDLLExt*>(object));
}

namespace {

// The layout TesqInterfaceOf relies on.
struct LayoutProbe final : TesqObjectDLLExt2 {
  // No host is needed, since only addresses within the probe are compared.
  LayoutProbe() : TesqObjectDLLExt2(nullptr) {}
  CString GetObjectType() override { return {}; }
  CString GetParentType() override { return {}; }
};
// Stops the build when a change to the base alters its size, 16 bytes with 8-byte pointers.
static_assert(sizeof(TesqObjectDLLExt) == 2 * sizeof(void*));

}  // namespace

// Compares the address TesqInterfaceOf works out with the one the compiler's own cast gives. This
// needs a live object, hence a function to call and not another static_assert.
bool TesqInterfaceLayoutHolds() {
  LayoutProbe probe;
  return TesqInterfaceOf(&probe) == static_cast<ITesqObjectDLLExt*>(&probe);
}
