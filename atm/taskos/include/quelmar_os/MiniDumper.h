#pragma once
// MiniDumper: the crash-dump writer that every library of the ATM side
// carries once (its own copy, state and lock: the class is not exported).
// When the library is loaded its dumper reads ShowCrashMessage, FullDump
// and DebugExtension under SOFTWARE\Kavrel\Veltrane and installs a handler
// for the fatal signals; the handler installed last is the one in force.
// On a crash the handler writes "<program>.<dd-mm-yyyy.hh-mm-ss>.tmp"
// beside the program (registers, the stack, the memory map; with FullDump
// also the readable memory), readable by its owner only, renames it to
// ".dmp", copies the program's log beside it as ".dmp.dml", writes one
// event-log entry under the program's name and, when ShowCrashMessage is
// not 0, the same text to standard error (a crashed service never waits on
// a box). The handler uses only async-signal-safe calls.
// Thread: construction and destruction on the loading thread; the handler
// on whichever thread crashed (one dump at a time).

#include <signal.h>

#include <atomic>
#include <cstddef>

#include "eventlog/SignalSafeSource.h"

class __attribute__((visibility("hidden"))) MiniDumper {
 public:
  static constexpr std::size_t kNameSize = 260;
  static constexpr std::size_t kPathSize = 4096;

  MiniDumper();
  // Gives the signals back to what they were when this handler is still
  // the one in force.
  ~MiniDumper();
  MiniDumper(const MiniDumper&) = delete;
  MiniDumper& operator=(const MiniDumper&) = delete;

  const char* programName() const { return programName_; }
  const char* dumpFolder() const { return dumpFolder_; }
  const char* logExtension() const { return logExtension_; }
  bool showMessage() const { return showMessage_; }
  bool fullDump() const { return fullDump_; }

  // The handler's work: 1 when the dump was saved, else 0.
  // Async-signal-safe.
  int writeDump(int signo, siginfo_t* info, void* context);

 private:
  static void onSignal(int signo, siginfo_t* info, void* context);
  void readSettings();
  void install();

  char programName_[kNameSize] = {};
  char dumpFolder_[kPathSize] = {};
  char logExtension_[kNameSize] = "LOG";
  bool showMessage_ = true;
  bool fullDump_ = false;
  platform::eventlog::SignalSafeSource eventLog_;
  std::atomic<int> writer_{0};  // the thread writing a dump, 0 for none
  bool installed_ = false;
  struct sigaction previous_[5] = {};  // as the signals were, in kSignals order
};
