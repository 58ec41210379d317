// The program's end as the platform asks for it: with the application's
// loop running, both panels up and a window of the operator's open (the
// control panel's journals, its video data window and object card, a
// journal on top outside the main window, a box, a range dialog asked
// until answered, a list window with an edit not posted, Выход's question
// about it), a posted 0xBD0 ends the loop; nothing more is asked and the
// edit is not written.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "OperatorHand.h"
#include "TestForms.h"
#include "ViewDatabase.h"
#include "WaitFor.h"
#include "grid/BandedView.h"
#include "testing/TempRoot.h"
#include "uAlarm.h"
#include "uAlarmLogic.h"
#include "uDateDlgEx.h"
#include "uFailCount.h"
#include "uFormat.h"
#include "uForms.h"
#include "uMain.h"
#include "uMessages.h"
#include "uRef.h"
#include "uShowDetails.h"
#include "uTileGrid.h"
#include "uVideodata.h"
#include "uView.h"
#include "uView2.h"
#include "uView2Logic.h"
#include "uView2Paint.h"

namespace {

// A box the operator leaves open: its loop is a box's, and only the
// program's end ends it unanswered (Cancel, as a box closed without a
// button answers).
class TOpenBoxPrompter : public TScriptedPrompter {
 public:
  TModalResult message(TMsgKind kind, const QString& text, int buttons) override {
    TScriptedPrompter::message(kind, text, buttons);
    QEventLoop box;
    open_ = true;
    box.exec();
    open_ = false;
    return TModalResult::Cancel;
  }
  bool open() const { return open_; }

 private:
  bool open_ = false;
};

// Ends the test program when a case hangs: a question asked again at once
// runs no events, so no timer of this thread could end it.
class THangWatch {
 public:
  explicit THangWatch(std::string name)
      : thread_([this, name = std::move(name)] {
          std::unique_lock lock(mutex_);
          if (!ended_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) {
            std::fprintf(stderr, "the program's end hangs: %s\n", name.c_str());
            std::_Exit(1);
          }
        }) {}
  ~THangWatch() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

template <class Form>
Form* shownWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = dynamic_cast<Form*>(w); f != nullptr && f->isVisible()) return f;
  return nullptr;
}

class ProgramEnd;

struct TEndCase {
  const char* name;
  // What the operator does, in the application's loop; it may stay in a
  // window's loop until the end.
  std::function<void(ProgramEnd&)> open;
  // Whether the window is open: the shutdown is posted then.
  std::function<bool(ProgramEnd&)> isOpen;
  std::function<QString()> asked;  // the text of the box asked before the end
  // Checked once the windows are freed.
  std::function<void(ProgramEnd&)> after;
};

void PrintTo(const TEndCase& c, std::ostream* os) { *os << c.name; }

