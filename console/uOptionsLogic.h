#pragma once
// The rules of the options dialog: loading its control values from the view
// settings and sys_constant, applying them (check, broadcast, save, update)
// and the request-folder choice. Owned by the dialog; borrows the main
// connection. GUI thread.

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

// The values of the dialog's controls.
struct TOptionsValues {
  int NEXTCOLS = 5;
  int VIEWCOLSCOUNT = 20;
  int COLWIDTH = 100;
  int QUERYCOLS = 5;
  int RELOAD = 1;
  int MAXCAUSEFAILS = 500;
  QString requestFolder;
  // Database values; nullopt when the column is null (the control keeps
  // what it shows).
  std::optional<int> logErase;
  bool isStat = false;
  std::optional<QString> statLast;
  std::optional<int> statDay;
  // The stored isTermo is never shown: the box always starts ticked.
  bool termo = true;
};

enum class TApplyResult {
  Corrected,  // the check corrected values: reload the controls, nothing saved
  Applied,    // broadcast, saved and sys_constant updated
};

class TOptionsLogic {
 public:
  static constexpr const char* kSelectSql =
      "select LogErase,isStat,StatLast,StatDay from sys_constant";
  static constexpr const char* kUpdateSql =
      "update sys_constant set LogErase=:e, isTermo=:t, StatDay=:d";

  explicit TOptionsLogic(QSqlDatabase db) : db_(std::move(db)) {}

  // The control values; EConsoleError when sys_constant cannot be read.
  TOptionsValues Load() const;

  // Puts the values into the settings and checks them. Corrected: the error
  // box was shown (Glb::ShowFail) and nothing else happened. Otherwise
  // beforeSave runs (the broadcast of the change and the buttons), then the
  // settings are saved and sys_constant updated; EConsoleError when either
  // fails (after both were tried).
  TApplyResult Apply(const TOptionsValues& values, const std::function<void()>& beforeSave);

  // The picker's start: RequestFolder when that folder exists, else empty.
  static QString FolderStart();
  // Rule for a chosen folder: one that exists or can be created gives the
  // trimmed folder with a trailing "\"; otherwise text 491 is shown as a
  // failure and nullopt returned.
  static std::optional<QString> AcceptFolder(const QString& chosen);
  // The folder button: the picker from FolderStart(), then AcceptFolder;
  // nullopt when cancelled or refused.
  static std::optional<QString> SelectRequestFolder();

 private:
  QSqlDatabase db_;
};
