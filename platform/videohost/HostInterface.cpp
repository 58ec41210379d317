/*
 * Turns the C-string calls of ITesqHost into World lookups and hands the results back as CString
 * values or filled arrays. Each lookup is made anew, so an answer reflects what the World holds at
 * that moment. Where an object, type or parameter is looked up here and not found, the caller gets
 * an empty string, zero or FALSE, not an error. Messages travel the other way: SendMsg flattens
 * them into records that sent() exposes and text() prints.
 */
#include "videohost/HostInterface.h"

#include <cstdlib>

#include "clientlib/NetObject.h"

namespace platform::videohost {

namespace {

// Building a std::string from a null pointer is undefined, so null becomes "". A null argument and
// an empty one therefore look up the same key.
std::string s(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

std::string SentMessage::param(const std::string& name) const {
  // The first match wins. An absent name and a name with an empty value both give "".
  for (const auto& [key, value] : params)
    if (key == name) return value;
  return {};
}

std::string SentMessage::text() const {
  // An empty field keeps its separator: class Event, type T, no id and action GO give "Event T
  // GO" with two spaces.
  std::string out = className + " " + type + " " + id + " " + action;
  for (const auto& [key, value] : params) out += " " + key + "=" + value;
  return out;
}

void HostInterface::SendMsg(Msg* msg) {
  if (msg == nullptr) return;
  // Everything is copied into std::string members, so the record does not depend on msg after the
  // return. The message itself is neither kept nor deleted here.
  SentMessage copy;
  // The runtime class gives the name of the derived class, although the parameter is a plain Msg
  // pointer.
  copy.className = msg->GetRuntimeClass()->m_lpszClassName;
  copy.type = msg->GetType().str();
  copy.id = msg->GetId().str();
  copy.action = msg->GetAction().str();
  CString name, value;
  const CMapStringToString& params = msg->GetParams();
  // GetNextAssoc moves pos on and sets it to null after the last pair, so the loop has no step of
  // its own.
  for (POSITION pos = params.GetStartPosition(); pos != nullptr;) {
    params.GetNextAssoc(pos, name, value);
    copy.params.emplace_back(name.str(), value.str());
  }
  sent_.push_back(std::move(copy));
}

BOOL HostInterface::ObjectExists(const char* type, const char* id) {
  return world_.find(s(type), s(id)) != nullptr ? TRUE : FALSE;
}

BOOL HostInterface::TestObject(const char* type, const char* id) {
  const PlatformObject* o = world_.find(s(type), s(id));
  // An unknown object and one whose testAnswer is false both give FALSE; ObjectExists tells them
  // apart.
  return o != nullptr && o->testAnswer ? TRUE : FALSE;
}

CString HostInterface::GetObjectName(const char* type, const char* id) {
  const PlatformObject* o = world_.find(s(type), s(id));
  return o != nullptr ? CString(o->name) : CString();
}

CString HostInterface::GetObjectState(const char* type, const char* id) {
  const PlatformObject* o = world_.find(s(type), s(id));
  return o != nullptr ? CString(o->state) : CString();
}

CString HostInterface::GetParam(const char* type, const char* id, const char* name) {
  const PlatformObject* o = world_.find(s(type), s(id));
  if (o == nullptr) return {};
  const auto it = o->params.find(s(name));
  return it != o->params.end() ? CString(it->second) : CString();
}

int HostInterface::GetParamInt(const char* type, const char* id, const char* name) {
  // The temporary CString lives until atoi has returned. Missing or non-numeric text gives 0, and
  // "12ab" gives 12.
  return std::atoi(GetParam(type, id, name));
}

CStringArray* HostInterface::GetParamList(const char* type, const char* id, const char* listedType,
                                          const char* name) {
  // One array exists per combination of the four arguments. Asking again with the same four
  // returns the same pointer refilled, so a caller that kept it sees its contents change.
  auto& array = lists_[{s(type), s(id), s(listedType), s(name)}];
  if (array == nullptr) array = std::make_unique<CStringArray>();
  // Emptied before the lookup, so an object that has vanished since the last call leaves no old
  // items behind.
  array->RemoveAll();
  if (const PlatformObject* o = world_.find(s(type), s(id))) {
    // The key has the name first and the listed type second, the reverse of the argument order.
    const auto it = o->lists.find({s(name), s(listedType)});
    if (it != o->lists.end())
      for (const std::string& item : it->second) array->Add(CString(item));
  }
  return array.get();
}

void HostInterface::GetObjectParams(const char* type, const char* id, Msg* msg) {
  const PlatformObject* o = world_.find(s(type), s(id));
  if (o == nullptr || msg == nullptr) return;
  for (const auto& [key, value] : o->params) msg->SetParam(key.c_str(), value.c_str());
}

void HostInterface::SetParamInt(const char* type, const char* id, const char* name, int value) {
  // Integers are stored as decimal text, 42 as "42", which GetParamInt reads back.
  SetParam(type, id, name, std::to_string(value).c_str());
}

CString HostInterface::GetAncestorId(const char* type, const char* id, const char* ancestorType) {
  return world_.ancestorId(s(type), s(id), s(ancestorType));
}

void HostInterface::ListObjects(const char* type, CStringArray* ids, int) {
  if (ids == nullptr) return;
  // Ids are appended; what the caller's array already holds stays. The flags argument is ignored.
  for (const std::string& id : world_.ids(s(type))) ids->Add(CString(id));
}

void HostInterface::SetParam(const char* type, const char* id, const char* name,
                             const char* value) {
  // A write to an unknown object is dropped, while an unknown parameter name is created.
  if (PlatformObject* o = world_.find(s(type), s(id))) o->params[s(name)] = s(value);
}

CString HostInterface::GetTypeByTitle(const char* title) {
  // The first type with exactly this title wins. A null title matches a type whose title is empty.
  for (const ObjectType& t : world_.types())
    if (t.title == s(title)) return t.name;
  return {};
}

void HostInterface::ListTypeEvents(const char* type, CStringArray* events) {
  const ObjectType* t = world_.findType(s(type));
  if (t == nullptr || events == nullptr) return;
  for (const auto& [event, title] : t->events) events->Add(CString(event));
}

CString HostInterface::GetEventByTitle(const char* type, const char* title) {
  if (const ObjectType* t = world_.findType(s(type)))
    for (const auto& [event, eventTitle] : t->events)
      if (eventTitle == s(title)) return event;
  return {};
}

CString HostInterface::GetEventTitle(const char* type, const char* event) {
  if (const ObjectType* t = world_.findType(s(type)))
    for (const auto& [name, title] : t->events)
      if (name == s(event)) return title;
  return {};
}

void HostInterface::ListChildTypes(const char* type, CStringArray* types, int) {
  if (types == nullptr) return;
  // Direct children only: with A the parent of B and B the parent of C, asking for A adds just B.
  // A null or empty type matches the types that have no parent.
  for (const ObjectType& t : world_.types())
    if (t.parentType == s(type)) types->Add(CString(t.name));
}

CString HostInterface::GetPersonAt(const char* computer) { return world_.personAt(s(computer)); }

CString HostInterface::GetTypeParent(const char* type) {
  const ObjectType* t = world_.findType(s(type));
  return t != nullptr ? CString(t->parentType) : CString();
}

CString HostInterface::GetTypeTitle(const char* type) {
  const ObjectType* t = world_.findType(s(type));
  return t != nullptr ? CString(t->title) : CString();
}

}  // namespace platform::videohost
