// The grid header menu and the inspector's menu of a list window where the
// operator uses them: each item a row of action and effect, the export
// written, read and opened with the machine's document program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "RefDbWindow.h"
#include "grid/BandedView.h"
#include "grid/VerticalGrid.h"
#include "process/ShellOpen.h"
#include "relayprogram/RunRecord.h"
#include "uFormat.h"
#include "uGridMenuLogic.h"
#include "uRef.h"
#include "uVslCol.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

bool vslColShown = false;

// A list window whose menu also offers the layout submenu.
class TfRefWithLayouts : public TfRef {
 public:
  using TfRef::TfRef;
  void SetupPopupMenu(int& flags) override { flags = GridMenu::kListWindowFlags | gmStorer; }
};

// A list window whose menu has no group submenu.
class TfRefWithoutGroups : public TfRef {
 public:
  using TfRef::TfRef;
  void SetupPopupMenu(int& flags) override { flags = GridMenu::kListWindowFlags & ~gmGroupTree; }
};

  // Builds the header menu on a column and triggers one of its items;
  // false when the menu does not offer it.
bool choose(TfRef* ref, const char* column, const char* item) {
    const int col = ref->logic().gv().columnIndex(column);
    std::unique_ptr<QMenu> menu(ref->HeaderMenu(ref->gv(), col));
    auto* action = menu->findChild<QAction*>(item);
    if (action == nullptr || !action->isVisible()) return false;
    action->trigger();
    QCoreApplication::processEvents();
    return true;
  }
QStringList offered(TfRef* ref, const char* column) {
    std::unique_ptr<QMenu> menu(ref->HeaderMenu(ref->gv(), ref->logic().gv().columnIndex(column)));
    QStringList names;
    for (QAction* a : menu->findChildren<QAction*>())
      if (!a->objectName().isEmpty()) names << a->objectName();
    return names;
  }
QString shownName(TfRef* ref) {
    const pg::BandedModel& m = ref->logic().gv();
    return m.focusedRecord() < 0 ? QString()
                                 : m.displayText(m.focusedRecord(), m.columnIndex("name"));
  }

class RefMenuTest : public TRefDbWindowTest {
 protected:
  void SetUp() override {
    TRefDbWindowTest::SetUp();
    setenv(platform::process::kOpenerVariable, ZRN_DOCVIEWER, 1);
  }
  void TearDown() override {
    unsetenv(platform::process::kOpenerVariable);
    TRefDbWindowTest::TearDown();
  }
};

struct MenuCase {
  const char* name;
  const char* column;
  std::vector<const char*> items;  // chosen in this order
  std::function<void(TScriptedPrompter&)> script;
  std::function<void(TfRef*, TScriptedPrompter&)> check;
};

class RefMenuItems : public RefMenuTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(RefMenuItems, EachItemDoesItsWork) {
  const MenuCase& c = GetParam();
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(ref->MenuFlags(), 1919);
  if (c.script) c.script(prompter_);
  for (const char* item : c.items) ASSERT_TRUE(choose(ref, c.column, item)) << item;
  c.check(ref, prompter_);
}

