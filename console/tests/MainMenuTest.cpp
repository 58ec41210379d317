// The main window's menus and tool button, as the operator uses them: each
// item and the window or action it gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include <QSqlError>
#include <QSqlQuery>

#include "ScratchDatabase.h"
#include "TestForms.h"
#include "WaitFor.h"
#include "ado/Connection.h"
#include "eventlog/EventLog.h"
#include "sealkit/Sealkit.h"
#include "zelkolvex/Zelkolvex.h"
#include "registry/RegKey.h"
#include "uAbout.h"
#include "uFormat.h"
#include "uStartup.h"
#include "uUpdate.h"
#include "winpath/WinPath.h"

namespace reg = platform::registry;

// A rectangle reads as its place and size in a failure.
void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

class MainMenuTest : public TMainWindowTest {
 protected:
  void registerForms() override {
    for (const char* name : {"fView", "fAlarm", "fRequest", "fFailCount", "fCompoundFilter"})
      uForms::RegisterForm(name, [name] { return new TTestForm(name); });
    uForms::RegisterForm("fView2", [] { return new TTestControlPanel; });
    // One factory serves the reference tables: the table's name becomes the form's name, so after
    // "miAtmOwner" the window is found as "atm_owner".
    uForms::RegisterReferenceForm([](const TRefTableDef& table) {
      return new TTestForm(QString::fromLatin1(table.name), true);
    });
  }
  void SetUp() override {
    TMainWindowTest::SetUp();
    // The paths of the outside programs start here; installProgram writes under the same folder,
    // so the two must change together.
    Globals().HostFolder = "C:\\Halvo\\";
    // The operator reaches the menus once start-up is over and the main
    // window is restored.
    fMain_->setStartFailed(false);
    fMain_->resize(800, 600);
    fMain_->show();
  }
  // Looks through the widgets of the whole application, since a form may be a window by itself or
  // sit in a frame. The cast leaves out widgets that share the name but are not forms. Null when
  // the form has not been made.
  QWidget* form(const QString& name) const {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == name && dynamic_cast<TFormEntry*>(w) != nullptr) return w;
    return nullptr;
  }
  void trigger(const char* item) {
    auto* action = fMain_->findChild<QAction*>(item);
    ASSERT_NE(action, nullptr) << item;
    // Fires the action without going through its menu. A disabled action ignores this, so a check
    // that nothing happened does not tell whether the item was enabled.
    action->trigger();
    QCoreApplication::processEvents();
  }
  // The operator's clicks on a menu of the menu bar and then on its item.
  void chooseFromMenu(const char* menuName, const char* item) {
    QMenuBar* bar = fMain_->menuBar();
    auto* menu = fMain_->findChild<QMenu*>(menuName);
    auto* action = fMain_->findChild<QAction*>(item);
    ASSERT_TRUE(menu != nullptr && action != nullptr) << item;
    // The title has no widget of its own, so the click goes to the middle of the area that the bar
    // gives to this menu.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // The item can be hit only once its menu is on screen; after the choice the menu must close
    // again before the test goes on.
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); })) << menuName;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    ASSERT_TRUE(waitFor([&] { return !menu->isVisible(); }));
    QCoreApplication::processEvents();
  }
  // A stand-in for an outside program under the video host's folder that
  // notes it was started.
  QString installProgram(const QString& relative) {
    const QString path =
        QString::fromStdString(
        platform::winpath::toNative("C:\\Halvo\\" + relative.toStdString()).string());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    const QString marker = path + ".started";
    script.write(("#!/bin/sh\necho started > '" + marker + "'\n").toUtf8());
    // Writes out the buffered text and releases the file; Linux refuses to run a file that is
    // still open for writing.
    script.close();
    ::chmod(path.toLocal8Bit().constData(), 0755);
    return marker;
  }
};

