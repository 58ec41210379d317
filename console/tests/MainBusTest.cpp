// The main window as other processes reach it: over the real window bus,
// with the bus tool and a helper program as the other side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QMdiSubWindow>
#include <QGuiApplication>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TestForms.h"
#include "WaitFor.h"
#include "machine/Machine.h"
#include "process/Pipe.h"
#include "process/Process.h"
#include "testing/ChildProcess.h"
#include "testing/TempRoot.h"
#include "uBase.h"
#include "uForms.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uPrompter.h"
#include "uWindowPositions.h"
#include "ui18n.h"
#include "windowbus/WindowBus.h"

namespace fs = std::filesystem;
namespace proc = platform::process;

namespace {

// SetUp gives the window this title, and post, send and copyData look the window up by it. The two
// uses have to agree, or the bus tool would search for a window that is not there.
constexpr char kTitle[] = "Monitor ZRN - version 3.0";

struct TProgramRun {
  // Stays -1 when the program could not be started or was not seen to exit in time, so a test that
  // compares it with 0 fails in those cases too.
  int exitCode = -1;
  std::vector<std::string> lines;
};

// Runs a program to its end while this thread's event loop goes on, so
// that the console can answer it.
TProgramRun runPumping(const std::vector<std::string>& argv) {
  proc::Pipe out;
  proc::SpawnOptions options;
  options.stdoutFd = out.writeFd();
  const proc::SpawnResult started = proc::spawn(argv, options);
  // The child holds its own copy of the write end. Unless this one is closed, the reading below
  // would not meet the end of the output after the child has gone.
  out.closeWrite();
  TProgramRun run;
  if (!started) return run;
  for (int i = 0; i < 2000; ++i) {  // 10 s at most
    // The console lives in this very thread, so a program that sends a message and waits for the
    // answer gets it only while events are processed here. A plain blocking wait would leave both
    // sides waiting for each other.
    QCoreApplication::processEvents();
    const proc::WaitResult w = proc::waitForExit(started.pid, 5);
    if (w.state == proc::WaitState::exited) {
      run.exitCode = w.exitCode;
      break;
    }
  }
  // Output is collected after the wait, not during it, so a program run this way must print little
  // enough to fit into the pipe's buffer, or it would stall before its exit.
  for (std::string line; out.readLine(line, 1000);) run.lines.push_back(line);
  // One more turn of the loop, for what reached the console in the last moments of the program.
  QCoreApplication::processEvents();
  return run;
}

// Takes the arguments by value because the tool's path is put in front of them.
TProgramRun winbus(std::vector<std::string> args) {
  args.insert(args.begin(), ZRN_WINBUS);
  return runPumping(args);
}

// Codes and parameters go to the tool as text, so a test can write them in hex, as in "0x402".
// Exit code 0 does not mean that the console has acted: a posted message is handled on some later
// turn of the loop, so tests wait for its effect.
TProgramRun post(const std::string& code, const std::string& w = "0", const std::string& l = "0") {
  return winbus({"post", "--title", kTitle, "--class", "TfMain", code, w, l});
}
// Unlike post, the message has been handled by the time this returns, so its effect can be checked
// directly afterwards.
TProgramRun send(const std::string& code, const std::string& w = "0", const std::string& l = "0") {
  return winbus({"send", "--title", kTitle, "--class", "TfMain", code, w, l});
}
// Exit code 0 tells that the text was delivered, not that the console accepted it: texts with a
// wrong number of fields or a bad field give 0 as well.
TProgramRun copyData(int code, const std::string& text) {
  return winbus(
      {"copydata", "--title", kTitle, "--class", "TfMain", "--data", std::to_string(code), text});
}

// A window of another program: says what it gets.
class OtherWindow : public platform::testing::ChildProcess {
 public:
  // The helper reports through reply(): first "ready", then a line for each message it gets, with
  // the code in decimal, such as "got 1028 0 0 posted" for 0x404. Tests read "ready" first, so
  // that the window exists before anything is sent.
  explicit OtherWindow(const std::string& title)
      : ChildProcess({ZRN_BUS_HELPER, "host", "Other", title, "1"}) {}
};

// Runs the console inside the test process and talks to it through programs started for each
// message. The two panels are made by the registered factories, which note them in control_ and
// history_, so a null pointer there means that the console has not made that panel.
class MainBusTest : public TMainWindowTest {
 protected:
  void registerForms() override {
    // The control panel goes by the name "fView2" and the history panel by "fView"; saved
    // placements and menu tests use the same names.
    uForms::RegisterForm("fView2", [this] { return control_ = new TTestControlPanel; });
    uForms::RegisterForm("fView", [this] { return history_ = new TTestHistoryPanel; });
  }
  void SetUp() override {
    TMainWindowTest::SetUp();
    // Without its place on the bus the window could not be found by the tool, and the tests below
    // would fail for a less obvious reason.
    ASSERT_TRUE(fMain_->OnWindowBus());
    fMain_->SetTitle(kTitle);
  }

