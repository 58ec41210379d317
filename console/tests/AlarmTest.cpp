// The alarm journal window where the operator uses it, offscreen, against a
// console database: each button, cell click and message as an action and
// its effect; the control panel's click on a lit icon and its journal
// button; the journal made by name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>

#include "OperatorHand.h"
#include "ViewDatabase.h"
#include "ToolBarItems.h"
#include "WaitFor.h"
#include "testing/TempRoot.h"
#include "grid/BandedView.h"
#include "grid/MemoPopup.h"
#include "uAlarm.h"
#include "uAlarmLogic.h"
#include "uForms.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMessages.h"
#include "uPrompter.h"
#include "uTileGrid.h"
#include "uView2.h"
#include "ui18n.h"
#include "uView2Logic.h"
#include "uView2Paint.h"

namespace {

class AlarmWindow : public ViewDatabase {
 public:
  // A machine of the test's own: a journal layout stored by another test
  // would give the columns their widths.
  platform::testing::TempRoot root_;
  using ViewDatabase::scalar;
  void run(const QString& sql) { exec(sql); }
  // 1003 open alarms of today, a second apart.
  void alarms1000() {
    exec("insert into fail_atm_alarm (date, ac_id, c_id, fc_id) select"
         " date_trunc('day', localtimestamp) + make_interval(secs => g.i), 1, 16, 7"
         " from generate_series(0, 1002) as g(i)");
  }
  void SetUp() override {
    ViewDatabase::SetUp();
    if (HasFatalFailure()) return;
    setPrompter(&prompter_);
    Globals().CommentRequired = true;
    Globals().PersonName = "Петров И.И.";
    atm(1, "Alpha");
    atm(2, "Beta");
    const int fc = cause(failure(1, -50, kOpen), 1, 16, -50, kOpen);
    accepted_ = scalar("insert into fail_atm_alarm (date, closedate, ac_id, c_id, fc_id, username)"
                       " values (" + ts(-40) + ", " + ts(-35) + ", 1, 16, " + QString::number(fc) + ", 'First')"
                       " returning faa_id").toInt();
    first_ = alarm(1, 16, fc, -30, kOpen);
    second_ = alarm(1, 16, fc, -20, kOpen);
    alarm(2, 16, 8, -10, kOpen);
  }
  void TearDown() override {
    setPrompter(nullptr);
    Globals().CommentRequired = false;
    Globals().PersonName = "Admin";
    ViewDatabase::TearDown();
  }

  // The panel's journal of object 1's access-control alarms.
  std::unique_ptr<TfAlarm> journal() {
    auto j = std::make_unique<TfAlarm>(dm_);
    j->setWindowFlag(Qt::Window);
    j->resize(900, 400);
    EXPECT_TRUE(j->SetupForObject(1, at(-60), "c_id=16"));
    j->show();
    return j;
  }
  QString closedBy(int faa) {
    return scalar("select coalesce(username, '') from fail_atm_alarm where faa_id = " +
                  QString::number(faa)).toString();
  }
  void type(TfAlarm& j, const QString& text) {
    auto* memo = j.findChild<QPlainTextEdit*>("cxMemoComment");
    memo->setPlainText(text);
  }
  int rows(TfAlarm& j) { return j.logic().qRef().recordCount(); }
  // The panels to come show the icon of the access-control alarms
  // (category 6).
  void showAccessIcons() {
    Globals().IconSlots = view2::InitialSlots();
    Globals().IconSlots[5].visible = true;
    Globals().IconColumns = 4;
    Globals().IconRows = 2;
  }
  void showPanel(TfView2& panel) {
    panel.show();
    ASSERT_TRUE(waitFor([&] { return panel.isVisible(); }));
    QCoreApplication::processEvents();
  }
  // The point of the first tile's access-control icon in the panel's grid;
  // null when there is none.
  QPoint accessIcon(TfView2& panel) {
    const QRect tile = panel.Grid()->CellRect(0, 0);
    for (int y = tile.top(); y <= tile.bottom(); ++y)
      for (int x = tile.left() + 1; x <= tile.right(); ++x)
        if (view2::GetTypeGrAlarm(Globals().IconSlots,
                                  view2::HitIcon(panel.TileGeometry(), 4, 2, tile, x, y)) == 6)
          return QPoint(x, y);
    return {};
  }

