/*
 * Runs the port side of a serial line as one loop on its own thread. A round either tries to open
 * the port or makes one poll over the wake-up descriptor and the port, limited by the nearest
 * deadline. Bytes read pass through the framer and leave as messages to the serial task; frames to
 * send arrive through the channel, whose sender blocks until the loop answers. When the loop ends,
 * the port is closed and then the channel, so that no sender is left waiting. Port, framer and
 * deadlines need no lock because that thread alone uses them.
 */
#include "CRS232Task.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "lasterror/LastError.h"
#include "quelmar_data/qCDATA_Comm.h"
#include "quelmar_data/qCDATA_Text.h"
#include "quelmar_os/qCOS_Error.h"
#include "threads/Event.h"
#include "threads/Threads.h"

namespace {

constexpr std::uint32_t kWaitFailed = 997;  // what a failed wait reports
constexpr int kErrorTextShown = 128;

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Milliseconds until a deadline (0 when passed), for poll.
int until(std::int64_t deadline, std::int64_t now) {
  // A passed deadline gives 0, and the upper bound keeps the cast within int. With now at 1450, a
  // deadline of 1500 gives 50 and one of 1400 gives 0.
  return static_cast<int>(std::clamp<std::int64_t>(deadline - now, 0, 1 << 30));
}

}  // namespace

CRS232Task::CRS232Task(qCOS_Task* serialTask, const std::string& parameter)
    : qCOS_Task(serialTask, "RS232") {
  if (!qCOS_Task_CreateStopEvent()) throw -1;
  settings_ = rs232::readSettingsFile(rs232::settingsPath(parameter));
  qCOS_Task_SetDebug(settings_.debug);
  qCDATA_Copy(settings_.port.c_str(), portName_, kPortNameSize);
  writeTimeoutMs_ = settings_.writeTimeoutMs;
  readTimeoutMs_ = settings_.readTimeoutMs;
  if (!settings_.logPattern.empty()) {
    receiveLog_.qCOS_FLog_Attach(rs232::logName(settings_.logPattern, 1).c_str());
    sendLog_.qCOS_FLog_Attach(rs232::logName(settings_.logPattern, 2).c_str());
    logsNamed_ = true;
  }
}

CRS232Task::~CRS232Task() {
  try {
    qCOS_Task_Stop();
    // A stop refused by a parent still may not leave the loop running.
    endReceiving();
  } catch (...) {
  }
}

int CRS232Task::qCOS_Task_Load(std::uint32_t stackSize) {
  try {
    return loadThread(&RS232RecvThread, stackSize);
  } catch (...) {
    return 0;
  }
}

int CRS232Task::qCOS_Task_Unload() {
  // The event is set before the wake: the loop clears the wake-up and then tests the event, so the
  // other order could let it miss the stop and sleep again, without limit when no deadline is set.
  if (qCOS_Task_StopEvent() != nullptr) qCOS_Task_StopEvent()->set();
  channel_.wake();
  return qCOS_Task::qCOS_Task_Unload();
}

void CRS232Task::endReceiving() {
  if (qCOS_Task_StopEvent() != nullptr) qCOS_Task_StopEvent()->set();
  channel_.wake();
  waitForThread();
}

bool CRS232Task::stopping() {
  return qCOS_Task_StopEvent() != nullptr && qCOS_Task_StopEvent()->isSet();
}

// Waits up to ms for a stop or a frame to send.
void CRS232Task::waitFor(int ms) {
  pollfd p{channel_.wakeFd(), POLLIN, 0};
  if (::poll(&p, 1, ms) == 1) channel_.clearWake();
}

void CRS232Task::toSerialTask(std::uint32_t code, TaskLParam lParam) {
  if (qCOS_Task* serial = qCOS_Task_GetParent())
    serial->qCOS_Task_PutMsg(code, serial->qCOS_Task_GetObjId(), lParam);
}

void CRS232Task::errorRecord(qCOS_FLog& log, std::uint32_t code) {
  if (!logging() || !logsNamed_) return;
  char text[256] = "";
  qCOS_Error(code).qCOS_Error_Text(text, sizeof text);
  const std::size_t length = std::min<std::size_t>(std::strlen(text), kErrorTextShown);
  log.qCOS_FLog_PutDump("ERROR", text, static_cast<std::uint32_t>(length));
}

void CRS232Task::receiveError(std::uint32_t code) { errorRecord(receiveLog_, code); }
void CRS232Task::sendError(std::uint32_t code) { errorRecord(sendLog_, code); }

int CRS232Task::OpenPort() {
  return port_.open(rs232::devicePath(portName_), settings_) == 0 ? 0 : -1;
}

void CRS232Task::ClosePort() {
  if (!port_.isOpen()) return;
  port_.close();
  qCOS_Task* serial = qCOS_Task_GetParent();
  toSerialTask(kRs232LinkDown, reinterpret_cast<TaskLParam>(serial));
}

