#include "shotViewActions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextStream>
#include <QToolButton>
#include <QVariant>

#include "grid/BandedModel.h"
#include "grid/BandedView.h"
#include "grid/DataSet.h"
#include "uBase.h"
#include "uDateFilter.h"
#include "uView.h"
#include "uViewActions.h"
#include "ui18n.h"

namespace {

void runEvents(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

int scalar(TdmBase& dm, const QString& sql) {
  QSqlQuery q(dm.cBase().database());
  return q.exec(sql) && q.next() ? q.value(0).toInt() : 0;
}

// A database without device values or hand-closed failures gets examples
// for the picture only; they are deleted afterwards.
struct TExamples {
  TdmBase& dm;
  bool values = false, closes = false;
  explicit TExamples(TdmBase& d) : dm(d) {
    QSqlQuery q(dm.cBase().database());
    // An object the panel lists: the ignored ones are not shown.
    const int ac = scalar(dm,
                          "select min(ac_id) from atm_list"
                          " where ac_id not in (select ai_ac_id from atm_ignore)");
    if (ac != 0 && scalar(dm, "select count(*) from log_arc_ref") == 0) {
      values = q.exec(QString("insert into log_arc_ref (ac_id, date, ht_id, ref)"
                              " select %1, date_trunc('hour', coalesce(l.LastLoad, localtimestamp))"
                              " - make_interval(hours => h), t.ht_id, mod(h * 7 + t.ht_id, 5)"
                              " from sys_constant as l,"
                              " generate_series(0, 5) as h,"
                              " (select ht_id from hardware_type order by ht_id limit 4) as t")
                          .arg(ac));
    }
    if (scalar(dm, "select count(*) from fail_close") == 0)
      closes = q.exec(
          "insert into fail_close (fa_id) select fa_id from fail_atm where ed<>'30000101'"
          " order by ed desc limit 3");
  }
  ~TExamples() {
    QSqlQuery q(dm.cBase().database());
    if (values) q.exec("delete from log_arc_ref");
    if (closes) q.exec("delete from fail_close");
  }
};

}  // namespace

bool IsViewActionsShot(const QString& name) { return name == "fViewDev"; }

int ShootViewActions(const QCommandLineParser& parser, QTextStream& err) {
  TdmBase dm;
  QString error;
  if (!dm.Open(parser.value("connection"), &error)) {
    err << "windowshot: cannot connect: " << error << "\n";
    return 1;
  }
  TExamples examples(dm);
  const int ac = scalar(dm, "select ac_id from log_arc_ref order by date desc, ac_id limit 1");
  int rc = 0;
  {
    TfView panel(dm);
    panel.resize(1400, 760);
    panel.show();
    runEvents(400);
    panel.RefreshView(true);
    runEvents(300);
    TViewActionsUi& u = panel.ActionsUi();
    const QDate today = QDate::currentDate();
    u.frDateFlr->SetInit(Txt(196), today.addYears(-5), today);
    u.frDateFilterDev->SetInit(Txt(196), today.addYears(-5), today);
    // The list first: going to a closed failure moves the grid's row.
    u.btShowFailClose->click();
    runEvents(200);
    const platform::grid::DataSet& q = panel.logic().qRef();
    auto focusedObject = [&] {
      const int focused = panel.logic().gv().focusedRecord();
      return focused >= 0 ? q.value(focused, q.fieldIndex("ac_id")).toInt() : 0;
    };
    auto focusObject = [&] {
      for (int r = 0; r < q.recordCount(); ++r)
        if (q.value(r, q.fieldIndex("ac_id")).toInt() == ac) panel.logic().gv().focusRecord(r);
      panel.gv()->sync();
    };
    focusObject();
    u.btDev->click();
    u.btDevTbl->click();
    // The list's focused failure may still move the grid to its object; the
    // picture waits for the object's history and its table, whose columns
    // are the dates.
    QElapsedTimer filling;
    filling.start();
    while ((focusedObject() != ac || u.vgDev->columnCount() == 0) && filling.elapsed() < 5000) {
      if (focusedObject() != ac) focusObject();
      runEvents(400);
    }
    runEvents(300);
    QTextStream(stdout) << "fViewDev: object " << ac << ", focused " << focusedObject() << ", "
                        << u.devModel->rowCount() << " device rows, " << u.vgDev->columnCount()
                        << " dates" << Qt::endl;
    if (!panel.grab().save(parser.value("out"), "PNG")) {
      err << "windowshot: cannot write " << parser.value("out") << "\n";
      rc = 1;
    }
  }
  return rc;
}
