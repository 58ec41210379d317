/*
 * Builds the service's root task and takes it through start and stop. The constructor depends on
 * its order: the settings come first because the watchdog takes its period from them, then the
 * three link tasks are made, each by the CreateTask function of a shared library. A link task that
 * comes back null ends the construction. When the task's own thread starts, it starts NDC and the
 * watchdog, while VIDEO and HOST wait for the routing code to start them. On the way down that
 * thread has to stop before its children, or it could start them again.
 */
#include "CSystemTask.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LibraryPath.h"
#include "quelmar_os/qCOS_Path.h"
#include "quelmar_os/qCOS_SLog.h"
#include "quelmar_os/qCOS_Store.h"
#include "threads/Threads.h"
#include "winpath/WinPath.h"

namespace {

constexpr const char* kRoot = "SOFTWARE\\QUELMAR\\";
constexpr const char* kVolumes[] = {"ZELSERVICE"};
constexpr const char* kEventSource = "ZELSERVICE";
constexpr const char* kDefaultLibrary = "zel_tcpip.dll";
constexpr std::uint32_t kShortValue = 32;
constexpr std::uint32_t kLongValue = 128;
constexpr std::uint32_t kDirectoryValue = 256;
// Room to tell a value that is too long for its buffer from a missing one.
constexpr std::uint32_t kProbeValue = 4096;

using CreateTaskFunction = qCOS_Task* (*)(qCOS_Task*, const char*);

void eventLog(const char* text1, const char* text2) {
  qCOS_SLog(kEventSource).qCOS_SLog_PutText(text1, text2);
}

// What a healthy start does is information, not an error.
void eventLogInformation(const char* text1, const char* text2) {
  qCOS_SLog(kEventSource).putInformation(text1, text2);
}

// A setting as text; false (buffer empty) when it is missing.
bool readText(qCOS_Store& store, const char* key, const char* name, char* buffer,
              std::uint32_t size) {
  // Only the answer 1 counts as read. A value too long for the buffer fails just like a missing
  // one, which is why TERMINAL is probed a second time with more room.
  return store.qCOS_Store_Get(0, key, name, buffer, size) == 1;
}

}  // namespace

CServiceWatchDog::~CServiceWatchDog() = default;

CSystemTask::CSystemTask(const char* name, SystemTaskSeams seams)
    : qCOS_Task(nullptr, name), seams_(std::move(seams)) {
  // Set before the settings are read, so that without an AUTOSTART value the default of 180
  // seconds still counts from now.
  autostartDeadline_ = now() + kDefaultAutostart;
  readSettings();
  // Must follow readSettings. poll_ is positive by then, either the default or a checked value, so
  // the cast to unsigned cannot turn it into a huge period.
  watchdog_ =
      std::make_unique<CServiceWatchDog>(kMsgTick, 0, static_cast<std::uint32_t>(poll_), this);
  struct Side {
    const char* key;
    qCOS_Task** task;
    const char* missing;
  };
  const Side sides[] = {{"VIDEO", &video_, "NO VIDEO TASK"},
                        {"HOST", &host_, "NO HOST TASK"},
                        {"NDC", &ndc_, "NO NDC TASK"}};
  for (const Side& side : sides) {
    *side.task =
        seams_.createSubTask ? seams_.createSubTask(*this, side.key) : CreateSubTask(side.key);
    if (*side.task == nullptr) {
      // The entry names the link that failed. The destructor does not run after this throw; the
      // language destroys the watchdog and the base by themselves.
      eventLog("INIT", side.missing);
      throw -1;
    }
  }
  // Redirect, OnLinkUp and OnLinkDown tell the links apart by these same ids.
  video_->qCOS_Task_SetObjId(kVideoId);
  host_->qCOS_Task_SetObjId(kHostId);
  ndc_->qCOS_Task_SetObjId(kNdcId);
}

CSystemTask::~CSystemTask() {
  try {
    // This thread first: its start starts the watchdog. A watchdog or link
    // task that posts after that finds no thread and keeps its object; the
    // base then stops the link tasks' threads before this task's memory
    // goes.
    qCOS_Task_Stop();
    watchdog_.reset();
  } catch (...) {
  }
}

void CSystemTask::stopChildThreads() {
  // Also called on a task that is kept in memory afterwards, so this only stops threads and frees
  // nothing.
  if (watchdog_ != nullptr) watchdog_->qCOS_Task_Stop();
  for (qCOS_Task* link : {video_, host_, ndc_})
    if (link != nullptr) link->qCOS_Task_Stop();
}

std::time_t CSystemTask::now() const { return seams_.clock ? seams_.clock() : std::time(nullptr); }