class ProgramEnd : public ViewDatabase, public ::testing::WithParamInterface<TEndCase> {
 public:
  void SetUp() override {
    ViewDatabase::SetUp();
    if (HasFatalFailure()) return;
    setPrompter(&box_);
    Globals().PersonName = "Петров И.И.";
    Globals().IconSlots = view2::InitialSlots();
    Globals().IconSlots[5].visible = true;  // access control (category 6)
    Globals().IconColumns = 4;
    Globals().IconRows = 2;
    atm(1, "Alpha");
    const int fc = cause(failure(1, -50, kOpen), 1, 16, -50, kOpen);
    alarm_ = alarm(1, 16, fc, -30, kOpen);
    exec("delete from atm_model; insert into atm_model (am_id, name) values (1, 'Alpha')");
    uForms::ClearRegistrations();
    RegisterView2Form(dm_);
    RegisterViewForm(dm_);
    RegisterAlarmForm(dm_);
    RegisterReferenceForms(dm_);
    RegisterFailCountForm(dm_);
    main_ = std::make_unique<TfMain>(dm_);
    main_->setStartFailed(false);
    main_->resize(1000, 700);
    main_->show();
    // Both panels, each a window of its own as the display settings show them.
    panel_ = dynamic_cast<TfView2*>(main_->FindFormByName("fView2", false));
    auto* history = dynamic_cast<TfView*>(main_->FindFormByName("fView", false));
    ASSERT_NE(panel_, nullptr);
    ASSERT_NE(history, nullptr);
    panel_->resize(800, 400);
    panel_->show();
    history->resize(1000, 300);
    history->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_));
    ASSERT_TRUE(waitFor([&] { return history->Loads() > 0; }));
    // The icons find their places as the tiles are painted.
    panel_->Grid()->viewport()->repaint();
    ASSERT_FALSE(panel_->Logic().Tiles().empty());
    ASSERT_GT(panel_->Logic().Tiles()[0].SKD, 0);
  }
  void TearDown() override {
    setPrompter(&after_);
    main_.reset();
    uForms::FreeForms();
    uForms::ClearRegistrations();
    setPrompter(nullptr);
    Globals().CommentRequired = false;
    Globals().PersonName = "Admin";
    ViewDatabase::TearDown();
  }

  // The point of the first tile's lit access-control icon.
  QPoint litIcon() const {
    const QRect tile = panel_->Grid()->CellRect(0, 0);
    for (int y = tile.top(); y <= tile.bottom(); ++y)
      for (int x = tile.left() + 1; x <= tile.right(); ++x)
        if (view2::GetTypeGrAlarm(Globals().IconSlots,
                                  view2::HitIcon(panel_->TileGeometry(), 4, 2, tile, x, y)) == 6)
          return {x, y};
    return {};
  }
  void clickIcon() {
    const QPoint icon = litIcon();
    ASSERT_FALSE(icon.isNull());
    QTest::mouseClick(panel_->Grid()->viewport(), Qt::LeftButton, {}, icon);
  }
  // The item of the first tile's menu.
  void tileMenuItem(const char* name) {
    QWidget* vp = panel_->Grid()->viewport();
    const QPoint at = panel_->Grid()->CellRect(0, 0).topLeft() + QPoint(5, 30);
    QTest::mousePress(vp, Qt::RightButton, {}, at);
    QTest::mouseRelease(vp, Qt::RightButton, {}, at);
    QMenu* menu = panel_->PopupMenu();
    ASSERT_NE(menu, nullptr);
    QAction* item = menu->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    menu->hide();
    item->trigger();
  }
  void menuItem(const char* name) {
    auto* item = main_->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
  }
  // The panel's own journal, when it is open.
  TfAlarm* panelJournal() const {
    auto* j = panel_->findChild<TfAlarm*>("fAlarm");
    return j != nullptr && j->isVisible() ? j : nullptr;
  }
  // The journal by name, on top outside the main window.
  TfAlarm* journalOnTop() const {
    auto* j = dynamic_cast<TfAlarm*>(uForms::AlarmJournalForm());
    return j != nullptr && j->isVisible() && j->isWindow() ? j : nullptr;
  }
  TfRef* models() const {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == "atm_model")
        if (auto* ref = dynamic_cast<TfRef*>(w)) return ref;
    return nullptr;
  }
  // A value typed into the focused row's cell, as the in-place editor
  // commits it: the record is in edit, not posted.
  void typeInto(TfRef& ref, const char* field, const QString& value) {
    const int view = ref.gv()->viewColumn(ref.logic().gv().columnIndex(field));
    ASSERT_GE(view, 0) << field;
    const int row = std::max(0, ref.logic().gv().focusedRow());
    ASSERT_TRUE(ref.gv()->model()->setData(ref.gv()->model()->index(row, view), value));
  }
  QString modelName() {
    return scalar("select name from atm_model where am_id = 1").toString();
  }

  platform::testing::TempRoot root_;
  TOpenBoxPrompter box_;
  TScriptedPrompter after_;  // asks after the loop has ended
  std::unique_ptr<TfMain> main_;
  TfView2* panel_ = nullptr;
  int alarm_ = 0;
};

TEST_P(ProgramEnd, APostedShutdownEndsTheApplicationsLoop) {
  const TEndCase& c = GetParam();
  const THangWatch hang(c.name);
  bool posted = false;
  QTimer shutdown;
  QObject::connect(&shutdown, &QTimer::timeout, [&] {
    if (posted || !c.isOpen(*this)) return;
    posted = true;
    PostWinMessage(main_.get(), WinMsg::kMsgBD0);
  });
  shutdown.start(10);
  // Should the end not come, the loops end with 99 and the windows hide.
  QTimer guard;
  guard.setSingleShot(true);
  bool guarded = false;  // a close that went on after the guard may end with 0
  QObject::connect(&guard, &QTimer::timeout, [&guarded] {
    guarded = true;
    QCoreApplication::exit(99);
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  });
  guard.start(15000);
  QTimer::singleShot(0, main_.get(), [&] { c.open(*this); });
  EXPECT_EQ(QApplication::exec(), 0);
  guard.stop();
  EXPECT_FALSE(guarded) << "the end came";
  shutdown.stop();
  EXPECT_TRUE(posted) << "the window was open";
  EXPECT_TRUE(main_->Closed());
  EXPECT_EQ(box_.messageTexts(), c.asked ? QStringList{c.asked()} : QStringList{});
  setPrompter(&after_);
  main_.reset();
  uForms::FreeForms();
  EXPECT_EQ(after_.messageTexts(), QStringList{}) << "nothing asked as the windows go";
  if (c.after) c.after(*this);
}

