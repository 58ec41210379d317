/*
 * Drives module objects against an in-memory world. An operation on one object finds the module
 * object serving its type, copies the world's parameters into a message and passes that to the
 * module; host messages and update notices go to the objects of all sets instead. What a module
 * writes into such a message reaches the world only through keep, which creating an object and
 * applying a page call. One page is open at a time, and its type and id are remembered for the
 * later page calls.
 */
#include "videohost/VideoHost.h"

namespace platform::videohost {

VideoHost::VideoHost() : host_(std::make_unique<HostInterface>(world_)) {}

VideoHost::~VideoHost() {
  // The order matters: release still calls into the modules, so it must run before their list is
  // cleared.
  page_.reset();
  release();
  modules_.clear();  // closes the libraries after every object is gone
}

LoadedModule* VideoHost::load(const std::filesystem::path& file, std::optional<Contract> contract,
                              std::string* error) {
  auto module =
      LoadedModule::load(file, contract.value_or(defaultContract(file)), host_.get(), error);
  if (module == nullptr) return nullptr;
  // The list holds pointers, so the module returned here keeps its address when later loads make
  // the list grow.
  modules_.push_back(std::move(module));
  return modules_.back().get();
}

// Modules are searched in load order, so when two serve the same type the one loaded first gets
// the calls.
ModuleObject* VideoHost::objectFor(const std::string& type) {
  for (const auto& m : modules_)
    for (ModuleObject* o : m->objects())
      if (!o->released() && o->objectType() == type) return o;
  return nullptr;
}

// An object the world does not know gives a message with type and id but no parameters, which is
// why callers check the world first.
std::unique_ptr<Msg> VideoHost::stateOf(const std::string& type, const std::string& id) const {
  auto msg = std::make_unique<Msg>(type.c_str(), id.c_str(), "");
  if (const PlatformObject* o = world_.find(type, id))
    for (const auto& [key, value] : o->params) msg->SetParam(key.c_str(), value.c_str());
  return msg;
}

void VideoHost::keep(const Msg& state) {
  PlatformObject* o = world_.find(state.GetType().str(), state.GetId().str());
  if (o == nullptr) return;
  // Replaces the parameters instead of merging them, so one the module took out disappears: a=1,
  // b=2 with a state of a=5, c=3 ends as a=5, c=3. Name, state and lists stay as they were.
  o->params.clear();
  CString key, value;
  for (POSITION pos = state.GetParams().GetStartPosition(); pos != nullptr;) {
    state.GetParams().GetNextAssoc(pos, key, value);
    o->params[key.str()] = value.str();
  }
}

bool VideoHost::createObject(const std::string& type, const std::string& id,
                             const std::string& name, const Params& params) {
  ModuleObject* object = objectFor(type);
  // Checked before the world is touched, so a type without a module leaves no object behind.
  if (object == nullptr) return false;
  PlatformObject& o = world_.addObject(type, id, name);
  // The given parameters go in before the defaults are asked for, so the module sees them; for a
  // repeated name the last value wins.
  for (const auto& [key, value] : params) o.params[key] = value;
  auto state = stateOf(type, id);
  object->setDefaults(*state);
  keep(*state);
  return true;
}

bool VideoHost::initObject(const std::string& type, const std::string& id) {
  ModuleObject* object = objectFor(type);
  if (object == nullptr || world_.find(type, id) == nullptr) return false;
  object->onObjectInit(*stateOf(type, id));
  return true;
}

bool VideoHost::refreshObject(const std::string& type, const std::string& id) {
  ModuleObject* object = objectFor(type);
  if (object == nullptr || world_.find(type, id) == nullptr) return false;
  object->onObjectRefresh(*stateOf(type, id));
  return true;
}

bool VideoHost::changeObject(const std::string& type, const std::string& id,
                             const Params& changes) {
  ModuleObject* object = objectFor(type);
  PlatformObject* o = world_.find(type, id);
  if (object == nullptr || o == nullptr) return false;
  // Taken before the changes are written, since both states are read from the same object. With
  // x=1, y=2 and a change x=3, the module gets x=1, y=2 as old and x=3, y=2 as new.
  auto oldState = stateOf(type, id);
  for (const auto& [key, value] : changes) o->params[key] = value;
  auto newState = stateOf(type, id);
  object->onSetup(*newState, *oldState);
  return true;
}

bool VideoHost::deleteObject(const std::string& type, const std::string& id) {
  ModuleObject* object = objectFor(type);
  if (object == nullptr || world_.find(type, id) == nullptr) return false;
  // The object is still in the world during this call and leaves it only afterwards.
  object->onDelete(*stateOf(type, id));
  world_.remove(type, id);
  return true;
}

bool VideoHost::removeObject(const std::string& type, const std::string& id) {
  ModuleObject* object = objectFor(type);
  if (object == nullptr || world_.find(type, id) == nullptr) return false;
  object->onObjectRemove(*stateOf(type, id));
  world_.remove(type, id);
  return true;
}

// Unlike objectFor, this covers every set of each module, and type and id need not name an object
// in the world. Answers come in the order of modules, then sets, then objects.
std::vector<int> VideoHost::hostMessage(const std::string& type, const std::string& id,
                                        const std::string& action, const Params& params) {
  Event event(type.c_str(), id.c_str(), action.c_str());
  for (const auto& [key, value] : params) event.SetParam(key.c_str(), value.c_str());
  std::vector<int> answers;
  for (const auto& m : modules_)
    for (size_t set = 0; set < m->setCount(); ++set)
      for (ModuleObject* o : m->objects(set))
        if (!o->released()) answers.push_back(o->onHostMessage(event));
  return answers;
}

int VideoHost::objectUpdated(const std::string& type, const std::string& id) {
  int told = 0;
  for (const auto& m : modules_)
    for (size_t set = 0; set < m->setCount(); ++set)
      for (ModuleObject* o : m->objects(set))
        if (!o->released() && o->objectUpdated(type.c_str(), id.c_str())) ++told;
  return told;
}

SetupPage* VideoHost::openPage(const std::string& type, const std::string& id,
                               const std::vector<int>& controls) {
  ModuleObject* object = objectFor(type);
  if (object == nullptr || world_.find(type, id) == nullptr) return nullptr;
  // Must come before the new type and id are stored, because closePage uses the old ones to find
  // the object to tell. A failed check above leaves the open page alone.
  if (page_ != nullptr) closePage();
  page_ = controls.empty() ? std::make_unique<SetupPage>() : std::make_unique<SetupPage>(controls);
  pageType_ = type;
  pageId_ = id;
  object->fillSetupPage(page_.get(), *stateOf(type, id));
  return page_.get();
}

bool VideoHost::applyPage() {
  ModuleObject* object = objectFor(pageType_);
  if (page_ == nullptr || object == nullptr || world_.find(pageType_, pageId_) == nullptr)
    return false;
  // Two separate copies: the module edits the second, while the first still holds the values from
  // before. The new state is read back after keep, so it shows what the world really holds. The
  // page stays open.
  auto oldState = stateOf(pageType_, pageId_);
  auto state = stateOf(pageType_, pageId_);
  object->applySetupPage(page_.get(), *state);
  keep(*state);
  auto newState = stateOf(pageType_, pageId_);
  object->onSetup(*newState, *oldState);
  return true;
}

bool VideoHost::pressPage(int controlId) {
  ModuleObject* object = objectFor(pageType_);
  if (page_ == nullptr || object == nullptr) return false;
  object->onSetupCommand(page_.get(), controlId);
  return true;
}

bool VideoHost::closePage() {
  ModuleObject* object = objectFor(pageType_);
  if (page_ == nullptr) return false;
  // The page goes away even when no object serves its type any more; then nobody is told.
  if (object != nullptr) object->closeSetupPage(page_.get());
  page_.reset();
  return true;
}

void VideoHost::release() {
  for (const auto& m : modules_) m->release();
}

}  // namespace platform::videohost
