#pragma once
// CRS232Task: the receiving task "RS232" of a serial link, child of its
// CSerialTask. Its thread (RS232RecvThread) owns the port: it opens it
// (reporting link up to the serial task), reads and frames what arrives
// (each frame to the serial task as 0x8196), writes the frames that Send
// hands it, and closes the port when it stops (reporting link down). It
// takes no messages. Made and destroyed by its CSerialTask.
// Thread: Send on the serial task's thread; the loop on its own thread;
// construction and destruction on the serial task's owner's.

#include <cstdint>
#include <string>

#include "Backoff.h"
#include "Rs232Framer.h"
#include "Rs232Settings.h"
#include "SendChannel.h"
#include "SerialPort.h"
#include "quelmar_os/qCOS_FLog.h"
#include "quelmar_os/qCOS_Task.h"

class qCDATA_Comm;

inline constexpr std::uint32_t kRs232SendFrame = 0x8193;
inline constexpr std::uint32_t kRs232Frame = 0x8196;
inline constexpr std::uint32_t kRs232LinkUp = 0x8198;
inline constexpr std::uint32_t kRs232LinkDown = 0x8199;

class CRS232Task : public qCOS_Task {
 public:
  static constexpr int kPortNameSize = 128;

  // Reads the settings file of the parameter text. Throws the integer -1
  // when its events cannot be made.
  CRS232Task(qCOS_Task* serialTask, const std::string& parameter);
  // Stops the thread, which closes the port.
  ~CRS232Task() override;

  int qCOS_Task_Load(std::uint32_t stackSize) override;
  // Wakes the loop as well as setting the stop event.
  int qCOS_Task_Unload() override;

  // Writes the object's payload unchanged: 0 written, -1 failed, 1 timed
  // out; the object is freed when freeFlag is not 0. Thread: the serial
  // task's.
  int Send(TaskWParam freeFlag, qCDATA_Comm* object);

  // Ends the loop without asking the parents (whose tasks may be gone at
  // process end). Thread: not its own.
  void endReceiving();

  const rs232::Rs232Settings& settings() const { return settings_; }
  const char* portName() const { return portName_; }

  // The loop of RS232RecvThread. Thread: its own.
  void run();

 private:
  // What the loop keeps between its rounds (ms on the steady clock).
  struct LoopState {
    rs232::Backoff openPause;
    rs232::Backoff readPause;
    std::int64_t nextOpen = 0;
    std::int64_t readResume = 0;
    std::int64_t readDeadline = 0;
  };
  void loop();
  // One try to open the port, or the wait before it.
  void openStep(LoopState& state);
  // One wait on the open port and what it brought.
  void serveOnce(LoopState& state);
  void readFailed(LoopState& state, std::int64_t now);
  int OpenPort();
  void ClosePort();
  void Deliver(const std::uint8_t* bytes, std::uint32_t length);
  void toSerialTask(std::uint32_t code, TaskLParam lParam);
  bool stopping();
  void waitFor(int ms);
  void startWrite(rs232::SendChannel::Request& request);
  void goOnWriting(rs232::SendChannel::Request& request);
  enum class ReadState { kNothing, kBytes, kError };
  // One read of what has come, through the framing.
  ReadState readAvailable();
  void feed(std::uint8_t byte);
  // One open with its texts and, on success, the link-up report.
  bool openOnce();
  void receiveText(const char* text1, const char* text2 = nullptr);
  void sendText(const char* text);
  void receiveError(std::uint32_t code);
  void sendError(std::uint32_t code);
  void errorRecord(qCOS_FLog& log, std::uint32_t code);
  bool logging() { return qCOS_Task_GetDebug() != 0; }
  bool talkative() { return qCOS_Task_GetDebug() > 10; }

  rs232::Rs232Settings settings_;
  qCOS_FLog receiveLog_;
  qCOS_FLog sendLog_;
  bool logsNamed_ = false;
  char portName_[kPortNameSize] = "COM1";
  int writeTimeoutMs_ = 10000;
  int readTimeoutMs_ = rs232::kNoLimit;
  rs232::SendChannel channel_;
  // The receiving thread's alone.
  rs232::SerialPort port_;
  rs232::Rs232Framer framer_;
  std::int64_t writeDeadline_ = 0;
};

// The receiving task's thread procedure; ends through TaskCleanUp.
extern "C" std::uint32_t RS232RecvThread(qCOS_Task* task);
