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

// A record is written only when its level is below the configured one, so trace records need a
// DEBUG LEVEL of at least 100 and start records one of at least 11.
constexpr std::uint32_t kLevelTrace = 99;
constexpr std::uint32_t kLevelStart = 10;

}  // namespace

bool CSystemTask::writes(std::uint32_t level) const {
  // The test qCOS_SysLog_Pop makes with this task's level.
  const auto configured = static_cast<std::uint32_t>(level_);
  // Level 0 switches everything off, even records of level 0. With level 10, a record of level 9
  // is written and one of level 10 is not.
  return configured != 0 && level < configured;
}

void CSystemTask::logData(const char* text, const qCDATA_Comm* object) {
  if (!writes(kLevelTrace)) return;
  qCOS_SYSLOGDATA(this, kLevelTrace, text, object->qCDATA_Comm_GetBuffer(),
                  object->qCDATA_Comm_GetLength());
}

// Handles one message at a time on the task's thread, which is why the routing state needs no
// lock. Apart from ThreadExit, an exception ends only the message it came from: the answer is 0
// and the next message is handled as usual.
unsigned long CSystemTask::qCOS_Task_Call(std::uint32_t code, TaskWParam wParam,
                                          TaskLParam lParam) {
  try {
    // Records this task would not write are not made at all.
    if (code != qCOS_MSG_SYSLOG && writes(kLevelTrace)) {
      // The arrival of a log record is not traced, since that would make a new record for each one
      // written.
      char text[64];
      // The code is shown as its distance from 0x8000, so kMsgFrame, 0x8196, appears as 406. The
      // parameters are cut to int, so a pointer in lParam may be shown only in part.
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
        // The message hands over the object: from here on Redirect has to free it or pass it on.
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
        if (writes(0)) qCOS_SYSLOGNUM(this, 0, "UNUSED CMD", code);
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

// One tick judges the previous poll and sends the next. Say a poll goes out at tick 1 and nothing
// comes back: tick 2 finds it outstanding, reports '2' to the host and polls again. The check must
// come before pollOutstanding_ is set, or each poll would count as missed in the tick that sends
// it.
void CSystemTask::OnTick() {
  if (!started_) {
    // Until both links run, a tick does nothing but watch the deadline. A start that failed is
    // tried again at the next tick after it.
    if (now() > autostartDeadline_) StartVideoHost();
    return;
  }
  if (videoUp_ && pollOutstanding_) {
    // Sent again on each tick for as long as the poll stays unanswered, not just the first time.
    if (hostUp_) SendHostStatus('2');
    missReported_ = true;
  }
  if (videoUp_) pollOutstanding_ = true;
  // With the video link down there is nothing to poll. COMM_INFORM makes the host hear '2' on each
  // tick; without it the host is told only when a link changes.
  if (!videoUp_ && commInform_ && hostUp_) SendHostStatus('2');
  if (videoUp_) SendPoll();
}

// Keeps what it has reached. If VIDEO starts and HOST does not, videoStarted_ stays set and the
// next call tries HOST alone. started_ is set only once both run, and that is what turns polling
// on.
void CSystemTask::StartVideoHost() {
  // A task that runs already is left alone: starting it again would stop
  // its thread and drop its link.
  if (!videoStarted_) {
    if (video_->qCOS_Task_Start(0, 0, 1) == 0) {
      if (writes(kLevelStart)) qCOS_SYSLOGMSG(this, kLevelStart, "VIDEO TASK DID NOT START");
      return;
    }
    videoStarted_ = true;
  }
  if (!hostStarted_) {
    if (host_->qCOS_Task_Start(0, 0, 1) == 0) {
      if (writes(kLevelStart)) qCOS_SYSLOGMSG(this, kLevelStart, "HOST TASK DID NOT START");
      return;
    }
    hostStarted_ = true;
  }
  started_ = true;
}

void CSystemTask::OnVideoAnswered() {
  pollOutstanding_ = false;
  // The host gets '0' only if it was told of a miss before, so ordinary answers cause no status
  // traffic.
  if (missReported_ && hostUp_) SendHostStatus('0');
  missReported_ = false;
}

void CSystemTask::OnLinkUp(std::uint32_t id) {
  if (id == kVideoId) {
    // A poll still open from the earlier connection must not count as a miss on the new one.
    pollOutstanding_ = false;
    missReported_ = false;
    videoUp_ = true;
    if (hostUp_) SendHostStatus('0');
  } else if (id == kHostId) {
    hostUp_ = true;
    // Changes of the video link are not sent while the host is away, so a host that connects is
    // told the present state at once.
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
    // No status is sent, as the link it would travel on is the one that went down.
    hostUp_ = false;
  }
}

// Owns the object and frees it on every way out, unless passedOn says that it went on to VIDEO.
// The two forwarding methods send copies, so the original is still freed here after them.
void CSystemTask::Redirect(std::uint32_t id, qCDATA_Comm* object) {
  if (object == nullptr) return;
  bool passedOn = false;
  try {
    logData("REDIRECT", object);
    const std::uint8_t* bytes = object->qCDATA_Comm_GetBuffer();
    const std::uint32_t length = object->qCDATA_Comm_GetLength();
    if (id == kVideoId) {
      if (zelservice::isVideoAnswer(bytes, length)) {
        // A direct call, not a posted message: the supervision state is settled first, and a '0'
        // for the host is queued ahead of the answer itself.
        qCOS_Task_Call(kMsgVideoAnswered, 0, 0);
        ForwardToHost(true, object);
      } else if (!zelservice::hasKind(bytes, length, '1', '4')) {
        // Frames of kind 14 from VIDEO do not get here: they are neither forwarded nor counted as
        // an answer to a poll.
        logData("before to host", object);
        ForwardToHost(false, object);
      }
    } else if (id == kHostId) {
      ForwardToVideo(object);
    } else if (id == kNdcId) {
      passedOn = OnNdcFrame(object);
    }
  } catch (const platform::threads::ThreadExit&) {
    // Freed before the exception goes on, because the normal release at the end is then never
    // reached.
    if (!passedOn) qCDATA_Comm_Delete(object);
    throw;
  } catch (...) {
  }
  if (!passedOn) qCDATA_Comm_Delete(object);
}

void CSystemTask::post(qCOS_Task* target, qCDATA_Comm* object) {
  // A missing target is treated like a failed post. Either way the caller has given the object up
  // and must not touch it after this call.
  if (target == nullptr ||
      target->qCOS_Task_PutMsg(kMsgSendFrame, 1, reinterpret_cast<TaskLParam>(object)) == 0)
    qCDATA_Comm_Delete(object);
}

void CSystemTask::SendToHost(const std::uint8_t* bytes, std::uint32_t length) {
  qCDATA_Comm* object = qCDATA_Comm_New(bytes, length);
  if (object == nullptr) return;
  logData("TO HOST 1", object);
  post(host_, object);
}

void CSystemTask::SendToVideo(const std::uint8_t* bytes, std::uint32_t length) {
  qCDATA_Comm* object = qCDATA_Comm_New(bytes, length);
  if (object == nullptr) return;
  logData("TO VIDEO 2", object);
  post(video_, object);
}

// State '0' says that the video side answers, '2' that it does not. If no frame could be built,
// the length is 0 and nothing is sent.
void CSystemTask::SendHostStatus(char state) {
  std::uint8_t status[zelservice::kStatusBufferSize];
  const std::size_t length = zelservice::LinkStatusFrame(status, sizeof status, terminal_, state);
  if (length > 0) SendToHost(status, static_cast<std::uint32_t>(length));
}

void CSystemTask::SendPoll() { SendToVideo(kVideoPollFrame, sizeof kVideoPollFrame); }

void CSystemTask::ForwardToHost(bool convert, qCDATA_Comm* received) {
  logData("BEFORE TO HOST 2", received);
  qCDATA_Comm* copy = qCDATA_Comm_New(received);
  if (copy == nullptr) return;
  logData("BEFORE TO HOST 2", received);
  logData("TO HOST 2", copy);
  // The conversion changes the copy only; the received object stays as it came until Redirect
  // frees it.
  if (convert) ConvertVideoAnswer(copy);
  post(host_, copy);
}

void CSystemTask::ForwardToVideo(qCDATA_Comm* received) {
  qCDATA_Comm* copy = qCDATA_Comm_New(received);
  if (copy == nullptr) return;
  logData("TO VIDEO 1", copy);
  post(video_, copy);
}

void CSystemTask::ConvertVideoAnswer(qCDATA_Comm* object) {
  const std::uint32_t length = object->qCDATA_Comm_GetLength();
  // An answer outside these lengths is not an error: it goes to the host unconverted, as does one
  // for which no frame could be built.
  if (length < zelservice::kMinConvertLength || length > zelservice::kMaxConvertLength) return;
  // The new frame is built in frame_ and then copied back, since the source bytes still lie in the
  // object's own buffer. frame_ is shared with SendVideoRecord, which works because both run on
  // this one thread.
  const std::size_t n = zelservice::HostForwardFrame(frame_, sizeof frame_, terminal_,
                                                     object->qCDATA_Comm_GetBuffer(), length);
  if (n > 0) object->qCDATA_Comm_SetBuffer(frame_, static_cast<std::uint32_t>(n));
}

bool CSystemTask::OnNdcFrame(qCDATA_Comm* received) {
  // The first byte decides: SOH marks a hello, which ends here and is freed by Redirect, and
  // anything else is a record for VIDEO.
  if (received->qCDATA_Comm_GetBuffer()[0] == zelservice::kSOH) {
    OnNdcHello(received);
    return false;
  }
  return SendVideoRecord(received);
}

void CSystemTask::OnNdcHello(qCDATA_Comm* received) {
  // Ends the id with a zero right after its last byte, counting the SOH at index 0. This has to
  // come before helloTerminal reads the buffer.
  received->qCDATA_Comm_GetBuffer()[1 + zelservice::kHelloIdSize] = 0;
  // A TERMINAL setting wins over the id in the hello, even one whose length could not be used.
  if (!terminalConfigured_)
    zelservice::helloTerminal(received->qCDATA_Comm_GetBuffer(), qCDATA_Comm::kPayloadSize,
                              terminal_, sizeof terminal_);
  // The hello starts VIDEO and HOST at once, without waiting for the autostart deadline.
  if (!started_) StartVideoHost();
}

bool CSystemTask::SendVideoRecord(qCDATA_Comm* received) {
  const std::time_t t = now();
  // Records come many a second: the local time is worked out once a second.
  if (!localKnown_ || t != localOf_) {
    // localKnown_ marks the first use, because the starting value 0 of localOf_ is itself a valid
    // time.
    localtime_r(&t, &local_);
    localOf_ = t;
    localKnown_ = true;
  }
  const std::size_t n =
      zelservice::VideoRecordFrame(frame_, sizeof frame_, received->qCDATA_Comm_GetBuffer(),
                                   received->qCDATA_Comm_GetLength(), terminal_, sequence_, local_);
  // Runs from 0 to 7 and back to 0. It moves on even when no frame could be built, so such a
  // record leaves a gap in the numbers.
  sequence_ = (sequence_ + 1) % 8;
  // False leaves the object with Redirect, which frees it; the record is dropped.
  if (n == 0) return false;
  received->qCDATA_Comm_SetBuffer(frame_, static_cast<std::uint32_t>(n));
  // The record's object would be freed right after: VIDEO gets it instead
  // of a copy of it (every field of a copy would be the same).
  logData("TO VIDEO 1", received);
  post(video_, received);
  // True even if the post failed, since post has then freed the object and Redirect must not free
  // it a second time.
  return true;
}
