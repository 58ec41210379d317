#include "shotFailWindows.h"

#include <QCommandLineParser>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>

#include "uAtmFail.h"
#include "uBase.h"
#include "uCell.h"
#include "uFailDlg.h"
#include "shotCommon.h"

namespace {

// The history panel as the dialog sees it: the database's load time.
class TShotHost : public IFailDlgHost {
 public:
  explicit TShotHost(QDateTime load) : load_(std::move(load)) {}
  QDateTime ReferenceLoadTime() const override { return load_; }
  void SetLoadIndicator(bool) override {}
  void FocusGrid() override {}
  void RowStateChanged(int, const TFailRowState&) override {}

 private:
  QDateTime load_;
};

QVariant firstValue(TdmBase& dm, const QString& sql) {
  QSqlQuery q(dm.cBase().database());
  if (q.exec(sql) && q.next()) return q.value(0);
  return {};
}

QDateTime loadTime(TdmBase& dm) {
  const QDateTime t = firstValue(dm, "select LastLoad from sys_constant").toDateTime();
  return t.isValid() ? t : QDateTime::currentDateTime();
}

TCellPrm palette(TdmBase& dm) {
  std::vector<std::pair<int, QString>> names;
  QSqlQuery q(dm.cBase().database());
  if (q.exec("select c_id, CauseName from causes where CauseName is not null order by c_id"))
    while (q.next()) names.emplace_back(q.value(0).toInt(), q.value(1).toString());
  return TCellPrm::Build(names.empty() ? 0 : names.back().first, names);
}

bool save(QWidget& w, const QString& file, QTextStream& err) {
  return shot::showAndSave(w, 150, file, err);
}

// The object with the most failures of the last three days, as the control
// panel opens it for a tile.
int shootAtmFail(TdmBase& dm, const QCommandLineParser& parser, QTextStream& err) {
  const QDateTime now = loadTime(dm);
  const QDateTime from = now.addDays(-3);
  const QString stamp = from.toString("yyyyMMdd hh:mm:ss");
  QSqlQuery q(dm.cBase().database());
  q.prepare("select fa.ac_id, al.Name from fail_atm as fa join atm_list as al on al.ac_id=fa.ac_id"
            " where fa.ed>cast(:a as timestamp) group by fa.ac_id, al.Name"
            " order by count(*) desc, fa.ac_id limit 1");
  q.bindValue(":a", stamp);
  if (!q.exec() || !q.next()) {
    err << "windowshot: no object with failures since " << stamp << "\n";
    return 2;
  }
  const int acId = q.value(0).toInt();
  const QString name = q.value(1).toString();
  const TCellPrm prm = palette(dm);
  TCell cell;
  TfAtmFail window(dm);
  const TAtmFailLogic::TPage page = window.Logic().LoadPage(cell, prm, acId, from, now, {});
  const bool paged = page.rows >= TAtmFailLogic::kPageRows;
  if (paged) window.StartPaging(cell, page.last, from);
  window.SetData(name, acId, paged, nullptr, prm, now, from.msecsTo(now), from, cell.GetFails());
  window.resize(1300, 420);
  return save(window, parser.value("out"), err) ? 0 : 1;
}

// The latest open failure, as the history panel sets the dialog up for it.
int shootFailDlg(TdmBase& dm, const QCommandLineParser& parser, QTextStream& err) {
  QSqlQuery q(dm.cBase().database());
  if (!q.exec("select fa.fa_id, fa.ac_id, al.Terminal_Id, al.Name from fail_atm as fa"
              " join atm_list as al on al.ac_id=fa.ac_id where fa.ed='30000101'"
              " order by fa.bd desc, fa.fa_id limit 1") ||
      !q.next()) {
    err << "windowshot: no open failure\n";
    return 2;
  }
  TFailRowState state;
  state.FailId = state.OpenFailId = state.MatchedFailId = q.value(0).toInt();
  const int acId = q.value(1).toInt();
  const QString title = q.value(2).toString().trimmed() + "; " + q.value(3).toString().trimmed() + "; ";
  TShotHost host(loadTime(dm));
  TfFailDlg dialog(dm);
  dialog.Setup(title, acId, &host, state);
  return save(dialog, parser.value("out"), err) ? 0 : 1;
}

}  // namespace

bool IsFailWindowShot(const QString& name) { return name == "fAtmFail" || name == "fFailDlg"; }

int ShootFailWindow(const QString& name, const QCommandLineParser& parser, QTextStream& err) {
  TdmBase dm;
  if (!shot::openDatabase(dm, parser, err)) return 1;
  return name == "fAtmFail" ? shootAtmFail(dm, parser, err) : shootFailDlg(dm, parser, err);
}
