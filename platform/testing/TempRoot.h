#pragma once
// Test helper: a fresh stand-in machine root for one test. Sets STANDIN_ROOT
// to a new temporary folder and removes it (and restores the variable) when
// destroyed. Thread: the test's thread.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace platform::testing {

class TempRoot {
 public:
  TempRoot() {
    if (const char* old = std::getenv("STANDIN_ROOT")) old_ = old;
    std::string tmpl = (std::filesystem::temp_directory_path() / "standin-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
    setenv("STANDIN_ROOT", path_.c_str(), 1);
  }
  ~TempRoot() {
    if (old_) setenv("STANDIN_ROOT", old_->c_str(), 1);
    else unsetenv("STANDIN_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> old_;
};

}  // namespace platform::testing
