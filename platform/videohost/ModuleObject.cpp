/*
 * Forwards each operation to a module's object through full_ or short_, of which the constructor
 * sets just one. The call() template compiles a body against both pointer types and picks one at
 * run time, so operations common to both contracts are written once. Operations of the full
 * contract alone test contract_ and use full_ directly. Both ways of freeing set released_ but
 * leave the pointers as they were, so callers must check released() before they forward anything.
 */
#include "videohost/ModuleObject.h"

#include <cassert>

namespace platform::videohost {

// The contract is taken as given and decides which vtable layout later calls use. A short object
// wrapped as Full would be called through slots it does not have.
ModuleObject::ModuleObject(TesqObjectDLLExt* object, Contract contract) : contract_(contract) {
  if (contract == Contract::Full) {
    full_ = object;
  } else {
    // The array holds primary pointers of either form; slots 0 to 29 agree.
    short_ = reinterpret_cast<TesqObjectDLLExtShort*>(object);
  }
}

std::string ModuleObject::objectType() {
  assert(!released_);
  return call([](auto* o) { return o->GetObjectType().str(); });
}

TypeAnswers ModuleObject::describe() {
  assert(!released_);
  TypeAnswers a;
  call([&](auto* o) {
    a.objectType = o->GetObjectType().str();
    a.parentType = o->GetParentType().str();
    a.typeNumber = o->GetTypeNumber();
    a.typeCode = o->GetTypeCode().str();
    a.typeAlias = o->GetTypeAlias().str();
    a.typeComment = o->GetTypeComment().str();
    a.flagA = o->GetTypeFlagA();
    a.flagB = o->GetTypeFlagB();
    a.flagC = o->GetTypeFlagC();
    a.flagD = o->GetTypeFlagD();
    a.flagE = o->GetTypeFlagE();
    a.flagF = o->GetTypeFlagF();
    a.textA = o->GetTypeTextA().str();
    a.textB = o->GetTypeTextB().str();
    a.textC = o->GetTypeTextC().str();
    return 0;
  });
  if (contract_ == Contract::Full) {
    a.setupDialogName = full_->GetSetupDialogName().str();
    a.bitmapName = full_->GetBitmapName().str();
    a.textD = full_->GetTypeTextD().str();
    void* ext = nullptr;
    // A missing result compares unequal to S_OK, so one test covers both no answer and a failure
    // code. extFlag then stays unset, which differs from an answer of 0.
    if (queryInterface(IID_ITesqObjectDLLExt, &ext) == S_OK && ext != nullptr)
      a.extFlag = static_cast<ITesqObjectDLLExt*>(ext)->GetExtFlag();
  } else {
    // The short form names its resources by the rule alone.
    a.setupDialogName = "IDD_" + a.objectType + "_SETUP";
    // For type CAMRELAY_C the two names are "IDD_CAMRELAY_C_SETUP" and "CAMRELAY_C". textD and
    // extFlag stay unset.
    a.bitmapName = a.objectType;
  }
  return a;
}

void ModuleObject::notifyA(void* data) {
  call([&](auto* o) {
    o->NotifyA(data);
    return 0;
  });
}
// Msg arguments arrive as references and go on as pointers, here and in the forwards below, so the
// module is not handed a null Msg.
void ModuleObject::fillSetupPage(CWnd* page, Msg& object) {
  call([&](auto* o) {
    o->FillSetupPage(page, &object);
    return 0;
  });
}
void ModuleObject::applySetupPage(CWnd* page, Msg& object) {
  call([&](auto* o) {
    o->ApplySetupPage(page, &object);
    return 0;
  });
}
void ModuleObject::closeSetupPage(void* page) {
  call([&](auto* o) {
    o->CloseSetupPage(page);
    return 0;
  });
}
void ModuleObject::onSetupCommand(CWnd* page, int controlId) {
  call([&](auto* o) {
    o->OnSetupCommand(page, controlId);
    return 0;
  });
}
void ModuleObject::setDefaults(Msg& object) {
  call([&](auto* o) {
    o->SetDefaults(&object);
    return 0;
  });
}
void ModuleObject::onSetup(Msg& newState, Msg& oldState) {
  call([&](auto* o) {
    // New state first, old state second. Both have the same type, so the compiler would not notice
    // a swap.
    o->OnSetup(&newState, &oldState);
    return 0;
  });
}
void ModuleObject::onDelete(Msg& object) {
  call([&](auto* o) {
    o->OnDelete(&object);
    return 0;
  });
}
void ModuleObject::onObjectInit(Msg& object) {
  call([&](auto* o) {
    o->OnObjectInit(&object);
    return 0;
  });
}
void ModuleObject::onObjectRefresh(Msg& object) {
  call([&](auto* o) {
    o->OnObjectRefresh(&object);
    return 0;
  });
}
void ModuleObject::onObjectRemove(Msg& object) {
  call([&](auto* o) {
    o->OnObjectRemove(&object);
    return 0;
  });
}
int ModuleObject::onHostMessage(Msg& message) {
  return call([&](auto* o) { return o->OnHostMessage(&message); });
}
int ModuleObject::onHostMessageB(void* data) {
  return call([&](auto* o) { return o->OnHostMessageB(data); });
}
int ModuleObject::onHostMessageC(void* data) {
  return call([&](auto* o) { return o->OnHostMessageC(data); });
}

std::optional<int> ModuleObject::checkPair(INT_PTR first, INT_PTR second) {
  // nullopt keeps "not in this contract" apart from every int the object may answer, 0 included.
  if (contract_ != Contract::Full) return std::nullopt;
  return full_->CheckPair(first, second);
}

std::optional<HRESULT> ModuleObject::queryInterface(REFIID iid, void** out) {
  // The released_ test keeps a freed object from being touched. objectUpdated() and
  // releaseThroughInterface() rely on it and make no test of their own.
  if (contract_ != Contract::Full || released_) return std::nullopt;
  // The primary part does not offer QueryInterface; the interface part does.
  return TesqInterfaceOf(full_)->QueryInterface(iid, out);
}

bool ModuleObject::objectUpdated(const char* type, const char* id) {
  void* notifier = nullptr;
  if (queryInterface(IID_IObjectUpdateNotifier, &notifier) != S_OK || notifier == nullptr)
    return false;
  // The void pointer already points at the part asked for, so it may be cast only to the interface
  // that the iid names.
  static_cast<IObjectUpdateNotifier*>(notifier)->OnObjectUpdated(type, id);
  return true;
}

void ModuleObject::release() {
  if (released_) return;
  // Set before the call, so a release() that comes back in while the object is being freed returns
  // at once.
  released_ = true;
  call([](auto* o) {
    o->Release();
    return 0;
  });
}

bool ModuleObject::releaseThroughInterface(REFIID iid) {
  void* part = nullptr;
  if (queryInterface(iid, &part) != S_OK || part == nullptr) return false;
  // From here on release() does nothing, so the module's own release pass does not free this
  // object again. On the failure path above the flag stays false and release() still works.
  released_ = true;
  // Every interface's virtual destructor frees the whole object.
  delete static_cast<IQueryInterface*>(part);
  return true;
}

}  // namespace platform::videohost
