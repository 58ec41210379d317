#pragma once
// Test helper: runs the regtool binary (REGTOOL_PATH) as a child process with
// the test's environment, feeding it a given standard input and collecting
// its output. One object per process; Thread: the test's thread.

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry::testing {

struct RegtoolResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

class RegtoolProcess {
 public:
  explicit RegtoolProcess(const std::vector<std::string>& args, std::string_view input = {});
  ~RegtoolProcess();
  RegtoolProcess(const RegtoolProcess&) = delete;
  RegtoolProcess& operator=(const RegtoolProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits for the process to end.
  RegtoolResult wait();

 private:
  pid_t pid_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
};

inline RegtoolResult runRegtool(const std::vector<std::string>& args, std::string_view input = {}) {
  return RegtoolProcess(args, input).wait();
}

// The whole file, or "" when it cannot be read.
std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, std::string_view bytes);

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace platform::registry::testing
