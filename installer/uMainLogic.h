#pragma once
// The rules of the installer's window: the command-line modes, the database
// list, the install from the scripts, the stored connection string, the
// object-list export and the drop. Questions and errors go through
// prompter(); the data-link dialog is borrowed. Owns its connection cBase.
// GUI thread.

#include <QString>
#include <QStringList>
#include <optional>

#include "ado/Connection.h"
#include "uStartup.h"

namespace schemaprep {

// What the command line asks for (arguments without the program's name).
struct TCommandLine {
  enum class Kind { Usage, Install, Connect, Drop, DropAll };
  Kind kind = Kind::Usage;
  QString language;      // install: "RU" for 1049, else "EN"
  QString systemFolder;  // install: the folder with "\" + "SYSTEM\" (Windows form)
};

// A language id and an install folder: install; "STR_CONNECT"; "STR_DROP" or
// "STR_DROP_ALL" with an optional language folder. Anything else (no
// arguments, or one that is no mode) is Usage.
TCommandLine ParseCommandLine(const QStringList& args);
// The usage lines printed for Usage.
QString UsageText();

// 127.0.0.0/8, ::1 and IPv4-mapped loopback addresses.
bool IsLoopbackAddress(const QString& address);

// What the window shows; the logic changes it and the window reflects it.
struct TWindowState {
  QString caption, groupCaption, nameLabel, listLabel, cancelCaption, installCaption;
  QString nameText = QStringLiteral("MonitorTrelm");
  bool nameVisible = true;
  bool nameEnabled = true;
  bool listVisible = false;  // Label2 and lbDB
  QStringList databases;     // lbDB
  QString label4Text, label5Text;
  bool label4Visible = false;
  bool label5Visible = false;
  int height = 0;            // 0: as built
  bool closeTimer = false;   // started instead of showing the window
};

class TMainLogic {
 public:
  static constexpr const char* kMachineKey = "\\Software\\ZelSoft\\MonitorTrelm\\";
  static constexpr const char* kHalvoKey = "\\Software\\ZelSoft\\HALVO\\HalvoService\\";
  static constexpr const char* kDialogSeed =
      "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Data Source=";
  static constexpr int kListedHeight = 262;

  // Scripts are read from scriptFolder.
  TMainLogic(TCommandLine line, TConnectionDialog& dialog, QString scriptFolder);
  TMainLogic(const TMainLogic&) = delete;
  TMainLogic& operator=(const TMainLogic&) = delete;

  // The window's creation: exit code 1, captions, then the mode's settings.
  void FormCreate();
  // The install button; nameText is the name edit's text. True when the
  // window closes now.
  bool InstallClick(const QString& nameText);
  // The close timer: exit code 0 (the window then closes).
  void CloseTimerTick() { exitCode_ = 0; }
  // The next click of the install button runs the install itself.
  bool NextClickInstalls() const {
    return line_.kind == TCommandLine::Kind::Install && !firstClick_;
  }

  int ExitCode() const { return exitCode_; }
  const TWindowState& State() const { return state_; }
  const TCommandLine& CommandLine() const { return line_; }

  // The operations of the window, each with its error boxes.
  bool IsLocalServer(const QString& connection);
  void ListDatabases();
  void ChooseConnection();
  void Install(const QString& nameText);
  // False when the database is still there (then usable as before).
  bool DropDatabase(const QString& connection, const QString& name);
  bool StoreConnection(const QString& connection, QString* error);
  QString LoadConnection();
  // atmtable.ini and atmtable2.ini in SystemFolder from the database's
  // atm_list; false when it could not be read (nothing is written then).
  bool ExportObjectList(const QString& name);

  const QString& ServerConnection() const { return serverConnection_; }
  const QString& DatabaseConnection() const { return databaseConnection_; }
  const QString& DatabaseName() const { return databaseName_; }

 private:
  std::optional<QString> PromptConnection();
  bool RelayProgramPresent() const;
  bool WriteObjectList(const QStringList& values, QString* error) const;
  // Writes the text to tmp, flushed to disk, and renames it over path (the
  // folder flushed too); false with the reason.
  static bool ReplaceFile(const QString& path, const QString& tmp, const QByteArray& text,
                          QString* error);
  bool Listed(const QString& name) const;
  // The scripts and their outcome, after the name and the list.
  void RunInstall(const QString& name);
  // On the scripts' opened connection: a server of this computer, and
  // whether the database is there already.
  bool CheckBeforeScripts(platform::ado::Connection& c, const QString& name, bool* existed,
                          QString* message);
  bool DatabaseExists(const QString& name) const;

  TCommandLine line_;
  TConnectionDialog& dialog_;
  QString scriptFolder_;
  platform::ado::Connection cBase_;
  TWindowState state_;
  int exitCode_ = 1;
  bool firstClick_ = true;
  QString serverConnection_;
  QString databaseConnection_;
  QString databaseName_;
};

}  // namespace schemaprep