  // Code 48 that shows both panels with display id 7 (18 fields).
  void showPanels() {
    ASSERT_EQ(copyData(48, "7;0;1;0;0;50;50;1;50;0;50;50;0;0;0;0;0;0").exitCode, 0);
    ASSERT_NE(control_, nullptr);
    ASSERT_NE(history_, nullptr);
  }

  // Null until the console first asks for the form; several tests rely on this to show that a
  // message had no effect.
  TTestControlPanel* control_ = nullptr;
  TTestHistoryPanel* history_ = nullptr;
};

TEST_F(MainBusTest, FoundByTitleThenByClassAmongItsThreadsWindows) {
  const auto byTitle = platform::windowbus::findWindow("", kTitle);
  ASSERT_TRUE(byTitle);
  // Console and test share one process, hence the test's own process id.
  EXPECT_EQ(byTitle->pid, ::getpid());
  const auto same = platform::windowbus::enumThreadWindows(byTitle->pid, byTitle->threadId);
  // Just the main window is registered for this thread, so the search by thread gives one entry
  // and the tool's list below gives one line.
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].className, "TfMain");
  const TProgramRun list = winbus({"list"});
  ASSERT_EQ(list.lines.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this checks that the line
  // begins with the class, a tab, the title and another tab.
  EXPECT_EQ(list.lines[0].rfind(std::string("TfMain\t") + kTitle + "\t", 0), 0u);
}

TEST_F(MainBusTest, DisplaySettingsPlaceShowAndLinkThePanels) {
  // Places and sizes in the message are percentages of the primary screen. Fields 3 to 6, counted
  // from 0, are 10, 20, 50 and 25 here: on a screen of 1000 by 800 the panel lands at 100,160 and
  // measures 500 by 200.
  const QSize screen = QGuiApplication::primaryScreen()->size();
  ASSERT_EQ(copyData(48, "3;1;1;10;20;50;25;0;0;0;100;100;1;1;0;0;0;0;12;1").exitCode, 0);
  ASSERT_NE(control_, nullptr);
  ASSERT_NE(history_, nullptr);
  EXPECT_EQ(fMain_->DisplayId(), 3);
  EXPECT_TRUE(Globals().CommentRequired);
  EXPECT_EQ(control_->pos(), QPoint(10 * screen.width() / 100, 20 * screen.height() / 100));
  EXPECT_EQ(control_->size(), QSize(screen.width() / 2, screen.height() / 4));
  EXPECT_TRUE(control_->isVisible());
  EXPECT_EQ(control_->relayouts, 1);
  EXPECT_EQ(control_->frameRate, 12);
  EXPECT_TRUE(control_->warnLive);
  // Field 7 is 0, so the history panel is made but stays hidden, and it is not refreshed either.
  EXPECT_FALSE(history_->isVisible());
  EXPECT_TRUE(history_->refreshes.empty());
  EXPECT_EQ(Globals().IconRows, 2);

  // The panels are linked both ways: a refresh asked for by the history panel updates the control
  // panel, and one asked for by the control panel reaches the history panel with true.
  ASSERT_TRUE(history_->controlRefresh && control_->historyRefresh);
  history_->controlRefresh();
  EXPECT_EQ(control_->updates, 1);
  control_->historyRefresh();
  EXPECT_EQ(history_->refreshes, std::vector<bool>{true});
  control_->hide();
}

