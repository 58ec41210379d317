#pragma once
// The ATM object type "ATM_KAVREL": one ATM under a computer ("SLAVE"). It
// has no behaviour of its own beyond telling the platform of each change and
// deletion, so that objects of the other modules can refer to ATMs. Built on
// the older contract: operations 0 to 29 only, no interfaces. Created by
// CreateTesqObject, freed by the platform through Release.
// Thread: the platform's calling thread.

#include "clientlib/TesqObjectDLLExt.h"

namespace atmobject {

class AtmObject final : public TesqObjectDLLExtShort {
 public:
  explicit AtmObject(ITesqHost* host) : TesqObjectDLLExtShort(host) {}

  CString GetObjectType() override { return "ATM_KAVREL"; }
  CString GetParentType() override { return "SLAVE"; }
  int GetTypeNumber() override { return 153; }
  CString GetTypeCode() override { return "2174"; }
  int GetTypeFlagB() override { return 1; }

  // "SETUP" with the new state's type, id and parameters; the old state is
  // not read.
  void OnSetup(Msg* newState, Msg* oldState) override;
  // "DELETE" with the object's type and id and its "__slave_id".
  void OnDelete(Msg* object) override;
  void OnObjectInit(Msg* object) override { OnSetup(object, object); }
  void OnObjectRefresh(Msg* object) override { OnSetup(object, object); }
  void OnObjectRemove(Msg* object) override { OnDelete(object); }
  int OnHostMessage(Msg*) override { return 1; }
  void Release() override;

 private:
  ~AtmObject() = default;  // through Release only
};

}  // namespace atmobject
