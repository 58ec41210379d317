#pragma once
// One module file (a shared library whose name ends ".mdl") loaded with
// dlopen, and the sets of objects its CreateTesqObject returned. Releasing
// follows the platform's rules: each object through its own Release, then
// each array through the array's Release; the library is closed last. Owned
// by the VideoHost; Thread: the platform's thread.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "videohost/ModuleObject.h"

namespace platform::videohost {

// The contract a module file offers when nobody says: the ATM-object
// module "kioskunit" has the shorter one, every other module the full one.
Contract defaultContract(const std::filesystem::path& moduleFile);

class LoadedModule {
 public:
  // Loads the file and calls CreateTesqObject once. Null with a reason in
  // *error when the file cannot be loaded, lacks the export or returns no array.
  static std::unique_ptr<LoadedModule> load(const std::filesystem::path& file, Contract contract,
                                            ITesqHost* host, std::string* error);
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  const std::filesystem::path& file() const { return file_; }
  Contract contract() const { return contract_; }

  // Calls CreateTesqObject again; the index of the new set, or -1.
  int createSet();
  size_t setCount() const { return sets_.size(); }
  // The objects of one set, in the module's order.
  std::vector<ModuleObject*> objects(size_t set = 0) const;

  // Frees every object not yet freed, then every array.
  void release();

 private:
  struct ObjectSet {
    CTesqObjectDLLExtArray* array = nullptr;  // the module's; freed by its Release
    std::vector<std::unique_ptr<ModuleObject>> objects;
  };
  LoadedModule(std::filesystem::path file, Contract contract, ITesqHost* host, void* handle,
               CreateTesqObjectFn create);

  std::filesystem::path file_;
  Contract contract_;
  ITesqHost* host_;
  void* handle_;
  CreateTesqObjectFn create_;
  std::vector<ObjectSet> sets_;
};

}  // namespace platform::videohost
