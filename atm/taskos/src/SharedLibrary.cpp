/*
 * Thin wrapper over dlopen, dlsym and dlclose; a pointer got from symbol() must not be used once
 * the object is destroyed.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::string& path, std::string& error) {
  // A name without a slash would send dlopen through its search path.
  if (path.empty() || path.front() != '/') {
    error = "not an absolute path: " + path;
    return nullptr;
  }
  // RTLD_NOW binds functions at once, so an unresolved one fails here and not in a later call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* text = ::dlerror();
    error = text != nullptr ? text : "cannot load " + path;
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() { ::dlclose(handle_); }

void* SharedLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }
