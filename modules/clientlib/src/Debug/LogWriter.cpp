/*
 * Writes the owner's queued log lines to disk from a background thread. A Run call makes one pass:
 * it flushes the queue, or drops it when the disk is nearly full, and then waits for the flush
 * period or a signal. Finish and Release set flags under signalMutex_ that end this wait, and stop
 * takes precedence over finish.
 */
#include "clientlib/LogWriter.h"

#include <chrono>

#include "clientlib/Debug.h"
#include "clientlib/DebugOutput.h"
#include "clientlib/Misc.h"
#include "threads/Threads.h"

namespace KavrelLog {

LogWriter::LogWriter(CDebug& owner, unsigned flushPeriodMs)
    : owner_(owner), flushPeriodMs_(flushPeriodMs) {}

LogWriter::~LogWriter() = default;

void LogWriter::Finish() {
  std::scoped_lock lock(signalMutex_);
  finish_ = true;
  signalled_.notify_all();
}

void LogWriter::Release() {
  {
    std::scoped_lock lock(signalMutex_);
    stop_ = true;
    signalled_.notify_all();
  }
  kavrelmisc::Thread::Release();
}

bool LogWriter::StoppedItself() const {
  std::scoped_lock lock(signalMutex_);
  return stopped_;
}

void LogWriter::OnThreadStart() {
  // The character types of the system's code page, for this thread only:
  // the process's locale belongs to the host program.
  locale_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (locale_ != static_cast<locale_t>(0)) ::uselocale(locale_);
}

void LogWriter::OnThreadEnd() {
  if (locale_ == static_cast<locale_t>(0)) return;
  ::uselocale(LC_GLOBAL_LOCALE);
  ::freelocale(locale_);
  // Cleared so that a second call does nothing.
  locale_ = static_cast<locale_t>(0);
}

LogWriter::Woken LogWriter::waitSignals(unsigned ms) {
  std::unique_lock lock(signalMutex_);
  // The flags are tested before and during the wait, so a signal given while Run was flushing is
  // not lost.
  signalled_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_ || finish_; });
  if (stop_) return Woken::stop;
  if (finish_) return Woken::finish;
  return Woken::timeOut;
}

int LogWriter::Run() {
  unsigned waitMs = flushPeriodMs_;
  if (misc_GetFreeMegabytes(owner_.GetLogFilePath()) > kLowDiskMegabytes) {
    diskWarningGiven_ = false;
    owner_.Flush();
  } else {
    // The queue is dropped before the warning is logged, or the warning would go with it. It is
    // given once for each shortage, since the flag is cleared only when space is back.
    owner_.dropQueue();
    if (!diskWarningGiven_) {
      owner_.LogRaw("%s", "\n\n\n");
      owner_.LogRaw("%s", "INSUFFISIENT DISK SPACE!!!");
      owner_.LogRaw("%s", "\n\n\n");
      diskWarningGiven_ = true;
      owner_.Flush();
    }
    waitMs = kLowDiskWaitMs;
  }
  switch (waitSignals(waitMs)) {
    case Woken::stop: {
      {
        std::scoped_lock lock(signalMutex_);
        stopped_ = true;
      }
      kavrelmisc::OutputDebugText("LogWriter: WAIT_OBJECT_0 + 0\r\n");
      // This path leaves through exitThread and not by returning, so the locale is given back by
      // hand first.
      OnThreadEnd();
      platform::threads::exitThread(kStoppedExitCode);
    }
    case Woken::finish:
      kavrelmisc::OutputDebugText("LogWriter: WAIT_OBJECT_0 + 1\r\n");
      return 0;
    case Woken::timeOut:
      break;
  }
  return 1;
}

}  // namespace KavrelLog
