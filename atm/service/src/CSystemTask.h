#pragma once
// CSystemTask: the root task "ZEL-SERVICE" of the service. Built on the
// main thread: it reads the settings, creates the watchdog and the VIDEO,
// HOST and NDC link tasks from their task libraries (throwing the integer
// -1, after the event-log entry, when one cannot be made). Once started, its
// own thread routes the frames between the link tasks and supervises the
// video link; that state belongs to this thread alone. Owned by the service
// object. Thread: construction, Start and Stop on the owner's thread;
// qCOS_Task_Call on the task's own thread (or a test's, with no thread).

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

#include "Frames.h"
#include "quelmar_os/CWatchDog.h"
#include "quelmar_os/qCOS_Task.h"

class qCDATA_Comm;
struct qtCOS_SysRecord;
class CSystemTask;

// The watchdog of the system task; adds nothing but its own destructor.
class CServiceWatchDog : public CWatchDog {
 public:
  using CWatchDog::CWatchDog;
  ~CServiceWatchDog() override;
};

// Seams for tests and the benchmark; empty members keep the real behaviour.
struct SystemTaskSeams {
  std::function<qCOS_Task*(CSystemTask& parent, const char* key)> createSubTask;
  std::function<std::time_t()> clock;
};

inline constexpr std::uint32_t kMsgTick = 0x8191;
inline constexpr std::uint32_t kMsgSendFrame = 0x8193;
inline constexpr std::uint32_t kMsgFrame = 0x8196;
inline constexpr std::uint32_t kMsgVideoAnswered = 0x8197;
inline constexpr std::uint32_t kMsgLinkUp = 0x8198;
inline constexpr std::uint32_t kMsgLinkDown = 0x8199;

inline constexpr std::uint32_t kVideoId = 0;
inline constexpr std::uint32_t kHostId = 1;
inline constexpr std::uint32_t kNdcId = 2;

class CSystemTask : public qCOS_Task {
 public:
  static constexpr int kDefaultPoll = 10000;
  static constexpr int kDefaultAutostart = 180;
  static constexpr int kTerminalSize = 16;
  static constexpr int kDirectorySize = 257;

  explicit CSystemTask(const char* name, SystemTaskSeams seams = {});
  // Stops this task's thread (whose start starts the watchdog), then the
  // watchdog, then the link tasks' threads; a child that posts after that
  // is refused.
  ~CSystemTask() override;

  // Stops the threads of the watchdog and the link tasks. Thread: owner's,
  // after this task's own thread has stopped.
  void stopChildThreads();

  int qCOS_Task_OnStart() override;
  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) override;

  // Loads the key's task library and makes its task; null on any failure.
  qCOS_Task* CreateSubTask(const char* key);

  // Read access for the service and tests.
  int level() const { return level_; }
  int poll() const { return poll_; }
  int autostart() const { return autostart_; }
  const char* directory() const { return directory_; }
  const char* terminalId() const { return terminal_; }
  bool terminalConfigured() const { return terminalConfigured_; }
  bool commInform() const { return commInform_; }
  bool started() const { return started_; }
  qCOS_Task* video() const { return video_; }
  qCOS_Task* host() const { return host_; }
  qCOS_Task* ndc() const { return ndc_; }
  CWatchDog* watchdog() const { return watchdog_.get(); }

 private:
  void readSettings();
  std::time_t now() const;

  void WriteSysLog(qtCOS_SysRecord* record);
  void OnTick();
  void StartVideoHost();
  void OnLinkUp(std::uint32_t id);
  void OnLinkDown(std::uint32_t id);
  void OnVideoAnswered();
  void Redirect(std::uint32_t id, qCDATA_Comm* object);
  void SendToHost(const std::uint8_t* bytes, std::uint32_t length);
  void SendToVideo(const std::uint8_t* bytes, std::uint32_t length);
  void SendHostStatus(char state);
  void SendPoll();
  void ForwardToHost(bool convert, qCDATA_Comm* received);
  void ForwardToVideo(qCDATA_Comm* received);
  void ConvertVideoAnswer(qCDATA_Comm* object);
  // Both true when the received object went on to VIDEO (posted, or freed
  // when the post failed): the caller no longer owns it.
  bool OnNdcFrame(qCDATA_Comm* received);
  void OnNdcHello(qCDATA_Comm* received);
  bool SendVideoRecord(qCDATA_Comm* received);
  // Posts the object to the task; frees it when the post fails.
  void post(qCOS_Task* target, qCDATA_Comm* object);
  // Whether a system-log record of this level would be written (the test
  // of qCOS_SysLog_Pop with this task's level); records that would not be
  // are never made.
  bool writes(std::uint32_t level) const;
  // A level-99 data record of the object's frame.
  void logData(const char* text, const qCDATA_Comm* object);

  SystemTaskSeams seams_;
  int level_ = 0;
  int poll_ = kDefaultPoll;
  int autostart_ = kDefaultAutostart;
  std::time_t autostartDeadline_ = 0;
  char directory_[kDirectorySize] = "c:\\temp";
  char terminal_[kTerminalSize] = "000000000";
  bool terminalConfigured_ = false;
  bool commInform_ = false;

  qCOS_Task* video_ = nullptr;
  qCOS_Task* host_ = nullptr;
  qCOS_Task* ndc_ = nullptr;
  std::unique_ptr<CServiceWatchDog> watchdog_;

  // Routing state; the system task's thread only.
  bool started_ = false;
  bool videoStarted_ = false;
  bool hostStarted_ = false;
  bool videoUp_ = false;
  bool hostUp_ = false;
  bool pollOutstanding_ = false;
  bool missReported_ = false;
  int sequence_ = 0;
  bool localKnown_ = false;
  std::time_t localOf_ = 0;  // the time local_ was worked out for
  std::tm local_ = {};
  std::uint8_t frame_[zelservice::kFrameBufferSize] = {};
};
