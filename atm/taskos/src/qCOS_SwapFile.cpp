/*
 * Keeps fixed-size records in a file used as a ring of slots. Init has to open the file and grow
 * it to full length before records can move; Put and Get then turn a record number into a byte
 * offset and do one transfer under the lock. The destructor closes the file and deletes it when
 * keep is zero.
 */
#include "quelmar_os/qCOS_SwapFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "FileSys.h"
#include "quelmar_data/qCDATA_Text.h"

namespace {

constexpr std::size_t kFillBlock = 1024;

}  // namespace

qCOS_SwapFile::qCOS_SwapFile(const char* path, std::uint32_t recordCount, std::uint32_t recordSize,
                             std::uint32_t keep)
    : recordSize_(recordSize), recordCount_(recordCount), keep_(keep) {
  path_[0] = '\0';
  // Cutting the path would name another file: a path that does not fit is refused.
  if (path != nullptr && qCDATA_Copy(path, path_, sizeof path_) == 0) {
    // Init fails on this flag; the emptied path alone would make it return 1 without opening a
    // file.
    pathTooLong_ = true;
    path_[0] = '\0';
  }
}

qCOS_SwapFile::~qCOS_SwapFile() {
  closeFile();
  if (keep_ == 0 && path_[0] != '\0') {
    try {
      taskos::sys::removeFile(path_);
    } catch (...) {
      // A destructor never throws; the file stays.
    }
  }
}

void qCOS_SwapFile::closeFile() {
  if (fd_ >= 0) taskos::sys::closeFile(fd_);
  fd_ = -1;
}

std::int64_t qCOS_SwapFile::offsetOf(std::uint32_t index) const {
  // Widened before multiplying: record 3,000,000 of 2,048 bytes starts at 6,144,000,000, which 32
  // bits cannot hold.
  return static_cast<std::int64_t>(index) * static_cast<std::int64_t>(recordSize_);
}

int qCOS_SwapFile::qCOS_SwapFile_Init() {
  if (pathTooLong_ || recordCount_ == 0) return 0;
  if (path_[0] == '\0') return 1;
  closeFile();
  const int fd = taskos::sys::openFile(path_, O_RDWR | O_CREAT, 0666);
  if (fd < 0) return 0;
  const std::int64_t wanted = offsetOf(recordCount_);
  std::int64_t size = taskos::sys::fileSize(fd);
  if (size < 0) {
    taskos::sys::closeFile(fd);
    return 0;
  }
  const char zeros[kFillBlock] = {};
  // Bytes already present stay and the tail is zeroed: 10 records of 300 bytes with 500 present
  // take blocks of 1024, 1024 and 452.
  while (size < wanted) {
    const auto block = static_cast<std::size_t>(
        wanted - size < static_cast<std::int64_t>(kFillBlock) ? wanted - size : kFillBlock);
    if (taskos::sys::writeAt(fd, zeros, block, size) != block) {
      taskos::sys::closeFile(fd);
      return 0;
    }
    size += static_cast<std::int64_t>(block);
  }
  // Set last, so that a failed Init leaves the object closed.
  fd_ = fd;
  return 1;
}

int qCOS_SwapFile::qCOS_SwapFile_Put(int index, const void* record) {
  if (fd_ < 0 || index < 0 || record == nullptr) return -1;
  const auto at = static_cast<std::uint32_t>(index) % recordCount_;
  std::scoped_lock lock(lock_);
  taskos::sys::writeAt(fd_, record, recordSize_, offsetOf(at));
  return static_cast<int>(at);
}

int qCOS_SwapFile::qCOS_SwapFile_Put(const void* record) {
  if (fd_ < 0 || record == nullptr) return -1;
  std::scoped_lock lock(lock_);
  ++counter_;
  // Counted up first, then wrapped: with 4 records, counter 3 becomes 4 and slot 0 is overwritten.
  const std::uint32_t at = counter_ % recordCount_;
  if (taskos::sys::writeAt(fd_, record, recordSize_, offsetOf(at)) != recordSize_) return -1;
  return static_cast<int>(at);
}

int qCOS_SwapFile::qCOS_SwapFile_Get(int index, void* record) {
  if (fd_ < 0 || index < 0 || record == nullptr) return 0;
  // Index 10 of 8 records reads slot 2, the same wrap as in Put.
  const auto at = static_cast<std::uint32_t>(index) % recordCount_;
  std::scoped_lock lock(lock_);
  return taskos::sys::readAt(fd_, record, recordSize_, offsetOf(at)) ==
                 static_cast<long>(recordSize_)
             ? 1
             : 0;
}
