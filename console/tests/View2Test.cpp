// The control panel window: the reload debounce, the filter bar, closing
// and hiding, the form factory, and the tiles of a real database.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QLayout>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ScratchDatabase.h"
#include "TestServer.h"
#include "ToolBarItems.h"
#include "ViewDatabase.h"
#include "WaitFor.h"
#include "testing/TempRoot.h"
#include "uForms.h"
#include "uLegend2.h"
#include "uMain.h"
#include "uMessages.h"
#include "uPrompter.h"
#include "uTileGrid.h"
#include "uView2.h"
#include "uView2Bar.h"
#include "uView2Logic.h"

namespace {

// Runs the event loop for the full time and, unlike waitFor, does not stop early. It suits checks
// that something does not happen, where a late timer must get its chance to fire.
void runEvents(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Gives each test a panel's surroundings without a database: the texts come from the en-US
// language folder and dm_ is never opened, so what a panel shows here is what it builds by itself.
class View2Window : public ::testing::Test {
 protected:
  // The language must be in place before a test builds its panel, since the tests compare captions
  // with Txt().
  void SetUp() override {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/en-US", true));
  }
  void TearDown() override { setI18n(nullptr); }
  TdmBase dm_;  // not connected: loads do nothing
};

}  // namespace

// The rows cover one changed half of the pair at a time. With 2/0 loaded before, 3/0 and 2/4
// reload but 2/0 does not. A last index of -1 differs from a real choice, so the first choice
// reloads. With the filter off even 3/1 against 2/0 reloads nothing.
TEST(View2Bar, FilterChoiceReloadsOnlyWhenThePairChanges) {
  struct Case {
    bool on;
    int index, duration, lastIndex, lastDuration;
    bool reloads;
  } cases[] = {
      {true, 2, 0, 2, 0, false}, {true, 3, 0, 2, 0, true},   {true, 2, 4, 2, 0, true},
      {true, 0, 0, -1, 0, true}, {false, 3, 1, 2, 0, false}, {false, 2, 0, 2, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(view2::FilterChoiceReloads(c.on, c.index, c.duration, c.lastIndex, c.lastDuration),
              c.reloads)
        << c.index << "/" << c.duration;
}

TEST_F(View2Window, ThreeRestartsGiveOneReload) {
  TfView2 panel(dm_);
  panel.SetReloadInterval(40);
  // The check is on the difference, so a reload counted while the panel was being built does not
  // matter.
  const int before = panel.Reloads();
  for (int i = 0; i < 3; ++i) {
    panel.RestartReload();
    // Events run between the restarts, so a restart that reloaded at once, instead of moving the
    // pending reload, would be counted.
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(waitFor([&] { return panel.Reloads() == before + 1; }));
  // 200 ms is five intervals of 40 ms, long enough for a second or third reload to show if each
  // restart had kept a timer of its own.
  runEvents(200);
  EXPECT_EQ(panel.Reloads(), before + 1);
}

TEST_F(View2Window, CloseIsRefusedAndHidingClosesOwnedWindows) {
  TfView2 panel(dm_);
  EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(panel.minimumSize(), QSize(725, 200));
  panel.show();
  // close() returns false when the window ignores the close event, and the panel then stays on
  // screen. Only hide() takes it away.
  EXPECT_FALSE(panel.close());
  EXPECT_TRUE(panel.isVisible());
  // Both windows are locals without a parent, declared after the panel and so destroyed before it.
  // OwnWindow is tested for hiding them along with the panel, not for deleting them.
  QWidget journal, editor;
  journal.show();
  editor.show();
  panel.OwnWindow(&journal);
  panel.OwnWindow(&editor);
  panel.hide();
  EXPECT_FALSE(journal.isVisible());
  EXPECT_FALSE(editor.isVisible());
}

TEST_F(View2Window, ToolbarHoldsItsControlsInOrder) {
  TfView2 panel(dm_);
  QWidget* bar = panel.findChild<QWidget*>("ToolBar1");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parentWidget()->objectName(), "plRight");
  QStringList names;
  // children() follows the order in which the controls were added, not where they lie on screen,
  // and the cast skips objects that are not widgets, such as a layout. Their places on screen are
  // checked by View2ToolBar.
  for (QObject* o : bar->children())
    if (auto* w = qobject_cast<QWidget*>(o)) names << w->objectName();
  EXPECT_EQ(names, QStringList({"tbLegend", "tbShowDetails", "tbReload", "tbCutIgnore", "tbIgnore",
                                "btFilter", "cbFilter", "btFilterAbout", "cbDd", "tbJournal",
                                "imCurTimeView"}));
  auto* cbFilter = panel.findChild<QComboBox*>("cbFilter");
  auto* cbDd = panel.findChild<QComboBox*>("cbDd");
  // These nine entries exist without a database. Compound filters come after them, from index 9
  // on, as the database test below relies on.
  EXPECT_EQ(cbFilter->count(), 9);
  EXPECT_EQ(cbDd->count(), 10);
  EXPECT_FALSE(cbFilter->isEnabled());
  EXPECT_FALSE(cbDd->isEnabled());
  // One click on the filter button enables both lists, which start disabled.
  panel.findChild<QToolButton*>("btFilter")->click();
  EXPECT_TRUE(cbFilter->isEnabled());
  EXPECT_TRUE(cbDd->isEnabled());
  EXPECT_EQ(panel.windowTitle(), Txt(101));
}

// The toolbar at the panel's narrowest width (which a half screen of 683
// gets too), a 1024 screen and a 1366 one: every control and the whole
// current-time image show, in their order, above the tiles.
class View2ToolBar : public View2Window, public ::testing::WithParamInterface<int> {};

TEST_P(View2ToolBar, NothingCoversAnotherOrLeavesThePanel) {
  TfView2 panel(dm_);
  panel.resize(GetParam(), 400);
  panel.show();
  // Lays the controls out now instead of at the next layout event, so the positions read below
  // belong to the new width.
  panel.layout()->activate();
  QCoreApplication::processEvents();
  // The minimum width wins over a smaller resize: 683 gives 725, while 1024 and 1366 are kept as
  // they are.
  ASSERT_EQ(panel.width(), std::max(725, GetParam()));
  auto* bar = panel.findChild<QWidget*>("ToolBar1");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(ToolBarItemsApart(*bar));
  // The bar sits inside plRight, so its own geometry is relative to that widget. mapTo brings it
  // into the panel's coordinates before it is compared with the panel's rectangle.
  const QRect barRect(bar->mapTo(&panel, QPoint(0, 0)), bar->size());
  EXPECT_TRUE(panel.rect().contains(barRect));
  EXPECT_LE(barRect.bottom(), panel.findChild<QWidget*>("gv")->geometry().top())
      << "the toolbar above the tiles";
  auto* time = panel.findChild<QWidget*>("imCurTimeView");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->size(), QSize(169, 24));
  EXPECT_TRUE(barRect.contains(QRect(time->mapTo(&panel, QPoint(0, 0)), time->size())));
  // In reading order: right of the one before on its row, or on a row below.
  const QWidget* before = nullptr;
  for (const char* name : {"tbLegend", "tbShowDetails", "tbReload", "tbCutIgnore", "tbIgnore",
                           "btFilter", "cbFilter", "cbDd", "tbJournal", "imCurTimeView"}) {
    auto* w = bar->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(w->isVisible()) << name;
    // QRect::right() is the last column inside the rectangle, so controls may touch but not
    // overlap: after one at x 0 with width 24, whose right() is 23, the next may start at 24. The
    // first control has nothing to be compared with.
    if (before != nullptr) {
      EXPECT_TRUE(w->x() > before->geometry().right() || w->y() > before->geometry().bottom())
          << name;
    }
    before = w;
  }
}

// The generator turns the width into a readable test name, such as Width683.
INSTANTIATE_TEST_SUITE_P(Widths, View2ToolBar, ::testing::Values(683, 725, 1024, 1366),
                         [](const auto& p) { return "Width" + std::to_string(p.param); });

TEST_F(View2Window, FactoryMakesThePanelForTheMainWindowsMessages) {
  // Starts from an empty register, so that a form registered by an earlier test cannot answer the
  // command.
  uForms::ClearRegistrations();
  RegisterView2Form(dm_);
  QWidget* form = nullptr;
  QString error;
  ASSERT_TRUE(uForms::ExecCmd("fView2", form, error)) << error.toStdString();
  // The register hands out the same form through the interface. What is set through IControlPanel
  // is read back below from the concrete TfView2.
  IControlPanel* panel = uForms::ControlPanel();
  ASSERT_NE(panel, nullptr);
  panel->SetFrameRate(10);
  panel->SetWarnBeforeLive(false);
  auto* view = dynamic_cast<TfView2*>(form);
  EXPECT_EQ(view->CameraFps, 10);
  EXPECT_FALSE(view->WarnBeforeLive);
  // The display settings switched two more slots on: 2 rows of icons.
  Globals().IconRows = 2;
  panel->ReProcessResolution();
  // A second row of icons adds 24 pixels to a tile: 64 with one row, 88 with two. The count is
  // read from Globals() when ReProcessResolution runs, so it has to be set before the call.
  EXPECT_EQ(view->TileGeometry().rowHeight, 88);
  Globals().IconRows = 1;
  panel->ReProcessResolution();
  EXPECT_EQ(view->TileGeometry().rowHeight, 64);
  // The form is held by the register and not by this test, so it is freed here, while the
  // fixture's dm_ that it was made with still exists.
  uForms::FreeForms();
  uForms::ClearRegistrations();
}

TEST_F(View2Window, DisplaySettingsPlaceShowAndHideTheRealPanel) {
  platform::testing::TempRoot root;
  Glb::InitGlobals(QString::fromStdString((root.path() / "camrelay_m").string()));
  TScriptedPrompter prompter;  // the history panel is not made yet: one error box
  setPrompter(&prompter);
  uForms::ClearRegistrations();
  RegisterView2Form(dm_);
  {
    // The inner block ends the main window before the forms are freed and before the prompter is
    // taken away.
    TfMain fMain(dm_);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The fifth to seventh fields are the top, width and height in percent of the screen, here 10,
    // 100 and 50, and the nineteenth is the frame rate, 9. The thirteenth and fourteenth switch on
    // the slots that need the second row of icons.
    fMain.CopyData(48, "1;0;1;0;10;100;50;0;0;0;0;0;1;1;0;0;0;0;9;0");
    auto* panel = dynamic_cast<TfView2*>(uForms::ControlPanelForm());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Whole-number percent: on a screen 1080 high the top is 10 * 1080 / 100 = 108.
    EXPECT_EQ(panel->pos(), QPoint(0, 10 * screen.height() / 100));
    EXPECT_EQ(panel->width(), std::max(725, screen.width()));
    EXPECT_EQ(panel->TileGeometry().rowHeight, 88) << "two rows of icons";
    EXPECT_EQ(panel->CameraFps, 9);
    EXPECT_FALSE(panel->WarnBeforeLive);
    // The same place, but with the third, thirteenth and fourteenth fields at 0 and the last two
    // left out. The panel hides and its tiles go back to one row, while settings missing from the
    // message keep their values.
    fMain.CopyData(48, "1;0;0;0;10;100;50;0;0;0;0;0;0;0;0;0;0;0");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->TileGeometry().rowHeight, 64);
    EXPECT_EQ(panel->CameraFps, 9) << "18 fields keep the frame rate";
    // The left half, narrower than the panel's least width: the panel keeps
    // to it, so that the panel beside it leaves its scroll bar in sight.
    fMain.CopyData(48, "1;0;1;0;0;50;100;0;0;0;0;0;1;1;0;0;0;0;9;0");
    // Compared with the bare half width, not with the larger of it and 725 as above.
    EXPECT_EQ(panel->geometry(), QRect(0, 0, screen.width() / 2, screen.height()));
    auto* grid = panel->findChild<QWidget*>("gv");
    ASSERT_NE(grid, nullptr);
    // The point mapped is one past the grid's last column, so equality still means that the whole
    // grid lies in the left half.
    EXPECT_LE(grid->mapTo(panel, QPoint(grid->width(), 0)).x(), screen.width() / 2);
  }
  uForms::FreeForms();
  uForms::ClearRegistrations();
  setPrompter(nullptr);
}

TEST_F(View2Window, LegendListsTheCategoriesWithThePanelsPictures) {
  const view2::TIconPictures pictures = view2::BuiltInPictures();
  TfLegend2 legend(pictures);
  EXPECT_EQ(legend.windowTitle(), Txt(154));
  ASSERT_EQ(legend.lbLegend()->count(), 11);
  EXPECT_EQ(legend.lbLegend()->item(0)->text(), Txt(143));
  // The lines do not follow the picture indexes: the first line shows active picture 8 and the
  // last one picture 4. A change to either order must keep the pairs together.
  EXPECT_EQ(legend.lbLegend()->item(0)->data(Qt::DecorationRole).value<QImage>(),
            pictures.active[8]);
  EXPECT_EQ(legend.lbLegend()->item(10)->data(Qt::DecorationRole).value<QImage>(),
            pictures.active[4]);
  ASSERT_EQ(legend.lbColors()->count(), 4);
  EXPECT_EQ(legend.lbColors()->item(3)->text(), Txt(160));
}

// A line's picture ends before its text, with a gap: a picture wider than
// the space is drawn narrower, keeping its shape; a smaller one as it is.
TEST_F(View2Window, LegendPicturesLeaveAGapBeforeTheirText) {
  struct Case {
    const char* name;
    QSize picture;
    QRect drawn;
  } cases[] = {
      {"state picture", {28, 18}, {4, 4, 22, 14}},
      {"category icon", {16, 16}, {4, 4, 16, 16}},
      {"as wide as the space", {22, 18}, {4, 4, 22, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The space for a picture is 22 wide and starts at 4,4. A picture of 28 x 18 is scaled by
    // 22/28, and 18 * 22 / 28 = 14.1 gives a height of 14. Widths of 16 and 22 fit and are not
    // scaled.
    const QRect drawn = TfLegend2::PictureRect(QRect(0, 0, 300, 26), c.picture);
    EXPECT_EQ(drawn, c.drawn);
    // right() + 1 is the first free column, 26 for the widest picture, so the text has to start at
    // 27 or later.
    EXPECT_LT(drawn.right() + 1, TfLegend2::kTextLeft);
  }
  // As the operator sees it: the swatch is there, and nothing of it lies in
  // the columns just before the caption.
  const view2::TIconPictures pictures = view2::BuiltInPictures();
  TfLegend2 legend(pictures);
  legend.show();
  QListWidget* colors = legend.lbColors();
  // The picture is taken of the viewport, because visualItemRect gives its rectangles in viewport
  // coordinates.
  const QImage shot = colors->viewport()->grab().toImage();
  const QColor base = colors->palette().base().color();
  for (int row = 0; row < colors->count(); ++row) {
    SCOPED_TRACE(row);
    const QRect line = colors->visualItemRect(colors->item(row));
    // Colours are compared as #rrggbb text, which leaves alpha out and makes a failure readable.
    auto colour = [&shot](int x, int y) { return shot.pixelColor(x, y).name().toStdString(); };
    // The point lies 8,7 inside a picture drawn at 4,4. At the scale of 22/28 that is about column
    // 10, row 9 of the source, and it is compared with the centre pixel 14,9, so the swatch must
    // have one colour across both.
    EXPECT_EQ(colour(line.left() + 12, line.top() + 11),
              pictures.states[size_t(row)].pixelColor(14, 9).name().toStdString());
    // Walks the columns between the picture's space and the text. The last column before the text
    // is left out, as the edge of a glyph may reach into it.
    for (int x = line.left() + TfLegend2::kPictureLeft + TfLegend2::kPictureWidth;
         x < line.left() + TfLegend2::kTextLeft - 1; ++x)
      for (int y = line.top(); y <= line.bottom(); ++y)
        ASSERT_EQ(colour(x, y), base.name().toStdString()) << "at " << x << "," << y;
  }
}

// Here dm_ is connected to the fixture's database, so a panel loads its tiles while it is being
// built.
class View2WindowDb : public ViewDatabase {};

TEST_F(View2WindowDb, TilesOfTheDatabaseAndCompoundFiltersAfter0x40E) {
  atm(1, "Alpha");
  atm(2, "Beta");
  // The open failure, its cause and its alarm all belong to object 2 and must be stored before the
  // panel is made, because the tiles are checked right after the constructor.
  const int fa = failure(2, -30, kOpen);
  const int fc = cause(fa, 2, 3, -30, kOpen);
  alarm(2, 3, fc, -30, kOpen);
  TfView2 panel(dm_);
  ASSERT_EQ(panel.Logic().Tiles().size(), 2u);
  EXPECT_GT(panel.Logic().Tiles()[1].Cause3, 0);
  auto* cbFilter = panel.findChild<QComboBox*>("cbFilter");
  // A choice is made before the list is refilled, so the check below shows that the refill keeps
  // it.
  cbFilter->setCurrentIndex(4);
  exec("insert into compound_filter (filtername) values ('Long'), ('Night')");
  // The message is posted and handled only when events run, hence the wait. Nine built-in entries
  // and two new ones make 11, with Long at index 9.
  PostWinMessage(&panel, WinMsg::kFiltersChanged);
  ASSERT_TRUE(waitFor([&] { return cbFilter->count() == 11; }));
  EXPECT_EQ(cbFilter->itemText(9), "Long");
  EXPECT_EQ(cbFilter->currentIndex(), 4);
  // The panel learns of the third object only through the debounced reload, shortened to 20 ms for
  // the test.
  atm(3, "Gamma");
  panel.SetReloadInterval(20);
  panel.RestartReload();
  ASSERT_TRUE(waitFor([&] { return panel.Logic().Tiles().size() == 3; }));
}

// The time picture in each language: the month in the language's words, the
// whole text inside the 169 x 24 picture for the longest month names.
TEST(View2TimePicture, ShowsTheWholeTextInTheLanguagesWords) {
  struct Case {
    const char* language;
    const char* december;
  } cases[] = {{"ru-RU", "дек."}, {"en-US", "Dec"}};
  for (const Case& c : cases) {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/" + QString(c.language),
                                    true));
    const QString december = TView2Logic::TimeTextOf(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)));
    EXPECT_TRUE(december.contains(QString::fromUtf8(c.december))) << december.toStdString();
    // Day 28 exists in each month, and with two-digit hours, minutes and seconds only the month's
    // name changes the length of the text much.
    for (int month = 1; month <= 12; ++month) {
      const QString text = TView2Logic::TimeTextOf(QDateTime(QDate(2026, month, 28), QTime(23, 58, 58)));
      QImage clean(169, 24, QImage::Format_ARGB32);
      clean.fill(Qt::white);
      QFont font;
      font.setPointSize(TView2Logic::TimeFontSize(font, text, clean.width()));
      // Ten pixels of the width are set aside, so the text itself may take at most 159 of the 169.
      EXPECT_LE(10 + QFontMetrics(font).horizontalAdvance(text), clean.width())
          << c.language << " " << text.toStdString();
      // Nothing drawn in the last column: the text ends inside the picture.
      const QImage drawn = TView2Logic::DrawTimePicture(clean, text);
      // The background is pure white, so a pixel of another colour in column 168 means that the
      // text runs into the picture's edge.
      bool inkAtEdge = false;
      for (int y = 0; y < drawn.height(); ++y)
        inkAtEdge = inkAtEdge || drawn.pixel(drawn.width() - 1, y) != QColor(Qt::white).rgb();
      EXPECT_FALSE(inkAtEdge) << c.language << " " << text.toStdString();
      // Without this an empty picture would pass the edge check.
      EXPECT_NE(drawn, clean);
    }
  }
  setI18n(nullptr);
}

