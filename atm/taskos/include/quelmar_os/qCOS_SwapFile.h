#pragma once
// qCOS_SwapFile: a file kept as a ring of a fixed number of fixed-size
// records, written one after the other and read by index. Owns its file
// (deleted on destruction unless the keep flag is set); not copyable.
// Thread: any once qCOS_SwapFile_Init has answered; every positioned read or
// write and the ring counter's step run under the object's lock.

#include <cstdint>
#include <mutex>

class qCOS_SwapFile {
 public:
  // A path longer than 255 characters is refused by qCOS_SwapFile_Init.
  qCOS_SwapFile(const char* path, std::uint32_t recordCount, std::uint32_t recordSize,
                std::uint32_t keep);
  qCOS_SwapFile(const qCOS_SwapFile&) = delete;
  qCOS_SwapFile& operator=(const qCOS_SwapFile&) = delete;

  // Opens the file (created when missing) and grows it with zeros to
  // recordCount x recordSize bytes. 1, also for an empty path (the ring then
  // works without a file); 0 when the file cannot be opened or grown, or the
  // ring has no records.
  virtual int qCOS_SwapFile_Init();
  // Writes at index modulo the record count and answers that index (a short
  // write is not reported); -1 without a file or for an index below 0.
  virtual int qCOS_SwapFile_Put(int index, const void* record);
  // Writes at the next place of the ring (the first record at index 1) and
  // answers its index; -1 without a file or when the write fell short.
  virtual int qCOS_SwapFile_Put(const void* record);
  // Reads the record at index modulo the record count; 1 when it was read
  // whole, 0 without a file or for an index below 0.
  virtual int qCOS_SwapFile_Get(int index, void* record);
  // Closes the file and deletes it unless the keep flag is set. Virtual, so
  // that a derived ring deleted through this class is destroyed whole.
  virtual ~qCOS_SwapFile();

 private:
  std::int64_t offsetOf(std::uint32_t index) const;
  void closeFile();

  char path_[256];
  int fd_ = -1;
  std::uint32_t recordSize_;
  std::uint32_t recordCount_;
  std::uint32_t counter_ = 0;  // guarded by lock_
  std::uint32_t keep_;
  bool pathTooLong_ = false;
  std::mutex lock_;
};
