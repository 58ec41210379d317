// The system task's message handler: frame routing between the link tasks
// and the supervision of the video link. Runs on the system task's thread.

#include <cstdio>
#include <cstring>
#include <ctime>

#include "CSystemTask.h"
#include "quelmar_data/qCDATA_Comm.h"
#include "quelmar_os/qCOS_SysLog.h"
#include "threads/Threads.h"

using zelservice::kVideoPollFrame;

namespace {

constexpr std::uint32_t kLevelTrace = 99;
constexpr std::uint32_t kLevelStart = 10;

void logData(qCOS_Task* task, const char* text, const qCDATA_Comm* object) {
  qCOS_SYSLOGDATA(task, kLevelTrace, text, object->qCDATA_Comm_GetBuffer(),
                  object->qCDATA_Comm_GetLength());
}

}  // namespace

unsigned long CSystemTask::qCOS_Task_Call(std::uint32_t code, TaskWParam wParam,
                                          TaskLParam lParam) {
  try {
    if (code != qCOS_MSG_SYSLOG) {
      char text[64];
      std::snprintf(text, sizeof text, "%d %d %d", static_cast<int>(code) - 0x8000,
                    static_cast<int>(wParam), static_cast<int>(lParam));
      qCOS_SYSLOGTXT(this, kLevelTrace, "RECEIVE CODE", text);
    }
    switch (code) {
      case qCOS_MSG_SYSLOG:
        WriteSysLog(reinterpret_cast<qtCOS_SysRecord*>(lParam));
        return 0;
      case kMsgTick:
        OnTick();
        return 0;
      case kMsgFrame:
        Redirect(static_cast<std::uint32_t>(wParam), reinterpret_cast<qCDATA_Comm*>(lParam));
        return 0;
      case kMsgVideoAnswered:
        OnVideoAnswered();
        return 0;
      case kMsgLinkUp:
        OnLinkUp(static_cast<std::uint32_t>(wParam));
        return 0;
      case kMsgLinkDown:
        OnLinkDown(static_cast<std::uint32_t>(wParam));
        return 0;
      default:
        qCOS_SYSLOGNUM(this, 0, "UNUSED CMD", code);
        return qCOS_Task::qCOS_Task_Call(code, wParam, lParam);
    }
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
    return 0;
  }
}

void CSystemTask::WriteSysLog(qtCOS_SysRecord* record) {
  if (record == nullptr) return;
  qCOS_SysLog().qCOS_SysLog_Pop(qCOS_Task_GetName(), directory_, static_cast<std::uint32_t>(level_),
                                record);
}

void CSystemTask::OnTick() {
  if (!started_) {
    if (now() > autostartDeadline_) StartVideoHost();
    return;
  }
  if (videoUp_ && pollOutstanding_) {
    if (hostUp_) SendHostStatus('2');
    missReported_ = true;
  }
  if (videoUp_) pollOutstanding_ = true;
  if (!videoUp_ && commInform_ && hostUp_) SendHostStatus('2');
  if (videoUp_) SendPoll();
}

void CSystemTask::StartVideoHost() {
  // A task that runs already is left alone: starting it again would stop
  // its thread and drop its link.
  if (!videoStarted_) {
    if (video_->qCOS_Task_Start(0, 0, 1) == 0) {
      qCOS_SYSLOGMSG(this, kLevelStart, "VIDEO TASK DID NOT START");
      return;
    }
    videoStarted_ = true;
  }
  if (!hostStarted_) {
    if (host_->qCOS_Task_Start(0, 0, 1) == 0) {
      qCOS_SYSLOGMSG(this, kLevelStart, "HOST TASK DID NOT START");
      return;
    }
    hostStarted_ = true;
  }
  started_ = true;
}

void CSystemTask::OnVideoAnswered() {
  pollOutstanding_ = false;
  if (missReported_ && hostUp_) SendHostStatus('0');
  missReported_ = false;
}

void CSystemTask::OnLinkUp(std::uint32_t id) {
  if (id == kVideoId) {
    pollOutstanding_ = false;
    missReported_ = false;
    videoUp_ = true;
    if (hostUp_) SendHostStatus('0');
  } else if (id == kHostId) {
    hostUp_ = true;
    SendHostStatus(videoUp_ ? '0' : '2');
  }
}

void CSystemTask::OnLinkDown(std::uint32_t id) {
  if (id == kVideoId) {
    pollOutstanding_ = false;
    missReported_ = false;
    videoUp_ = false;
    if (hostUp_) SendHostStatus('2');
  } else if (id == kHostId) {
    hostUp_ = false;
  }
}

