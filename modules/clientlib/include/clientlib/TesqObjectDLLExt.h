#pragma once
// The module-object contract: the object base TesqObjectDLLExt with its 35
// operations in the platform's slot order, the three query-able interfaces
// and TesqObjectDLLExt2 that offers them, and the array of module objects
// that CreateTesqObject returns. Objects and the array are allocated and
// freed inside the module: the platform frees each object through Release
// (or the destructor of any of its interfaces) and the array through its own
// Release, which leaves the objects alone. QueryInterface counts no
// references. Thread: the platform's calling thread.

#include "clientlib/NetObject.h"
#include "clientlib/TesqHost.h"
#include "mfc/Wnd.h"

// {3522F026-2BEB-4B62-A379-3D2B17D2C600}
inline constexpr IID IID_IQueryInterface = {
    0x3522F026, 0x2BEB, 0x4B62, {0xA3, 0x79, 0x3D, 0x2B, 0x17, 0xD2, 0xC6, 0x00}};
// {459EFC43-6155-40C6-B25C-0DAC92765CEE}
inline constexpr IID IID_ITesqObjectDLLExt = {
    0x459EFC43, 0x6155, 0x40C6, {0xB2, 0x5C, 0x0D, 0xAC, 0x92, 0x76, 0x5C, 0xEE}};
// {268354F3-05BD-4392-84ED-AE2DFD32226F}
inline constexpr IID IID_IResourceNames = {
    0x268354F3, 0x05BD, 0x4392, {0x84, 0xED, 0xAE, 0x2D, 0xFD, 0x32, 0x22, 0x6F}};
// {305DAD50-FCDA-456F-8E49-A5E1E92ECCF3}
inline constexpr IID IID_IObjectUpdateNotifier = {
    0x305DAD50, 0xFCDA, 0x456F, {0x8E, 0x49, 0xA5, 0xE1, 0xE9, 0x2E, 0xCC, 0xF3}};

class TesqObjectDLLExt {
 public:
  explicit TesqObjectDLLExt(ITesqHost* host) : m_pHost(host) {}
  TesqObjectDLLExt(const TesqObjectDLLExt&) = delete;
  TesqObjectDLLExt& operator=(const TesqObjectDLLExt&) = delete;

  virtual CString GetObjectType() = 0;                     // 0
  virtual CString GetParentType() = 0;                     // 1
  virtual int GetTypeNumber();                             // 2: -1
  virtual CString GetTypeCode();                           // 3
  virtual CString GetTypeAlias();                          // 4
  virtual CString GetTypeComment();                        // 5
  virtual int GetTypeFlagA();                              // 6
  virtual int GetTypeFlagB();                              // 7
  virtual void NotifyA(void* data);                        // 8
  virtual void FillSetupPage(CWnd* page, Msg* object);     // 9
  virtual void ApplySetupPage(CWnd* page, Msg* object);    // 10
  virtual void CloseSetupPage(void* page);                 // 11
  virtual void OnSetupCommand(CWnd* page, int controlId);  // 12
  virtual int GetTypeFlagC();                              // 13
  virtual int GetTypeFlagD();                              // 14
  virtual int GetTypeFlagE();                              // 15
  virtual int GetTypeFlagF();                              // 16
  virtual CString GetTypeTextA();                          // 17
  virtual CString GetTypeTextB();                          // 18
  virtual CString GetTypeTextC();                          // 19
  virtual void SetDefaults(Msg* object);                   // 20
  virtual void OnSetup(Msg* newState, Msg* oldState);      // 21
  virtual void OnDelete(Msg* object);                      // 22
  virtual void OnObjectInit(Msg* object);                  // 23
  virtual void OnObjectRefresh(Msg* object);               // 24
  virtual void OnObjectRemove(Msg* object);                // 25
  virtual int OnHostMessage(Msg* message);                 // 26: 0
  virtual int OnHostMessageB(void* data);                  // 27: 0
  virtual int OnHostMessageC(void* data);                  // 28: 1
  virtual void Release();                                  // 29: deletes the object
  virtual int CheckPair(INT_PTR first, INT_PTR second);    // 30: 1
  virtual CString GetSetupDialogName();                    // 31: "IDD_" type "_SETUP"
  virtual CString GetBitmapName();                         // 32: the type
  virtual CString GetTypeTextD();                          // 33
  virtual ~TesqObjectDLLExt() = default;                   // 34

  ITesqHost* GetHost() const { return m_pHost; }

 protected:
  ITesqHost* m_pHost;  // the platform's; not owned
};

class IQueryInterface {
 public:
  // S_OK with the interface, or E_NOINTERFACE with a null *out.
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ~IQueryInterface() = default;

 protected:
  IQueryInterface() = default;
  IQueryInterface(const IQueryInterface&) = default;
  IQueryInterface& operator=(const IQueryInterface&) = default;
};