// Items that open a window: the window by name, and how it must show.
TEST_F(MainMenuTest, EachWindowItemOpensItsWindow) {
  // MdiChild and ListChild are checked in the same way below; just Modal has a branch of its own.
  enum Shown { Modal, MdiChild, ListChild };
  struct Case {
    const char* item;
    const char* form;
    Shown shown;
  } cases[] = {
      {"miRequest", "fRequest", Modal},
      {"tbRequest", "fRequest", Modal},
      {"miFailType", "fail_type", ListChild},
      {"miOperatorAction", "operator_action", ListChild},
      {"miAtmModel", "atm_model", ListChild},
      {"miAtmOwner", "atm_owner", ListChild},
      {"miAtmForm", "atm_form", ListChild},
      {"miAtmServiceType", "atm_service_type", ListChild},
      {"miAtmLinkOperator", "atm_link_operator", ListChild},
      {"miAtmLink", "atm_link", ListChild},
      {"miAtmType", "atm_type", ListChild},
      {"miAtmStatus", "atm_status", ListChild},
      {"miAtmCashType", "atm_cash_type", ListChild},
      {"miAtmServiceCompany", "atm_service_company", ListChild},
      {"miAtmAccessLevel", "atm_access_level", ListChild},
      {"miAtmExtDesc", "atm_ext_desc", ListChild},
      {"miAtmDecisType", "atm_decis_type", ListChild},
      {"aView", "fView", Modal},
      {"aAlarm", "fAlarm", Modal},
      {"aView2", "fView2", MdiChild},
      {"aFailCount", "fFailCount", Modal},
      {"miFilters", "fCompoundFilter", Modal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    trigger(c.item);
    QWidget* w = form(c.form);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The parent is a frame only for a child of the main window. For a window standing by itself
    // the cast gives null, which the modal branch expects.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (c.shown == Modal) {
      EXPECT_TRUE(w->isModal());
      EXPECT_EQ(sub, nullptr);
    } else {
      ASSERT_NE(sub, nullptr) << "shown as a child of the main window";
      EXPECT_EQ(sub->mdiArea(), fMain_->mdiArea());
      // Asks for visibility as seen from the main window, so the frame and what lies between the
      // two have to be shown.
      EXPECT_TRUE(sub->isVisibleTo(fMain_.get()));
    }
    // A modal window left open would block the ones after it. Its modality is taken back too,
    // because "fRequest" is opened twice, and the second item has to make it modal by itself.
    w->hide();
    w->setWindowModality(Qt::NonModal);
  }
  EXPECT_TRUE(prompter_.messageTexts().isEmpty()) << prompter_.messageTexts().join("|").toStdString();
}

// The item of a list window already open behind another brings it up.
TEST_F(MainMenuTest, AWindowItemBringsItsOpenWindowToTheFront) {
  trigger("miAtmOwner");
  trigger("miAtmModel");
  auto* owners = qobject_cast<QMdiSubWindow*>(form("atm_owner")->parentWidget());
  auto* models = qobject_cast<QMdiSubWindow*>(form("atm_model")->parentWidget());
  ASSERT_NE(owners, nullptr);
  // The list opened last is in front, which makes sure that the next trigger has something to
  // change.
  ASSERT_EQ(fMain_->mdiArea()->activeSubWindow(), models);

  trigger("miAtmOwner");
  EXPECT_EQ(fMain_->mdiArea()->activeSubWindow(), owners);
  // In stacking order the topmost window comes last. Being active and being on top are separate
  // states, so both are checked.
  EXPECT_EQ(fMain_->mdiArea()->subWindowList(QMdiArea::StackingOrder).last(), owners);
}

