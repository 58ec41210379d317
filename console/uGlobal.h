#pragma once
// The console's shared functions and state: the monthly log file, the alert
// to the operators' computers, error and confirmation boxes, durations, SQL
// date texts, the user group and the window title. A class of class methods;
// the state lives in one TConsoleGlobals. GUI thread, except WriteLog, which
// any thread may call.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <stdexcept>

class QSqlDatabase;
class QSqlQuery;
class QWidget;

// An error of the console's own steps (a failed query, a bad conversion):
// form methods catch it and report it with text 190.
class EConsoleError : public std::runtime_error {
 public:
  explicit EConsoleError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

struct TIconSlot {
  bool visible = false;
  int column = 0;
  int row = 0;
  int position = 0;
};

// Globals set at start-up and by the window messages, read by many windows.
struct TConsoleGlobals {
  QString ExeFolder;   // the program's folder, native, with a trailing "/"
  QString LogBase;     // the program's full path without its extension
  QStringList NetSendHosts;
  QString RequestFolder;  // folder of the service-request files
  QString VersionText;
  QString UserName = "nologin";
  QString ConnectionString;  // in clear; never logged, stored or shown
  QString StoredConnection;  // as read from the registry (enciphered)
  QString HostFolder;        // the video host's folder, Windows form, trailing "\"
  QDateTime OpenEndDate;
  QString PersonName = "Admin";
  std::array<int, 4> PanelPositions{};
  bool ArchiveForbidden = false;
  bool CommentRequired = false;
  int IconColumns = 4;
  int IconRows = 1;
  std::array<TIconSlot, 10> IconSlots{};
  QString Title;
  int UserRole = 0;
};

TConsoleGlobals& Globals();

class Glb {
 public:
  // Sets the globals for the program at programPath (native) and fetches
  // the shared texts.
  static void InitGlobals(const QString& programPath);

  // Kind 0: a plain line, 1: a failure line. Never raises; a failure to
  // write leaves an ".err" file in the program folder and an alert.
  static void WriteLog(const QString& text, int kind = 0);
  // The alert to the operators' computers: an event-log entry (and syslog)
  // per host; no command is run.
  static void NetSend(const QString& text);

  static void ShowFail(const QString& text);
  static bool Confirm(const QString& text);

  // "yyyymmdd hh:nn:ss", always with a 24-hour time, whatever the locale.
  static QString DateTimeToSQL(const QDateTime& date);
  static QString SQLDateTime(const QDateTime& date);
  // An SQL text literal: the text between apostrophes, its apostrophes
  // doubled. The one way a text goes into SQL that is built as text.
  static QString QuotedSQL(const QString& text);
  static QString EscapeQuotes(const QString& text);

  // Why a statement failed: the server's message, else the driver's; never
  // empty (on a connection that is no longer open it says so).
  static QString SqlErrorText(const QSqlQuery& query);
  static QString SqlErrorText(const QSqlDatabase& db);

  // Closes the query, sets its text and runs it; EConsoleError on failure.
  static void ReopenQuery(QSqlQuery& query, const QString& sql);

  static QString NewGUIDText();
  static bool InputQueryMask(const QString& caption, const QString& prompt, QString& value,
                             const QString& mask);

  // Days as "d hh:mm:ss" (whole days truncated).
  static QString DurationToStr(double days);
  // The reverse; an unreadable text shows text 730 and gives 0.
  static double StrToDuration(const QString& text);

  static bool SetUserGroup(const QString& name);
  static QString GetTitle();

  // Shows a form as an MDI child of the main window (console_ui).
  static void ShowAsMDIChild(QWidget* form);
  // Shows a top-level window inside its screen's available area, frame and
  // all (console_ui): where it would open (over the middle of its owner
  // the first time, else where it stood), pushed in from the edges, and
  // made smaller when it is larger than the area.
  static void ShowOnScreen(QWidget* window);

  // A shared text fetched once by InitGlobals (190, 191, 196, 197, 205,
  // 206, 211, 217, 224, 233).
  static QString SharedText(int id);
};

// The console's most used error path: the log, then an error box.
void LogAndShowError(const QString& text);