void CRS232Task::Deliver(const std::uint8_t* bytes, std::uint32_t length) {
  qCDATA_Comm* object = qCDATA_Comm_New(bytes, length);
  if (object == nullptr) return;
  qCOS_Task* serial = qCOS_Task_GetParent();
  // A posted object belongs to the receiver of the message; without a parent, or when the post
  // returns 0, it is still ours and is freed below.
  if (serial == nullptr || serial->qCOS_Task_PutMsg(kRs232Frame, serial->qCOS_Task_GetObjId(),
                                                    reinterpret_cast<TaskLParam>(object)) == 0)
    qCDATA_Comm_Delete(object);
}

void CRS232Task::receiveText(const char* text1, const char* text2) {
  if (logsNamed_) receiveLog_.qCOS_FLog_PutText(text1, text2 != nullptr ? text2 : "");
}

void CRS232Task::sendText(const char* text) {
  if (logsNamed_) sendLog_.qCOS_FLog_PutText(text);
}

int CRS232Task::Send(TaskWParam freeFlag, qCDATA_Comm* object) {
  if (object == nullptr) return 0;
  int result = -1;
  const std::uint32_t length = object->qCDATA_Comm_GetLength();
  if (length == 0) {
    if (logging()) sendText("SEND EMPTY BUFFER");
  } else {
    if (logging() && logsNamed_)
      sendLog_.qCOS_FLog_PutDump("SEND", object->qCDATA_Comm_GetBuffer(), length);
    // Blocks until the loop has answered, so the object must stay alive until here and may be
    // freed only afterwards.
    const rs232::SendOutcome outcome = channel_.send(object->qCDATA_Comm_GetBuffer(), length);
    switch (outcome.result) {
      case rs232::SendResult::kAtOnce:
        result = 0;
        break;
      case rs232::SendResult::kDone:
        if (logging()) sendText("SEND=OK");
        result = 0;
        break;
      case rs232::SendResult::kFailed:
        result = -1;
        break;
      case rs232::SendResult::kCannotStart:
        sendError(outcome.error);
        result = -1;
        break;
      case rs232::SendResult::kTimeout:
        if (logging()) sendText("SEND=TIMEOUT");
        result = 1;
        break;
    }
  }
  // Reached with every outcome, an empty object included, so a failed frame is freed too.
  if (freeFlag != 0) qCDATA_Comm_Delete(object);
  return result;
}

void CRS232Task::startWrite(rs232::SendChannel::Request& request) {
  const rs232::SerialPort::Io io = port_.write(request.data, request.size);
  request.started = true;
  request.written = io.count;
  // An error before the first byte means nothing went out, and Send logs its code; after some
  // bytes it counts as a failed line. finish has to be the last use of the request, which lives on
  // the sender's stack.
  if (io.error != 0) {
    channel_.finish(
        {io.count == 0 ? rs232::SendResult::kCannotStart : rs232::SendResult::kFailed, io.error});
  } else if (request.written == request.size) {
    channel_.finish({rs232::SendResult::kAtOnce});
  } else {
    // Set once, at the first short write, so the limit covers the whole frame and later progress
    // does not extend it: 10000 ms from 5000 gives 15000.
    writeDeadline_ = nowMs() + std::max(writeTimeoutMs_, 0);
  }
}

void CRS232Task::goOnWriting(rs232::SendChannel::Request& request) {
  const rs232::SerialPort::Io io =
      port_.write(request.data + request.written, request.size - request.written);
  request.written += io.count;
  if (io.error != 0)
    channel_.finish({rs232::SendResult::kFailed, io.error});
  else if (request.written == request.size)
    channel_.finish({rs232::SendResult::kDone});
}

void CRS232Task::feed(std::uint8_t byte) {
  switch (framer_.feed(byte)) {
    case rs232::Rs232Framer::Result::kFrame: {
      const auto frame = framer_.frame();
      const auto length = static_cast<std::uint32_t>(frame.size());
      if (logging() && logsNamed_) receiveLog_.qCOS_FLog_PutDump("RECEIVE", frame.data(), length);
      Deliver(frame.data(), length);
      break;
    }
    case rs232::Rs232Framer::Result::kUnexpected:
      if (logging()) {
        const char text[2] = {static_cast<char>(byte), 0};
        receiveText("UNEXPECTED", text);
      }
      break;
    case rs232::Rs232Framer::Result::kTaken:
      break;
  }
}

CRS232Task::ReadState CRS232Task::readAvailable() {
  std::uint8_t chunk[256];
  const rs232::SerialPort::Io io = port_.read(chunk, sizeof chunk);
  if (io.error != 0) {
    receiveError(io.error);
    return ReadState::kError;
  }
  for (std::size_t i = 0; i < io.count; ++i) feed(chunk[i]);
  return io.count > 0 ? ReadState::kBytes : ReadState::kNothing;
}

bool CRS232Task::openOnce() {
  if (talkative()) receiveText("TRY OPEN", portName_);
  if (OpenPort() != 0) {
    if (talkative()) receiveText("OPEN=FAIL", portName_);
    if (logging()) receiveText("STOP TASK");
    ClosePort();
    return false;
  }
  if (talkative()) receiveText("OPEN=OK", portName_);
  toSerialTask(kRs232LinkUp, reinterpret_cast<TaskLParam>(qCOS_Task_GetParent()));
  return true;
}

