/*
 * Turns each change or deletion of an object into one React message for the host, and exports the
 * function that hands the host an array holding a new AtmObject.
 */
#include "AtmObject.h"

#include <memory>

#include "LoadTimeLog.h"

namespace atmobject {

void AtmObject::OnSetup(Msg* newState, Msg*) {
  React reaction(newState->GetType(), newState->GetId(), "SETUP");
  reaction = *newState;
  // Set after the copy, so that the action is SETUP whatever the assignment brought with it.
  reaction.SetAction("SETUP");
  m_pHost->SendMsg(&reaction);
}

void AtmObject::OnDelete(Msg* object) {
  React reaction(object->GetType(), object->GetId(), "DELETE");
  reaction.SetParam("__slave_id", object->GetParam("__slave_id"));
  m_pHost->SendMsg(&reaction);
}

void AtmObject::Release() {
  delete this;  // this contract has no destructor slot: the object frees itself here
}

}  // namespace atmobject

TESQ_MODULE_EXPORT CTesqObjectDLLExtArray* CreateTesqObject(ITesqHost* host) {
  auto array = std::make_unique<CTesqObjectDLLExtArray>();
  TesqObjectDLLExtShort::AddTo(*array, new atmobject::AtmObject(host));
  return array.release();
}
