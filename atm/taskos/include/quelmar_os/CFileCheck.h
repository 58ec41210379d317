#pragma once
// CFileCheck: a task named "FILECHECKING" that watches one folder (not its
// sub-folders) and posts every batch of changes to its parent as a
// qCDATA_Comm under the creator's code, wParam 0; the parent owns the
// object. The batch holds Windows change records (FileNotifyInformation),
// names in UTF-16 relative to the folder; a batch of 0 bytes means more
// changes came than one batch holds. Its thread waits on the stop event and
// the change descriptor, not on a queue. Changes are collected from
// construction on and reported while the thread runs. Owned by its creator;
// the parent outlives it. Threads as for qCOS_Task.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "quelmar_data/qCDATA_Comm.h"
#include "quelmar_os/qCOS_Task.h"

// The change filter: kinds of change to report.
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_SIZE = 0x008;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x020;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_CREATION = 0x040;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_SECURITY = 0x100;

// The action of one record.
inline constexpr std::uint32_t FILE_ACTION_ADDED = 1;
inline constexpr std::uint32_t FILE_ACTION_REMOVED = 2;
inline constexpr std::uint32_t FILE_ACTION_MODIFIED = 3;
inline constexpr std::uint32_t FILE_ACTION_RENAMED_OLD_NAME = 4;
inline constexpr std::uint32_t FILE_ACTION_RENAMED_NEW_NAME = 5;

// One change record as it lies in a batch: the name (fileNameLength bytes,
// no terminator) follows the header; nextEntryOffset is 0 on the last one,
// else a multiple of 4.
struct FileNotifyInformation {
  std::uint32_t nextEntryOffset;
  std::uint32_t action;
  std::uint32_t fileNameLength;
  char16_t fileName[1];
};
static_assert(offsetof(FileNotifyInformation, fileName) == 12);

class DirectoryWatch;

class CFileCheck : public qCOS_Task {
 public:
  static constexpr int kFolderSize = 128;
  static constexpr std::uint32_t kBufferSize = qCDATA_Comm::kPayloadSize;

  // Watches `folder` (a Windows path such as "c:\data\" or a native one;
  // cut to 127 characters). Throws the integer -1 when the stop event or
  // the watch cannot be made (no such folder, not a folder, refused).
  CFileCheck(std::uint32_t code, const char* folder, std::uint32_t filter, qCOS_Task* parent);
  // Stops the thread before the watch goes.
  ~CFileCheck() override;

  // A watcher stopped before runs again: its stop event is cleared when no
  // thread of its own is left. Thread: the starting one.
  int qCOS_Task_Load(std::uint32_t stackSize) override;

  // Takes the changes that are ready, posts them and arms the next read;
  // throws -1 when the folder can no longer be watched. Thread: owner.
  void OnReceiveChanges();

  platform::threads::Event* GetBreakEvent() const { return qCOS_Task_StopEvent(); }
  // The change event: a descriptor that polls readable when changes wait.
  int GetDirEvent() const;
  // The watched folder as stored (without its closing '\').
  const char* GetFolder() const { return folder_; }
  std::uint32_t GetFilter() const { return filter_; }
  std::uint32_t GetCode() const { return code_; }

 protected:
  // Opens the watch and arms the first read; 1, or 0 as soon as a step
  // fails. Thread: the constructing one.
  int Init();
  // Arms the next read: 1 while the folder is still watched.
  int ReadChanges();

 private:
  char folder_[kFolderSize] = {};
  std::uint32_t filter_;
  std::uint32_t received_ = 0;
  std::uint32_t code_;
  std::unique_ptr<DirectoryWatch> watch_;
  bool gone_ = false;                 // the folder went away; owner thread
  std::vector<std::uint8_t> events_;  // raw events of one batch; owner thread
  alignas(4) std::uint8_t buffer_[kBufferSize] = {};
};

// The watcher's thread procedure; ends with TaskCleanUp.
std::uint32_t FileCheckThread(qCOS_Task* task);