class ITesqObjectDLLExt : public IQueryInterface {
 public:
  virtual CString GetObjectType() = 0;
  virtual CString GetParentType() = 0;
  virtual int GetTypeNumber() = 0;
  virtual CString GetTypeCode() = 0;
  virtual CString GetTypeAlias() = 0;
  virtual CString GetTypeComment() = 0;
  virtual int GetTypeFlagA() = 0;
  virtual int GetTypeFlagB() = 0;
  virtual void NotifyA(void* data) = 0;
  virtual void FillSetupPage(CWnd* page, Msg* object) = 0;
  virtual void ApplySetupPage(CWnd* page, Msg* object) = 0;
  virtual void CloseSetupPage(void* page) = 0;
  virtual void OnSetupCommand(CWnd* page, int controlId) = 0;
  virtual int GetTypeFlagC() = 0;
  virtual int GetTypeFlagD() = 0;
  virtual int GetTypeFlagE() = 0;
  virtual int GetTypeFlagF() = 0;
  virtual CString GetTypeTextA() = 0;
  virtual CString GetTypeTextB() = 0;
  virtual CString GetTypeTextC() = 0;
  virtual void SetDefaults(Msg* object) = 0;
  virtual void OnSetup(Msg* newState, Msg* oldState) = 0;
  virtual void OnDelete(Msg* object) = 0;
  virtual void OnObjectInit(Msg* object) = 0;
  virtual void OnObjectRefresh(Msg* object) = 0;
  virtual void OnObjectRemove(Msg* object) = 0;
  virtual int OnHostMessage(Msg* message) = 0;
  virtual int OnHostMessageB(void* data) = 0;
  virtual int OnHostMessageC(void* data) = 0;
  virtual void Release() = 0;
  virtual int CheckPair(INT_PTR first, INT_PTR second) = 0;
  virtual int GetExtFlag() = 0;  // this interface only
};

class IResourceNames : public IQueryInterface {
 public:
  virtual CString GetSetupDialogName() = 0;
  virtual CString GetBitmapName() = 0;
};

class IObjectUpdateNotifier : public IQueryInterface {
 public:
  // Another platform object was changed.
  virtual void OnObjectUpdated(const char* type, const char* id) = 0;
};

// The base of module objects that offer the interfaces. Each operation of the
// primary interface answers on ITesqObjectDLLExt too; an object type that
// overrides one overrides it on both.
class TesqObjectDLLExt2 : public TesqObjectDLLExt,
                          public ITesqObjectDLLExt,
                          public IResourceNames,
                          public IObjectUpdateNotifier {
 public:
  explicit TesqObjectDLLExt2(ITesqHost* host) : TesqObjectDLLExt(host) {}
  ~TesqObjectDLLExt2() override = default;

  HRESULT QueryInterface(REFIID iid, void** out) override;

  CString GetObjectType() override = 0;
  CString GetParentType() override = 0;
  int GetTypeNumber() override { return TesqObjectDLLExt::GetTypeNumber(); }
  CString GetTypeCode() override { return TesqObjectDLLExt::GetTypeCode(); }
  CString GetTypeAlias() override { return TesqObjectDLLExt::GetTypeAlias(); }
  CString GetTypeComment() override { return TesqObjectDLLExt::GetTypeComment(); }
  int GetTypeFlagA() override { return TesqObjectDLLExt::GetTypeFlagA(); }
  int GetTypeFlagB() override { return TesqObjectDLLExt::GetTypeFlagB(); }
  void NotifyA(void* data) override { TesqObjectDLLExt::NotifyA(data); }
  void FillSetupPage(CWnd* page, Msg* object) override {
    TesqObjectDLLExt::FillSetupPage(page, object);
  }
  void ApplySetupPage(CWnd* page, Msg* object) override {
    TesqObjectDLLExt::ApplySetupPage(page, object);
  }
  void CloseSetupPage(void* page) override { TesqObjectDLLExt::CloseSetupPage(page); }
  void OnSetupCommand(CWnd* page, int controlId) override {
    TesqObjectDLLExt::OnSetupCommand(page, controlId);
  }
  int GetTypeFlagC() override { return TesqObjectDLLExt::GetTypeFlagC(); }
  int GetTypeFlagD() override { return TesqObjectDLLExt::GetTypeFlagD(); }
  int GetTypeFlagE() override { return TesqObjectDLLExt::GetTypeFlagE(); }
  int GetTypeFlagF() override { return TesqObjectDLLExt::GetTypeFlagF(); }
  CString GetTypeTextA() override { return TesqObjectDLLExt::GetTypeTextA(); }
  CString GetTypeTextB() override { return TesqObjectDLLExt::GetTypeTextB(); }
  CString GetTypeTextC() override { return TesqObjectDLLExt::GetTypeTextC(); }
  void SetDefaults(Msg* object) override { TesqObjectDLLExt::SetDefaults(object); }
  void OnSetup(Msg* newState, Msg* oldState) override {
    TesqObjectDLLExt::OnSetup(newState, oldState);
  }
  // Sends the reaction "DELETE" with the object's type and id.
  void OnDelete(Msg* object) override;
  void OnObjectInit(Msg* object) override { TesqObjectDLLExt::OnObjectInit(object); }
  void OnObjectRefresh(Msg* object) override { TesqObjectDLLExt::OnObjectRefresh(object); }
  void OnObjectRemove(Msg* object) override { TesqObjectDLLExt::OnObjectRemove(object); }
  int OnHostMessage(Msg* message) override { return TesqObjectDLLExt::OnHostMessage(message); }
  int OnHostMessageB(void* data) override { return TesqObjectDLLExt::OnHostMessageB(data); }
  int OnHostMessageC(void* data) override { return TesqObjectDLLExt::OnHostMessageC(data); }
  void Release() override { TesqObjectDLLExt::Release(); }
  int CheckPair(INT_PTR first, INT_PTR second) override {
    return TesqObjectDLLExt::CheckPair(first, second);
  }
  CString GetSetupDialogName() override { return TesqObjectDLLExt::GetSetupDialogName(); }
  CString GetBitmapName() override { return TesqObjectDLLExt::GetBitmapName(); }
  int GetExtFlag() override { return 0; }
  void OnObjectUpdated(const char*, const char*) override {}
};