void CSystemTask::Redirect(std::uint32_t id, qCDATA_Comm* object) {
  if (object == nullptr) return;
  try {
    logData(this, "REDIRECT", object);
    const std::uint8_t* bytes = object->qCDATA_Comm_GetBuffer();
    const std::uint32_t length = object->qCDATA_Comm_GetLength();
    if (id == kVideoId) {
      if (zelservice::isVideoAnswer(bytes, length)) {
        qCOS_Task_Call(kMsgVideoAnswered, 0, 0);
        ForwardToHost(true, object);
      } else if (!zelservice::hasKind(bytes, length, '1', '4')) {
        logData(this, "before to host", object);
        ForwardToHost(false, object);
      }
    } else if (id == kHostId) {
      ForwardToVideo(object);
    } else if (id == kNdcId) {
      OnNdcFrame(object);
    }
  } catch (const platform::threads::ThreadExit&) {
    qCDATA_Comm_Delete(object);
    throw;
  } catch (...) {
  }
  qCDATA_Comm_Delete(object);
}

void CSystemTask::post(qCOS_Task* target, qCDATA_Comm* object) {
  if (target == nullptr ||
      target->qCOS_Task_PutMsg(kMsgSendFrame, 1, reinterpret_cast<TaskLParam>(object)) == 0)
    qCDATA_Comm_Delete(object);
}

void CSystemTask::SendToHost(const std::uint8_t* bytes, std::uint32_t length) {
  qCDATA_Comm* object = qCDATA_Comm_New(bytes, length);
  if (object == nullptr) return;
  logData(this, "TO HOST 1", object);
  post(host_, object);
}

void CSystemTask::SendToVideo(const std::uint8_t* bytes, std::uint32_t length) {
  qCDATA_Comm* object = qCDATA_Comm_New(bytes, length);
  if (object == nullptr) return;
  logData(this, "TO VIDEO 2", object);
  post(video_, object);
}

void CSystemTask::SendHostStatus(char state) {
  std::uint8_t status[zelservice::kStatusBufferSize];
  const std::size_t length = zelservice::LinkStatusFrame(status, sizeof status, terminal_, state);
  if (length > 0) SendToHost(status, static_cast<std::uint32_t>(length));
}

void CSystemTask::SendPoll() { SendToVideo(kVideoPollFrame, sizeof kVideoPollFrame); }

void CSystemTask::ForwardToHost(bool convert, qCDATA_Comm* received) {
  logData(this, "BEFORE TO HOST 2", received);
  qCDATA_Comm* copy = qCDATA_Comm_New(received);
  if (copy == nullptr) return;
  logData(this, "BEFORE TO HOST 2", received);
  logData(this, "TO HOST 2", copy);
  if (convert) ConvertVideoAnswer(copy);
  post(host_, copy);
}

void CSystemTask::ForwardToVideo(qCDATA_Comm* received) {
  qCDATA_Comm* copy = qCDATA_Comm_New(received);
  if (copy == nullptr) return;
  logData(this, "TO VIDEO 1", copy);
  post(video_, copy);
}

void CSystemTask::ConvertVideoAnswer(qCDATA_Comm* object) {
  const std::uint32_t length = object->qCDATA_Comm_GetLength();
  if (length < zelservice::kMinConvertLength || length > zelservice::kMaxConvertLength) return;
  const std::size_t n = zelservice::HostForwardFrame(frame_, sizeof frame_, terminal_,
                                                     object->qCDATA_Comm_GetBuffer(), length);
  if (n > 0) object->qCDATA_Comm_SetBuffer(frame_, static_cast<std::uint32_t>(n));
}

void CSystemTask::OnNdcFrame(qCDATA_Comm* received) {
  if (received->qCDATA_Comm_GetBuffer()[0] == zelservice::kSOH)
    OnNdcHello(received);
  else
    SendVideoRecord(received);
}

void CSystemTask::OnNdcHello(qCDATA_Comm* received) {
  received->qCDATA_Comm_GetBuffer()[1 + zelservice::kHelloIdSize] = 0;
  if (!terminalConfigured_)
    zelservice::helloTerminal(received->qCDATA_Comm_GetBuffer(), qCDATA_Comm::kPayloadSize,
                              terminal_, sizeof terminal_);
  if (!started_) StartVideoHost();
}

void CSystemTask::SendVideoRecord(qCDATA_Comm* received) {
  const std::time_t t = now();
  std::tm local = {};
  localtime_r(&t, &local);
  const std::size_t n =
      zelservice::VideoRecordFrame(frame_, sizeof frame_, received->qCDATA_Comm_GetBuffer(),
                                   received->qCDATA_Comm_GetLength(), terminal_, sequence_, local);
  sequence_ = (sequence_ + 1) % 8;
  if (n == 0) return;
  received->qCDATA_Comm_SetBuffer(frame_, static_cast<std::uint32_t>(n));
  ForwardToVideo(received);
}
