#pragma once
// KavrelLog::LogWriter: the debug log's writer thread. Each step flushes the
// log's queue to its file (or, with 2 MB free or less on the file's drive,
// drops the queue and writes a warning once), then waits the flush period
// for the stop or the finish signal. Owned by its CDebug through a
// ThreadPtr; Thread: any for the signals, the steps run on its thread.

#include <locale.h>
#include <sys/types.h>

#include <condition_variable>
#include <mutex>

#include "clientlib/Thread.h"

namespace KavrelLog {

class CDebug;

class LogWriter final : public kavrelmisc::Thread {
 public:
  static constexpr unsigned kLowDiskWaitMs = 3000;
  static constexpr int kLowDiskMegabytes = 2;
  static constexpr std::uint32_t kStoppedExitCode = 999;

  LogWriter(CDebug& owner, unsigned flushPeriodMs);

  // Ends the loop after its current step (the finish signal).
  void Finish();
  // Wakes the loop and ends the thread at once (the stop signal), then
  // releases the object as every Thread is released.
  void Release() override;
  bool StoppedItself() const;

 protected:
  ~LogWriter() override;

  int Run() override;
  void OnThreadStart() override;
  void OnThreadEnd() override;

 private:
  enum class Woken { timeOut, stop, finish };
  Woken waitSignals(unsigned ms);

  CDebug& owner_;
  const unsigned flushPeriodMs_;
  bool diskWarningGiven_ = false;  // the writer's thread only
  locale_t locale_ = nullptr;      // the writer's thread only
  mutable std::mutex signalMutex_;
  std::condition_variable signalled_;
  bool stop_ = false;     // guarded by signalMutex_
  bool finish_ = false;   // guarded by signalMutex_
  bool stopped_ = false;  // guarded by signalMutex_
};

}  // namespace KavrelLog
