#pragma once
// An open lock file and its byte-range locks (Linux open-file-description
// locks, F_OFD_SETLK): they belong to this descriptor, so two objects in one
// process exclude each other, and the kernel drops them when the descriptor
// closes or the process dies. Internal to platform_namedlocks. One owner,
// movable, not copyable. Thread: owner.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace platform::locks::detail {

class LockFile {
 public:
  LockFile() = default;
  ~LockFile();
  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Opens (creating) the file read-write. False with errno in `err`.
  bool open(const std::filesystem::path& file, int& err);
  bool isOpen() const { return fd_ >= 0; }

  // Locks one byte without waiting. False with err 0 when another holder has
  // it, else with errno. Changing a lock this descriptor holds is atomic.
  bool tryLock(off_t byte, bool exclusive, int& err);
  // Locks one byte, waiting as long as it takes.
  bool lockWait(off_t byte, bool exclusive, int& err);
  void unlock(off_t byte);

  // Small text stored at the start of the file (bytes are locked, not read).
  bool writeText(const std::string& text, int& err);
  std::string readText() const;
  // One byte at an offset of its own (beyond any locked byte's meaning);
  // readByte gives 0 for a byte never written.
  bool writeByte(off_t at, char value, int& err);
  char readByte(off_t at) const;

 private:
  int fd_ = -1;
};

}  // namespace platform::locks::detail
