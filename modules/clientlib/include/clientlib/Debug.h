#pragma once
// KavrelLog::CDebug: the module's debug log. Callers format a line and put
// it on a bounded queue; a writer thread of below-normal priority writes the
// queue at a fixed period into one text file per host program, shared by
// that program's processes through a named mutex, rotates the file by size
// and age into ".BAK" and keeps gzip archives of old files for some days.
// Settings come from the platform's registry key when the log is built.
//
// Ownership: GetLogger's instance lives in static storage until the module
// exits; a log built directly (the older load-time build, tests) belongs to
// its builder. Thread: any for the line operations, Flush and SaveCopy;
// building and destruction by the owner.

#include <atomic>
#include <cstdarg>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "clientlib/DebugLine.h"
#include "clientlib/DebugSettings.h"
#include "clientlib/SyncObject.h"
#include "clientlib/Thread.h"
#include "mfc/File.h"
#include "namedlocks/NamedMutex.h"

class CNetObject;

namespace KavrelLog {

class LogWriter;
class DebugAsyncSender;
class SlaveConnection;

class ILogDumper {
 public:
  virtual ~ILogDumper() = default;
  virtual void Dump(const char* text) = 0;
  virtual bool SaveCopy(const char* fileName) = 0;
};

// What receives the platform's objects; the count starts at 1 and the owner
// frees the object.
class Receiver {
 public:
  virtual ~Receiver() = default;
  virtual void OnReceive(CNetObject* object) = 0;
  virtual void OnConnect() {}
  virtual void OnDisconnect() {}
  virtual int GetState() { return 0; }
  virtual int Release() { return refCount_.fetch_sub(1) - 1; }

 private:
  std::atomic<int> refCount_{1};
};

// A transport of the slave server: serves some slave ids and gives a
// connection for one of them. Nothing in the modules adds one.
class ServerTransport {
 public:
  virtual ~ServerTransport() = default;
  virtual bool Serves(const char* slaveId) = 0;
  // A new connection (its owner releases it), or null.
  virtual SlaveConnection* Connect(const char* slaveId) = 0;
};

class CDebug final : public ILogDumper, public Receiver {
 public:
  static constexpr int kMutexWaitMs = 3010;
  static constexpr int kWarningLevel = 1;
  static constexpr int kEveryLineLevel = 2;

  // Builds the log: settings, folder, the named mutex and, above level 0
  // (modules' layout only), the writer.
  explicit CDebug(DebugLayout layout = DebugLayout::modules);
  // A log over settings given here and its file's path, without the
  // registry; a writer only when asked.
  CDebug(const DebugSettings& settings, const char* logFilePath, bool withWriter);
  CDebug(const CDebug&) = delete;
  CDebug& operator=(const CDebug&) = delete;
  ~CDebug() override;

  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Error(const char* sourceFile, int line, const char* version, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  void LogRaw(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Dump(const char* text) override;
  bool SaveCopy(const char* fileName) override;
  void Flush();
  void OnReceive(CNetObject* object) override;

  // The slave server's transports (borrowed; empty unless one is added).
  void AddSlaveTransport(ServerTransport* transport);

  int GetLevel() const { return level_.load(); }
  const DebugSettings& GetSettings() const { return settings_; }
  const CString& GetLogFilePath() const { return logFilePath_; }
  const CString& GetProgramName() const { return programName_; }
  bool HasWriter() const { return writer_ != nullptr; }
  size_t QueuedLines() const;

 private:
  friend class LogWriter;

  friend CDebug* GetLogger();
  struct QuietTag {};
  // Level 0, no settings, no mutex: what GetLogger gives after the exit.
  explicit CDebug(QuietTag);

  void startWriter();
  void writeLine(LineKind kind, const char* sourceFile, int line, const char* version,
                 const char* format, va_list args);
  void deliver(const char* text, bool isError);
  void queueLine(const char* text);
  void dropQueue();
  bool openFile();
  void closeFile(bool gotMutex);
  void rotate();
  void purgeArchives();

  DebugLayout layout_;
  CFile file_;  // guarded by fileLock_
  kavrelmisc::CriticalSection fileLock_;
  CString programName_;
  CString logFilePath_;
  DebugSettings settings_;
  std::atomic<int> level_{0};
  std::vector<ServerTransport*> slaveServer_;                           // guarded by sendersLock_
  std::map<CString, kavrelmisc::ThreadPtr<DebugAsyncSender>> senders_;  // guarded by sendersLock_
  kavrelmisc::CriticalSection sendersLock_;
  kavrelmisc::ThreadPtr<LogWriter> writer_;
  mutable kavrelmisc::CriticalSection queueLock_;
  std::deque<CString> queue_;  // guarded by queueLock_; oldest first
  platform::locks::NamedMutex mutex_;
};

// The module's one log, built on first use.
CDebug* GetLogger();

// The older build of the ATM-object module: a log built when the module is
// loaded (a static LoadTimeLog in the module), with no writer thread.
class LoadTimeLog {
 public:
  LoadTimeLog() : log_(std::make_unique<CDebug>(DebugLayout::loadTime)) {}
  CDebug& log() { return *log_; }

 private:
  std::unique_ptr<CDebug> log_;
};

}  // namespace KavrelLog
