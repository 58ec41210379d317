// A module of the older, shorter contract for the host tests: one object
// type "TEST_SHORT" with operations 0 to 29 only and no interfaces.

#include <memory>

#include "clientlib/TesqObjectDLLExt.h"

namespace {

class ShortObject final : public TesqObjectDLLExtShort {
 public:
  explicit ShortObject(ITesqHost* host) : TesqObjectDLLExtShort(host) {}

  CString GetObjectType() override { return "TEST_SHORT"; }
  CString GetParentType() override { return "SLAVE"; }
  int GetTypeNumber() override { return 153; }
  CString GetTypeCode() override { return "2174"; }
  int GetTypeFlagB() override { return 1; }

  void OnSetup(Msg* newState, Msg*) override {
    React reaction(newState->GetType(), newState->GetId(), "SETUP");
    reaction = *newState;
    reaction.SetAction("SETUP");
    m_pHost->SendMsg(&reaction);
  }
  void OnDelete(Msg* object) override {
    React reaction(object->GetType(), object->GetId(), "DELETE");
    reaction.SetParam("__slave_id", object->GetParam("__slave_id"));
    m_pHost->SendMsg(&reaction);
  }
  void OnObjectInit(Msg* object) override { OnSetup(object, object); }
  void OnObjectRefresh(Msg* object) override { OnSetup(object, object); }
  void OnObjectRemove(Msg* object) override { OnDelete(object); }
  int OnHostMessage(Msg*) override { return 1; }

  void Release() override {
    React freed("TEST_SHORT", "", "FREED");
    m_pHost->SendMsg(&freed);
    delete this;  // this form has no destructor slot: it frees itself here
  }

 private:
  ~ShortObject() = default;
};

}  // namespace

TESQ_MODULE_EXPORT CTesqObjectDLLExtArray* CreateTesqObject(ITesqHost* host) {
  auto array = std::make_unique<CTesqObjectDLLExtArray>();
  TesqObjectDLLExtShort::AddTo(*array, new ShortObject(host));
  return array.release();
}