  TScriptedPrompter prompter_;
  int accepted_ = 0, first_ = 0, second_ = 0;
};

struct TActionCase {
  const char* name;
  std::function<void(AlarmWindow&, TfAlarm&)> action;
  std::function<void(AlarmWindow&, TfAlarm&)> effect;
};

void PrintTo(const TActionCase& c, std::ostream* os) { *os << c.name; }

class AlarmWindowActions : public AlarmWindow, public ::testing::WithParamInterface<TActionCase> {};

TEST_P(AlarmWindowActions, HaveTheirEffect) {
  const auto j = journal();
  ASSERT_TRUE(waitFor([&] { return j->isVisible(); }));
  GetParam().action(*this, *j);
  // Posted messages run.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  GetParam().effect(*this, *j);
}

const TActionCase kActions[] = {
    {"TheAcceptCellAcceptsTheAlarmWithTheComment",
     [](AlarmWindow& t, TfAlarm& j) {
       t.type(j, "checked, it's the door");
       clickCell(j, t.second_, "isClose");
     },
     [](AlarmWindow& t, TfAlarm& j) {
       EXPECT_EQ(t.closedBy(t.second_), "Петров И.И.");
       EXPECT_EQ(t.scalar("select comment from fail_atm_alarm where faa_id = " +
                          QString::number(t.second_)).toString(),
                 "checked, it's the door");
       EXPECT_EQ(t.closedBy(t.first_), "");
       // The row stays, showing its new values; its comment box goes.
       EXPECT_EQ(t.rows(j), 3);
       EXPECT_FALSE(j.findChild<QPlainTextEdit*>("cxMemoComment")->isVisible());
       // Its acceptance date and comment show whole while the grid has room.
       EXPECT_TRUE(HeaderCaptionsWhole(*j.gv()));
     }},
    {"AnotherCellDoesNotAccept",
     [](AlarmWindow& t, TfAlarm& j) {
       t.type(j, "x");
       clickCell(j, t.second_, "CauseName");
     },
     [](AlarmWindow& t, TfAlarm&) { EXPECT_EQ(t.closedBy(t.second_), ""); }},
    {"AnEmptyCommentWhenRequiredIsRefusedWith193",
     [](AlarmWindow& t, TfAlarm& j) { clickCell(j, t.second_, "isClose"); },
     [](AlarmWindow& t, TfAlarm&) {
       EXPECT_EQ(t.prompter_.messageTexts(), QStringList{Txt(193)});
       EXPECT_EQ(t.closedBy(t.second_), "");
     }},
    {"AnAlarmAcceptedElsewhereIsTold236",
     [](AlarmWindow& t, TfAlarm& j) {
       t.run("update fail_atm_alarm set closedate = localtimestamp, username = 'Other'");
       t.type(j, "late");
       clickCell(j, t.second_, "isClose");
     },
     [](AlarmWindow& t, TfAlarm& j) {
       EXPECT_EQ(t.prompter_.messageTexts(), QStringList{Txt(236)});
       EXPECT_EQ(t.closedBy(t.second_), "Other");
       // Reread: the journal shows it accepted now.
       const int record = j.logic().qRef().locate({t.second_});
       EXPECT_TRUE(j.logic().qRef().originalValue(record, "isClose").toBool());
     }},
    {"AcceptSelectedStaysOffForABlankComment",
     [](AlarmWindow& t, TfAlarm& j) {
       j.findChild<QAction*>("actSelectAllRecords")->trigger();
       t.type(j, "   ");
     },
     [](AlarmWindow&, TfAlarm& j) {
       EXPECT_FALSE(j.findChild<QPushButton*>("btnCloseSelected")->isEnabled());
     }},
    {"AcceptSelectedAcceptsEverySelectedOpenAlarm",
     [](AlarmWindow& t, TfAlarm& j) {
       j.findChild<QAction*>("actSelectAllRecords")->trigger();
       t.type(j, "all seen");
       QTest::mouseClick(j.findChild<QPushButton*>("btnCloseSelected"), Qt::LeftButton);
     },
     [](AlarmWindow& t, TfAlarm&) {
       EXPECT_EQ(t.closedBy(t.first_), "Петров И.И.");
       EXPECT_EQ(t.closedBy(t.second_), "Петров И.И.");
       EXPECT_EQ(t.closedBy(t.accepted_), "First");
       EXPECT_TRUE(t.prompter_.messageTexts().isEmpty());
     }},
    {"TheCommentCellOpensItsWholeCommentInAMemoPopUp",
     [](AlarmWindow& t, TfAlarm& j) {
       t.run("update fail_atm_alarm set comment = E'door open\\nguard called' where faa_id = " +
             QString::number(t.first_));
       j.Reopen();
       clickCell(j, t.first_, "Comment");
     },
     [](AlarmWindow&, TfAlarm& j) {
       platform::grid::MemoPopup* popup = j.CommentPopup();
       ASSERT_NE(popup, nullptr);
       EXPECT_EQ(popup->text(), "door open\nguard called");
       EXPECT_TRUE(popup->isReadOnly());
       // Reading the comment accepts nothing.
       EXPECT_TRUE(j.logic().qRef().isBrowse());
     }},
    {"AnotherCellOpensNoMemoPopUp",
     [](AlarmWindow& t, TfAlarm& j) { clickCell(j, t.first_, "CauseName"); },
     [](AlarmWindow&, TfAlarm& j) { EXPECT_EQ(j.CommentPopup(), nullptr); }},
    {"Message0x419ShowsAStayOnTopJournalAsAWindowAboveTheOthers",
     [](AlarmWindow&, TfAlarm& j) {
       j.SetStayOnTop(true);
       j.hide();
       PostWinMessage(&j, TfAlarm::kMsgShowAlarm, 0);
     },
     [](AlarmWindow&, TfAlarm& j) {
       EXPECT_TRUE(j.isVisible());
       EXPECT_TRUE(j.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
       EXPECT_TRUE(j.findChild<QCheckBox*>("cbStayOnTop")->isChecked());
     }},
    {"Message0x419WithAnAlarmIdIsIgnored",
     [](AlarmWindow&, TfAlarm& j) { PostWinMessage(&j, TfAlarm::kMsgShowAlarm, 17); },
     [](AlarmWindow& t, TfAlarm& j) {
       EXPECT_EQ(t.rows(j), 3);
       EXPECT_FALSE(j.Alarms().NotAccepted);
     }},
    {"Message0x419WithZeroShowsTheOpenAlarmsOnTheLast",
     [](AlarmWindow&, TfAlarm& j) { PostWinMessage(&j, TfAlarm::kMsgShowAlarm, 0); },
     [](AlarmWindow& t, TfAlarm& j) {
       EXPECT_TRUE(j.findChild<QCheckBox*>("cbNotClose")->isChecked());
       // Every open alarm of the object's causes, the object's own filter kept.
       EXPECT_EQ(t.rows(j), 2);
       EXPECT_EQ(j.logic().qRef().current(), 1);
     }},
    {"Message0x466DropsTheObject",
     [](AlarmWindow&, TfAlarm& j) { PostWinMessage(&j, WinMsg::kMsg466); },
     [](AlarmWindow& t, TfAlarm& j) {
       EXPECT_TRUE(j.Alarms().ObjectFilter.isEmpty());
       EXPECT_EQ(t.rows(j), 3);  // object 2's open alarm joins, accepted ones go
     }},
    {"TheAcceptColumnsHeaderDoesNotSort",
     [](AlarmWindow&, TfAlarm& j) {
       clickHeader(*j.gv(), j.logic().gv().columnIndex("isClose"));
     },
     [](AlarmWindow&, TfAlarm& j) {
       EXPECT_FALSE(j.logic().gv().sortedBy(j.logic().gv().columnIndex("isClose")));
       // Another column's header still sorts.
       clickHeader(*j.gv(), j.logic().gv().columnIndex("CauseName"));
       EXPECT_EQ(j.logic().gv().sortColumn(), j.logic().gv().columnIndex("CauseName"));
     }},
    {"TheJournalOfAllObjectsHidesTheAcceptControls",
     [](AlarmWindow& t, TfAlarm& j) {
       t.run("update fail_atm_alarm set date = localtimestamp where faa_id = " +
             QString::number(t.second_));
       j.SetupJournal();
       t.type(j, "x");
       clickCell(j, t.second_, "isClose");
     },
     [](AlarmWindow& t, TfAlarm& j) {
       EXPECT_FALSE(j.findChild<QPlainTextEdit*>("cxMemoComment")->isVisible());
       EXPECT_FALSE(j.findChild<QPushButton*>("btnCloseSelected")->isVisible());
       EXPECT_EQ(t.closedBy(t.second_), "");
     }},
};

INSTANTIATE_TEST_SUITE_P(Journal, AlarmWindowActions, ::testing::ValuesIn(kActions),
                         [](const ::testing::TestParamInfo<TActionCase>& p) {
                           return std::string(p.param.name);
                         });

// The journal of one object: no caption under its filter mark, and neither
// captions nor cells cut while the grid has room.
// Grouped by date with the group of one open alarm shut: "select all rows"
// takes the alarms in sight, and "accept selected" accepts only those.
// Tab in the comment moves on to the next control, as in every memo, and
// types nothing into the comment that the accept stores.
TEST_F(AlarmWindow, TabInTheCommentMovesOnAndTypesNothing) {
  const auto j = journal();
  auto* memo = j->findChild<QPlainTextEdit*>("cxMemoComment");
  ASSERT_NE(memo, nullptr);
  ASSERT_TRUE(waitFor([&] { return memo->isVisible(); }));
  QApplication::setActiveWindow(j.get());
  memo->setFocus();
  ASSERT_TRUE(waitFor([&] { return memo->hasFocus(); }));
  QTest::keyClicks(memo, "Seen");
  QTest::keyClick(memo, Qt::Key_Tab);
  EXPECT_EQ(memo->toPlainText().toStdString(), "Seen");
  EXPECT_FALSE(memo->hasFocus());
}

TEST_F(AlarmWindow, SelectAllWithAShutGroupTakesOnlyTheAlarmsInSight) {
  const auto j = journal();
  ASSERT_TRUE(waitFor([&] { return j->isVisible(); }));
  platform::grid::BandedModel& m = j->logic().gv();
  m.setGroupColumns({m.columnIndex("date")});
  const int row = m.rowOfRecord(j->logic().qRef().locate({first_}));
  ASSERT_GT(row, 0);
  ASSERT_EQ(m.row(row - 1).kind, platform::grid::BandedModel::Row::Group);
  j->gv()->toggleGroup(row - 1);
  ASSERT_LT(m.rowOfRecord(j->logic().qRef().locate({first_})), 0);
  j->findChild<QAction*>("actSelectAllRecords")->trigger();
  EXPECT_EQ(m.selectedRecords().size(), 2u) << "the accepted alarm and the second";
  type(*j, "seen");
  QTest::mouseClick(j->findChild<QPushButton*>("btnCloseSelected"), Qt::LeftButton);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(closedBy(first_), "") << "shut in its group";
  EXPECT_EQ(closedBy(second_), "Петров И.И.");
  EXPECT_EQ(closedBy(accepted_), "First");
  EXPECT_TRUE(prompter_.messageTexts().isEmpty());
}

TEST_F(AlarmWindow, CaptionsAndCellsShowWholeWhileTheGridHasRoom) {
  const auto j = journal();
  ASSERT_TRUE(waitFor([&] { return j->isVisible() && rows(*j) > 0; }));
  EXPECT_TRUE(HeaderCaptionsWhole(*j->gv()));
  // Wider, the room is spread over the columns.
  j->resize(1300, 400);
  QCoreApplication::processEvents();
  EXPECT_TRUE(HeaderCaptionsWhole(*j->gv()));
}

TEST_F(AlarmWindow, TheJournalsStartDateChangesOnlyThroughItsCalendar) {
  const auto j = journal();
  j->SetupJournal();
  auto* edit = j->findChild<QDateTimeEdit*>("cxDateEdit");
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(waitFor([&] { return edit->isVisible(); }));
  const QDate today = QDate::currentDate();
  ASSERT_GT(today, at(0).date()) << "the alarms lie before today";
  EXPECT_EQ(rows(*j), 0);
  tryToChangeWithoutCalendar(edit);
  QCoreApplication::processEvents();
  EXPECT_EQ(edit->date(), today);
  EXPECT_EQ(j->Alarms().StartDate, today);
  // The operator opens the calendar, turns to the alarms' month and picks
  // its 15th: the journal opens once from that day.
  ASSERT_TRUE(openCalendar(edit));
  edit->calendarWidget()->setCurrentPage(at(0).date().year(), at(0).date().month());
  ASSERT_TRUE(clickDay(edit, 15));
  QCoreApplication::processEvents();
  const QDate picked(at(0).date().year(), at(0).date().month(), 15);
  EXPECT_FALSE(edit->calendarWidget()->isVisible());
  EXPECT_EQ(edit->date(), picked);
  EXPECT_EQ(j->Alarms().StartDate, picked);
  EXPECT_EQ(rows(*j), 4);
}

TEST_F(AlarmWindow, TheCountPanelSays183UntilRowsAreCounted) {
  // A language whose two count captions differ tells them apart.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile in(ZRN_LANGUAGES_FOLDER "/ru-RU/camrelay_m.resources.dll");
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QStringList lines = QString::fromUtf8(in.readAll()).split('\n');
  for (QString& line : lines)
    if (line.startsWith("183\t")) line = "183\tAlarms";
  QFile out(dir.filePath("camrelay_m.resources.dll"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(lines.join('\n').toUtf8());
  out.close();
  setI18n(std::make_unique<Ti18n>("camrelay_m", dir.path(), true));
  QString caption;
  {
    TfAlarm j(dm_);
    caption = j.findChild<QLabel*>("plTopLeft")->text();
  }
  setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
  EXPECT_EQ(caption, "Alarms");
}

TEST_F(AlarmWindow, WithoutAlarmsSinceTheStartItSays182AndDoesNotStayOpen) {
  TfAlarm j(dm_);
  j.setWindowFlag(Qt::Window);
  EXPECT_FALSE(j.SetupForObject(2, at(-5), "c_id=16"));
  EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(182)});
  j.ShowModal();
  EXPECT_FALSE(j.isVisible());
}

TEST_F(AlarmWindow, PagesForwardAndBackWithTheButtons) {
  alarms1000();
  TfAlarm j(dm_);
  j.setWindowFlag(Qt::Window);
  j.SetupJournal();
  j.show();
  ASSERT_TRUE(waitFor([&] { return j.isVisible(); }));
  j.Alarms().Activated();
  j.NextPage();
  auto* next = j.findChild<QPushButton*>("btNext");
  auto* prev = j.findChild<QPushButton*>("btPrev");
  EXPECT_TRUE(prev->isVisible());
  EXPECT_FALSE(next->isVisible());
  QTest::mouseClick(prev, Qt::LeftButton);
  EXPECT_EQ(j.logic().qRef().recordCount(), 1000);
  EXPECT_TRUE(next->isVisible());
}

// The control panel: a click on the lit access-control icon opens the
// journal of that object and category; accepting there turns the icon to
// answered; the toolbar button opens the journal of all objects.
TEST_F(AlarmWindow, ThePanelsIconOpensItsJournalAndTheTileIsAnsweredAfter) {
  showAccessIcons();
  TfView2 panel(dm_);
  panel.resize(800, 400);
  showPanel(panel);
  ASSERT_GT(panel.Logic().Tiles()[0].SKD, 0);
  TTileGrid* grid = panel.Grid();
  const QPoint icon = accessIcon(panel);
  ASSERT_FALSE(icon.isNull());
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* j = dynamic_cast<TfAlarm*>(panel.findChild<QWidget*>("fAlarm"));
    if (j == nullptr) return;
    shown = j->isVisible();
    j->findChild<QAction*>("actSelectAllRecords")->trigger();
    type(*j, "seen from the panel");
    j->AcceptSelected();
    QCoreApplication::processEvents();
    j->close();
  });
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, icon);
  EXPECT_TRUE(shown);
  EXPECT_EQ(closedBy(first_), "Петров И.И.");
  EXPECT_LT(panel.Logic().Tiles()[0].SKD, 0);
  bool journalMode = false;
  QTimer::singleShot(0, [&] {
    auto* j = dynamic_cast<TfAlarm*>(panel.findChild<QWidget*>("fAlarm"));
    if (j == nullptr) return;
    journalMode = j->Alarms().JournalMode;
    j->close();
  });
  QTest::mouseClick(panel.findChild<QToolButton*>("tbJournal"), Qt::LeftButton);
  EXPECT_TRUE(journalMode);
}

