#pragma once
// A named mutex across processes (CreateMutex, OpenMutex, WaitForSingleObject,
// ReleaseMutex), over a lock file in <run folder>/locks. As on Windows,
// create() on a name that another object (in this or another process) has
// open reports ERROR_ALREADY_EXISTS and ignores initialOwner; ownership
// belongs to a thread and may be taken again by it (counted). The kernel
// frees everything when the object is destroyed or its process dies; after
// a death the next owner hears that the mutex was abandoned.
// Owned by its creator; movable, not copyable. Thread: any for acquire,
// release and the queries; create, move and destruction by the owner.

#include <cstdint>
#include <memory>
#include <string>

#include "namedlocks/NamedObject.h"

namespace platform::locks {

class NamedMutex {
 public:
  // CreateMutex. Check valid(); lastError() is ERROR_ALREADY_EXISTS when the
  // name was open elsewhere (not owned then), ERROR_ACCESS_DENIED when the
  // lock file may not be opened.
  static NamedMutex create(const std::string& name, bool initialOwner);
  // OpenMutex: fails with ERROR_FILE_NOT_FOUND when nobody has the name open.
  static NamedMutex open(const std::string& name);

  NamedMutex();  // not valid
  ~NamedMutex();
  NamedMutex(NamedMutex&&) noexcept;
  NamedMutex& operator=(NamedMutex&&) noexcept;

  // How create() or open() went; these do not change afterwards.
  bool valid() const;
  bool alreadyExisted() const { return lastError_ == ERROR_ALREADY_EXISTS; }
  std::uint32_t lastError() const { return lastError_; }
  const std::string& errorText() const { return error_; }
  const std::string& name() const { return name_; }

  // Waits up to timeoutMs (0 tries, INFINITE waits for good) for ownership;
  // abandoned (owned as well) when the previous owner's process died holding
  // it. The reason of a failure goes to *error.
  WaitResult acquire(std::uint32_t timeoutMs = INFINITE, std::string* error = nullptr);
  // Gives up one level of ownership; false (Windows: ERROR_NOT_OWNER) when
  // the calling thread does not own it.
  bool release(std::string* error = nullptr);
  // True when the calling thread owns it.
  bool ownedByThisThread() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string name_;
  std::uint32_t lastError_ = ERROR_INVALID_HANDLE;
  std::string error_;
};

}  // namespace platform::locks
