#pragma once
// The rules of the date-range dialog "fDateDlgEx": the causes it offers,
// the dates it starts with and when it may close with OK. The dialog
// TfDateDlgEx shows it; the caller reads the ticked causes and the two days
// after OK. Borrows the data module. GUI thread.

#include <QDate>
#include <QList>
#include <QString>

class TdmBase;

class TDateDlgExLogic {
 public:
  struct TCause {
    int c_id = 0;
    QString name;
    bool ticked = true;
  };

  // The causes in their order; an error leaves the list empty and says why.
  static QList<TCause> LoadCauses(TdmBase& dm, QString* error);
  // Yesterday in both editors when the first holds no date; else as they are.
  static void DefaultRange(QString& from, QString& to);
  // 0 when OK may close the dialog, else the text of the error box:
  // 425 (first date), 426 (second date), 427 (first later than second).
  static int CheckRange(const QString& from, const QString& to);
};