void CSystemTask::readSettings() {
  qCOS_Store store(kRoot, kVolumes, 1, qCOS_Store::kTypeText);
  char value[kShortValue] = {};
  // Text that is no number gives 0, and at level 0 writes() turns every record down.
  if (readText(store, "DEBUG", "LEVEL", value, sizeof value)) level_ = std::atoi(value);
  char directory[kDirectoryValue] = {};
  // Read into a local buffer first, because a failed read empties its buffer and would wipe out
  // the default in directory_.
  if (readText(store, "DEBUG", "DIRECTORY", directory, sizeof directory))
    std::snprintf(directory_, sizeof directory_, "%s", directory);
  qCOS_UniPath(directory_, sizeof directory_);
  if (readText(store, "PARAMETERS", "POLL", value, sizeof value)) {
    const int poll = std::atoi(value);
    if (poll > 0) {
      poll_ = poll;
    } else {
      // A zero or negative period would make the watchdog spin.
      eventLog("INIT", "POLL IS NOT A POSITIVE NUMBER, 10000 MS USED");
    }
  }
  if (readText(store, "PARAMETERS", "AUTOSTART", value, sizeof value)) {
    // Zero is accepted: the deadline is then the present second, and the first tick in a later
    // second starts VIDEO and HOST.
    autostart_ = std::atoi(value);
    autostartDeadline_ = now() + autostart_;
  }
  if (readText(store, "PARAMETERS", "TERMINAL", value, sizeof value)) {
    // Set before the length is checked. A value such as "12" is too short to use, so terminal_
    // keeps its zeros, yet the setting still counts as present and the NDC hello will not replace
    // the id.
    terminalConfigured_ = true;
    const std::size_t length = std::strlen(value);
    if (length >= 3 && length <= 9) {
      std::memcpy(terminal_, value, length);
      terminal_[length] = 0;
    }
  } else {
    // A value of 40 characters does not fit the 32-byte buffer and looks missing. With the larger
    // buffer it is found, and it too keeps the hello from setting the id.
    auto probe = std::make_unique<char[]>(kProbeValue);
    if (readText(store, "PARAMETERS", "TERMINAL", probe.get(), kProbeValue))
      terminalConfigured_ = true;
  }
  if (readText(store, "PARAMETERS", "COMM_INFORM", value, sizeof value))
    commInform_ = std::atoi(value) != 0;
}

qCOS_Task* CSystemTask::CreateSubTask(const char* key) {
  try {
    qCOS_Store store(kRoot, kVolumes, 1, qCOS_Store::kTypeText);
    char library[kLongValue] = {};
    if (!readText(store, key, "LIBRARY", library, sizeof library))
      std::snprintf(library, sizeof library, "%s", kDefaultLibrary);
    char parameter[kLongValue] = {};
    // Without a PARAMETER value the library gets the key itself, for example "VIDEO", so one
    // library can tell which link it is to make.
    if (!readText(store, key, "PARAMETER", parameter, sizeof parameter))
      std::snprintf(parameter, sizeof parameter, "%s", key);
    char folder[kDirectoryValue] = {};
    std::string libraryFolder;
    // A folder that begins with a slash is already a native path; anything else is taken as a
    // Windows path and translated.
    if (readText(store, "PARAMETERS", "LIBRARY_FOLDER", folder, sizeof folder))
      libraryFolder =
          folder[0] == '/' ? std::string(folder) : platform::winpath::toNative(folder).string();

    void* handle = nullptr;
    // The candidates are tried in order and the first that loads wins. RTLD_NOW makes a library
    // with unresolved functions fail here, where the next candidate can still be tried, and not at
    // a later call.
    for (const std::string& path :
         zelservice::libraryCandidates(library, zelservice::programFolder(), libraryFolder)) {
      // Never closed: the task lives until the process ends.
      handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle != nullptr) {
        eventLogInformation("LOAD", (std::string(key) + " " + path).c_str());
        break;
      }
    }
    if (handle == nullptr) return nullptr;
    // The cast cannot check the signature: the library must export CreateTask under its plain C
    // name and take the parent and the parameter text.
    auto create = reinterpret_cast<CreateTaskFunction>(::dlsym(handle, "CreateTask"));
    if (create == nullptr) return nullptr;
    return create(this, parameter);
  } catch (const platform::threads::ThreadExit&) {
    // Let through ahead of the catch-all below, which would otherwise swallow it and report a
    // failed library.
    throw;
  } catch (...) {
    return nullptr;
  }
}

int CSystemTask::qCOS_Task_OnStart() {
  const int result = qCOS_Task::qCOS_Task_OnStart();
  try {
    // VIDEO and HOST are left out on purpose of this start: StartVideoHost runs them after an NDC
    // hello or once the autostart deadline has passed.
    ndc_->qCOS_Task_Start(2, 0, 1);
    watchdog_->qCOS_Task_Start(0, 0, 1);
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
  }
  return result;
}
