#include "uView2ActionsLogic.h"

#include <QSqlQuery>

#include "uBase.h"
#include "uClock.h"
#include "uGlobal.h"
#include "uView2Logic.h"

namespace view2 {

TMouseEffect MouseEffect(Qt::MouseButton button, bool doubleClick, Qt::KeyboardModifiers mods,
                         bool onTile, int hitPosition) {
  if (!onTile) return TMouseEffect::None;
  if (button == Qt::RightButton)
    return doubleClick || hitPosition != 0 ? TMouseEffect::None : TMouseEffect::Menu;
  if (button != Qt::LeftButton) return TMouseEffect::None;
  if (doubleClick) return TMouseEffect::DetailInfo;
  return mods.testFlag(Qt::ShiftModifier) ? TMouseEffect::ToggleMark : TMouseEffect::DetailInfo;
}

std::vector<int> MoveMarked(TdmBase& dm, TView2Logic& logic, bool showIgnored,
                            const std::function<void(int acId)>& changed) {
  std::vector<int> moved;
  std::vector<int> marked;
  for (size_t i = 0; i < logic.Tiles().size(); ++i)
    if (logic.Tiles()[i].Marked) marked.push_back(int(i));
  for (int index : marked) {
    const int acId = logic.Tiles()[size_t(index)].AcId;
    QSqlQuery q(dm.cBase().database());
    q.prepare(showIgnored ? "delete from atm_ignore where ai_ac_id=:ac_id"
                          : "insert into atm_ignore(ai_ac_id) select :ac_id where not exists "
                            "(select 1 from atm_ignore where ai_ac_id=:ac_id2)");
    q.bindValue(":ac_id", acId);
    if (!showIgnored) q.bindValue(":ac_id2", acId);
    // The list has no key of its own: an object already in it stays once.
    if (q.exec() && q.numRowsAffected() > 0) {
      moved.push_back(acId);
      if (changed) changed(acId);
    }
    logic.SetMarked(index, false);
  }
  return moved;
}

std::vector<qint32> FailIds(const TATMParam& t) {
  std::vector<qint32> ids;
  for (qint32 v : {t.Cause1, t.Cause2, t.Cause20, t.Cause3, t.Cause4, t.Cause21, t.Cause5, t.Cause6,
                   t.IsSensor, t.TermWrn, t.UPS, t.UPSFail, t.Hdwr, t.SKD, t.OPS, t.Sensors})
    if (v != 0) ids.push_back(v);
  return ids;
}

QDateTime LoadTime(TdmBase& dm) {
  QSqlQuery q(dm.cBase().database());
  if (!q.exec("select LastLoad from sys_constant")) throw EConsoleError(Glb::SqlErrorText(q));
  return q.next() && !q.value(0).isNull() ? platform::ado::columnValue(q, 0).toDateTime()
                                          : consoleClock().now();
}

const std::vector<TRefItem>& RefItems() {
  static const std::vector<TRefItem> kItems = {
      {"miRequest", 0},      {"miTypeATM", 12},      {"miOwners", 1},         {"miExecType", 2},
      {"miServiceType", 3},  {"miNetOperators", 4},  {"miNetChannels", 5},    {"miVeltProStatus", 6},
      {"miIncassType", 7},   {"miServiceFirms", 8},  {"miAccessLvl", 9},      {"miSettingsExt", 10},
      {"miViewType", 11}};
  return kItems;
}

QString RefFormName(int tag) {
  static const char* const kForms[] = {
      "fRequest",          "atm_owner",  "atm_form",      "atm_service_type",
      "atm_link_operator", "atm_link",   "atm_status",    "atm_cash_type",
      "atm_service_company", "atm_access_level", "atm_ext_desc", "atm_decis_type",
      "atm_model"};
  if (tag < 0 || tag >= int(std::size(kForms))) return QString();
  return kForms[tag];
}

}  // namespace view2
