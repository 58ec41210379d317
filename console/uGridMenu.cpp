#include "uGridMenu.h"

#include <QHeaderView>
#include <QMenu>

#include "grid/BandedView.h"
#include "uFormat.h"
#include "uGridMenuLogic.h"
#include "uGridTexts.h"
#include "uPrompter.h"
#include "uRef.h"
#include "uVslCol.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

using Ctx = TGridMenuContext;

pg::BandedModel& model(const Ctx& c) { return *c.view->bandedModel(); }
bool always(const Ctx&) { return true; }
bool grouped(const Ctx& c) { return model(c).grouped(); }
// A grid whose menu has no group submenu is not grouped by the operator
// either (it could not shut its groups).
bool groups(const Ctx& c) { return (c.flags & gmGroupTree) != 0; }
bool groupedBy(const Ctx& c) {
  const auto& g = model(c).groupColumns();
  return std::find(g.begin(), g.end(), c.column) != g.end();
}
bool sortable(const Ctx& c) { return model(c).column(c.column).sortable; }
bool onList(const Ctx& c) { return c.owner != nullptr; }
QString text(int id) { return Txt(id); }
QString grid(TGridText t) { return GridText(t); }

std::vector<TGridMenuOperation> stockOperations() {
  std::vector<TGridMenuOperation> ops;
  ops.push_back({"TcxGridSortAscending", 0, nullptr, false, false,
                 [] { return grid(TGridText::HeaderSortAscending); }, sortable,
                 [](const Ctx& c) {
                   return model(c).sortedBy(c.column) && model(c).sortAscending();
                 },
                 [](const Ctx& c, bool) { model(c).sortAlone(c.column, true); }});
  ops.push_back({"TcxGridSortDescending", 0, nullptr, false, false,
                 [] { return grid(TGridText::HeaderSortDescending); }, sortable,
                 [](const Ctx& c) {
                   return model(c).sortedBy(c.column) && !model(c).sortAscending();
                 },
                 [](const Ctx& c, bool) { model(c).sortAlone(c.column, false); }});
  ops.push_back({"TcxGridClearSorting", 0, nullptr, false, false,
                 [] { return grid(TGridText::HeaderClearSorting); },
                 [](const Ctx& c) { return sortable(c) && model(c).sortedBy(c.column); }, nullptr,
                 [](const Ctx& c, bool) { model(c).sortAlone(-1, true); }});
  ops.push_back({"TcxGridGroupByField", 0, nullptr, true, false,
                 [] { return grid(TGridText::HeaderGroupByField); },
                 [](const Ctx& c) {
                   return groups(c) && !groupedBy(c) && model(c).column(c.column).groupable;
                 },
                 nullptr,
                 [](const Ctx& c, bool) { c.view->groupByColumn(c.column); }});
  ops.push_back({"TcxGridRemoveFromGrouping", 0, nullptr, true, false,
                 [] { return grid(TGridText::HeaderRemoveFromGrouping); }, groupedBy, nullptr,
                 [](const Ctx& c, bool) {
                   std::vector<int> g = model(c).groupColumns();
                   std::erase(g, c.column);
                   model(c).setGroupColumns(g);
                 }});
  ops.push_back({"TcxGridGroupByBox", 0, nullptr, false, false,
                 [] { return grid(TGridText::HeaderGroupByBox); }, groups,
                 [](const Ctx& c) { return c.view->groupByBoxVisible(); },
                 [](const Ctx& c, bool was) {
                   c.view->setGroupByBoxHint(grid(TGridText::GridGroupByBoxHint));
                   c.view->setGroupByBoxVisible(!was);
                 }});
  ops.push_back({"TcxGridFooter", 0, nullptr, true, false,
                 [] { return grid(TGridText::HeaderFooter); }, always,
                 [](const Ctx& c) { return c.view->footerVisible(); },
                 [](const Ctx& c, bool was) { c.view->setFooterVisible(!was); }});
  ops.push_back({"TcxGridGroupFooters", 0, nullptr, false, false,
                 [] { return grid(TGridText::HeaderGroupFooters); }, groups,
                 [](const Ctx& c) { return model(c).groupFootersVisible(); },
                 [](const Ctx& c, bool was) { model(c).setGroupFootersVisible(!was); }});
  ops.push_back({"TcxGridAlignmentSubMenu", 0, nullptr, true, true,
                 [] { return grid(TGridText::HeaderAlignment); }, always, nullptr, nullptr});
  const struct {
    const char* name;
    TGridText caption;
    pg::Align align;
  } aligns[] = {{"TcxGridAlignLeft", TGridText::HeaderAlignLeft, pg::Align::Left},
                {"TcxGridAlignCenter", TGridText::HeaderAlignCenter, pg::Align::Center},
                {"TcxGridAlignRight", TGridText::HeaderAlignRight, pg::Align::Right}};
  for (const auto& a : aligns)
    ops.push_back({a.name, 0, "TcxGridAlignmentSubMenu", false, false,
                   [t = a.caption] { return grid(t); }, always,
                   [al = a.align](const Ctx& c) { return model(c).column(c.column).align == al; },
                   [al = a.align](const Ctx& c, bool) {
                     model(c).column(c.column).align = al;
                     c.view->viewport()->update();
                     if (c.view->fixedView()) c.view->fixedView()->viewport()->update();
                   }});
  // In the place of the stock remove-column and column-chooser items.
  ops.push_back({"TcxGridCalcSelect", gmCalcSelect, nullptr, true, false, [] { return text(764); },
                 [](const Ctx& c) {
                   return c.view->footerVisible() ||
                          (model(c).groupFootersVisible() && model(c).grouped());
                 },
                 [](const Ctx& c) { return model(c).summarySelectedOnly(); },
                 [](const Ctx& c, bool was) { model(c).setSummarySelectedOnly(!was); }});
  ops.push_back({"TcxGridGroupTreeSubMenu", gmGroupTree, nullptr, false, true,
                 [] { return text(765); }, grouped, nullptr, nullptr});
  ops.push_back({"TcxGridBestFit", 0, nullptr, true, false,
                 [] { return grid(TGridText::HeaderBestFit); },
                 [](const Ctx& c) { return model(c).column(c.column).resizable; }, nullptr,
                 [](const Ctx& c, bool) { c.view->bestFit(c.column); }});
  // The stock best fit of all columns, without its separator.
  ops.push_back({"TcxGridBestFitAllColumnsExt", 0, nullptr, false, false,
                 [] { return grid(TGridText::HeaderBestFitAll); }, always, nullptr,
                 [](const Ctx& c, bool) { c.view->bestFit(); }});
  return ops;
}