// Items that do nothing, or something other than opening a window.
TEST_F(MainMenuTest, EachOtherItemDoesWhatItSays) {
  struct Case {
    const char* item;
    // Runs before the item is triggered and may be empty; check runs after it.
    std::function<void()> arrange;
    std::function<void()> check;
  };
  // Filled by the arrange step of a case and read by its check, both of which hold it by
  // reference.
  QString marker;
  // The order matters for "aRepGen" and "aEventSearch": the cases that expect a message about the
  // missing program come first, since the later ones install it and it stays there.
  const Case cases[] = {
      {"miLoadRef", {}, [&] { EXPECT_TRUE(prompter_.asked().empty()); }},
      {"aLoader", {}, [&] { EXPECT_TRUE(prompter_.asked().empty()); }},
      {"miFailCount", {}, [&] { EXPECT_TRUE(prompter_.asked().empty()); }},
      {"aRepGen", {},
       [&] {
         // The message names the full path: the host folder and the program's place below it.
         EXPECT_EQ(prompter_.messageTexts(),
                   QStringList{FormatText(Txt(835), {QString("C:\\Halvo\\system\\sumprint.exe")})});
       }},
      {"aEventSearch", {},
       [&] {
         EXPECT_EQ(prompter_.messageTexts(),
                   QStringList{FormatText(Txt(836), {QString("C:\\Halvo\\system\\journview.exe")})});
       }},
      {"aRepGen", [&] { marker = installProgram("system\\sumprint.exe"); },
       [&] {
         // The program runs on its own after the item returns, so its mark may appear a little
         // later.
         EXPECT_TRUE(waitFor([&] { return QFile::exists(marker); }));
         EXPECT_TRUE(prompter_.asked().empty());
       }},
      {"aEventSearch", [&] { marker = installProgram("system\\journview.exe"); },
       [&] {
         EXPECT_TRUE(waitFor([&] { return QFile::exists(marker); }));
         EXPECT_TRUE(prompter_.asked().empty());
       }},
      {"miParams", {},
       [&] {
         QWidget* options = form("fOptions");
         ASSERT_NE(options, nullptr);
         EXPECT_TRUE(options->isVisible());
         options->hide();
       }},
      {"miConnect", [&] { prompter_.answerMessage(TModalResult::No); },
       [&] {
         // Declined at the first question: nothing more is asked, and no connection string is
         // stored. A missing key counts the same as a missing value, which is why either failure
         // is enough.
         EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(832)});
         reg::RegKey machine;
         std::string stored;
         EXPECT_TRUE(machine.open(reg::Hive::LocalMachine, TStartup::kMachineKey) !=
                         reg::kErrorSuccess ||
                     machine.queryString("MONCONNECT", stored) != reg::kErrorSuccess);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // The cases share one prompter, so the questions of the case before must not be counted again.
    prompter_.clear();
    if (c.arrange) c.arrange();
    trigger(c.item);
    c.check();
  }
  auto* archive = fMain_->findChild<QAction*>("aArcSearch");
  ASSERT_NE(archive, nullptr);
  EXPECT_FALSE(archive->isEnabled());
}

// The window menu over two windows, its items chosen with the mouse: the
// tiles give the front window the top or the left strip and the other the
// rest, each the area's full width or height.
TEST_F(MainMenuTest, WindowItemsArrangeTheChildren) {
  QMdiArea* area = fMain_->mdiArea();
  QList<QMdiSubWindow*> subs;
  for (int i = 0; i < 2; ++i) {
    subs << area->addSubWindow(new QWidget);
    subs.last()->show();
  }
  // The tiles fill the viewport of the area, not the whole main window.
  const QRect room = area->viewport()->rect();
  const int w = room.width(), h = room.height();
  const struct {
    const char* item;
    // The back tile takes what the halving leaves over. With a height of 501 the front one gets
    // 250 and the back one 251, so no line stays uncovered.
    QRect front, back;  // empty: the two only apart
  } cases[] = {
      {"miCascade", {}, {}},
      {"miTileHorizontal", QRect(0, 0, w, h / 2), QRect(0, h / 2, w, h - h / 2)},
      {"miTileVertical", QRect(0, 0, w / 2, h), QRect(w / 2, 0, w - w / 2, h)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // Both windows start from the same spot in each case, so a layout left by the case before
    // cannot pass for the result of this one.
    for (QMdiSubWindow* s : subs) s->setGeometry(0, 0, 50, 50);
    // The active window is the one that gets the top or the left strip, so it has to be set before
    // the item is chosen.
    area->setActiveSubWindow(subs[0]);
    chooseFromMenu("miWindow", c.item);
    if (c.front.isEmpty()) {
      // The places of cascaded windows depend on the style, so the test asks only that the two no
      // longer coincide.
      EXPECT_NE(subs[0]->geometry(), subs[1]->geometry());
      continue;
    }
    EXPECT_EQ(subs[0]->geometry(), c.front);
    EXPECT_EQ(subs[1]->geometry(), c.back);
  }
}

// A maximised list window shows its icon in the main window's menu bar:
// the console's own, not the toolkit's.
TEST_F(MainMenuTest, AMaximisedListWindowShowsTheConsolesIcon) {
  // Icons are compared as images of one size, because QIcon has no comparison of its own.
  const QImage own = ProgramIcon().pixmap(16).toImage();
  // Two empty images would be equal, and the comparisons below would then prove nothing.
  ASSERT_FALSE(own.isNull());
  chooseFromMenu("miRefs", "miAtmOwner");
  auto* sub = qobject_cast<QMdiSubWindow*>(form("atm_owner")->parentWidget());
  ASSERT_NE(sub, nullptr);
  sub->showMaximized();
  QWidget* corner = nullptr;
  ASSERT_TRUE(waitFor([&] {
    // The corner widget belongs to the maximised state and may appear some turns of the loop
    // later, so it is fetched anew on each try.
    corner = fMain_->menuBar()->cornerWidget(Qt::TopLeftCorner);
    return corner != nullptr && corner->isVisible();
  }));
  EXPECT_EQ(corner->windowIcon().pixmap(16).toImage(), own);
  EXPECT_EQ(sub->windowIcon().pixmap(16).toImage(), own);
}

TEST_F(MainMenuTest, ExitClosesTheMainWindow) {
  fMain_->show();
  trigger("miExit");
  EXPECT_TRUE(fMain_->Closed());
  EXPECT_FALSE(fMain_->isVisible());
}

// A new connection string ends the program at once, also while the
// platform's core runs (when closing the window is refused).
TEST_F(MainMenuTest, ConnectingAnewEndsTheProgramEvenWhileCoreRuns) {
  // A window titled "core" in the test's own process is enough for the console to take the core as
  // running.
  QWidget core;
  core.setWindowTitle("core");
  fMain_->show();
  // Makes sure that an ordinary closing would be refused here, so the end reached below must come
  // by another way.
  ASSERT_FALSE(fMain_->FormCloseQuery());
  // The answers are used up in the order in which they are queued, so this Yes belongs to the
  // first question and the next one to the second.
  prompter_.answerMessage(TModalResult::Yes);  // 832: choose a connection
  prompter_.answerMessage(TModalResult::Yes);  // 833: the default one
  // Triggered from within exec(), because a request to quit made before the loop runs would have
  // no effect on it.
  QTimer::singleShot(0, fMain_.get(), [this] { fMain_->findChild<QAction*>("miConnect")->trigger(); });
  QTimer guard;
  guard.setSingleShot(true);
  // Ends the loop with 99 after five seconds, so that a console that does not quit fails the
  // comparison with 0 instead of hanging the test.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(5000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  guard.stop();
  EXPECT_EQ(prompter_.messageTexts().last(), Txt(834));
  reg::RegKey loader;
  // Starts with a text of its own, so that a variable left untouched is told apart from a value
  // read from the registry.
  std::string check = "x";
  ASSERT_EQ(loader.open(reg::Hive::LocalMachine, TStartup::kLoaderKey), reg::kErrorSuccess);
  EXPECT_EQ(loader.queryString("MONCONNECTCHECK", check), reg::kErrorSuccess);
  EXPECT_EQ(check, "");
}

}  // namespace

