/*
 * Holds types and objects in lists that are searched from the front, in the order they were added.
 * Adding something that exists updates the entry in place, which keeps names of types, and type
 * and id pairs of objects, unique. Objects are held by pointer and keep their address while others
 * come and go; types lie directly in a vector, so a reference to one may dangle once another type
 * is added.
 */
#include "videohost/World.h"

#include <algorithm>

#include "machine/CaseFold.h"

namespace platform::videohost {

ObjectType& World::addType(const std::string& name, const std::string& parentType,
                           const std::string& title) {
  for (ObjectType& t : types_) {
    if (t.name == name) {
      // Declaring a type again changes its parent and title but keeps the events it has gathered.
      t.parentType = parentType;
      t.title = title;
      return t;
    }
  }
  types_.push_back(ObjectType{name, parentType, title, {}});
  return types_.back();
}

void World::addEvent(const std::string& type, const std::string& event, const std::string& title) {
  for (ObjectType& t : types_) {
    if (t.name == type) {
      t.events.emplace_back(event, title);
      return;
    }
  }
  // An event for an unknown type creates that type, with no parent and no title until addType
  // supplies them.
  addType(type, {}).events.emplace_back(event, title);
}

const ObjectType* World::findType(const std::string& name) const {
  for (const ObjectType& t : types_)
    if (t.name == name) return &t;
  return nullptr;
}

PlatformObject& World::addObject(const std::string& type, const std::string& id,
                                 const std::string& name) {
  // The old entry is overwritten where it stands, so its address and its place in the order
  // remain, while parameters, lists and state start empty.
  if (PlatformObject* old = find(type, id)) {
    *old = PlatformObject{type, id, name, {}, {}, {}, false};
    return *old;
  }
  objects_.push_back(std::make_unique<PlatformObject>());
  PlatformObject& o = *objects_.back();
  o.type = type;
  o.id = id;
  o.name = name;
  return o;
}

PlatformObject* World::find(const std::string& type, const std::string& id) {
  return const_cast<PlatformObject*>(std::as_const(*this).find(type, id));
}

const PlatformObject* World::find(const std::string& type, const std::string& id) const {
  for (const auto& o : objects_)
    if (o->type == type && o->id == id) return o.get();
  return nullptr;
}

bool World::remove(const std::string& type, const std::string& id) {
  const auto it = std::find_if(objects_.begin(), objects_.end(),
                               [&](const auto& o) { return o->type == type && o->id == id; });
  if (it == objects_.end()) return false;
  objects_.erase(it);
  return true;
}

std::vector<std::string> World::ids(const std::string& type) const {
  std::vector<std::string> out;
  for (const auto& o : objects_)
    if (o->type == type) out.push_back(o->id);
  return out;
}

// Climbs one parent per step. If type C has parent type B and B has parent type A, with C 7 under
// B 3 and B 3 under A 1, asking for A from C 7 first moves to B 3 and then returns 1. The ancestor
// itself need not be in the world, but each object passed on the way must be.
std::string World::ancestorId(const std::string& type, const std::string& id,
                              const std::string& ancestorType) const {
  const PlatformObject* o = find(type, id);
  // Bounded by the number of objects, so that a loop in the tree ends.
  for (size_t step = 0; o != nullptr && step <= objects_.size(); ++step) {
    const ObjectType* t = findType(o->type);
    if (t == nullptr || t->parentType.empty()) return {};
    const auto parentId = o->params.find("parent_id");
    if (parentId == o->params.end()) return {};
    if (t->parentType == ancestorType) return parentId->second;
    o = find(t->parentType, parentId->second);
  }
  return {};
}

void World::setPersonAt(const std::string& computer, const std::string& personId) {
  // Folded here and in personAt alike, so both spellings of a name reach one entry.
  persons_[foldCase(computer)] = personId;
}

std::string World::personAt(const std::string& computer) const {
  const auto it = persons_.find(foldCase(computer));
  return it == persons_.end() ? std::string() : it->second;
}

}  // namespace platform::videohost