TEST_F(MainBusTest, ABadFieldKeepsTheStepsBeforeItAndIsReported) {
  // Field 6 (the control panel's height) is not a number.
  ASSERT_EQ(copyData(48, "4;0;1;10;20;30;x;1;0;0;50;50;0;0;0;0;0;0").exitCode, 0);
  // Fields are applied in order. The display id and the making of the control panel come before
  // the bad height; laying it out, showing it and making the history panel come after.
  ASSERT_NE(control_, nullptr);
  EXPECT_EQ(history_, nullptr);
  EXPECT_EQ(fMain_->DisplayId(), 4);
  EXPECT_EQ(control_->relayouts, 0);
  EXPECT_FALSE(control_->isVisible());
  // The box comes after the sender had its answer.
  QCoreApplication::processEvents();
  ASSERT_EQ(prompter_.messageTexts().size(), 1);
  EXPECT_TRUE(prompter_.messageTexts()[0].contains("'x'"));
}

TEST_F(MainBusTest, FieldCountsOutsideTheRangeAndOtherCodesChangeNothing) {
  // The lengths on both sides of the range: other tests show that 18 and 20 fields are accepted.
  ASSERT_EQ(copyData(48, "5;1;1;0;0;50;50;1;50;0;50;50;0;0;0;0;0").exitCode, 0);          // 17
  ASSERT_EQ(copyData(48, "5;1;1;0;0;50;50;1;50;0;50;50;0;0;0;0;0;0;1;1;1").exitCode, 0);  // 21
  // Well formed with its 18 fields, so the code 50 alone is the reason that nothing happens.
  ASSERT_EQ(copyData(50, "5;1;1;0;0;50;50;1;50;0;50;50;0;0;0;0;0;0").exitCode, 0);
  EXPECT_EQ(control_, nullptr);
  EXPECT_EQ(fMain_->DisplayId(), 0);
  EXPECT_TRUE(prompter_.messageTexts().isEmpty());
}

TEST_F(MainBusTest, RightsSetThePersonAndTheArchiveSwitch) {
  // The text is split at the first semicolon only. "1" sets the switch, and the rest is the name,
  // with the further semicolon kept in it.
  ASSERT_EQ(copyData(49, "1;Иванов;смена 2").exitCode, 0);
  EXPECT_TRUE(Globals().ArchiveForbidden);
  EXPECT_EQ(Globals().PersonName, "Иванов;смена 2");
  // A text without a person part does not lift the ban set by the message before.
  ASSERT_EQ(copyData(49, "0").exitCode, 0);
  EXPECT_TRUE(Globals().ArchiveForbidden);
}

