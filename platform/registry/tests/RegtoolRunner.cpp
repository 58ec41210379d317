/*
 * Starts regtool with its three standard streams tied to temporary files, and reads the output
 * files back once the child has ended. The constructor starts the child, wait() collects it, and
 * the destructor calls wait() again for a caller that did not. Small helpers beside it read and
 * write whole files and set environment variables, which a child started later inherits through
 * environ.
 */
#include "RegtoolRunner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace platform::registry::testing {

namespace {

std::string slurp(std::FILE* f) {
  std::string text;
  if (f == nullptr) return text;
  // The child's descriptor shares its offset with this one, so after its writes the position is at
  // the end.
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

}  // namespace

RegtoolProcess::RegtoolProcess(const std::vector<std::string>& args, std::string_view input) {
  // Files rather than pipes: the child can write at length without blocking while the test sits in
  // waitpid.
  in_ = std::tmpfile();
  out_ = std::tmpfile();
  err_ = std::tmpfile();
  // pid_ stays -1 here, so started() is false and wait() returns an empty result.
  if (in_ == nullptr || out_ == nullptr || err_ == nullptr) return;
  if (!input.empty()) std::fwrite(input.data(), 1, input.size(), in_);
  // The child reads the descriptor, not this buffer: unflushed input would be missing, and without
  // the rewind it would start reading at the end.
  std::fflush(in_);
  std::rewind(in_);

  std::vector<std::string> argv{REGTOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> ptrs;
  // The pointers lead into argv's strings, so argv must not change until the spawn is done.
  for (auto& a : argv) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(in_), 0);
  posix_spawn_file_actions_adddup2(&actions, fileno(out_), 1);
  posix_spawn_file_actions_adddup2(&actions, fileno(err_), 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, REGTOOL_PATH, &actions, nullptr, ptrs.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

RegtoolProcess::~RegtoolProcess() {
  wait();
  for (std::FILE* f : {in_, out_, err_})
    if (f != nullptr) std::fclose(f);
}

RegtoolResult RegtoolProcess::wait() {
  RegtoolResult result;
  if (pid_ <= 0) return result;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  // Marks the child as collected, so a second wait(), such as the destructor's, does not wait for
  // a pid that is gone.
  pid_ = -1;
  if (r > 0 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = slurp(out_);
  result.err = slurp(err_);
  return result;
}

std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    // A copy is kept because setenv may invalidate the pointer from getenv.
    old_ = old;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

}  // namespace platform::registry::testing