INSTANTIATE_TEST_SUITE_P(
    Items, RefMenuItems,
    ::testing::Values(
        MenuCase{"SortDescending", "name", {"TcxGridSortDescending"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   EXPECT_EQ(r->logic().gv().sortColumn(), r->logic().gv().columnIndex("name"));
                   EXPECT_FALSE(r->logic().gv().sortAscending());
                   EXPECT_EQ(r->gv()->model()->index(0, 1).data().toString(), "Gamma");
                 }},
        MenuCase{"FixAndUnfix", "name", {"TcxGridFixCol", "TcxGridFixedCols"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   const pg::Column& c = r->logic().gv().column(r->logic().gv().columnIndex("name"));
                   EXPECT_EQ(c.band, r->logic().MainBand());
                   EXPECT_FALSE(GridMenu::FixedBandShown(r->logic().gv()));
                   EXPECT_EQ(r->gv()->fixedCount(), 0);
                 }},
        MenuCase{"FixShowsTheColumnAtTheLeft", "name", {"TcxGridFixCol"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   EXPECT_EQ(r->gv()->fixedCount(), 1);
                   EXPECT_EQ(r->gv()->modelColumn(0), r->logic().gv().columnIndex("name"));
                 }},
        MenuCase{"BandHeaders", "name", {"TcxGridBandHeaders"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) { EXPECT_TRUE(r->gv()->bandHeadersVisible()); }},
        MenuCase{"NewItemRowTakesARow", "name", {"TcxGridNewItemRow"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   ASSERT_TRUE(r->gv()->newItemRowVisible());
                   r->gv()->findChild<QPushButton*>("newItemRow")->click();
                   EXPECT_EQ(r->logic().qRef().state(), pg::DataSet::State::Insert);
                   r->logic().qRef().cancel();
                 }},
        MenuCase{"FindAsksForTheText", "name", {"TcxGridFindSubStr"},
                 [](TScriptedPrompter& p) { p.answerInput(QString("amm")); },
                 [](TfRef* r, TScriptedPrompter&) { EXPECT_EQ(shownName(r), "Gamma"); }},
        MenuCase{"FontFromTheDialog", "name", {"TcxGridFont"},
                 [](TScriptedPrompter& p) {
                   QFont f("DejaVu Sans");
                   f.setPointSize(17);
                   p.answerFont(f);
                 },
                 [](TfRef* r, TScriptedPrompter&) { EXPECT_EQ(r->gv()->font().pointSize(), 17); }},
        MenuCase{"FontDialogCancelled", "name", {"TcxGridFont"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   EXPECT_NE(r->gv()->font().pointSize(), 17);
                 }},
        MenuCase{"VisibleColumnsDialog", "name", {"TcxGridVslCols"},
                 [](TScriptedPrompter&) {
                   // The dialog is modal: seen and closed from inside.
                   vslColShown = false;
                   QTimer::singleShot(0, [] {
                     for (QWidget* w : QApplication::topLevelWidgets())
                       if (auto* d = dynamic_cast<TfVslCol*>(w); d && d->isVisible()) {
                         vslColShown = d->tree()->topLevelItemCount() > 0;
                         d->reject();
                       }
                   });
                 },
                 [](TfRef*, TScriptedPrompter&) { EXPECT_TRUE(vslColShown); }},
        MenuCase{"SummariesOfTheSelection", "am_id", {"TcxGridFooter", "TcxGridCalcSelect"},
                 nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   EXPECT_TRUE(r->gv()->footerVisible());
                   EXPECT_TRUE(r->logic().gv().summarySelectedOnly());
                 }},
        MenuCase{"GroupByThisFieldOffersRemovingIt", "name", {"TcxGridGroupByField"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   const pg::BandedModel& m = r->logic().gv();
                   EXPECT_EQ(m.groupColumns(), std::vector<int>{m.columnIndex("name")});
                   EXPECT_EQ(r->gv()->model()->index(0, 0).data().toString(),
                             "- Model: Alpha (1)");
                   const QStringList names = offered(r, "name");
                   EXPECT_TRUE(names.contains("TcxGridRemoveFromGrouping"));
                   EXPECT_FALSE(names.contains("TcxGridGroupByField"));
                 }},
        MenuCase{"RemoveFromGrouping", "name",
                 {"TcxGridGroupByField", "TcxGridRemoveFromGrouping"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   EXPECT_FALSE(r->logic().gv().grouped());
                   EXPECT_EQ(r->logic().gv().rowCount(), 3);
                 }},
        MenuCase{"AClickOnAGroupRowShutsAndOpensIt", "name", {"TcxGridGroupByField"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   const QPoint at = r->gv()->visualRect(r->gv()->model()->index(0, 0)).center();
                   QTest::mouseClick(r->gv()->viewport(), Qt::LeftButton, {}, at);
                   EXPECT_EQ(r->logic().gv().rowCount(), 5);
                   EXPECT_EQ(r->gv()->model()->index(0, 0).data().toString(),
                             "+ Model: Alpha (1)");
                   QTest::mouseClick(r->gv()->viewport(), Qt::LeftButton, {}, at);
                   EXPECT_EQ(r->logic().gv().rowCount(), 6);
                   // A double click (a click, then the second press) shuts it once.
                   QTest::mouseClick(r->gv()->viewport(), Qt::LeftButton, {}, at);
                   QTest::mouseDClick(r->gv()->viewport(), Qt::LeftButton, {}, at);
                   EXPECT_EQ(r->logic().gv().rowCount(), 5);
                 }},
        MenuCase{"GroupByBoxShowsTheGroupingAndTakesADroppedHeader", "name",
                 {"TcxGridGroupByBox", "TcxGridGroupByField"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   pg::BandedModel& m = r->logic().gv();
                   QWidget* box = r->gv()->groupByBox();
                   ASSERT_NE(box, nullptr);
                   auto* button = box->findChild<QPushButton*>(
                       "groupBy_" + QString::number(m.columnIndex("name")));
                   ASSERT_NE(button, nullptr);
                   EXPECT_EQ(button->text(), "Model");
                   // A header dragged up into the box.
                   QMimeData mime;
                   mime.setData(pg::BandedView::kColumnMime,
                                QByteArray::number(m.columnIndex("am_id")));
                   QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, {});
                   QCoreApplication::sendEvent(box, &enter);
                   EXPECT_TRUE(enter.isAccepted());
                   QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, {});
                   QCoreApplication::sendEvent(box, &drop);
                   EXPECT_EQ(m.groupColumns(),
                             (std::vector<int>{m.columnIndex("name"), m.columnIndex("am_id")}));
                   // Its button takes the column out of the grouping.
                   box->findChild<QPushButton*>(
                          "groupBy_" + QString::number(m.columnIndex("name")))->click();
                   EXPECT_EQ(m.groupColumns(), std::vector<int>{m.columnIndex("am_id")});
                 }},
        MenuCase{"GroupByBoxHidden", "name", {"TcxGridGroupByBox", "TcxGridGroupByBox"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   EXPECT_FALSE(r->gv()->groupByBoxVisible());
                   EXPECT_EQ(r->gv()->groupByBox(), nullptr);
                 }},
        MenuCase{"GroupFootersUnderEachGroup", "name",
                 {"TcxGridGroupByField", "TcxGridGroupFooters"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   const pg::BandedModel& m = r->logic().gv();
                   ASSERT_EQ(m.rowCount(), 9) << "three groups, their records and footers";
                   EXPECT_EQ(m.row(2).kind, pg::BandedModel::Row::GroupFooter);
                   EXPECT_TRUE(offered(r, "name").contains("TcxGridCalcSelect"))
                       << "grouped with group footers";
                 }},
        MenuCase{"AlignRight", "name", {"TcxGridAlignRight"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   const pg::BandedModel& m = r->logic().gv();
                   EXPECT_EQ(m.column(m.columnIndex("name")).align, pg::Align::Right);
                   const QModelIndex cell =
                       r->gv()->model()->index(0, r->gv()->viewColumn(m.columnIndex("name")));
                   EXPECT_EQ(cell.data(Qt::TextAlignmentRole).toInt(),
                             int(Qt::AlignRight | Qt::AlignVCenter));
                 }},
        MenuCase{"AlignCenterThenLeft", "name", {"TcxGridAlignCenter", "TcxGridAlignLeft"},
                 nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   const pg::BandedModel& m = r->logic().gv();
                   EXPECT_EQ(m.column(m.columnIndex("name")).align, pg::Align::Left);
                   std::unique_ptr<QMenu> menu(r->HeaderMenu(r->gv(), m.columnIndex("name")));
                   EXPECT_TRUE(menu->findChild<QAction*>("TcxGridAlignLeft")->isChecked());
                   EXPECT_FALSE(menu->findChild<QAction*>("TcxGridAlignCenter")->isChecked());
                 }},
        MenuCase{"GroupsCollapseAndExpand", "name",
                 {"TcxGridGroupByField", "TcxGridGroupTreeCollapse"}, nullptr,
                 [](TfRef* r, TScriptedPrompter&) {
                   EXPECT_EQ(r->logic().gv().rowCount(), 3) << "three group rows";
                   ASSERT_TRUE(choose(r, "name", "TcxGridGroupTreeExpand"));
                   EXPECT_EQ(r->logic().gv().rowCount(), 6);
                 }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RefMenuTest, TheMenuOffersWhatItsFlagsAndTheViewAllow) {
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  QStringList names = offered(ref, "name");
  EXPECT_TRUE(names.contains("TcxGridExportTxt"));
  EXPECT_FALSE(names.contains("TcxGridStorerSubMenu")) << "1919 has no layout submenu";
  EXPECT_FALSE(names.contains("TcxGridCalcSelect")) << "no footer";
  EXPECT_FALSE(names.contains("TcxGridGroupTreeSubMenu")) << "not grouped";
  EXPECT_TRUE(names.indexOf("TcxGridBestFitAllColumnsExt") < names.indexOf("TcxGridFixedCols"));
  TfRefWithLayouts layouts(dm_, "layouts", "Models", "select am_id, name from atm_model", "",
                           "order by name", {"am_id,Number,0", "name,Model,0"}, {}, false);
  layouts.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(offered(&layouts, "name").contains("TcxGridStorerSave"));
  // A read-only window takes no rows, so it offers no new-item row.
  TfRef readOnly(dm_, "ro", "Models", "select am_id, name from atm_model", "", "",
                 {"am_id,Number,0", "name,Model,0"}, {}, true);
  readOnly.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(offered(&readOnly, "name").contains("TcxGridNewItemRow"));
  // Without the group submenu the operator does not group either.
  TfRefWithoutGroups flat(dm_, "flat", "Models", "select am_id, name from atm_model", "", "",
                          {"am_id,Number,0", "name,Model,0"}, {}, false);
  flat.show();
  QCoreApplication::processEvents();
  names = offered(&flat, "name");
  for (const char* item : {"TcxGridGroupByField", "TcxGridGroupByBox", "TcxGridGroupFooters"})
    EXPECT_FALSE(names.contains(item)) << item;
  EXPECT_TRUE(names.contains("TcxGridAlignRight"));
}

