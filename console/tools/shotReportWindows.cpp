#include "shotReportWindows.h"

#include <QCommandLineParser>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>

#include "uBase.h"
#include "uCompoundFilter.h"
#include "uDateDlgEx.h"
#include "uFailCount.h"
#include "shotCommon.h"

namespace {

bool save(QWidget& w, const QString& file, QTextStream& err) {
  w.resize(1000, 620);
  return shot::showAndSave(w, 200, file, err);
}

// A database without filters gets an example for the picture only: it is
// written in a transaction that is rolled back afterwards.
bool addExampleFilter(TdmBase& dm) {
  QSqlQuery q(dm.cBase().database());
  if (!q.exec("select count(*) from compound_filter") || !q.next() || q.value(0).toInt() > 0)
    return false;
  if (!dm.cBase().database().transaction()) return false;
  q.exec(
      "insert into compound_filter (filtername, filterdelta, comment) values"
      " ('Связь и питание', 3, 'Частые потери связи или сбои ИБП') returning cf_id");
  if (!q.next()) return true;
  const int cf = q.value(0).toInt();
  QSqlQuery c(dm.cBase().database());
  c.prepare(
      "insert into compound_conditions (cf_id, c_id, downduration, downcount, sumduration)"
      " values (:cf, 2, 0.25, 3, 1), (:cf, 12, 0, 2, 0.5)");
  c.bindValue(":cf", cf);
  c.exec();
  return true;
}

int shootCompoundFilter(TdmBase& dm, const QCommandLineParser& parser, QTextStream& err) {
  const bool example = addExampleFilter(dm);
  int rc = 0;
  {
    TfCompoundFilter window(dm);
    shot::sendFinishedStartUp(window);
    if (!save(window, parser.value("out"), err)) rc = 1;
  }
  if (example) dm.cBase().database().rollback();
  return rc;
}

// The last week up to the database's load time, every cause counted.
int shootFailCount(TdmBase& dm, const QCommandLineParser& parser, QTextStream& err) {
  QSqlQuery q(dm.cBase().database());
  QDate last = QDate::currentDate();
  if (q.exec("select LastLoad from sys_constant") && q.next() && q.value(0).toDate().isValid())
    last = q.value(0).toDate();
  TfDateDlgEx& dialog = SharedDateDlg(dm);
  dialog.etBd()->setText(last.addDays(-6).toString("dd.MM.yyyy"));
  dialog.etEd()->setText(last.toString("dd.MM.yyyy"));
  for (int i = 0; i < dialog.slCauses()->count(); ++i)
    dialog.slCauses()->item(i)->setCheckState(Qt::Checked);
  int rc = 0;
  {
    TfFailCount window(dm);
    shot::sendFinishedStartUp(window);
    if (!save(window, parser.value("out"), err)) rc = 1;
  }
  FreeSharedDateDlg();
  return rc;
}

}  // namespace

bool IsReportWindowShot(const QString& name) {
  return name == "fCompoundFilter" || name == "fFailCount";
}

int ShootReportWindow(const QString& name, const QCommandLineParser& parser, QTextStream& err) {
  TdmBase dm;
  if (!shot::openDatabase(dm, parser, err)) return 1;
  return name == "fCompoundFilter" ? shootCompoundFilter(dm, parser, err)
                                   : shootFailCount(dm, parser, err);
}
