#pragma once
// One module object as the platform drives it, of either contract: the full
// one (35 operations and the three interfaces) or the older, shorter one
// (operations 0 to 29, no interfaces). Operations that an object's contract
// lacks are never called: they answer nullopt or false. The object belongs to
// its module; the platform frees it once, through Release or the destructor
// of one of its interfaces. Thread: the platform's thread.

#include <optional>
#include <string>

#include "clientlib/TesqObjectDLLExt.h"

namespace platform::videohost {

enum class Contract { Full, Short };

// What the type operations answer.
struct TypeAnswers {
  std::string objectType, parentType;
  int typeNumber = 0;
  std::string typeCode, typeAlias, typeComment;
  int flagA = 0, flagB = 0, flagC = 0, flagD = 0, flagE = 0, flagF = 0;
  std::string textA, textB, textC;
  std::string setupDialogName, bitmapName;  // asked, or by the naming rule for the short form
  std::optional<std::string> textD;         // full contract only
  std::optional<int> extFlag;               // through ITesqObjectDLLExt
};

class ModuleObject {
 public:
  ModuleObject(TesqObjectDLLExt* object, Contract contract);
  ModuleObject(const ModuleObject&) = delete;
  ModuleObject& operator=(const ModuleObject&) = delete;
  ~ModuleObject() = default;  // the module frees the object, through release()

  Contract contract() const { return contract_; }
  bool released() const { return released_; }

  std::string objectType();
  TypeAnswers describe();

  void notifyA(void* data);
  void fillSetupPage(CWnd* page, Msg& object);
  void applySetupPage(CWnd* page, Msg& object);
  void closeSetupPage(void* page);
  void onSetupCommand(CWnd* page, int controlId);
  void setDefaults(Msg& object);
  void onSetup(Msg& newState, Msg& oldState);
  void onDelete(Msg& object);
  void onObjectInit(Msg& object);
  void onObjectRefresh(Msg& object);
  void onObjectRemove(Msg& object);
  int onHostMessage(Msg& message);
  int onHostMessageB(void* data);
  int onHostMessageC(void* data);
  std::optional<int> checkPair(INT_PTR first, INT_PTR second);

  // QueryInterface on the object's ITesqObjectDLLExt part (full contract);
  // the result code, with the pointer in *out.
  std::optional<HRESULT> queryInterface(REFIID iid, void** out);
  // Through IObjectUpdateNotifier; false when the object has no such interface.
  bool objectUpdated(const char* type, const char* id);

  // Frees the object through its Release; a second call does nothing.
  void release();
  // Frees it through the destructor of the interface it gives for iid;
  // false (and nothing freed) when it gives none.
  bool releaseThroughInterface(REFIID iid);

 private:
  template <class Body>
  auto call(Body&& body) {
    if (contract_ == Contract::Full) return body(full_);
    return body(short_);
  }

  Contract contract_;
  TesqObjectDLLExt* full_ = nullptr;
  TesqObjectDLLExtShort* short_ = nullptr;
  bool released_ = false;
};

}  // namespace platform::videohost
