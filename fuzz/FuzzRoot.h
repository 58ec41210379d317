#pragma once
// A stand-in machine root of its own for a fuzz target, made when the target
// starts and removed when it ends (what a target writes stays inside it).

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string& fuzzRootPath() {
  static std::string path;
  return path;
}

inline void useFuzzRoot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zrn-fuzz-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  fuzzRootPath() = tmpl;
  setenv("STANDIN_ROOT", tmpl.c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(fuzzRootPath(), ec);
  });
}
