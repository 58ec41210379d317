// A module of the full contract for the host tests: one object type
// "TEST_OBJ" under "SLAVE" whose operations show, through the reactions it
// sends, what the platform passed and what the platform's interface answered.

#include <memory>

#include "clientlib/TesqObjectDLLExt.h"

namespace {

int timeMessages = 0;  // module-wide, as a module's counters are

class TestObject final : public TesqObjectDLLExt2 {
 public:
  explicit TestObject(ITesqHost* host) : TesqObjectDLLExt2(host) {}
  ~TestObject() override {
    React freed("TEST_OBJ", "", "FREED");
    m_pHost->SendMsg(&freed);
  }

  CString GetObjectType() override { return "TEST_OBJ"; }
  CString GetParentType() override { return "SLAVE"; }
  int GetTypeNumber() override { return 7; }
  CString GetTypeCode() override { return "1234"; }
  CString GetTypeAlias() override { return "test_obj"; }
  int GetTypeFlagB() override { return 1; }
  int GetExtFlag() override { return 1; }

  void SetDefaults(Msg* object) override {
    object->SetParam("level", "1");
    object->SetParam("label", "none");
  }

  void OnSetup(Msg* newState, Msg* oldState) override {
    React reaction(newState->GetType(), newState->GetId(), "SETUP");
    reaction = *newState;
    reaction.SetAction("SETUP");
    reaction.SetParamInt("changed",
                         newState->GetParamInt("level") != oldState->GetParamInt("level"));
    m_pHost->SendMsg(&reaction);
  }

  void OnObjectInit(Msg* object) override {
    const CString type = object->GetType(), id = object->GetId();
    React answers(type, id, "INIT");
    const CString slave = m_pHost->GetAncestorId(type, id, "SLAVE");
    answers.SetParam("name", m_pHost->GetObjectName(type, id));
    answers.SetParam("slave", slave);
    answers.SetParam("drives", m_pHost->GetParam("SLAVE", slave, "drives"));
    answers.SetParamInt("cpu", m_pHost->GetParamInt("SLAVE", slave, "cpu"));
    answers.SetParam("state", m_pHost->GetObjectState("SLAVE", slave));
    answers.SetParamInt("exists", m_pHost->ObjectExists("SLAVE", slave));
    answers.SetParamInt("ghost", m_pHost->ObjectExists("SLAVE", "NOWHERE"));
    answers.SetParam("person", m_pHost->GetPersonAt(slave));
    CStringArray all;
    m_pHost->ListObjects("TEST_OBJ", &all, 0);
    answers.SetParamInt("objects", static_cast<int>(all.GetSize()));
    const CStringArray* people = m_pHost->GetParamList("RIGHTS", "r1", "PERSON", "person");
    answers.SetParam("rights", people->GetSize() > 0 ? people->GetAt(0) : CString());
    answers.SetParam("title", m_pHost->GetTypeTitle(type));
    answers.SetParam("parentType", m_pHost->GetTypeParent(type));
    answers.SetParam("byTitle", m_pHost->GetTypeByTitle("Computer"));
    CStringArray events, children;
    m_pHost->ListTypeEvents("SLAVE", &events);
    answers.SetParamInt("events", static_cast<int>(events.GetSize()));
    m_pHost->ListChildTypes("SLAVE", &children, 0);
    answers.SetParamInt("children", static_cast<int>(children.GetSize()));
    answers.SetParam("eventTitle", m_pHost->GetEventTitle("SLAVE", "ALARM"));
    answers.SetParam("eventByTitle", m_pHost->GetEventByTitle("SLAVE", "Alarm!"));
    m_pHost->SendMsg(&answers);
    m_pHost->SetParam(type, id, "seen", "yes");
    m_pHost->SetParamInt(type, id, "count", 5);
  }

  void FillSetupPage(CWnd* page, Msg* object) override {
    pageId_ = object->GetId();
    page->SetDlgItemText(7007, object->GetParam("label"));
    page->CheckDlgButton(2000, object->GetParamInt("level") != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (object->GetParam("parent_id") != "HOST1") page->GetDlgItem(1152)->ShowWindow(SW_HIDE);
  }

  void ApplySetupPage(CWnd* page, Msg* object) override {
    CString label;
    page->GetDlgItemText(7007, label);
    object->SetParam("label", label);
    object->SetParamInt("level", static_cast<int>(page->IsDlgButtonChecked(2000)));
  }

  void OnSetupCommand(CWnd* page, int controlId) override {
    if (controlId == 1152) {
      m_pHost->SetParam("TEST_OBJ", pageId_, "pressed", "1152");
      page->GetDlgItem(1151)->EnableWindow(FALSE);
    }
  }

  int OnHostMessage(Msg* message) override {
    if (message->GetType() == "TIME_ZONE" && message->GetAction() == "TIME") return ++timeMessages;
    if (message->GetAction() == "SHUTDOWN") {
      React bye(message->GetType(), message->GetId(), "BYE");
      bye.SetParam("owner", message->GetParam("owner"));
      m_pHost->SendMsg(&bye);
    }
    return 0;
  }

  void OnObjectUpdated(const char* type, const char* id) override {
    React updated(type, id, "UPDATED");
    m_pHost->SendMsg(&updated);
  }

 private:
  CString pageId_;
};

}  // namespace

TESQ_MODULE_EXPORT CTesqObjectDLLExtArray* CreateTesqObject(ITesqHost* host) {
  auto array = std::make_unique<CTesqObjectDLLExtArray>();
  array->Add(std::make_unique<TestObject>(host).release());
  return array.release();
}