void CRS232Task::run() {
  try {
    loop();
  } catch (const platform::threads::ThreadExit&) {
    // A thread exit has to travel on, so the clean-up is done here first; a sender in the channel
    // has no time-out of its own and would wait for good without the close.
    ClosePort();
    channel_.close();
    throw;
  } catch (...) {
    // The port closes and waiting senders hear so all the same.
  }
  ClosePort();
  channel_.close();
}

void CRS232Task::loop() {
  channel_.open();
  LoopState state;
  while (!stopping()) {
    if (port_.isOpen())
      serveOnce(state);
    else
      openStep(state);
  }
}

void CRS232Task::openStep(LoopState& state) {
  const std::int64_t now = nowMs();
  // No port, no write: a frame is refused at once.
  if (channel_.pending() != nullptr)
    channel_.finish({rs232::SendResult::kCannotStart, platform::lasterror::kErrorInvalidHandle});
  if (now < state.nextOpen) {
    // A frame or a stop ends this wait early; the loop then tests the stop event again, and the
    // next round refuses the frame.
    waitFor(until(state.nextOpen, now));
    return;
  }
  // A dead line is not hammered: the next try waits longer each time.
  if (!openOnce()) {
    // The clock is read again because the open itself may take time. Pauses run 50, 100, 200, 400,
    // 800, 1600, 3200 and then 5000 ms.
    state.nextOpen = nowMs() + state.openPause.next();
    return;
  }
  state.openPause.reset();
  state.readDeadline = nowMs() + readTimeoutMs_;
}

void CRS232Task::readFailed(LoopState& state, std::int64_t now) {
  framer_.reset();
  // With now at 1000, a first pause of 50 and a limit of 2000 ms, reading resumes at 1050 and
  // times out at 3050, so the pause is not counted as silence.
  state.readResume = now + state.readPause.next();
  state.readDeadline = state.readResume + readTimeoutMs_;
}

void CRS232Task::serveOnce(LoopState& state) {
  std::int64_t now = nowMs();
  const bool readLimit = readTimeoutMs_ >= 0;
  const bool writeLimit = writeTimeoutMs_ >= 0;
  rs232::SendChannel::Request* request = channel_.pending();
  if (request != nullptr && !request->started) {
    startWrite(*request);
    // Fetched again because the first write may have answered the request, whose memory goes when
    // the sender returns.
    request = channel_.pending();
  }
  const bool writing = request != nullptr;
  const bool reading = now >= state.readResume;
  // -1 lets poll wait without limit; consider then keeps the nearest deadline, so 400 ms for
  // reading and 250 ms for writing give 250.
  int timeout = -1;
  auto consider = [&](std::int64_t at) {
    const int ms = until(at, now);
    timeout = timeout < 0 ? ms : std::min(timeout, ms);
  };
  if (reading && readLimit) consider(state.readDeadline);
  if (!reading) consider(state.readResume);
  if (writing && writeLimit) consider(writeDeadline_);
  // While reading backs off the port is left out: a line that hangs up
  // would wake every wait at once.
  pollfd fds[2] = {
      {channel_.wakeFd(), POLLIN, 0},
      {reading ? port_.fd() : -1, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0}};
  // poll passes over a negative descriptor. A write under way also rests while reading backs off,
  // though its deadline still bounds the wait.
  const int ready = ::poll(fds, 2, timeout);
  if (ready < 0 && errno == EINTR) return;
  now = nowMs();
  if (ready < 0) {
    receiveError(kWaitFailed);
    readFailed(state, now);
    return;
  }
  // The sender stores its request before it wakes the loop, so clearing here loses nothing: the
  // next round finds it through pending.
  if ((fds[0].revents & POLLIN) != 0) channel_.clearWake();
  if (writing && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) goOnWriting(*request);
  if (reading && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
    const ReadState read = readAvailable();
    if (read == ReadState::kBytes) {
      state.readPause.reset();
      // The limit measures silence between reads, not the time of a frame: any bytes start it
      // again, even those the framer drops.
      state.readDeadline = now + readTimeoutMs_;
    } else if (read == ReadState::kError) {
      readFailed(state, now);
    }
  }
  request = channel_.pending();
  // A frame that came in during the wait is not started yet, and writeDeadline_ would still be
  // that of an earlier one.
  if (request != nullptr && request->started && writeLimit && now >= writeDeadline_)
    channel_.finish({rs232::SendResult::kTimeout});
  // False right after a failed read, whose resume time lies ahead. A time-out drops the partial
  // frame and starts the limit again but leaves the port open.
  if (now >= state.readResume && readLimit && now >= state.readDeadline) {
    if (talkative()) receiveText("TIMEOUT");
    framer_.reset();
    state.readDeadline = now + readTimeoutMs_;
  }
}

std::uint32_t RS232RecvThread(qCOS_Task* task) {
  auto* receiver = static_cast<CRS232Task*>(task);
  try {
    receiver->run();
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
    // Ends in the clean-up all the same.
  }
  TaskCleanUp(task);
  return 0;
}
