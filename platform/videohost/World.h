#pragma once
// The stand-in platform's world: object types (parent type, title, events),
// objects (type, id, name, state, text parameters, parameter lists) and the
// persons logged on at computers, as a test or a scenario sets them up. An
// object's parent is the object of its type's parent type whose id is its
// "parent_id". Plain data owned by the host; Thread: one at a time.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::videohost {

struct ObjectType {
  std::string name;
  std::string parentType;
  std::string title;
  std::vector<std::pair<std::string, std::string>> events;  // name, title
};

struct PlatformObject {
  std::string type;
  std::string id;
  std::string name;
  std::string state;
  std::map<std::string, std::string> params;
  // (parameter name, listed type) to the ids the parameter holds.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> lists;
  bool testAnswer = false;  // what TestObject answers
};

class World {
 public:
  ObjectType& addType(const std::string& name, const std::string& parentType,
                      const std::string& title = {});
  void addEvent(const std::string& type, const std::string& event, const std::string& title);
  const ObjectType* findType(const std::string& name) const;
  const std::vector<ObjectType>& types() const { return types_; }

  // Adds the object, or replaces the one with the same type and id.
  PlatformObject& addObject(const std::string& type, const std::string& id,
                            const std::string& name = {});
  PlatformObject* find(const std::string& type, const std::string& id);
  const PlatformObject* find(const std::string& type, const std::string& id) const;
  bool remove(const std::string& type, const std::string& id);
  // Ids of the objects of a type, in the order they were added.
  std::vector<std::string> ids(const std::string& type) const;
  // Id of the nearest ancestor of that type, empty when none.
  std::string ancestorId(const std::string& type, const std::string& id,
                         const std::string& ancestorType) const;

  void setPersonAt(const std::string& computer, const std::string& personId);
  // Computer names compare without regard to case.
  std::string personAt(const std::string& computer) const;

 private:
  std::vector<ObjectType> types_;
  std::vector<std::unique_ptr<PlatformObject>> objects_;  // in the order added
  std::map<std::string, std::string> persons_;            // folded computer name to person id
};

}  // namespace platform::videohost