void addConsoleOperations(std::vector<TGridMenuOperation>& ops) {
  ops.push_back({"TcxGridFixedCols", gmFixedCols, nullptr, true, false, [] { return text(748); },
                 [](const Ctx& c) { return GridMenu::FixedBand(model(c)) >= 0; },
                 [](const Ctx& c) { return GridMenu::FixedBandShown(model(c)); },
                 [](const Ctx& c, bool was) { GridMenu::ShowFixedBand(model(c), !was); }});
  ops.push_back({"TcxGridFixCol", gmFixCol, nullptr, false, false, [] { return text(749); },
                 [](const Ctx& c) { return GridMenu::FixedBand(model(c)) >= 0; }, nullptr,
                 [](const Ctx& c, bool) {
                   const QString refused = GridMenu::FixColumn(model(c), c.column);
                   if (!refused.isEmpty())
                     prompter().message(TMsgKind::Information, refused, mbOK);
                 }});
  ops.push_back({"TcxGridNewItemRow", gmNewItemRow, nullptr, true, false,
                 [] { return text(753); },
                 [](const Ctx& c) {
                   const bool inserts = c.owner != nullptr && !c.owner->IsReadOnly(QString());
                   // A view that takes no rows loses its new-item row.
                   if (!inserts && c.view->newItemRowVisible()) c.view->setNewItemRowVisible(false);
                   return inserts;
                 },
                 [](const Ctx& c) { return c.view->newItemRowVisible(); },
                 [](const Ctx& c, bool was) {
                   c.view->setNewItemRowVisible(!was, GridText(TGridText::GridNewItemRow));
                 }});
  ops.push_back({"TcxGridBandHeaders", gmBandHeaders, nullptr, false, false,
                 [] { return text(754); }, always,
                 [](const Ctx& c) { return c.view->bandHeadersVisible(); },
                 [](const Ctx& c, bool was) { c.view->setBandHeadersVisible(!was); }});
  ops.push_back({"TcxGridFindSubStr", gmFindSubStr, nullptr, false, false,
                 [] { return text(752); }, always, nullptr, [](const Ctx& c, bool) {
                   if (c.owner == nullptr) return;
                   c.view->setFocusedColumn(c.column);
                   c.owner->FindSubString(c.view);
                 }});
  ops.push_back({"TcxGridVslCols", gmVslCols, nullptr, false, false, [] { return text(751); },
                 always, nullptr, [](const Ctx& c, bool) {
                   VslColDialog(c.form ? c.form : c.view).ShowFor(model(c));
                 }});
  ops.push_back({"TcxGridFont", gmFont, nullptr, false, false, [] { return text(755); }, always,
                 nullptr, [](const Ctx& c, bool) {
                   const std::optional<QFont> font = prompter().selectFont(c.view->font());
                   if (!font) return;
                   c.view->setFont(*font);
                   c.view->horizontalHeader()->setFont(*font);
                 }});
  ops.push_back({"TcxGridExportSubMenu", gmExport, nullptr, false, true,
                 [] { return text(756); }, always, nullptr, nullptr});
  const struct {
    const char* name;
    int kind;
    std::function<QString()> format;
  } exports[] = {{"TcxGridExportHtml", 0, [] { return QString("HTML"); }},
                 {"TcxGridExportExcel", 1, [] { return QString("Excel"); }},
                 {"TcxGridExportXML", 2, [] { return QString("XML"); }},
                 {"TcxGridExportTxt", 3, [] { return text(758); }}};
  for (const auto& e : exports)
    ops.push_back({e.name, 0, "TcxGridExportSubMenu", false, false,
                   [f = e.format] { return FormatText(text(757), {f()}); }, onList, nullptr,
                   [kind = e.kind](const Ctx& c, bool) { c.owner->GridExport(c.view, kind); }});
  ops.push_back({"TcxGridStorerSubMenu", gmStorer, nullptr, false, true, [] { return text(759); },
                 [](const Ctx& c) { return c.owner != nullptr && c.owner->HasLayoutStore(); },
                 nullptr, nullptr});
  ops.push_back({"TcxGridStorerLoad", 0, "TcxGridStorerSubMenu", false, false,
                 [] { return text(763); }, onList, nullptr,
                 [](const Ctx& c, bool) { c.owner->LoadDefaultLayout("gRef"); }});
  ops.push_back({"TcxGridStorerSave", 0, "TcxGridStorerSubMenu", false, false,
                 [] { return text(632); }, onList, nullptr, [](const Ctx& c, bool) {
                   c.owner->AskSaveDefaultLayout("gRef", 760);
                 }});
  ops.push_back({"TcxGridGroupTreeCollapse", 0, "TcxGridGroupTreeSubMenu", false, false,
                 [] { return text(766); }, always, nullptr,
                 [](const Ctx& c, bool) { model(c).setAllExpanded(false); }});
  ops.push_back({"TcxGridGroupTreeExpand", 0, "TcxGridGroupTreeSubMenu", false, false,
                 [] { return text(767); }, always, nullptr,
                 [](const Ctx& c, bool) { model(c).setAllExpanded(true); }});
}

}  // namespace