const TEndCase kCases[] = {
    {"TheTilesJournalOfAnObject",
     [](ProgramEnd& t) { t.clickIcon(); },
     [](ProgramEnd& t) {
       TfAlarm* j = t.panelJournal();
       return j != nullptr && j->windowTitle().startsWith(Txt(181) + ": Alpha");
     },
     {},
     {}},
    {"ThePanelsJournalButton",
     [](ProgramEnd& t) {
       QTest::mouseClick(t.panel_->findChild<QToolButton*>("tbJournal"), Qt::LeftButton);
     },
     [](ProgramEnd& t) {
       TfAlarm* j = t.panelJournal();
       return j != nullptr && j->Alarms().JournalMode;
     },
     {},
     {}},
    {"TheTilesPicturesAndVideo",
     [](ProgramEnd& t) { t.tileMenuItem("miVideoData"); },
     [](ProgramEnd&) { return shownWindow<TfVideodata>() != nullptr; },
     {},
     {}},
    {"TheObjectCard",
     [](ProgramEnd& t) {
       QTest::mouseClick(t.panel_->findChild<QToolButton*>("tbShowDetails"), Qt::LeftButton);
     },
     [](ProgramEnd&) { return shownWindow<TfShowDetails>() != nullptr; },
     {},
     {}},
    {"AJournalOnTopOutsideTheMainWindow",
     [](ProgramEnd& t) {
       t.menuItem("aAlarm");
       auto* j = dynamic_cast<TfAlarm*>(uForms::AlarmJournalForm());
       ASSERT_NE(j, nullptr);
       j->SetStayOnTop(true);
       PostWinMessage(j, TfAlarm::kMsgShowAlarm, 0);  // a new alarm
     },
     [](ProgramEnd& t) { return t.journalOnTop() != nullptr; },
     {},
     {}},
    {"ABoxTheTilesJournalAsks",
     [](ProgramEnd& t) {
       // An alarm accepted without the comment required.
       Globals().CommentRequired = true;
       QTimer::singleShot(0, [&t] {
         if (TfAlarm* j = t.panelJournal()) clickCell(*j, t.alarm_, "isClose");
       });
       t.clickIcon();
     },
     [](ProgramEnd& t) { return t.box_.open(); },
     [] { return Txt(193); },
     {}},
    {"TheFailureCountsRangeAskedUntilGiven",
     [](ProgramEnd& t) { t.menuItem("aFailCount"); },
     [](ProgramEnd&) { return shownWindow<TfDateDlgEx>() != nullptr; },
     {},
     {}},
    {"AListWindowWithAnEditNotPosted",
     [](ProgramEnd& t) {
       t.menuItem("miAtmModel");
       TfRef* models = t.models();
       ASSERT_NE(models, nullptr);
       t.typeInto(*models, "name", "Typed");
     },
     [](ProgramEnd& t) {
       TfRef* models = t.models();
       return models != nullptr && models->isVisible() && !models->IsBrowse();
     },
     {},
     [](ProgramEnd& t) { EXPECT_EQ(t.modelName(), "Alpha") << "the edit is given up"; }},
    {"TheExitsQuestionAboutAnEditNotPosted",
     [](ProgramEnd& t) {
       t.menuItem("miAtmModel");
       TfRef* models = t.models();
       ASSERT_NE(models, nullptr);
       t.typeInto(*models, "name", "Typed");
       t.menuItem("miExit");
     },
     [](ProgramEnd& t) { return t.box_.open(); },
     [] { return FormatText(Txt(805), {Txt(105)}); },
     [](ProgramEnd& t) { EXPECT_EQ(t.modelName(), "Alpha") << "the edit is given up"; }},
};

INSTANTIATE_TEST_SUITE_P(WindowOpen, ProgramEnd, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// A working window of the main window whose routine waits in a box's loop
// when the end arrives, and runs what is pending once the box has returned
// (as a pick does).
class TAskingJournal : public TTestForm {
 public:
  TAskingJournal() : TTestForm("fAlarm") {}
  void Ask() {
    QEventLoop box;
    asking = true;
    box.exec();
    asking = false;
    QCoreApplication::processEvents();
  }
  bool asking = false;
};

class ProgramEndMain : public TMainWindowTest {};

// The working windows go with the main window, after the loops: none is
// freed while its routine still runs.
TEST_F(ProgramEndMain, AWindowInsideABoxOutlivesTheEndOfItsLoop) {
  fMain_->setStartFailed(false);
  fMain_->resize(800, 600);
  fMain_->show();
  auto* journal = new TAskingJournal;
  fMain_->mdiArea()->addSubWindow(journal)->show();
  QPointer<QWidget> watched = journal;
  bool there = false;
  QTimer shutdown;
  QObject::connect(&shutdown, &QTimer::timeout, [&] {
    if (!journal->asking) return;
    shutdown.stop();
    PostWinMessage(fMain_.get(), WinMsg::kMsgBD0);
  });
  shutdown.start(10);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(15000);
  QTimer::singleShot(0, fMain_.get(), [&] {
    journal->Ask();
    there = !watched.isNull();
  });
  EXPECT_EQ(QApplication::exec(), 0);
  guard.stop();
  EXPECT_TRUE(there);
}

}  // namespace