// The panel's journals, of an object (its icon) and of every object (the
// toolbar button), open inside the screen, frame and all, wherever the
// panel stands.
TEST_F(AlarmWindow, ThePanelsJournalsOpenInsideTheScreen) {
  showAccessIcons();
  TfView2 panel(dm_);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  panel.resize(area.width() / 2, area.height() / 2);
  panel.move(area.center());
  showPanel(panel);
  ASSERT_TRUE(waitFor([&] { return panel.windowHandle()->isExposed(); }));
  QCoreApplication::processEvents();
  const struct {
    const char* name;
    std::function<void()> open;
  } cases[] = {
      {"ByTheIcon",
       [&] { QTest::mouseClick(panel.Grid()->viewport(), Qt::LeftButton, {}, accessIcon(panel)); }},
      {"ByTheButton",
       [&] { QTest::mouseClick(panel.findChild<QToolButton*>("tbJournal"), Qt::LeftButton); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QRect frame;
    QTimer::singleShot(0, [&] {
      auto* j = dynamic_cast<TfAlarm*>(panel.findChild<QWidget*>("fAlarm"));
      if (j == nullptr || !j->isVisible()) return;
      waitFor([&] { return j->windowHandle() != nullptr && j->windowHandle()->isExposed(); });
      QCoreApplication::processEvents();
      frame = j->frameGeometry();
      j->close();
    });
    c.open();
    ASSERT_FALSE(frame.isNull()) << "the journal opened";
    EXPECT_TRUE(area.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  }
}

// The journal made by name, in the main window's MDI area: stay-on-top
// takes it out into a window of the main window's; off again, it goes back
// into the area. (The offscreen platform cannot put a maximised window off
// the screen: the place rule is the logic's test.)
TEST_F(AlarmWindow, StayOnTopTakesTheJournalOutOfTheMdiAreaAndBack) {
  QMainWindow main;
  auto* area = new QMdiArea(&main);
  main.setCentralWidget(area);
  main.resize(1000, 700);
  main.show();
  const auto owned = std::make_unique<TfAlarm>(dm_);
  TfAlarm* j = owned.get();
  PostWinMessage(j, WinMsg::kMsg466);
  QCoreApplication::processEvents();
  Glb::ShowAsMDIChild(j);
  ASSERT_NE(qobject_cast<QMdiSubWindow*>(j->parentWidget()), nullptr);
  j->SetStayOnTop(true);
  PostWinMessage(j, TfAlarm::kMsgShowAlarm, 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(j->isWindow());
  EXPECT_EQ(j->parentWidget(), &main);
  EXPECT_TRUE(j->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(area->subWindowList().isEmpty());
  j->SetStayOnTop(false);
  Glb::ShowAsMDIChild(j);
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(j->parentWidget()), nullptr);
  EXPECT_FALSE(j->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(j->findChild<QCheckBox*>("cbStayOnTop")->isChecked());
}

TEST_F(AlarmWindow, ByNameTheJournalIsReadOnlyAndShowsTheOpenAlarms) {
  uForms::ClearRegistrations();
  RegisterAlarmForm(dm_);
  QWidget* made = nullptr;
  QString error;
  ASSERT_TRUE(uForms::ExecCmd("fAlarm", made, error)) << error.toStdString();
  auto* j = dynamic_cast<TfAlarm*>(made);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(uForms::AlarmJournalForm(), made);
  PostWinMessage(j, WinMsg::kMsg466);
  QCoreApplication::processEvents();
  EXPECT_TRUE(j->IsReadOnly(QString()));
  EXPECT_EQ(j->logic().qRef().recordCount(), 3);
  uForms::FreeForms();
  uForms::ClearRegistrations();
}

// The main window, shown and active as the operator works in it, whose
// form factory knows the journal.
class AlarmInMainWindow : public AlarmWindow {
 public:
  void SetUp() override {
    AlarmWindow::SetUp();
    if (HasFatalFailure()) return;
    uForms::ClearRegistrations();
    RegisterAlarmForm(dm_);
    main_ = std::make_unique<TfMain>(dm_);
    main_->setStartFailed(false);
    main_->resize(1000, 700);
    main_->show();
    QApplication::setActiveWindow(main_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  }
  void TearDown() override {
    main_.reset();
    uForms::ClearRegistrations();
    AlarmWindow::TearDown();
  }
  // The journal opened by name, in the main window's MDI area.
  TfAlarm* openByName() {
    auto* j = dynamic_cast<TfAlarm*>(main_->FindFormByName("fAlarm", true));
    EXPECT_NE(j, nullptr);
    if (j != nullptr) {
      EXPECT_NE(qobject_cast<QMdiSubWindow*>(j->parentWidget()), nullptr);
    }
    return j;
  }

  std::unique_ptr<TfMain> main_;
};

// Opened by name the journal lives in the main window's MDI area, where
// its area, not the window system, activates it: a full page still offers
// the next one and takes its first date as the border.
TEST_F(AlarmInMainWindow, AFullPageOffersTheNextOne) {
  alarms1000();
  TfAlarm* j = openByName();
  ASSERT_NE(j, nullptr);
  auto* next = j->findChild<QPushButton*>("btNext");
  EXPECT_TRUE(waitFor([&] { return next->isVisible(); }));
  EXPECT_EQ(j->logic().qRef().recordCount(), 1000);
  EXPECT_TRUE(j->Alarms().PageBorder.isValid());
}

// Back in the journal from another window of the main window, a page that
// filled up meanwhile offers the next one.
TEST_F(AlarmInMainWindow, ActivatedAgainAPageFilledMeanwhileOffersTheNextOne) {
  TfAlarm* j = openByName();
  ASSERT_NE(j, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(j->parentWidget());
  ASSERT_NE(sub, nullptr);
  auto* next = j->findChild<QPushButton*>("btNext");
  EXPECT_FALSE(next->isVisible());
  QMdiArea* area = sub->mdiArea();
  QMdiSubWindow* other = area->addSubWindow(new QWidget);
  other->show();
  area->setActiveSubWindow(other);
  alarms1000();
  j->RefreshJournal();
  ASSERT_EQ(j->logic().qRef().recordCount(), 1000);
  area->setActiveSubWindow(sub);
  EXPECT_TRUE(waitFor([&] { return next->isVisible(); }));
}

}  // namespace