TEST_F(MainBusTest, HidingThePanelsNeedsTheirDisplayId) {
  showPanels();
  // wParam carries the display id. The panels were shown for display 7, so 8 must leave them
  // alone.
  ASSERT_EQ(post("0x402", "8").exitCode, 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(control_->isVisible());
  EXPECT_TRUE(history_->isVisible());
  ASSERT_EQ(post("0x402", "7").exitCode, 0);
  // A posted message is taken on a later turn of the loop than the post.
  EXPECT_TRUE(waitFor([&] { return !control_->isVisible() && !history_->isVisible(); }));
}

TEST_F(MainBusTest, AnotherUserIsNotHeard) {
  // The helper has to take on another user's id before it sends, which takes root's rights.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  showPanels();
  const fs::path folders[] = {root_.path(), platform::runFolder(),
                              platform::windowbus::windowFolder()};
  // Opens the folders to the other user, so that a failure to find the window comes from the check
  // of the user and not from a folder that could not be entered.
  for (const fs::path& p : folders) fs::permissions(p, fs::perms::all);
  const TProgramRun other = runPumping({ZRN_BUS_HELPER, "send", "65534", kTitle, "0x402"});
  ASSERT_EQ(other.lines.size(), 1u);
  // With position 0 the search yields either 0 or npos, so this means that the line starts with
  // "none".
  EXPECT_NE(other.lines[0].rfind("none", 0), std::string::npos);
  EXPECT_TRUE(control_->isVisible());
  // The window lives on for its own user.
  ASSERT_EQ(send("0x402", "7").exitCode, 0);
  EXPECT_FALSE(control_->isVisible());
}

TEST_F(MainBusTest, ObjectListChangeRefreshesEveryOpenWindow) {
  showPanels();
  auto* request = new TTestForm("fRequest");
  OtherWindow search("Search in archive - version 2.2");
  ASSERT_EQ(search.reply(), "ready");
  // Showing the panels may have refreshed the history panel already, so the test counts from here.
  const int refreshesBefore = static_cast<int>(history_->refreshes.size());
  // No database here: the removal fails, and the refreshes still follow.
  ASSERT_EQ(post("0x403", "12").exitCode, 0);
  // A posted message is taken on a later turn of the loop than the post, and
  // the list window's reload is posted on in its turn.
  EXPECT_TRUE(waitFor([&] {
    return request->reloads == 1 &&
           static_cast<int>(history_->refreshes.size()) == refreshesBefore + 1;
  }));
  EXPECT_EQ(request->reloads, 1);
  EXPECT_EQ(control_->markClears, 1);
  EXPECT_EQ(control_->updates, 1);
  ASSERT_EQ(static_cast<int>(history_->refreshes.size()), refreshesBefore + 1);
  // A refresh caused by the message passes false, whereas the one through the link between the
  // panels passes true.
  EXPECT_FALSE(history_->refreshes.back());
  // 1028 is 0x404: after handling 0x403 the console posts this code on to the search window of the
  // other program.
  EXPECT_EQ(search.reply(), "got 1028 0 0 posted");
  delete request;

  // The console answers 0x404 itself too, with one more update of the control panel.
  ASSERT_EQ(post("0x404").exitCode, 0);
  EXPECT_TRUE(waitFor([&] { return control_->updates == 2; }));
}

TEST_F(MainBusTest, BringingToFrontNeedsOneAndOne) {
  fMain_->showMinimized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(fMain_->isMinimized());
  // Each pair misses 1 and 1 in one place at least. Naming std::pair in the first element lets the
  // others be plain braces.
  for (const auto& [w, l] : {std::pair{"1", "0"}, {"0", "1"}, {"2", "1"}}) {
    ASSERT_EQ(post("0x5F6", w, l).exitCode, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fMain_->isMinimized()) << w << "," << l;
  }
  ASSERT_EQ(post("0x5F6", "1", "1").exitCode, 0);
  EXPECT_TRUE(waitFor([&] { return !fMain_->isMinimized(); }));
}

TEST_F(MainBusTest, ShutdownOnlyWhenPostedAndThenEvenWhileCoreRuns) {
  showPanels();
  OtherWindow core("core");
  ASSERT_EQ(core.reply(), "ready");
  OtherWindow viewer("Viewer");
  ASSERT_EQ(viewer.reply(), "ready");
  // Enters the viewer as a program started from the control panel, so that the shutdown has
  // something to end.
  control_->started.push_back({viewer.pid()});
  fMain_->show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(fMain_->close());  // refused while "core" exists

  // The same code, but sent: the window, the quit flag and the list of started programs must all
  // stay as they were.
  ASSERT_EQ(send("0xBD0").exitCode, 0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(fMain_->QuitRequested());
  EXPECT_TRUE(fMain_->isVisible());
  EXPECT_EQ(control_->started.size(), 1u);

  // Posted, the code closes the window although "core" still exists and close() was refused above.
  ASSERT_EQ(post("0xBD0").exitCode, 0);
  EXPECT_TRUE(waitFor([&] { return fMain_->QuitRequested() && !fMain_->isVisible(); }));
  EXPECT_FALSE(fMain_->isVisible());
  EXPECT_TRUE(control_->started.empty());
  // The viewer is asked to close by a posted message and goes of its own accord, as its last line
  // shows.
  EXPECT_EQ(viewer.reply(), "got 16 0 0 posted");
  EXPECT_EQ(viewer.reply(), "closed");
}

// What the console-link module sends, as the platform host drives it: each
// message reaches the console while a list window is maximised, whose
// caption the main window's then shows beside its own.
class MainBusModuleTest;

struct TModuleCase {
  const char* name;
  // Written to the scenario file after kWorld, so these lines can refer to the objects made there.
  std::vector<const char*> platform;  // the scenario's lines after the world
  std::function<bool(MainBusModuleTest&)> arrived;
};

// Found by the test library when it prints a parameter; a failure then shows the case's name
// instead of the bytes of the struct.
void PrintTo(const TModuleCase& c, std::ostream* os) { *os << c.name; }

class MainBusModuleTest : public MainBusTest,
                          public ::testing::WithParamInterface<TModuleCase> {
 public:
  // Public, as are the accessors below, because the checks in kModuleCases are lambdas outside the
  // class and cannot reach the fixture's protected members.
  TfMain& main() const { return *fMain_; }
  bool panelsMade() const { return control_ != nullptr && history_ != nullptr; }
  bool panelsShown() const {
    return panelsMade() && control_->isVisible() && history_->isVisible();
  }
  // Panels that were not made do not count as hidden. Otherwise the check would hold before any
  // message had arrived.
  bool panelsHidden() const {
    return panelsMade() && !control_->isVisible() && !history_->isVisible();
  }

 protected:
  void registerForms() override {
    // Keeps the two panels of the base fixture and adds the list window to them.
    MainBusTest::registerForms();
    uForms::RegisterForm("fRequest", [] {
      auto* list = new TTestForm("fRequest", true);
      list->setWindowTitle("Объекты мониторинга");
      return list;
    });
  }
};

// The platform's world: this computer, its display 3 with the console
// object on it, and the person logged on with the archive forbidden.
const char* const kWorld[] = {
    "computer PC1",
    "load \"" ZRN_CONSOLELINK_MODULE "\"",
    "type SLAVE - Computer",
    "type DISPLAY SLAVE Display",
    "type CAMRELAY_M DISPLAY Console",
    "type PERSON - Person",
    "type RIGHTS - Rights",
    "type TIME_ZONE - Zone",
    "object SLAVE PC1 Workstation",
    "object DISPLAY 3 Left parent_id=PC1",
    "object PERSON 31 \"Петров И.И.\"",
    "person PC1 31",
    "object RIGHTS 40 Operators forbid_arch=1",
    "list RIGHTS 40 person PERSON 31",
    "create CAMRELAY_M 7 Console parent_id=3",
    "init CAMRELAY_M 7",
};

TEST_P(MainBusModuleTest, ReachesTheConsoleWhileAListWindowIsMaximised) {
  fMain_->resize(1000, 800);
  fMain_->show();
  QWidget* list = fMain_->FindFormByName("fRequest", true);
  ASSERT_NE(list, nullptr);
  auto* frame = qobject_cast<QMdiSubWindow*>(list->parentWidget());
  ASSERT_NE(frame, nullptr);
  frame->showMaximized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(frame->isMaximized());
  // Confirms the situation under test: the caption on screen differs from the title by which the
  // window is addressed, and the messages must arrive all the same.
  ASSERT_NE(fMain_->windowTitle(), kTitle) << "the caption shows the maximised window";

  const fs::path scenario = root_.path() / "scenario.txt";
  {
    // The stream lives in a block of its own, so the file is complete and closed before the host
    // reads it.
    std::ofstream out(scenario);
    for (const char* line : kWorld) out << line << "\n";
    for (const char* line : GetParam().platform) out << line << "\n";
  }
  const TProgramRun host = runPumping({ZRN_VIDEOHOST, scenario.string()});
  ASSERT_EQ(host.exitCode, 0);
  // The host may be gone before the console has taken its last posted message.
  EXPECT_TRUE(waitFor([&] { return GetParam().arrived(*this); }));
}

const TModuleCase kModuleCases[] = {
    {"DisplaySettings48",
     {"message DISPLAY 3 ACTIVATE owner=PC1"},
     [](MainBusModuleTest& t) { return t.panelsShown() && t.main().DisplayId() == 3; }},
    {"Rights49",
     {"message TIME_ZONE 1 TIME owner=PC1"},
     [](MainBusModuleTest&) {
       return Globals().ArchiveForbidden && Globals().PersonName == "Петров И.И.";
     }},
    {"HidePanels0x402",
     {"message DISPLAY 3 ACTIVATE owner=PC1", "message DISPLAY 3 DEACTIVATE owner=PC1"},
     [](MainBusModuleTest& t) {
       // The case activates the display first, since the panels must exist to be hidden; hiding
       // them leaves the display id at 3.
       return t.panelsHidden() && t.main().DisplayId() == 3;
     }},
    {"Shutdown0xBD0",
     {"message SLAVE PC1 SHUTDOWN owner=PC1"},
     [](MainBusModuleTest& t) { return t.main().QuitRequested() && !t.main().isVisible(); }},
};

// Turns the case name into the end of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Messages, MainBusModuleTest, ::testing::ValuesIn(kModuleCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// Answers like an operator who takes a while: while the first box is open
// a shutdown is posted to the console and has arrived before the answer.
class TShutdownDuringBox : public TScriptedPrompter {
 public:
  explicit TShutdownDuringBox(TfMain& main) : main_(main) {}
  TModalResult message(TMsgKind kind, const QString& text, int buttons) override {
    // The base class has recorded no question yet, so this branch runs for the first box alone;
    // later boxes are answered at once.
    if (asked().empty()) {
      posted = post("0xBD0").exitCode == 0;
      // Keeps the loop turning inside the open box until the shutdown has closed the window,
      // giving up after 500 turns.
      for (int i = 0; i < 500 && !main_.Closed(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return TScriptedPrompter::message(kind, text, buttons);
  }
  bool posted = false;

 private:
  TfMain& main_;
};

TEST_F(MainBusTest, ShutdownDuringAStartUpBoxEndsTheConsoleOnceTheBoxCloses) {
  TShutdownDuringBox operatorAnswers(*fMain_);
  // The answer is Yes, so without the shutdown the start-up would go on with further questions.
  operatorAnswers.answerMessage(TModalResult::Yes);  // 832: go on choosing a connection
  setPrompter(&operatorAnswers);
  EXPECT_FALSE(fMain_->FormCreate());
  // Puts the fixture's prompter back before the local one goes out of scope, as the console would
  // otherwise keep a pointer to a dead object.
  setPrompter(&prompter_);
  EXPECT_TRUE(operatorAnswers.posted);
  EXPECT_TRUE(fMain_->Closed());
  EXPECT_TRUE(fMain_->QuitRequested());
  // Nothing more was asked once the box had closed.
  EXPECT_EQ(operatorAnswers.messageTexts(), QStringList{Txt(832)});
}

}  // namespace

namespace {

// The name ends in the month without a leading zero, "_3.log" in March. A file that cannot be
// opened reads as empty, so the counts below start at 0.
QString consoleLog() {
  QFile file(Globals().LogBase + "_" + QString::number(QDate::currentDate().month()) + ".log");
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// 0x403 with wParam 0 or less re-imports the object list; above 0 it removes
// that object.
TEST_F(MainBusTest, ObjectListMessageImportsAtZeroOrLessAndRemovesAboveZero) {
  showPanels();
  const struct {
    const char* wParam;
    const char* logged;
  } cases[] = {
      {"0", "Object list loading:"},
      {"0xFFFFFFFFFFFFFFFF", "Object list loading:"},  // (WPARAM)-1
      {"1017", "Mon object deletion begin. ac_id=1017"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wParam);
    // The log grows from case to case, so each case compares with the counts taken just before its
    // message.
    const int imports = consoleLog().count("Object list loading:");
    const int removals = consoleLog().count("Mon object deletion begin");
    const int updates = control_->updates;
    ASSERT_EQ(post("0x403", c.wParam).exitCode, 0);
    // The update of the control panel serves as the sign that the message has been dealt with; the
    // log is read after it.
    ASSERT_TRUE(waitFor([&] { return control_->updates > updates; }));
    const QString log = consoleLog();
    // Exactly one of the two counts may grow. For "1017" this is false: imports stay as they were
    // and removals rise by one.
    const bool import = std::string(c.logged) == "Object list loading:";
    EXPECT_EQ(log.count("Object list loading:"), imports + (import ? 1 : 0));
    EXPECT_EQ(log.count("Mon object deletion begin"), removals + (import ? 0 : 1));
    EXPECT_TRUE(log.contains(c.logged));
  }
}

// The first showing of the main window puts the working windows back where
// they were saved, the first of them maximised.
TEST_F(MainBusTest, FirstShowRestoresTheWorkingWindowsWhereTheyWere) {
  uForms::RegisterForm("fAlarm", [] { return new TTestForm("fAlarm"); });
  // Saved placements give width and height before left and top, the reverse of QRect: 500, 200,
  // 30, 40 comes back as QRect(30, 40, 500, 200).
  ASSERT_TRUE(SavePlacements({{"fView", true, false, 400, 300, 10, 20},
                              {"fView2", true, true, 500, 200, 30, 40},
                              {"fAlarm", true, false, 350, 250, 50, 60}}));
  fMain_->setStartFailed(false);
  fMain_->resize(1000, 800);
  fMain_->show();
  // The alarm window is last in the saved list, so the test waits for it before looking at the
  // others.
  ASSERT_TRUE(waitFor([] { return uForms::AlarmJournalForm() != nullptr; }))
      << prompter_.messageTexts().join("|").toStdString();
  QCoreApplication::processEvents();
  ASSERT_NE(history_, nullptr);
  ASSERT_NE(control_, nullptr);
  auto* historyFrame = qobject_cast<QMdiSubWindow*>(history_->parentWidget());
  auto* controlFrame = qobject_cast<QMdiSubWindow*>(control_->parentWidget());
  ASSERT_NE(historyFrame, nullptr);
  ASSERT_NE(controlFrame, nullptr);
  EXPECT_TRUE(historyFrame->isMaximized()) << "the first window restored";
  EXPECT_FALSE(controlFrame->isMaximized());
  EXPECT_EQ(controlFrame->geometry(), QRect(30, 40, 500, 200));
  // The alarm window's own geometry is compared, while the two panels are judged by the frames
  // around them.
  QWidget* alarm = uForms::AlarmJournalForm();
  EXPECT_TRUE(alarm->isVisible());
  EXPECT_EQ(alarm->geometry(), QRect(50, 60, 350, 250));
  EXPECT_TRUE(prompter_.messageTexts().isEmpty());
}

}  // namespace