struct CalcSelectCase {
  const char* name;
  bool footer;
  bool groupFooters;
  bool grouped;
  bool shown;
};

class RefMenuCalcSelect : public RefMenuTest,
                          public ::testing::WithParamInterface<CalcSelectCase> {};

// The summaries of the selection are offered only where summaries show.
TEST_P(RefMenuCalcSelect, IsOfferedWhereSummariesShow) {
  const CalcSelectCase& c = GetParam();
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  pg::BandedModel& m = ref->logic().gv();
  ref->gv()->setFooterVisible(c.footer);
  m.setGroupFootersVisible(c.groupFooters);
  m.setGroupColumns(c.grouped ? std::vector<int>{m.columnIndex("name")} : std::vector<int>{});
  EXPECT_EQ(offered(ref, "name").contains("TcxGridCalcSelect"), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Views, RefMenuCalcSelect,
    ::testing::Values(CalcSelectCase{"NoSummaries", false, false, false, false},
                      CalcSelectCase{"Footer", true, false, false, true},
                      CalcSelectCase{"FooterAndGrouped", true, false, true, true},
                      CalcSelectCase{"GroupFootersButNotGrouped", false, true, false, false},
                      CalcSelectCase{"GroupedWithoutGroupFooters", false, false, true, false},
                      CalcSelectCase{"GroupedWithGroupFooters", false, true, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

struct FlagCase {
  const char* name;
  std::function<void(pg::Column&)> flag;  // on the column "name"
  std::vector<const char*> withheld;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class RefMenuFlags : public RefMenuTest, public ::testing::WithParamInterface<FlagCase> {};

// A column's flags withhold the items that would do what they forbid.
TEST_P(RefMenuFlags, WithholdTheirItems) {
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  pg::BandedModel& m = ref->logic().gv();
  const QStringList before = offered(ref, "name");
  GetParam().flag(m.column(m.columnIndex("name")));
  const QStringList after = offered(ref, "name");
  for (const char* item : GetParam().withheld) {
    EXPECT_TRUE(before.contains(item)) << item;
    EXPECT_FALSE(after.contains(item)) << item;
  }
  EXPECT_EQ(after.size() + int(GetParam().withheld.size()), before.size());
}

INSTANTIATE_TEST_SUITE_P(
    Columns, RefMenuFlags,
    ::testing::Values(
        FlagCase{"NotSortable", [](pg::Column& c) { c.sortable = false; },
                 {"TcxGridSortAscending", "TcxGridSortDescending"}},
        FlagCase{"NotGroupable", [](pg::Column& c) { c.groupable = false; },
                 {"TcxGridGroupByField"}},
        FlagCase{"FixedWidth", [](pg::Column& c) { c.resizable = false; }, {"TcxGridBestFit"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RefMenuTest, TheMenusSortDropsTheThenByAndBestFitKeepsAFixedWidth) {
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  pg::BandedModel& m = ref->logic().gv();
  const int name = m.columnIndex("name");
  const int id = m.columnIndex("am_id");
  m.setSort(id, true);
  m.setSortThenBy({name});
  ASSERT_TRUE(choose(ref, "name", "TcxGridSortDescending"));
  EXPECT_EQ(m.sortColumn(), name);
  EXPECT_FALSE(m.sortAscending());
  EXPECT_TRUE(m.sortThenBy().empty());
  m.column(name).resizable = false;
  ref->gv()->sync();
  const int width = ref->gv()->columnWidth(ref->gv()->viewColumn(name));
  ASSERT_TRUE(choose(ref, "am_id", "TcxGridBestFitAllColumnsExt"));
  EXPECT_EQ(ref->gv()->columnWidth(ref->gv()->viewColumn(name)), width);
}

TEST_F(RefMenuTest, AnImmovableColumnIsNotFixed) {
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  ref->logic().gv().column(ref->logic().gv().columnIndex("name")).movable = false;
  ASSERT_TRUE(choose(ref, "name", "TcxGridFixCol"));
  ASSERT_EQ(prompter_.messageTexts().size(), 1);
  EXPECT_EQ(prompter_.messageTexts()[0], FormatText(Txt(750), {"Model"}));
  EXPECT_EQ(ref->gv()->fixedCount(), 0);
}

struct ExportCase {
  const char* name;
  const char* item;
  const char* ext;
  const char* firstLine;  // what the file starts with
};

class RefMenuExport : public RefMenuTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(RefMenuExport, TheFileIsWrittenAndOpenedWithTheDocumentProgram) {
  const ExportCase& c = GetParam();
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  const QString path = QString::fromStdString((root_.path() / "out").string());
  // Two rows selected: asked whether only they go; yes. Then opened.
  ref->logic().gv().select(0);
  ref->logic().gv().select(1);
  prompter_.answerSave(path);
  prompter_.answerMessage(TModalResult::Yes);
  prompter_.answerMessage(TModalResult::Yes);
  ASSERT_TRUE(choose(ref, "name", c.item));
  EXPECT_EQ(prompter_.lastSave().fileName, "table1") << "the first export proposes table1";
  EXPECT_EQ(prompter_.lastSave().defaultExt, c.ext);
  EXPECT_EQ(prompter_.messageTexts(), (QStringList{Txt(789), Txt(216)}));
  const QString file = path + "." + c.ext;
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith(c.firstLine)) << bytes.left(60).toStdString();
  EXPECT_TRUE(bytes.contains("Beta") || c.ext == QString("xls") || bytes.contains("B\0e\0t\0a"));
  EXPECT_FALSE(bytes.contains("Gamma") || bytes.contains("G\0a\0m\0m\0a")) << "only the two selected";
  EXPECT_TRUE(platform::relayprogram::waitForRecord("docviewer", "opened " + file.toStdString(),
                                                    10000));
  // The next export proposes the last name.
  prompter_.clear();
  ASSERT_TRUE(choose(ref, "name", c.item));
  EXPECT_EQ(prompter_.lastSave().fileName, path);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RefMenuExport,
    ::testing::Values(ExportCase{"Html", "TcxGridExportHtml", "html", "<!DOCTYPE html>"},
                      ExportCase{"Excel", "TcxGridExportExcel", "xls", "\xD0\xCF\x11\xE0"},
                      ExportCase{"Xml", "TcxGridExportXML", "xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
                      ExportCase{"Text", "TcxGridExportTxt", "txt", "\xEF\xBB\xBF" "Code\tModel"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RefMenuTest, AnExportTheOperatorCancelsWritesNothing) {
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  ASSERT_TRUE(choose(ref, "name", "TcxGridExportTxt"));
  EXPECT_TRUE(prompter_.messageTexts().isEmpty());
  EXPECT_THROW(ref->GridExport(ref->gv(), 4), EConsoleError);
}

// Saving a default asks, keeps it for the window and tells that the main
// window did not take it; the default comes back when restored.
TEST_F(RefMenuTest, DefaultLayoutOfTheGrid) {
  TfRefWithLayouts ref(dm_, "layouts", "Models", "select am_id, name from atm_model", "",
                       "order by name", {"am_id,Number,0", "name,Model,0"}, {}, false);
  ref.show();
  QCoreApplication::processEvents();
  const int name = ref.logic().gv().columnIndex("name");
  struct Step {
    const char* what;
    std::function<void()> act;
    QStringList asked;
    std::function<void()> check;
  } steps[] = {
      {"save the grid's default", [&] {
         // The operator's width (a drag of the column's edge).
         ref.gv()->setColumnWidth(ref.gv()->viewColumn(name), 222);
         ASSERT_EQ(ref.logic().gv().column(name).width, 222);
         prompter_.answerMessage(TModalResult::Yes);
         ASSERT_TRUE(choose(&ref, "name", "TcxGridStorerSave"));
       },
       {Txt(760), FormatText(Txt(783), {"TCmdWriteIniParam"}), Txt(762)}, [] {}},
      {"restore it", [&] {
         ref.logic().gv().column(name).width = 50;
         ASSERT_TRUE(choose(&ref, "name", "TcxGridStorerLoad"));
       },
       {}, [&] { EXPECT_EQ(ref.logic().gv().column(name).width, 222); }},
      {"a question answered no saves nothing", [&] {
         prompter_.answerMessage(TModalResult::No);
         ASSERT_TRUE(choose(&ref, "name", "TcxGridStorerSave"));
       },
       {Txt(760)}, [] {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    prompter_.clear();
    s.act();
    EXPECT_EQ(prompter_.messageTexts(), s.asked);
    s.check();
  }
}

TEST_F(RefMenuTest, ARightClickOnTheHeaderOpensItsMenuAndOnTheRowHeadersNone) {
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  QHeaderView* header = ref->gv()->horizontalHeader();
  const int section = ref->gv()->viewColumn(ref->logic().gv().columnIndex("name"));
  const QPoint at(header->sectionViewportPosition(section) + 5, 5);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(header->viewport(), &menuEvent);
  auto* gvMenu = ref->findChild<QMenu*>("gvMenu");
  ASSERT_NE(gvMenu, nullptr);
  EXPECT_TRUE(gvMenu->isVisible());
  EXPECT_EQ(ref->gv()->focusedColumn(), ref->logic().gv().columnIndex("name"));
  gvMenu->hide();
  QWidget* rowHeaders = ref->vg()->verticalHeader()->viewport();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), rowHeaders->mapToGlobal(QPointF(5, 5)),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(rowHeaders, &press);
  // The inspector's menu offers nothing, and nothing pops up.
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  for (auto* menu : ref->findChildren<QMenu*>()) EXPECT_FALSE(menu->isVisible());
  std::unique_ptr<QMenu> pmVG(ref->InspectorMenu());
  EXPECT_TRUE(pmVG->actions().isEmpty());
}

}  // namespace

namespace {

// What the operator arranged from the header menu, saved by one window and
// loaded by a window of the same list at the next start.
struct ArrangedCase {
  const char* name;
  const char* column;
  std::vector<const char*> items;
  std::function<void(TfRef*)> check;  // on the window that loaded the layout
  int fontSize = 0;                   // the font dialog's answer, when a case asks for it
};

class RefMenuArranged : public RefMenuTest, public ::testing::WithParamInterface<ArrangedCase> {};

TEST_P(RefMenuArranged, ComesBackWithTheGridLayout) {
  const ArrangedCase& c = GetParam();
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  if (c.fontSize > 0) {
    QFont font("DejaVu Sans");
    font.setPointSize(c.fontSize);
    prompter_.answerFont(font);
  }
  for (const char* item : c.items) ASSERT_TRUE(choose(ref, c.column, item)) << item;
  QStringList lines;
  ASSERT_TRUE(ref->StoreGrid(false, lines));
  TfRef other(dm_, "other", "Models", "select am_id, name from atm_model", "", "order by name",
              {"am_id,Number,0", "name,Model,0"}, {}, false);
  other.show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(other.StoreGrid(true, lines)) << lines.join('\n').toStdString();
  c.check(&other);
}

INSTANTIATE_TEST_SUITE_P(
    Arranged, RefMenuArranged,
    ::testing::Values(ArrangedCase{"TheMenusViewOptions",
                                   "name",
                                   {"TcxGridNewItemRow", "TcxGridFooter", "TcxGridCalcSelect",
                                    "TcxGridBandHeaders", "TcxGridFont", "TcxGridGroupByBox",
                                    "TcxGridGroupByField", "TcxGridGroupFooters",
                                    "TcxGridAlignRight"},
                                   [](TfRef* r) {
                                     EXPECT_TRUE(r->gv()->newItemRowVisible());
                                     EXPECT_TRUE(r->gv()->footerVisible());
                                     EXPECT_TRUE(r->logic().gv().summarySelectedOnly());
                                     EXPECT_TRUE(r->gv()->bandHeadersVisible());
                                     EXPECT_EQ(r->gv()->font().pointSize(), 15);
                                     const pg::BandedModel& m = r->logic().gv();
                                     EXPECT_TRUE(r->gv()->groupByBoxVisible());
                                     EXPECT_EQ(m.groupColumns(),
                                               std::vector<int>{m.columnIndex("name")});
                                     EXPECT_TRUE(m.groupFootersVisible());
                                     EXPECT_EQ(m.column(m.columnIndex("name")).align,
                                               pg::Align::Right);
                                   },
                                   15},
                      ArrangedCase{"AFixedColumnStaysFixedAndShown", "name", {"TcxGridFixCol"},
                                   [](TfRef* r) {
                                     const pg::BandedModel& m = r->logic().gv();
                                     const int name = m.columnIndex("name");
                                     EXPECT_EQ(m.bandColumns(GridMenu::FixedBand(m)),
                                               std::vector<int>{name});
                                     EXPECT_TRUE(GridMenu::FixedBandShown(m));
                                     EXPECT_EQ(m.visibleColumns().front(), name);
                                   }},
                      ArrangedCase{"ASortDescendingIsKept", "name", {"TcxGridSortDescending"},
                                   [](TfRef* r) {
                                     const pg::BandedModel& m = r->logic().gv();
                                     EXPECT_EQ(m.sortColumn(), m.columnIndex("name"));
                                     EXPECT_FALSE(m.sortAscending());
                                     EXPECT_EQ(r->gv()->model()->index(0, 1).data().toString(),
                                               "Gamma");
                                   }}),
    [](const ::testing::TestParamInfo<ArrangedCase>& p) { return std::string(p.param.name); });

}  // namespace