// The database server goes away under a running panel and comes back.
TEST(View2LostServer, ALoadLogsTheDriversMessageAndTheBrokenConnectionIsSeen) {
  setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
  platform::testing::TempRoot root;
  QTemporaryDir dir;
  Glb::InitGlobals(dir.filePath("camrelay_m.exe"));
  TScriptedPrompter prompter;
  setPrompter(&prompter);
  // Reads the log files afresh on each call, so that two calls can be compared to see whether
  // anything was logged in between.
  auto logText = [&dir] {
    QString text;
    for (const QString& name : QDir(dir.path()).entryList({"*.log"}, QDir::Files)) {
      QFile f(dir.filePath(name));
      if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
  };

  // The test stops and starts its server, so it needs one that other tests do not use. Server,
  // database and connection are declared in this order to be destroyed in reverse.
  platform::testing::TPrivateServer server;
  ASSERT_TRUE(server.ok()) << server.error().toStdString();
  TScratchDatabase database("lostserver", server.connectionString());
  ASSERT_TRUE(database.ok());
  TdmBase dm;
  QString error;
  ASSERT_TRUE(dm.Open(database.connectionString(), &error)) << error.toStdString();
  {
    TfView2 panel(dm);
    // The load during construction met a running server and left no such line, so the one found
    // later comes from UpdateView after the stop.
    EXPECT_FALSE(logText().contains("TfView2.LoadObj"));

    ASSERT_TRUE(server.stop()) << server.error().toStdString();
    panel.UpdateView();
    const QString log = logText();
    // The searched text is 16 characters long, so at + 16 is where the driver's message begins.
    const qsizetype at = log.indexOf("TfView2.LoadObj:");
    ASSERT_NE(at, -1) << log.toStdString();
    // The line goes on with the driver's own words.
    EXPECT_GT(log.mid(at + 16).trimmed().size(), 10) << log.toStdString();
    EXPECT_TRUE(prompter.asked().empty()) << "a panel load tells the log only";

    // ConnectionBroken notices the lost server, shows one message with the given text added to it,
    // and leaves the connection closed.
    EXPECT_TRUE(dm.ConnectionBroken("extra"));
    EXPECT_EQ(prompter.messageTexts(), QStringList{Txt(191) + "extra"});
    EXPECT_FALSE(dm.IsOpen());

    // The server runs again, but nothing has reopened dm, so the panel still has no connection to
    // load through.
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const QString before = logText();
    panel.UpdateView();
    EXPECT_EQ(logText(), before) << "without a connection a load does nothing";
  }
  setPrompter(nullptr);
  setI18n(nullptr);
}
