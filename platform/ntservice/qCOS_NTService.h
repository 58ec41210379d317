#pragma once
// qCOS_NTService: stand-in for the outside service wrapper. The service runs
// in the foreground of the process that calls qCOS_NTS_GoToService: the run
// hook is called once, then the wrapper waits until SIGTERM (a service
// control "stop") or SIGINT (a console break) asks it to stop, calls the
// halt hook and returns. Owned by the program, one object per process.
// Threads: GoToService on the main thread; the entry points may be called
// from any thread and only forward to the object.

#include <cstdint>

namespace platform::ntservice {
// Console control types and the service control code the wrapper uses.
inline constexpr unsigned long kCtrlCEvent = 0;
inline constexpr unsigned long kCtrlBreakEvent = 1;
inline constexpr unsigned long kServiceControlStop = 1;

// What a command line asks of the service.
enum class CommandLine { run, help, refused };
// Reads it as the wrapper takes it: none runs the service, "--help" alone
// prints the usage on stdout, anything else prints it on stderr. Needs
// nothing built, so that a program may read it before its service object.
CommandLine readCommandLine(int argc, char** argv, const char* name, const char* displayName);
}  // namespace platform::ntservice

using qCOS_NTS_MainEntry = void (*)(unsigned long argc, char** argv);
using qCOS_NTS_BreakEntry = int (*)(unsigned long type);
using qCOS_NTS_CtrlEntry = void (*)(unsigned long code);

class qCOS_NTService {
 public:
  qCOS_NTService(void* module, std::uint32_t stringId, std::uint32_t iconId, const char* name,
                 const char* displayName, qCOS_NTS_MainEntry mainEntry,
                 qCOS_NTS_BreakEntry breakEntry, qCOS_NTS_CtrlEntry ctrlEntry);
  // Slots 0 to 12, in this order.
  virtual ~qCOS_NTService();
  virtual void qCOS_NTS_Event(std::uint32_t first, std::uint32_t second);
  virtual int qCOS_NTS_Start();
  virtual int qCOS_NTS_Stop();
  virtual int qCOS_NTS_OnCreate();
  virtual void qCOS_NTS_OnDestroy();
  virtual int qCOS_NTS_ServiceStart();
  virtual void qCOS_NTS_ServiceMain(unsigned long argc, char** argv);
  virtual void qCOS_NTS_ServiceStop();
  virtual void qCOS_NTS_ServiceCtrl(unsigned long code);
  virtual int qCOS_NTS_ControlBreak(unsigned long type);
  virtual void OnRun() = 0;
  virtual void OnHalt() = 0;

  // Takes the command line: none runs the service, "--help" shows the use
  // on stdout, anything else shows it on stderr and runs nothing. Returns
  // when the process is to end: 1 after a run or the help, 0 when it could
  // not wait for the stop signals, kCommandLineRefused for a bad argument.
  static constexpr int kCommandLineRefused = 2;
  int qCOS_NTS_GoToService(int argc, char** argv);
  // The wrapper's event-log writer: one error entry with the two texts
  // under the service name. Thread: any.
  int qCOS_NTS_EventLog(const char* text1, const char* text2);

  const char* qCOS_NTS_GetName() const { return name_; }
  qCOS_NTService(const qCOS_NTService&) = delete;
  qCOS_NTService& operator=(const qCOS_NTService&) = delete;

 private:
  static constexpr int kNameSize = 256;
  char name_[kNameSize] = {};
  char displayName_[kNameSize] = {};
  qCOS_NTS_MainEntry mainEntry_;
  qCOS_NTS_BreakEntry breakEntry_;
  qCOS_NTS_CtrlEntry ctrlEntry_;
  bool ran_ = false;
  bool stopped_ = false;
};
