#pragma once
// The operator's view settings of the console, kept in the current user's
// registry (HKCU \Software\ZelSoft\MonitorTrelm\), their check, and a few
// small services. A class of class methods over one TViewSettings; GUI
// thread.

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "uCmd.h"

struct TViewSettings {
  int NEXTCOLS = 5;
  int RELOAD = 1;
  int VIEWCOLSCOUNT = 20;
  int COLWIDTH = 100;
  int QUERYCOLS = 5;
  int MAXCAUSEFAILS = 500;
};

TViewSettings& ViewSettings();

class AppData {
 public:
  static constexpr const char* kKey = "Software\\ZelSoft\\MonitorTrelm";

  // Defaults, then the user's values (a value missing or of another type
  // keeps what it had; PATH_TO_SEND_REQ sets RequestFolder), then the check,
  // whose message is dropped.
  static void LoadParams();
  // Writes the seven values. False with the reason in *error.
  static bool SaveParams(QString* error = nullptr);
  // Corrects the values; true when nothing had to change.
  static bool CheckParams(QString& message);

  static QString EscapeQuotes(const QString& text);
  static bool IsReadOnly() { return false; }
  static QString GetInitialCatalog(const QString& connectionString);
  // "d.m.yyyy[ h:n[:s]]" whatever the regional settings; EConsoleError when
  // the text is not such a date.
  static QDateTime ParseDateTime(const QString& text);
  // Text 404, fetched once for the about box.
  static QString AboutText();
};

// Asks the objects window to find an object and, when given, one of its
// requests, and to write the request file when WriteFile is set.
class TCmdReqSearch : public TCmd {
 public:
  TCmdReqSearch(QWidget* form, int atmKey, QVariant requestKey, bool writeFile)
      : TCmd(form), AtmKey(atmKey), RequestKey(std::move(requestKey)), WriteFile(writeFile) {}
  const char* ClassName() const override { return "TCmdReqSearch"; }
  int AtmKey;           // the object's ac_id
  QVariant RequestKey;  // a request id, or none
  bool WriteFile;
};
