#include "winpath/SyncedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "eventlog/EventLog.h"

namespace platform::winpath {
namespace {

std::atomic<detail::FolderSync> gFolderSync{&::fsync};

bool fail(std::string* error, const std::filesystem::path& file, int why) {
  if (error != nullptr) *error = file.string() + ": " + std::strerror(why);
  return false;
}

// A rename is on disk once its folder is; a file system that cannot flush
// a folder (EINVAL) keeps its renames without it.
bool syncFolder(const std::filesystem::path& folder, std::string* error) {
  const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(error, path, errno);
  const bool synced = gFolderSync.load()(fd) == 0 || errno == EINVAL;
  const int why = errno;
  ::close(fd);
  return synced || fail(error, path, why);
}

}  // namespace

bool writeFileSynced(const std::filesystem::path& file, std::string_view bytes,
                     std::string* error) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(error, file, errno);
  size_t done = 0;
  int why = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (why == 0 && ::fsync(fd) != 0) why = errno;
  if (::close(fd) != 0 && why == 0) why = errno;
  return why == 0 || fail(error, file, why);
}

bool replaceFileSynced(const std::filesystem::path& target, const std::filesystem::path& temp,
                       std::string_view bytes, std::string* error) {
  if (!writeFileSynced(temp, bytes, error)) {
    ::unlink(temp.c_str());
    return false;
  }
  // rename() takes the old file's place in one step.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int why = errno;
    ::unlink(temp.c_str());
    return fail(error, target, why);
  }
  std::string why;
  if (!syncFolder(target.parent_path(), &why)) {
    // The new file is in place; only its rename may not outlive a power loss.
    eventlog::reportEvent(
        kSyncedFileSource, eventlog::EVENTLOG_WARNING_TYPE, 0, 0,
        {"replaceFileSynced", target.string(), "folder not flushed after the rename: " + why});
  }
  return true;
}

detail::FolderSync detail::setFolderSync(FolderSync sync) {
  return gFolderSync.exchange(sync != nullptr ? sync : &::fsync);
}

}  // namespace platform::winpath
