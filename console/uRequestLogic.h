#pragma once
// The rules of the objects window fRequest: the object list's SQL, lookups
// and filter, the service requests of atm_request with their failure rows
// (loading, the change poll on sys_constant.LastRequest, creating and
// cancelling, the operator log), the service-request files for the outside
// service desk and the export of the object list file. Owns the requests'
// and the operator log's data sets; the window borrows them. Questions and
// boxes go through the prompter; failures come back as results. GUI thread
// (the main connection's).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "grid/DataSet.h"

class TdmBase;

// What a request file says of one request.
struct TRequestFileData {
  int arId = 0;
  QDateTime inDate;
  QString terminalId;
  QString failType;  // the failure type's name; empty when none is set
};

// The request a command acts on, as the requests grid holds it.
struct TRequestRow {
  int arId = 0;
  int faId = 0;
  int acId = 0;
  QDateTime inDate;
  bool isNoFail = false;
  QVariant ftId;
  QString terminalId;
};

class TRequestLogic {
 public:
  static const QString& ObjectsSelect();
  static constexpr const char* kObjectsOrderBy = "order by Name";
  static const QStringList& LookUpSpecifiers();
  static constexpr const char* kActionsAll =
      "select oa_id,ActionName from operator_action Order by ActionName";
  static constexpr const char* kActionsChoosable =
      "select oa_id,ActionName from operator_action where isLook=1 Order by ActionName";
  static constexpr const char* kRequestScope = "ac_id>0";
  // Operator actions this window writes.
  enum Action { kCreated = 2, kComment = 4, kControlTime = 5, kFailType = 6, kCancelled = 22 };
  // Tries of the free-database wait and the pause between them.
  static constexpr int kBaseStateTries = 10;
  static constexpr int kBaseStatePauseMs = 1000;

  explicit TRequestLogic(TdmBase& dm);
  ~TRequestLogic();
  TRequestLogic(const TRequestLogic&) = delete;
  TRequestLogic& operator=(const TRequestLogic&) = delete;

  // The operator-action lookup's rows: only the actions the operator may
  // choose while its list is dropped down, all of them otherwise (so that a
  // stored action keeps its name). Reopens lookUp; false with the error.
  static bool ShowOperatorActions(platform::grid::DataSet& lookUp, bool choosable,
                                  QString* error);

  // The Where of the object list for a filter kind: 0 none, 1 working,
  // 2 new, 3 removed objects.
  static QString ObjectFilter(int kind, const QString& bindField = "Bind",
                              const QString& deadField = "Dead");

  // The requests' SQL: the fixed scope, the date condition (may be
  // empty), one object (bound as :ac_id) unless all, and only the open.
  static QString RequestsSql(const QString& dateCondition, bool all, bool openOnly);
  // Opens qReq; an object of none (a null acId) while not all shows no
  // request. Reads LastRequest for the poll. False with the server's text.
  bool LoadRequests(const QString& dateCondition, bool all, bool openOnly, const QVariant& acId,
                    QString* error = nullptr);
  platform::grid::DataSet& qReq() { return *qReq_; }
  platform::grid::DataSet& qOprLog() { return *qOprLog_; }
  // The operator log of a failure row; closed for a null faId.
  bool LoadOperatorLog(const QVariant& faId, QString* error = nullptr);
  std::optional<TRequestRow> FocusedRequest() const;

  // The poll: true when LastRequest is set, the window is the active one
  // and LastRequest moved since the last load.
  bool LastRequestMoved(bool windowActive);
  const QVariant& LastRequestSeen() const { return lastRequestSeen_; }

  // One operator_log row, stamped by the server; EConsoleError.
  void AddOperatorLog(int actionId, const QString& comment, const QVariant& faId);

  // A request by hand for the object: asked (513), after the database is
  // free, in one transaction with its failure row and its log line. The
  // new request's number, or nothing (declined, busy, failed: the error
  // was shown).
  std::optional<int> NewRequest(int acId, const QString& terminalId);
  // Asked (516); the cancellation file is offered first; then the request,
  // and for a request without a failure its failure row and log, go in one
  // transaction (a real failure gets the log line instead). False when
  // declined or failed (the error was shown).
  bool CancelRequest(const TRequestRow& request);
  // Waits until BaseState is 1: up to ten checks a pause apart, then the
  // operator is asked (230) whether to wait on.
  bool WaitForFreeBase();
  // How the wait pauses between checks (an event loop by default).
  std::function<void(int ms)> Pause;

  // The request file of a request (asked with 520). False when declined,
  // not possible or not written (the reason was shown and logged).
  bool WriteRequestFile(bool cancelled, const std::optional<TRequestRow>& request);
  // A field of a request file: tabs and line breaks become blanks, so
  // that a field never makes another column or line.
  static QString CleanField(const QString& text);
  static QByteArray RequestFileText(const TRequestFileData& data, bool cancelled);
  // The file's name for a try (0 first): the time, then for try n the
  // digits 1 to n appended.
  static QString RequestFileName(const QString& folder, int arId, const QDateTime& now, int attempt);
  // Creates the file (never over another) under the first free name.
  // The name written, or nothing with error.
  static std::optional<QString> CreateRequestFile(const QString& folder, int arId,
                                                  const QDateTime& now, const QByteArray& bytes,
                                                  QString* error);

  // The object list file from every object (asked with 517) into the
  // SYSTEM folder under ATMListPath. False when declined or failed.
  bool ExportObjectList();
  // The same without the question; false with error.
  bool WriteObjectList(const QString& baseFolder, QString* error);
  static QString ObjectListPath();

  // The video platform is present (HKLM; missing: true).
  static bool ReadKavrelPresent();
  // The request check boxes kept per user; missing values keep the given.
  static void ReadChecks(bool& all, bool& openOnly);
  static bool WriteChecks(bool all, bool openOnly);
  // The checks of a new object when the platform is absent: the text to
  // refuse with, empty when it may be saved.
  QString CheckNewObject(const QVariant& location, const QVariant& acId, QString* error = nullptr);

  // The operator-log lines and the failure row's values a post of qReq
  // writes (all in one transaction, before the request's own columns);
  // fileAfterPost tells whether the failure type changed. qReq's
  // before-post runs it.
  bool SaveFailureRow(platform::grid::DataSet& ds, bool& fileAfterPost, QString& error);
  // The last post of qReq changed the failure type: the desk needs a file.
  bool FileAfterPost() const { return fileAfterPost_; }

 private:
  // The name of the fail_type row of ftId; nothing when ftId is null or
  // names no row, or with error when the query failed.
  std::optional<QString> failTypeName(const QVariant& ftId, QString& error);

  TdmBase& dm_;
  std::unique_ptr<platform::grid::DataSet> qReq_;
  std::unique_ptr<platform::grid::DataSet> qOprLog_;
  QVariant lastRequestSeen_;
  bool fileAfterPost_ = false;
};
