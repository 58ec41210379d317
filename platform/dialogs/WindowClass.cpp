/*
 * Keeps the registered window classes in one process-wide map, keyed by module instance and
 * case-folded name, with the atom as the value. Registering, asking and unregistering take the
 * same mutex and fold the name the same way, so a class registered as "Foo" is found and removed
 * as "FOO".
 */
#include "dialogs/WindowClass.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "lasterror/LastError.h"
#include "machine/CaseFold.h"

namespace platform::dialogs {

namespace {

using ClassKey = std::pair<const void*, std::string>;

std::mutex gMutex;
std::map<ClassKey, std::uint16_t> gClasses;  // guarded by gMutex
std::uint16_t gNextAtom = 0xC000;            // guarded by gMutex; string atoms start there

}  // namespace

std::uint16_t registerWindowClass(const void* instance, std::string_view name) {
  if (name.empty()) {
    lasterror::setLastError(lasterror::kErrorInvalidParameter);
    return 0;
  }
  std::scoped_lock lock(gMutex);
  auto [it, inserted] = gClasses.try_emplace(ClassKey{instance, foldCase(name)}, gNextAtom);
  if (!inserted) {
    lasterror::setLastError(lasterror::kErrorClassAlreadyExists);
    return 0;
  }
  // Reached only after a successful insert, so a refused duplicate uses up no atom. Past 0xFFFF
  // the counter becomes 0, which callers read as failure, so it restarts at 0xC000.
  if (++gNextAtom == 0) gNextAtom = 0xC000;
  return it->second;
}

bool isWindowClassRegistered(const void* instance, std::string_view name) {
  std::scoped_lock lock(gMutex);
  return gClasses.count(ClassKey{instance, foldCase(name)}) > 0;
}

bool unregisterWindowClass(const void* instance, std::string_view name) {
  std::scoped_lock lock(gMutex);
  if (gClasses.erase(ClassKey{instance, foldCase(name)}) == 0) {
    lasterror::setLastError(lasterror::kErrorClassDoesNotExist);
    return false;
  }
  return true;
}

}  // namespace platform::dialogs
