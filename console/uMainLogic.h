#pragma once
// The main window's work on the object list: importing the object list file
// into atm_list and removing one object with all its rows. Borrows the main
// connection; GUI thread. Outcomes go to the console log only.

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// One object line of the object list file: "key=terminal_number_name"
// (the value of the key's first line, as an ini reader gives it).
struct TObjectListEntry {
  QString value;
  QString terminalId;
  QString numberText;
  QString name;
};

// The object list file read: its state and its object lines in order.
struct TObjectListFile {
  enum class State { Empty, BadHeader, Ok };
  State state = State::Empty;
  QList<TObjectListEntry> entries;
};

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
  // The file's bytes (in the language's code page) as lines and entries;
  // lines without a value or with fewer than three parts are left out.
  static TObjectListFile ParseObjectList(const QByteArray& bytes);

  // Removes the object's rows from every table that holds them, all or
  // none. False (and a log line) on failure.
  bool RemoveRec(int acId);

 private:
  QSqlDatabase db_;
};
