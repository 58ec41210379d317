#pragma once
// A pipe for a child's standard input or output (CreatePipe). Both ends are
// close-on-exec; pass one to SpawnOptions::stdinFd/stdoutFd and close it
// here once the child runs. Owned by its creator, not copyable.
// Thread: owner.

#include <cstdint>
#include <string>

namespace platform::process {

class Pipe {
 public:
  Pipe();  // check valid()
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool valid() const { return fds_[0] >= 0 && fds_[1] >= 0; }
  const std::string& error() const { return error_; }

  int readFd() const { return fds_[0]; }
  int writeFd() const { return fds_[1]; }
  void closeRead();
  void closeWrite();

  // The next line without its '\n', waiting at most timeoutMs. False on
  // time-out, end of input or an error, with the reason in *error.
  bool readLine(std::string& line, std::uint32_t timeoutMs, std::string* error = nullptr);

  // Writes all of text. A reader that has gone gives an error, not SIGPIPE.
  bool writeAll(const std::string& text, std::string* error = nullptr);

 private:
  int fds_[2] = {-1, -1};
  std::string buffer_;  // read ahead past the last line returned
  std::string error_;
};

}  // namespace platform::process
