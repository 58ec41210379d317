// The console's language in texts that are not its own, as the Russian
// console shows them: the column drop-downs of the secondary windows' grids
// and Qt's standard context menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "OperatorHand.h"
#include "ViewDatabase.h"
#include "WaitFor.h"
#include "grid/BandedView.h"
#include "testing/TempRoot.h"
#include "uAlarm.h"
#include "uAppData.h"
#include "uApplicationTexts.h"
#include "uCompoundFilter.h"
#include "uView.h"
#include "uViewActions.h"

namespace pg = platform::grid;

namespace {

class ApplicationTexts : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    if (HasFatalFailure()) return;
    setPrompter(&prompter_);
    AppData::LoadParams();
    exec("update sys_constant set basestate=1, firstload=" + ts(-24 * 60));
    atm(1, "ATM 1");
  }
  void TearDown() override {
    setPrompter(nullptr);
    ViewDatabase::TearDown();
  }

  platform::testing::TempRoot root_;
  TScriptedPrompter prompter_;
};

// A grid of a secondary window, opened as the operator opens it.
struct SideGrid {
  const char* name;
  std::function<pg::BandedView*(TdmBase&, std::unique_ptr<QWidget>&)> open;
};

TfView* shownPanel(TdmBase& dm, std::unique_ptr<QWidget>& window) {
  auto view = std::make_unique<TfView>(dm);
  TfView* v = view.get();
  window = std::move(view);
  v->resize(1200, 500);
  v->show();
  EXPECT_TRUE(waitFor([&] { return v->Loads() > 0; }));
  return v;
}

const SideGrid kSideGrids[] = {
    {"the history panel's closed failures",
     [](TdmBase& dm, std::unique_ptr<QWidget>& window) {
       TfView* v = shownPanel(dm, window);
       v->findChild<QToolButton*>("btShowFailClose")->click();
       return v->ActionsUi().gvItems;
     }},
    {"the history panel's device history",
     [](TdmBase& dm, std::unique_ptr<QWidget>& window) {
       TfView* v = shownPanel(dm, window);
       v->findChild<QToolButton*>("btDev")->click();
       return v->ActionsUi().gvDev;
     }},
    {"the compound-filter editor's conditions",
     [](TdmBase& dm, std::unique_ptr<QWidget>& window) {
       auto editor = std::make_unique<TfCompoundFilter>(dm);
       editor->show();
       pg::BandedView* grid = editor->gvCond();
       window = std::move(editor);
       return grid;
     }},
};

// Each grid's column drop-down starts with the console's texts for "all"
// and "custom", as the list windows' do.
TEST_F(ApplicationTexts, SecondaryGridsOfferTheConsolesFilterEntries) {
  TApplicationTexts texts;
  for (const SideGrid& g : kSideGrids) {
    SCOPED_TRACE(g.name);
    std::unique_ptr<QWidget> window;
    pg::BandedView* grid = g.open(dm_, window);
    ASSERT_NE(grid, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->isVisible());
    const QStringList list = grid->filterDropDown(0);
    EXPECT_EQ(list.mid(0, 2).join(" | ").toStdString(),
              (Txt(619) + " | " + Txt(620)).toStdString());
    EXPECT_NE(Txt(619), "(All)") << "the Russian texts";
  }
}

// A text box's own context menu (undo, copy, paste, select all) follows the
// console's language.
TEST_F(ApplicationTexts, QtsOwnContextMenusAreInTheConsolesLanguage) {
  const QString file = TApplicationTexts::QtTranslationsFolder() + "/qtbase_ru.qm";
  if (!QFileInfo::exists(file))
    GTEST_SKIP() << "Qt's Russian texts are not installed (" << file.toStdString()
                 << ", package qt6-translations-l10n)";
  TApplicationTexts texts;
  EXPECT_TRUE(texts.QtTranslated());
  QLineEdit edit;
  edit.setText("ATM 1");
  edit.show();
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  const QRegularExpression cyrillic("\\p{Cyrillic}");
  int items = 0;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    ++items;
    SCOPED_TRACE(a->text().toStdString());
    EXPECT_TRUE(a->text().contains(cyrillic));
    for (const char* english : {"Undo", "Copy", "Paste", "Select All"})
      EXPECT_FALSE(a->text().remove('&').contains(english));
  }
  EXPECT_GE(items, 4);
}

// The machine's locale for one test, as its LANG would give it.
class TMachineLocale {
 public:
  explicit TMachineLocale(const QLocale& machine) { QLocale::setDefault(machine); }
  ~TMachineLocale() { QLocale::setDefault(before_); }

 private:
  QLocale before_;
};

// Under LANG=C the Russian console's date editor (the journal's start date)
// and its calendar show the date, the month and the days in Russian.
TEST_F(ApplicationTexts, DatesAndCalendarsAreInTheConsolesLanguageWhateverTheMachines) {
  const TMachineLocale langC(QLocale::c());
  TApplicationTexts texts;
  TfAlarm journal(dm_);
  journal.setWindowFlag(Qt::Window);
  journal.show();
  journal.SetupJournal();
  auto* edit = journal.findChild<QDateTimeEdit*>("cxDateEdit");
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(waitFor([&] { return edit->isVisible(); }));
  const QDate shown = edit->date();
  EXPECT_EQ(edit->text().toStdString(), shown.toString("dd.MM.yyyy").toStdString());

  ASSERT_TRUE(openCalendar(edit));
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  auto* month = edit->calendarWidget()->findChild<QToolButton*>("qt_calendar_monthbutton");
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(month->text().toStdString(), russian.standaloneMonthName(shown.month()).toStdString());
  auto* days = edit->calendarWidget()->findChild<QTableView*>("qt_calendar_calendarview");
  ASSERT_NE(days, nullptr);
  QStringList header;
  for (int c = 0; c < days->model()->columnCount(); ++c)
    header << days->model()->index(0, c).data().toString();
  EXPECT_TRUE(header.contains(russian.dayName(1, QLocale::ShortFormat)))
      << header.join(' ').toStdString();
}

}  // namespace