const std::vector<TGridMenuOperation>& GridMenuOperations() {
  static const std::vector<TGridMenuOperation> ops = [] {
    std::vector<TGridMenuOperation> all = stockOperations();
    addConsoleOperations(all);
    return all;
  }();
  return ops;
}

QMenu* BuildGridMenu(const TGridMenuContext& context, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("gvMenu");
  if (context.view == nullptr || context.column < 0 || context.view->bandedModel() == nullptr ||
      context.view->dataSet() == nullptr)
    return menu;
  std::map<QString, QMenu*> submenus;
  for (const TGridMenuOperation& op : GridMenuOperations()) {
    if (op.flag != 0 && (context.flags & op.flag) == 0) continue;
    QMenu* into = menu;
    if (op.parent != nullptr) {
      const auto it = submenus.find(op.parent);
      if (it == submenus.end()) continue;  // its submenu is not shown
      into = it->second;
    }
    if (op.shown && !op.shown(context)) continue;
    if (op.separator && !into->isEmpty()) into->addSeparator();
    if (op.submenu) {
      QMenu* sub = into->addMenu(op.caption());
      sub->setObjectName(op.className);
      sub->menuAction()->setObjectName(op.className);
      submenus[op.className] = sub;
      continue;
    }
    QAction* action = into->addAction(op.caption());
    action->setObjectName(op.className);
    const bool ticked = op.checked && op.checked(context);
    if (op.checked) {
      action->setCheckable(true);
      action->setChecked(ticked);
    }
    const auto click = op.click;
    QObject::connect(action, &QAction::triggered, menu,
                     [click, context, ticked] { click(context, ticked); });
  }
  return menu;
}
