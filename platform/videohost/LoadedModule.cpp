/*
 * Maps a shared library, finds its exported factory and wraps each array the factory returns as a
 * set of ModuleObjects. load() hands out a module only once set 0 exists; createSet() can add
 * further sets later. The destructor runs release() before closing the library, because the
 * objects' code lives in it.
 */
#include "videohost/LoadedModule.h"

#include <dlfcn.h>

#include "machine/CaseFold.h"

namespace platform::videohost {

Contract defaultContract(const std::filesystem::path& moduleFile) {
  // The stem drops the directory and the last extension, so "/opt/kioskunit.mdl" is compared as
  // "kioskunit".
  return equalsNoCase(moduleFile.stem().string(), "kioskunit") ? Contract::Short : Contract::Full;
}

std::unique_ptr<LoadedModule> LoadedModule::load(const std::filesystem::path& file,
                                                 Contract contract, ITesqHost* host,
                                                 std::string* error) {
  // Kept mapped after dlclose, as Windows keeps a module that a library it
  // pulled in still uses, and so that leak reports can name the libraries.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    if (error != nullptr) *error = ::dlerror();
    return nullptr;
  }
  auto create = reinterpret_cast<CreateTesqObjectFn>(::dlsym(handle, kCreateTesqObjectName));
  if (create == nullptr) {
    // No LoadedModule owns the handle yet, so this path closes it itself. Once one is built, its
    // destructor does that, also when createSet() fails.
    if (error != nullptr) *error = file.string() + ": no export " + kCreateTesqObjectName;
    ::dlclose(handle);
    return nullptr;
  }
  std::unique_ptr<LoadedModule> module(new LoadedModule(file, contract, host, handle, create));
  if (module->createSet() < 0) {
    if (error != nullptr) *error = file.string() + ": CreateTesqObject returned no objects";
    return nullptr;
  }
  return module;
}

LoadedModule::LoadedModule(std::filesystem::path file, Contract contract, ITesqHost* host,
                           void* handle, CreateTesqObjectFn create)
    : file_(std::move(file)), contract_(contract), host_(host), handle_(handle), create_(create) {}

LoadedModule::~LoadedModule() {
  release();
  ::dlclose(handle_);
}

int LoadedModule::createSet() {
  CTesqObjectDLLExtArray* array = create_(host_);
  if (array == nullptr) return -1;
  ObjectSet set;
  set.array = array;
  // Null entries are skipped, so an index in objects() can differ from the array's: A, null, B
  // become 0 and 1. An array without entries still makes a valid, empty set.
  for (INT_PTR i = 0; i < array->GetSize(); ++i)
    if (array->GetAt(i) != nullptr)
      set.objects.push_back(std::make_unique<ModuleObject>(array->GetAt(i), contract_));
  sets_.push_back(std::move(set));
  return static_cast<int>(sets_.size()) - 1;
}

std::vector<ModuleObject*> LoadedModule::objects(size_t set) const {
  std::vector<ModuleObject*> out;
  if (set >= sets_.size()) return out;
  // The pointers stay owned by the set and last as long as this module, even after release().
  for (const auto& o : sets_[set].objects) out.push_back(o.get());
  return out;
}

void LoadedModule::release() {
  for (ObjectSet& set : sets_) {
    // The wrappers remain after their objects are freed, so released() can still be asked.
    for (auto& o : set.objects) o->release();
    if (set.array != nullptr) set.array->Release();
    // Cleared so that a second call, such as the destructor's after an explicit release(), does
    // not free the array twice.
    set.array = nullptr;
  }
}

}  // namespace platform::videohost
