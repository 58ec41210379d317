#pragma once
// The stand-in platform's side of ITesqHost: answers the modules' questions
// from the World, applies their parameter writes to it and records every
// message they send. Owned by the VideoHost; Thread: the platform's thread.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "clientlib/TesqHost.h"
#include "videohost/World.h"

namespace platform::videohost {

// A copy of what a module handed to SendMsg.
struct SentMessage {
  std::string className;  // "React", "Msg", "Event"
  std::string type;
  std::string id;
  std::string action;
  std::vector<std::pair<std::string, std::string>> params;  // in the message's map order

  std::string param(const std::string& name) const;
  // "React CAMRELAY_C 5 SETUP a=1 b=2"
  std::string text() const;
};

class HostInterface final : public ITesqHost {
 public:
  explicit HostInterface(World& world) : world_(world) {}
  virtual ~HostInterface() = default;
  HostInterface(const HostInterface&) = delete;
  HostInterface& operator=(const HostInterface&) = delete;

  const std::vector<SentMessage>& sent() const { return sent_; }
  void clearSent() { sent_.clear(); }

  void SendMsg(Msg* msg) override;
  BOOL ObjectExists(const char* type, const char* id) override;
  BOOL TestObject(const char* type, const char* id) override;
  CString GetObjectName(const char* type, const char* id) override;
  CString GetObjectState(const char* type, const char* id) override;
  CString GetParam(const char* type, const char* id, const char* name) override;
  int GetParamInt(const char* type, const char* id, const char* name) override;
  CStringArray* GetParamList(const char* type, const char* id, const char* listedType,
                             const char* name) override;
  void GetObjectParams(const char* type, const char* id, Msg* msg) override;
  void SetParamInt(const char* type, const char* id, const char* name, int value) override;
  CString GetAncestorId(const char* type, const char* id, const char* ancestorType) override;
  void ListObjects(const char* type, CStringArray* ids, int flags) override;
  void SetParam(const char* type, const char* id, const char* name, const char* value) override;
  CString GetTypeByTitle(const char* title) override;
  void ListTypeEvents(const char* type, CStringArray* events) override;
  CString GetEventByTitle(const char* type, const char* title) override;
  CString GetEventTitle(const char* type, const char* event) override;
  void ListChildTypes(const char* type, CStringArray* types, int flags) override;
  CString GetPersonAt(const char* computer) override;
  CString GetTypeParent(const char* type) override;
  CString GetTypeTitle(const char* type) override;

 private:
  World& world_;
  std::vector<SentMessage> sent_;
  // The arrays GetParamList hands out stay valid while the host lives.
  std::map<std::tuple<std::string, std::string, std::string, std::string>,
           std::unique_ptr<CStringArray>>
      lists_;
};

}  // namespace platform::videohost