namespace {

// The whole start-up of the main window against a database of its own.
class MainStartTest : public TMainWindowTest {
 protected:
  // Lays out what start-up reads: the sealed connection string and the folder in the registry, and
  // the object list on disk. It has to be in place before a test calls FormCreate.
  void SetUp() override {
    TMainWindowTest::SetUp();
    database_ = std::make_unique<TScratchDatabase>("mainstart");
    ASSERT_TRUE(database_->ok());
    // The connection string is stored in sealed form, as start-up expects to find it.
    auto sealed = platform::sealkit::encrypts(database_->connectionString().toStdString());
    ASSERT_TRUE(sealed);
    reg::RegKey machine, halvo;
    ASSERT_EQ(machine.create(reg::Hive::LocalMachine, TStartup::kMachineKey), reg::kErrorSuccess);
    ASSERT_EQ(machine.setString("MONCONNECT", *sealed), reg::kErrorSuccess);
    ASSERT_EQ(halvo.create(reg::Hive::LocalMachine, TStartup::kHalvoKey), reg::kErrorSuccess);
    ASSERT_EQ(halvo.setString("FolderLog", "C:\\Halvo"), reg::kErrorSuccess);
    const QString list = QString::fromStdString(
        platform::winpath::toNative("C:\\Halvo\\system\\atmtable.ini").string());
    QDir().mkpath(QFileInfo(list).absolutePath());
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One object, with its parts joined by underscores: 1017 ends up in the ac_id column and
    // "Central" in name, as the import test reads them back.
    file.write("[ATM]\r\n1=12345678_1017_Central\r\n");
  }
  void TearDown() override {
    // The console's connection is closed before the scratch database goes.
    dm_.Close();
    TMainWindowTest::TearDown();
    database_.reset();
  }
  // Uses a connection of its own, because tests change the database before FormCreate has opened
  // the console's.
  void execOnDatabase(const QString& sql) {
    platform::ado::Connection c;
    QString error;
    ASSERT_TRUE(c.open(database_->connectionString(), &error)) << error.toStdString();
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
  }
  // Judges by the event log whether the call was made; false also when there is no log yet.
  bool zelConnectCalled() const {
    QFile log(QString::fromStdString(
        platform::eventlog::logFilePath(platform::zelkolvex::kEventSource).string()));
    return log.open(QIODevice::ReadOnly) && log.readAll().contains("ZelConnect");
  }

