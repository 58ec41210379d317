#pragma once
// The rules of the alarm journal TfAlarm: its SQL over fail_atm_alarm, the
// modes it is set up in (opened by name, for one object and alarm category,
// as the journal of all objects), the paging of 1000 rows by alarm date and
// the acceptance of one alarm. Works on the window's TRefLogic (its qRef);
// questions and boxes stay with the window, which gets results. GUI thread.

#include <QDateTime>
#include <QPoint>
#include <QString>
#include <functional>

class TdmBase;
class TRefLogic;

class TAlarmLogic {
 public:
  static constexpr int kPageRows = 1000;

  TAlarmLogic(TdmBase& dm, TRefLogic& ref);

  // The select part of the journal's query; the order part closes it.
  static QString SelectText();
  // Order by alarm date: forward pages are the first rows from the border,
  // backward ones the last rows up to it; both come in ascending date order.
  static QString OrderText(bool backward);
  // Where a window stays: a maximised stay-on-top window keeps its left and
  // top at 0 or more (a maximised frame otherwise starts off the screen).
  static QPoint KeptTopLeft(bool stayOnTop, bool maximised, const QPoint& topLeft);

  // The extra condition of every query: not accepted only, and the object
  // and its causes when set.
  QString GetExtWhere() const;

  bool NotAccepted = true;
  bool RememberedNotAccepted = true;
  // Format("((faa.%s) and (al.ac_id=%d))") of a cause filter and an object.
  QString ObjectFilter;
  bool JournalMode = false;
  // The date of the first row seen since activation or a new start date;
  // invalid while none has been seen.
  QDateTime PageBorder;
  QDate StartDate;
  // The paging buttons ">>" and "<<".
  bool NextVisible = false;
  bool PrevVisible = false;

  void ResetPaging();
  // Sets the query up for one object from start with the category's cause
  // filter (for example "c_id=16"); reopen afterwards.
  void SetupForObject(int acId, const QDateTime& start, const QString& causeFilter);
  // The journal of every object not ignored, from the start date.
  void SetupJournal(const QDate& start);
  // What a refresh of the window drops: the object filter, and the
  // not-accepted restriction returns to its remembered state.
  void ForgetObject();
  // After activation or reopening in journal mode: ">>" when the page is
  // full, and the first page's border.
  void Activated();

  // The next page (">>") or the previous one ("<<"): false when the page
  // has no rows to page from. Reopens qRef; false with error when that fails.
  bool NextPage(QString* error);
  bool PrevPage(QString* error);

  // Reopens qRef and stands on the alarm that was current, else on the last row.
  bool Reopen(QString* error);
  // Stands on the last row (none when empty).
  void GoLast();

  // The alarm message (0x419) with wParam 0: not accepted only, reopened,
  // on the last row. False when qRef is not open (the message is ignored).
  bool ShowNotAccepted(QString* error);

  enum class TAccept {
    NotFound,          // not among the loaded rows
    AlreadyLoaded,     // the loaded row is accepted already
    AcceptedElsewhere, // another workstation accepted it (text 236)
    CommentMissing,    // a comment is required (text 193)
    Accepted,
    Failed             // the database refused (error)
  };
  // Accepts alarm faaId: stamps it with sys_constant.LastLoad, the comment
  // as typed and the person's name, only while it is still open, so two
  // operators never overwrite each other; then the journal reloads (reopens
  // while it shows the not accepted alarms, else refreshes the row).
  TAccept Accept(int faaId, const QString& comment, bool commentRequired, const QString& person,
                 QString* error);
  // Called between the reread and the write (tests put a second console there).
  std::function<void()> BeforeWrite;

 private:
  // The earliest or latest date among the loaded rows and the ids of the
  // rows of exactly that date as " and not (faa.faa_id in (...))".
  bool Border(bool last, QDateTime& border, QString& exclusion) const;
  QString JournalWhere(const char* op, const QDateTime& date);
  bool OpenPage(bool backward, QString* error);

  TdmBase& dm_;
  TRefLogic& ref_;
};
