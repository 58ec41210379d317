#pragma once
// SharedLibrary: one library loaded with dlopen from an absolute path (so
// the loader never searches), the only owner of its handle, which it frees.
// The raw dl calls of quelmar_os sit in this file. Owned by one object;
// used on its thread.

#include <memory>
#include <string>

class SharedLibrary {
 public:
  // Null with the loader's text in `error` when the path is not absolute
  // or the library cannot be loaded.
  static std::unique_ptr<SharedLibrary> open(const std::string& path, std::string& error);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The exported symbol, or null.
  void* symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};
