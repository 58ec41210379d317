#pragma once
// The last-problem dialog's rules: one object's last failure with its
// control time, type, operator action and comment, the log of operator
// actions on it and the service requests of the failure and the object;
// posting edits with their log lines, creating a request and closing the
// open failure by hand. Every change is written to operator_log in the
// same transaction as the change itself. Owned by the dialog; borrows the
// data module and the history panel. GUI thread (the main connection's).

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class TdmBase;

// The history panel's state of one grid row, as the dialog reads and
// changes it.
struct TFailRowState {
  int MatchedFailId = 0;  // 0: the row does not pass the filter
  int OpenFailId = 0;     // the open failure, 0 when none
  int FailId = 0;
  bool isAction = false;
  QDateTime SolveTime;  // invalid when none
  bool isWork = false;
  bool isReq = false;
  int ar_id = 0;
};

// What the dialog asks of the history panel that set it up.
class IFailDlgHost {
 public:
  virtual ~IFailDlgHost() = default;
  // LastLoad as the panel last read it: the close time offered.
  virtual QDateTime ReferenceLoadTime() const = 0;
  virtual void SetLoadIndicator(bool on) = 0;
  // Message 0x41A: the panel focuses its grid.
  virtual void FocusGrid() = 0;
  // The dialog changed the row state of object acId.
  virtual void RowStateChanged(int acId, const TFailRowState& state) = 0;
};

// The failure row (qFail) as read or being edited.
struct TFailRecord {
  int fa_id = 0;
  int ac_id = 0;
  QDateTime bd, ed;
  QDateTime ed_ex;  // invalid while open
  std::optional<int> ft_id;
  QDateTime SolveTime;
  QString Comment;
  std::optional<int> oa_id;
  bool isAction = false;
};

struct TFailDlgChoice {
  int id = 0;
  QString name;
};

struct TFailLogRow {
  QDateTime ActionDate;
  QString ActionName, Comment, UserLogin;
};

struct TFailRequestRow {
  int ar_id = 0;
  bool isLastFail = false;
  QDateTime InDate, OutDate, RecvDate, SolveTime;
  QString FailName, Status, Receiver;
  bool isNoFail = false;
};

// Where the dialog goes after a new request: the objects window with it.
struct TShowRequest {
  int acId = 0;
  int arId = 0;
  bool writeFile = false;
};

class TFailDlgLogic {
 public:
  // operator_log actions the dialog writes.
  enum : int { kManualClose = 1, kRequest = 2, kComment = 4, kSolveTime = 5, kFailType = 6 };

  explicit TFailDlgLogic(TdmBase& dm);

  // Keeps the inputs and reads the failure, its log and the requests; a
  // pending edit is first saved or dropped as the operator answers (text
  // 461). Gives the caption. EConsoleError on a failed query.
  QString Setup(const QString& title, int acId, IFailDlgHost* host, const TFailRowState& state);
  // Reads everything again with the kept inputs.
  void Reload();

  const TFailRecord& Record() const { return edit_; }
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return readOnly_; }
  bool CanClose() const { return !readOnly_; }
  bool CanRequest() const { return !readOnly_ && !hasRequest_; }
  int FailId() const { return state_.FailId; }
  int AcId() const { return acId_; }
  const TFailRowState& State() const { return state_; }

  const std::vector<TFailDlgChoice>& FailTypes() const { return failTypes_; }
  // Every action (to show a stored one by name) and those that may be chosen.
  const std::vector<TFailDlgChoice>& Actions() const { return actions_; }
  std::vector<TFailDlgChoice> ChoosableActions() const;
  const std::vector<TFailLogRow>& OprLog() const { return oprLog_; }
  const std::vector<TFailRequestRow>& Requests() const { return requests_; }
  // The row of this failure's request, -1 when none.
  int RequestOfFailure() const;

  // Edits start the edit when needed; ignored on fields that are read-only
  // (all of them on a failure that has ended).
  // A type can be chosen but not taken away (nullopt is ignored).
  void SetSolveTime(const QDateTime& t);
  void SolveTimeNow();
  void SetFailType(std::optional<int> ftId);
  void SetAction(std::optional<int> oaId);
  void SetComment(const QString& text);
  // Writes the edit with its log lines in one transaction, then reads the
  // log and the requests again and has the panel focus its grid.
  // EConsoleError (nothing written) on failure.
  void Post();
  void Cancel();

  // One operator_log line for the failure (bound values).
  void LogAction(int actionId, const QString& comment);

  // A service request for the failure: the existing one (also one made
  // elsewhere while the question was open), or after the operator agrees
  // (463) and with a failure type chosen (else 464), a new one with its log
  // line. nullopt: nothing to show, also when the dialog
  // shows another failure or object than the one asked about once the
  // question is answered (then the operator is told, 480). EConsoleError.
  std::optional<TShowRequest> NewRequest();

  // -- closing the open failure by hand --
  struct TCloseAsk {
    bool go = false;
    int faId = 0;
    QDateTime closeTime;
  };
  // Asks whether to close (224, 225) and for the close time (226 to 228,
  // 462). EConsoleError on a failed query.
  TCloseAsk AskManualClose();
  // The latest begin of the object's open failures, their causes and their
  // devices (invalid when none is open).
  QDateTime LatestOpenBegin();
  int BaseState();
  enum class TCloseResult { Closed, NoOpenFailure, TooEarly };
  // Closes faId at closeTime in one transaction with the check that it is
  // still the object's open failure and began, with its causes and devices,
  // before that time; then the dialog turns read-only (231). EConsoleError
  // (nothing changed) when a statement fails.
  TCloseResult CloseFailure(int faId, const QDateTime& closeTime);

 private:
  void openFail();
  void loadLists();
  void loadOprLog();
  void loadRequests();
  void writeEdit();
  // The failure's request as stored now.
  std::optional<int> requestOfFail();
  // The request the failure has: no file is written for it.
  std::optional<TShowRequest> existingRequest(int arId);
  QString failTypeName(std::optional<int> ftId) const;
  void notifyState();
  TCloseResult closeInTransaction(int faId, const QDateTime& closeTime);

  TdmBase& dm_;
  QString title_;
  int acId_ = 0;
  IFailDlgHost* host_ = nullptr;
  TFailRowState state_;
  TFailRecord original_, edit_;
  bool editing_ = false;
  bool commentChanged_ = false;
  bool readOnly_ = true;
  bool hasRequest_ = false;
  std::vector<TFailDlgChoice> failTypes_;
  std::vector<TFailDlgChoice> actions_;
  std::vector<int> lookActions_;
  std::vector<TFailLogRow> oprLog_;
  std::vector<TFailRequestRow> requests_;
};
