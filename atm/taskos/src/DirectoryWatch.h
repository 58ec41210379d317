#pragma once
// DirectoryWatch: one inotify instance with one watch on one folder (not its
// sub-folders), the only owner of its descriptor, which it closes. Every raw
// inotify and poll call of the directory watcher sits in this file. Made and
// destroyed by the watcher task; read only on the watcher's thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DirectoryWatch {
 public:
  enum class Wake { kFirst, kSecond, kFailed };

  // Watches the native folder for the inotify events of `mask` (and for
  // the folder's own end). Null with the system text in `error` when the
  // folder is missing, is not a folder or cannot be watched.
  static std::unique_ptr<DirectoryWatch> open(const std::string& folder, std::uint32_t mask,
                                              std::string& error);
  ~DirectoryWatch();
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // Polls readable while events wait.
  int descriptor() const { return fd_; }
  // Appends the whole events the kernel holds now, without waiting, until
  // none is left or `limit` bytes were added. False with the system text
  // when a read failed.
  bool readPending(std::vector<std::uint8_t>& out, std::size_t limit, std::string& error);
  // Waits up to ms milliseconds for more events; true when some wait.
  bool waitMore(int ms) const;

  // Waits without a time limit until `first` or `second` polls readable;
  // `first` wins when both do.
  static Wake waitEither(int first, int second);

 private:
  explicit DirectoryWatch(int fd) : fd_(fd) {}
  int fd_;
};
