#pragma once
// The main window's work on the object list: importing the object list file
// into atm_list and removing one object with all its rows. Borrows the main
// connection; GUI thread. Outcomes go to the console log only.

#include <QSqlDatabase>
#include <QString>

class TMainLogic {
 public:
  explicit TMainLogic(QSqlDatabase db) : db_(std::move(db)) {}

  struct ImportCounts {
    int added = 0;
    int changed = 0;
  };

  // Imports hostFolder + "system\atmtable.ini" (hostFolder in Windows form,
  // ending with "\"). Marks every object unlisted first, then listed, changed
  // or added per line; a bad line ends the import there. A database error
  // before the lines are read throws EConsoleError.
  ImportCounts ImportObjectList(const QString& hostFolder);

  // Removes the object's rows from every table that holds them, all or
  // none. False (and a log line) on failure.
  bool RemoveRec(int acId);

 private:
  QSqlDatabase db_;
};
