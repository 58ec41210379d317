#pragma once
// ChangeRecords: writes the inotify events of one batch as the Windows
// change records a watcher posts (FileNotifyInformation, names in UTF-16)
// into a caller's buffer. A move within the folder becomes an old-name and
// a new-name record; a move out a removal, a move in an addition. When the
// records do not all fit, or the kernel's queue overflowed, the batch is
// empty. Used on one thread; the buffer outlives it.

#include <cstddef>
#include <cstdint>
#include <string>

class ChangeRecords {
 public:
  ChangeRecords(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t filter);

  // The inotify events that a change filter needs.
  static std::uint32_t inotifyMask(std::uint32_t filter);

  // Adds the events of reads (whole inotify records, as read).
  void add(const std::uint8_t* events, std::size_t length);
  // Ends the batch: a move-from without its partner becomes a removal.
  void finish();

  // The last event seen was a move-from still waiting for its move-to.
  bool awaitsPartner() const { return pending_.has; }
  // Something to report: at least one record, or the overflow.
  bool any() const { return overflowed_ || used_ > 0; }
  bool overflowed() const { return overflowed_; }
  // The watched folder itself is gone.
  bool gone() const { return gone_; }
  // Bytes of records in the buffer; 0 after an overflow.
  std::uint32_t bytes() const { return overflowed_ ? 0 : used_; }

 private:
  struct Pending {
    bool has = false;
    std::uint32_t cookie = 0;
    std::string name;
  };

  void event(std::uint32_t mask, std::uint32_t cookie, const std::string& name);
  void flushPending();
  void record(std::uint32_t action, const std::string& name);

  std::uint8_t* buffer_;
  std::uint32_t capacity_;
  std::uint32_t filter_;
  std::uint32_t used_ = 0;
  std::uint32_t last_ = 0;  // offset of the last record written
  bool overflowed_ = false;
  bool gone_ = false;
  Pending pending_;
};
