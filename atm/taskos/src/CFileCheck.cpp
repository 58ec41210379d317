#include "quelmar_os/CFileCheck.h"

#include <cassert>
#include <cstring>
#include <string>

#include "ChangeRecords.h"
#include "DirectoryWatch.h"
#include "quelmar_data/qCDATA_Text.h"
#include "threads/Event.h"
#include "threads/Threads.h"
#include "winpath/WinPath.h"

namespace {

// One batch reads at most this much of the kernel's queue; the rest waits
// for the next batch (a flood cannot keep the watcher reading for ever).
constexpr std::size_t kReadLimit = 1024 * 1024;
// The kernel queues the two halves of a rename one after the other: a
// move-from at the end of what was read gets this long for its partner
// before it counts as a move out of the folder.
constexpr int kPartnerWaitMs = 20;

}  // namespace

CFileCheck::CFileCheck(std::uint32_t code, const char* folder, std::uint32_t filter,
                       qCOS_Task* parent)
    : qCOS_Task(parent, "FILECHECKING"), filter_(filter), code_(code) {
  qCDATA_Copy(folder != nullptr ? folder : "", folder_, kFolderSize);
  if (!qCOS_Task_CreateStopEvent()) throw -1;
  if (Init() == 0) throw -1;
}

CFileCheck::~CFileCheck() {
  // The thread reads the watch and the buffer: it ends before they go.
  try {
    qCOS_Task_Stop();
  } catch (...) {
  }
}

int CFileCheck::Init() {
  try {
    const std::size_t length = std::strlen(folder_);
    if (length > 0 && (folder_[length - 1] == '\\' || folder_[length - 1] == '/'))
      folder_[length - 1] = '\0';
    // The stop event is waited on beside the watch.
    if (GetBreakEvent() == nullptr || GetBreakEvent()->descriptor() < 0) return 0;
    const std::uint32_t mask = ChangeRecords::inotifyMask(filter_);
    if (mask == 0 || folder_[0] == '\0') return 0;  // nothing to watch for
    std::string error;
    watch_ = DirectoryWatch::open(platform::winpath::toNative(folder_).string(), mask, error);
    if (watch_ == nullptr) return 0;
    return ReadChanges();
  } catch (...) {
    return 0;
  }
}

int CFileCheck::ReadChanges() {
  // The kernel keeps collecting on its own: a read is armed while the
  // folder is watched.
  return watch_ != nullptr && !gone_ ? 1 : 0;
}

int CFileCheck::GetDirEvent() const { return watch_ != nullptr ? watch_->descriptor() : -1; }

int CFileCheck::qCOS_Task_Load(std::uint32_t stackSize) {
  try {
    if (qCOS_Task_Handle() == nullptr && GetBreakEvent() != nullptr) GetBreakEvent()->reset();
    return loadThread(&FileCheckThread, stackSize);
  } catch (...) {
    return 0;
  }
}

void CFileCheck::OnReceiveChanges() {
  assert(qCOS_Task_Handle() == nullptr || qCOS_Task_Handle()->isCurrent());
  ChangeRecords records(buffer_, sizeof buffer_, filter_);
  std::string error;
  events_.clear();
  bool read = watch_->readPending(events_, kReadLimit, error);
  records.add(events_.data(), events_.size());
  if (read && records.awaitsPartner() && watch_->waitMore(kPartnerWaitMs)) {
    events_.clear();
    read = watch_->readPending(events_, kReadLimit, error);
    records.add(events_.data(), events_.size());
  }
  records.finish();
  if (records.gone()) gone_ = true;
  received_ = records.bytes();
  // A batch that could not be read is dropped; one that holds nothing the
  // filter wants is no batch at all.
  qCOS_Task* parent = qCOS_Task_GetParent();
  if (read && records.any() && parent != nullptr) {
    if (qCDATA_Comm* batch = qCDATA_Comm_New(buffer_, received_)) {
      if (parent->qCOS_Task_PutMsg(code_, 0, reinterpret_cast<TaskLParam>(batch)) != 1)
        qCDATA_Comm_Delete(batch);
    }
  }
  if (ReadChanges() == 0) throw -1;
}

std::uint32_t FileCheckThread(qCOS_Task* task) {
  auto* check = static_cast<CFileCheck*>(task);
  try {
    const int stop = check->GetBreakEvent()->descriptor();
    const int changes = check->GetDirEvent();
    while (DirectoryWatch::waitEither(stop, changes) == DirectoryWatch::Wake::kSecond)
      check->OnReceiveChanges();
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
    // A folder that can no longer be watched ends the thread as a stop does.
  }
  TaskCleanUp(check);
  return 0;
}
