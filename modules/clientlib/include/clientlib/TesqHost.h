#pragma once
// ITesqHost: the platform's interface as the modules call it. Operations are
// declared at their positions in the platform's table; the positions that no
// module calls are kept by placeholders. Texts go in as zero-terminated
// strings and come back as CString that the caller owns; list operations fill
// a caller's CStringArray, except GetParamList, whose array belongs to the
// platform. The platform owns the interface; a module only keeps the pointer.
// Thread: the platform's calling thread.

#include "mfc/Collections.h"

class Msg;

class ITesqHost {
 public:
  // 0: the platform takes what it needs from the message before returning.
  virtual void SendMsg(Msg* msg) = 0;
  virtual void Reserved01() {}
  virtual void Reserved02() {}
  virtual BOOL ObjectExists(const char* type, const char* id) = 0;  // 3
  virtual BOOL TestObject(const char* type, const char* id) = 0;    // 4
  virtual void Reserved05() {}
  virtual void Reserved06() {}
  virtual CString GetObjectName(const char* type, const char* id) = 0;   // 7
  virtual CString GetObjectState(const char* type, const char* id) = 0;  // 8
  virtual void Reserved09() {}
  virtual void Reserved10() {}
  // 11: empty when not set.
  virtual CString GetParam(const char* type, const char* id, const char* name) = 0;
  virtual int GetParamInt(const char* type, const char* id, const char* name) = 0;  // 12
  // 13: ids of listedType that the parameter holds; the platform's array.
  virtual CStringArray* GetParamList(const char* type, const char* id, const char* listedType,
                                     const char* name) = 0;
  virtual void Reserved14() {}
  // 15: fills the message with every parameter of the object.
  virtual void GetObjectParams(const char* type, const char* id, Msg* msg) = 0;
  virtual void SetParamInt(const char* type, const char* id, const char* name, int value) = 0;
  virtual void Reserved17() {}
  virtual void Reserved18() {}
  // 19: id of the object's ancestor of that type, empty when none.
  virtual CString GetAncestorId(const char* type, const char* id, const char* ancestorType) = 0;
  // 20: ids of every object of the type.
  virtual void ListObjects(const char* type, CStringArray* ids, int flags) = 0;
  virtual void Reserved21() {}
  virtual void Reserved22() {}
  virtual void Reserved23() {}
  virtual void SetParam(const char* type, const char* id, const char* name,
                        const char* value) = 0;  // 24
  virtual void Reserved25() {}
  virtual CString GetTypeByTitle(const char* title) = 0;                     // 26
  virtual void ListTypeEvents(const char* type, CStringArray* events) = 0;   // 27
  virtual CString GetEventByTitle(const char* type, const char* title) = 0;  // 28
  virtual CString GetEventTitle(const char* type, const char* event) = 0;    // 29
  virtual void Reserved30() {}
  virtual void Reserved31() {}
  virtual void Reserved32() {}
  virtual void Reserved33() {}
  virtual void Reserved34() {}
  virtual void Reserved35() {}
  virtual void Reserved36() {}
  virtual void Reserved37() {}
  virtual void Reserved38() {}
  virtual void ListChildTypes(const char* type, CStringArray* types, int flags) = 0;  // 39
  virtual void Reserved40() {}
  // 41: the "PERSON" logged on at the computer, empty when none.
  virtual CString GetPersonAt(const char* computer) = 0;
  virtual void Reserved42() {}
  virtual CString GetTypeParent(const char* type) = 0;  // 43
  virtual void Reserved44() {}
  virtual void Reserved45() {}
  virtual void Reserved46() {}
  virtual void Reserved47() {}
  virtual void Reserved48() {}
  virtual void Reserved49() {}
  virtual void Reserved50() {}
  virtual void Reserved51() {}
  virtual void Reserved52() {}
  virtual void Reserved53() {}
  virtual void Reserved54() {}
  virtual void Reserved55() {}
  virtual void Reserved56() {}
  virtual void Reserved57() {}
  virtual CString GetTypeTitle(const char* type) = 0;  // 58

 protected:
  ITesqHost() = default;
  ~ITesqHost() = default;
  ITesqHost(const ITesqHost&) = default;
  ITesqHost& operator=(const ITesqHost&) = default;
};