  std::unique_ptr<TScratchDatabase> database_;
};

TEST_F(MainStartTest, ObjectListIsImportedAndStartUpEnds) {
  ASSERT_TRUE(fMain_->FormCreate());
  EXPECT_FALSE(fMain_->StartFailed());
  EXPECT_TRUE(prompter_.asked().empty()) << prompter_.messageTexts().join("|").toStdString();
  EXPECT_TRUE(zelConnectCalled());
  QSqlQuery q(dm_.cBase().database());
  // Both the query and its first row are required, so a missing object stops the test before its
  // name is read.
  ASSERT_TRUE(q.exec("select terminal_id, name from atm_list where ac_id=1017") && q.next());
  EXPECT_EQ(q.value(1).toString(), "Central");
}

// A database error in the import's first steps reaches the general error
// handler, and the console goes on running: start-up has succeeded by then.
TEST_F(MainStartTest, ADatabaseErrorOfTheImportIsReportedAndTheConsoleRuns) {
  // With the column renamed, the import's statements that use it fail, while the connection itself
  // stays good.
  execOnDatabase("alter table atm_list rename column ismaydel to ismaydel_gone");
  ASSERT_TRUE(fMain_->FormCreate());
  EXPECT_FALSE(fMain_->StartFailed());
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].kind, TMsgKind::Error);
  EXPECT_TRUE(prompter_.asked()[0].text.contains("ismaydel", Qt::CaseInsensitive))
      << prompter_.asked()[0].text.toStdString();
  // The step after the import still ran, so the error did not cut the start-up short.
  EXPECT_TRUE(zelConnectCalled());
}

// The platform's shutdown while "Обновление базы" counts down, with the
// application's loop running: the end is a refusal, no step of the update
// runs, and the end goes on.
TEST_F(MainStartTest, AShutdownDuringTheUpdatesCountdownRefusesTheUpdate) {
  // Gives the database a client version for which start-up offers the update.
  execOnDatabase("update sys_constant set clientversion = '1.1.3'");
  // Turns null by itself when the window is destroyed, which the test uses at the end to see that
  // it is gone.
  QPointer<QWidget> countdown;
  // Builds the real countdown window and only notes its address; ownership passes to the caller.
  dm_.SetUpdatePromptFactory([this, &countdown]() -> std::unique_ptr<TUpdatePrompt> {
    auto window = std::make_unique<TfUpdate>(fMain_.get());
    countdown = window.get();
    return window;
  });
  bool posted = false;
  QTimer shutdown;
  QObject::connect(&shutdown, &QTimer::timeout, [&] {
    // Looks every 10 ms for the countdown and posts a single shutdown once the window is on
    // screen. Posting sooner would test a shutdown before the update, not during it.
    if (posted || countdown.isNull() || !countdown->isVisible()) return;
    posted = true;
    PostWinMessage(fMain_.get(), WinMsg::kMsgBD0);
  });
  shutdown.start(10);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(15000);
  // Starts as true, so the false expected below can come only from FormCreate.
  bool created = true;
  // Start-up runs inside the loop, so the shutdown has a running loop to end, and exec() returns
  // its code.
  QTimer::singleShot(0, fMain_.get(), [&] { created = fMain_->FormCreate(); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  guard.stop();
  shutdown.stop();
  // The factory refers to the local countdown pointer, so it is taken out before that variable
  // goes.
  dm_.SetUpdatePromptFactory(nullptr);
  EXPECT_TRUE(posted) << "the countdown was shown";
  EXPECT_FALSE(created);
  EXPECT_TRUE(fMain_->Closed());
  EXPECT_TRUE(countdown.isNull()) << "the window went with the refusal";
  QSqlQuery q(dm_.cBase().database());
  // The version in the database is unchanged, as it must be when the update was refused.
  ASSERT_TRUE(q.exec("select clientversion from sys_constant") && q.next());
  EXPECT_EQ(q.value(0).toString(), "1.1.3") << "no step of the update ran";
  EXPECT_EQ(prompter_.messageTexts(), QStringList{});
}

}  // namespace