// The platform reaches the interfaces of an object of the full contract from
// its primary pointer: the ITesqObjectDLLExt part follows the primary part
// (bases are laid out in the order declared).
// True when the compiler laid the parts out so (checked by the tests).
bool TesqInterfaceLayoutHolds();
inline ITesqObjectDLLExt* TesqInterfaceOf(TesqObjectDLLExt* primary) {
  return reinterpret_cast<ITesqObjectDLLExt*>(reinterpret_cast<char*>(primary) +
                                              sizeof(TesqObjectDLLExt));
}

// The array of one CreateTesqObject call, in the order the module built
// its objects.
class CTesqObjectDLLExtArray : public CArray<TesqObjectDLLExt*, TesqObjectDLLExt*> {
 public:
  CTesqObjectDLLExtArray() = default;
  // Deletes the array inside the module; the objects stay.
  virtual void Release();
};

// The older, shorter contract: operations 0 to 29 only, no interfaces. The
// object is freed through Release, which the final class implements, since
// this form has no virtual destructor for the platform to call.
class TesqObjectDLLExtShort {
 public:
  explicit TesqObjectDLLExtShort(ITesqHost* host) : m_pHost(host) {}
  TesqObjectDLLExtShort(const TesqObjectDLLExtShort&) = delete;
  TesqObjectDLLExtShort& operator=(const TesqObjectDLLExtShort&) = delete;

  virtual CString GetObjectType() = 0;
  virtual CString GetParentType() = 0;
  virtual int GetTypeNumber() { return -1; }
  virtual CString GetTypeCode() { return {}; }
  virtual CString GetTypeAlias() { return {}; }
  virtual CString GetTypeComment() { return {}; }
  virtual int GetTypeFlagA() { return 0; }
  virtual int GetTypeFlagB() { return 0; }
  virtual void NotifyA(void*) {}
  virtual void FillSetupPage(CWnd*, Msg*) {}
  virtual void ApplySetupPage(CWnd*, Msg*) {}
  virtual void CloseSetupPage(void*) {}
  virtual void OnSetupCommand(CWnd*, int) {}
  virtual int GetTypeFlagC() { return 0; }
  virtual int GetTypeFlagD() { return 0; }
  virtual int GetTypeFlagE() { return 0; }
  virtual int GetTypeFlagF() { return 0; }
  virtual CString GetTypeTextA() { return {}; }
  virtual CString GetTypeTextB() { return {}; }
  virtual CString GetTypeTextC() { return {}; }
  virtual void SetDefaults(Msg*) {}
  virtual void OnSetup(Msg*, Msg*) {}
  virtual void OnDelete(Msg*) {}
  virtual void OnObjectInit(Msg*) {}
  virtual void OnObjectRefresh(Msg*) {}
  virtual void OnObjectRemove(Msg*) {}
  virtual int OnHostMessage(Msg*) { return 0; }
  virtual int OnHostMessageB(void*) { return 0; }
  virtual int OnHostMessageC(void*) { return 1; }
  virtual void Release() = 0;

  ITesqHost* GetHost() const { return m_pHost; }

  // Puts an object of this form into the array the platform receives, which
  // holds the primary pointers of either form.
  static void AddTo(CTesqObjectDLLExtArray& array, TesqObjectDLLExtShort* object);

 protected:
  ~TesqObjectDLLExtShort() = default;
  ITesqHost* m_pHost;  // the platform's; not owned
};

// The module's one export, defined by each module.
#define TESQ_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
using CreateTesqObjectFn = CTesqObjectDLLExtArray* (*)(ITesqHost* host);
inline constexpr const char* kCreateTesqObjectName = "CreateTesqObject";
