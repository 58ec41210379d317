#pragma once
// The console's data module: the main connection cBase with its shared
// queries, the idle second connection cBase4Loader, and the in-place schema
// check and update that start-up runs once after connecting. One instance
// (dmBase) lives for the whole process, owned by start-up; GUI thread only.

#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>

#include "ado/Connection.h"

// What the schema update shows and asks while it runs: the countdown with
// its refuse button, then the step text and progress. The window TfUpdate is
// the real one; tests inject their own. Owned by the data module while an
// update runs. GUI thread.
class TUpdatePrompt {
 public:
  enum State { Waiting = -1, Go = 0, Refused = 1, Finished = 2 };
  virtual ~TUpdatePrompt() = default;
  // Shows the two versions, counts down and waits (processing messages)
  // until the countdown ends (Go) or the operator refuses (Refused); the
  // program's end during the countdown is a refusal.
  virtual int WaitForDecision(const QString& versions) = 0;
  // A new step: its text and the number of statements it announces.
  virtual void Step(const QString& text, int max) = 0;
  // One statement of the step is done.
  virtual void Progress() = 0;
  // The update is over: the window may close (State 2).
  virtual void Close() = 0;
};

using TUpdatePromptFactory = std::function<std::unique_ptr<TUpdatePrompt>()>;

// The state of one update run, carried from step to step.
struct TUpdateRun {
  QString version;    // the database's version; each step moves it on
  int stepCount = 0;  // statements announced by the steps that ran
  QString message;    // the step's error text (813) when it failed
};

class TdmBase {
 public:
  // The schema version this console expects and writes.
  static constexpr const char* kDatabaseVersion = "1.1.5";
  static constexpr const char* kClientVersion = "1.1.5";
  static constexpr const char* kBaseStateSql = "select BaseState from sys_constant";
  static constexpr const char* kClientVersionSql = "select ClientVersion from sys_constant";
  static constexpr const char* kTryLockSql = "select pg_try_advisory_lock(hashtext(:name))";
  static constexpr const char* kUnlockSql = "select pg_advisory_unlock(hashtext(:name))";

  TdmBase();
  ~TdmBase();
  TdmBase(const TdmBase&) = delete;
  TdmBase& operator=(const TdmBase&) = delete;

  platform::ado::Connection& cBase() { return *cBase_; }
  platform::ado::Connection& cBase4Loader() { return *cBase4Loader_; }
  // The shared queries; a caller never keeps one open across a call into
  // another window or module.
  QSqlQuery& qExe() { return *qExe_; }
  QSqlQuery& qGet() { return *qGet_; }
  QSqlQuery& qTmGet() { return *qTmGet_; }
  QSqlQuery& qGetL() { return *qGetL_; }

  // Opens both connections with the same string (no command time-out).
  // False with the server's text; then neither is open.
  bool Open(const QString& connectionString, QString* error = nullptr);
  void Close();
  // The main connection can be used now.
  bool IsOpen() const { return cBase_->isOpen(); }

  // Runs one batch without records on cBase; EConsoleError with the
  // server's text.
  void Exec(const QString& sql);
  // BaseState of sys_constant (1: free for writing); EConsoleError.
  int GetBaseState();
  // After a caught database error: when cBase was opened (and not closed
  // since) and its session is lost, closes both connections, shows text
  // 191 + extraText and gives true. When cBase is not open: the same box
  // and false. Never throws.
  bool ConnectionBroken(const QString& extraText) noexcept;

  // True when a is lower than b (b is newer), comparing the "."-separated
  // whole numbers from the left, a missing part as 0. EConsoleError on a
  // part that is not a whole number.
  static bool CompareVersions(const QString& a, const QString& b);

  // The start-up check: true when start-up may go on without a message;
  // false with the message to show.
  bool CheckVersion(int& stepCount, QString& message);

  // Makes the indexes the monitoring views' loads rely on where a database
  // made by an older script lacks them, and only those: an index that is
  // there costs a catalog lookup, no lock on its table. False with one text
  // naming each index that is missing and could not be made (and the
  // server's reason).
  bool EnsureIndexes(QString* error);

  // The update steps; each takes the run from its start version to its end
  // version, false with run.message (text 813) on error.
  bool UpdateTo112(TUpdateRun& run);
  bool UpdateTo113(TUpdateRun& run);
  bool UpdateTo114(TUpdateRun& run);

  // Makes the window of the update; without one the update goes on at once
  // without a window.
  void SetUpdatePromptFactory(TUpdatePromptFactory factory) { promptFactory_ = std::move(factory); }
  // The name the update lock is keyed by: "TMTrelmUpdate_" + the catalog of
  // the connection string without blanks.
  QString UpdateLockName() const;

 private:
  void BeginStep(const QString& from, const QString& to, int count);
  void ExecStep(const QString& sql);
  void SetClientVersion(TUpdateRun& run, const QString& to, int count);
  void AddLookupTable(const QString& table, const QString& prefix, const QString& first,
                      const QString& second);
  bool TryLock(const QString& name, QString* error);
  void Unlock(const QString& name);
  bool SessionLost();
  // EConsoleError when the catalog cannot be read.
  bool IndexPresent(const char* table, const char* index);
  template <typename Body>
  bool GuardStep(TUpdateRun& run, const QString& from, const QString& to, Body body);

  std::unique_ptr<platform::ado::Connection> cBase_;
  std::unique_ptr<platform::ado::Connection> cBase4Loader_;
  std::unique_ptr<QSqlQuery> qExe_, qGet_, qTmGet_, qGetL_;
  TUpdatePromptFactory promptFactory_;
  TUpdatePrompt* updateWindow_ = nullptr;  // while an update runs
  // Opened and not closed: a connection the server dropped reads as not
  // open to the driver, but it is still the open connection of the console.
  bool opened_ = false;
};

// A statement on the data module's connection, prepared; a failure to
// prepare is an EConsoleError with the driver's text.
QSqlQuery PreparedQuery(TdmBase& dm, const char* sql);
// Runs a prepared statement; its failure is an EConsoleError.
void ExecPrepared(QSqlQuery& q);
