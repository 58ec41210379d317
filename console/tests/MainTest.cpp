/*
 * Checks the console from two sides: as a real child process, whose exit or first message box is
 * observed from outside, and in process, by building TfMain and calling the placement functions
 * directly. Every test first creates a TempRoot, under which the registry store and the mapped C:
 * drive lie, so keys written here are what the console or the window code then reads. The
 * in-process window tests call InitGlobals, then create TdmBase, then TfMain. Saved placements are
 * checked by reading the registry back.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <unistd.h>
#include <filesystem>

#include "namedlocks/NamedMutex.h"
#include "process/Process.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"
#include "uBase.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uWindowPositions.h"

namespace reg = platform::registry;

namespace {

// Stands in for a running core by reporting a window titled "core" and no other, so that the
// refusal to close can be tested without a second program.
class TCoreRunning : public TWindowFinder {
 public:
  bool TopLevelWindowExists(const QString& title) const override { return title == "core"; }
};

// Starts the console on root's machine and gives the text of the first box
// it shows (the box then waits for an operator, so the start is ended).
QString firstBoxOfAStart(const platform::testing::TempRoot& root) {
  const QString transcript = QString::fromStdString((root.path() / "asked.txt").string());
  platform::process::SpawnOptions options;
  options.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                         {"ZRN_PROMPT_TRANSCRIPT", transcript.toStdString()}};
  auto child = platform::process::spawn({ZRN_CAMRELAY_M}, options);
  // The failure text is returned as if it were the box, so the caller's comparison fails and
  // prints the reason.
  if (!child) return "spawn failed: " + QString::fromStdString(child.error);
  QString first;
  // Each round reads the transcript and, while it is empty, waits up to 50 ms for the child to
  // exit; 400 rounds make the 20 s. An early exit ends the loop and leaves the result empty.
  for (int i = 0; i < 400 && first.isEmpty(); ++i) {  // 20 s at most
    QFile file(transcript);
    if (file.open(QIODevice::ReadOnly)) first = QString::fromUtf8(file.readLine()).trimmed();
    if (first.isEmpty() &&
        platform::process::waitForExit(child.pid, 50).state == platform::process::WaitState::exited)
      break;
  }
  platform::process::terminate(child.pid);
  // Terminating only requests the end, so up to 5 s are allowed for the child to be gone before
  // the caller goes on with the same root.
  platform::process::waitForExit(child.pid, 5000);
  return first;
}

// A second start ends silently, with or without a display to show on. The
// program runs from a folder of its own, since its log lies beside it and
// other tests start the console from the build folder meanwhile.
TEST(MainTest, SecondInstanceEndsAtOnceWithoutALog) {
  platform::testing::TempRoot root;
  // The test itself plays the first instance. The mutex has to stay held through both launches, or
  // the child would find no other instance and start in full.
  auto held = platform::locks::NamedMutex::create(
      "CAMRELAY_M-{44E678F7-DA79-11d3-9FE9-006067718D04}", true);
  ASSERT_TRUE(held.valid());
  QTemporaryDir own(QFileInfo(ZRN_CAMRELAY_M).absolutePath() + "/second-start-XXXXXX");
  ASSERT_TRUE(own.isValid());
  const QString program = own.filePath("camrelay_m");
  // A hard link needs both names on one filesystem, hence a folder beside the program, and copying
  // is the fallback. A symbolic link would not do: Qt resolves it when it finds the program's
  // folder, which would again be the build folder.
  ASSERT_TRUE(::link(ZRN_CAMRELAY_M, program.toLocal8Bit().constData()) == 0 ||
              QFile::copy(ZRN_CAMRELAY_M, program));
  QFile::setPermissions(program, QFile::permissions(ZRN_CAMRELAY_M));
  using Environment = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* name;
    Environment environment;
  } cases[] = {
      {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}},
      {"no display", {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::process::SpawnOptions options;
    options.environment = c.environment;
    auto child = platform::process::spawn({program.toStdString()}, options);
    ASSERT_TRUE(child) << child.error;
    auto exit = platform::process::waitForExit(child.pid, 20000);
    // The child is ended before the assertion, which leaves the test at once and would otherwise
    // let a hanging console run on.
    if (exit.state != platform::process::WaitState::exited) platform::process::terminate(child.pid);
    ASSERT_EQ(exit.state, platform::process::WaitState::exited);
    EXPECT_EQ(exit.exitCode, 0);
    EXPECT_TRUE(QDir(own.path()).entryList({"*.log"}, QDir::Files).isEmpty()) << "no log written";
  }
}

// The box that says the language file is missing is the first thing the
// operator sees: the program's prompter is in place before texts load.
TEST(MainTest, MissingLanguageFileIsShownToTheOperator) {
  platform::testing::TempRoot root;
  QDir().mkpath(QString::fromStdString((root.path() / "c" / "langs").string()));
  reg::RegKey halvo;
  ASSERT_EQ(halvo.create(reg::Hive::LocalMachine, "SOFTWARE\\ZelSoft\\HALVO\\HalvoService"),
            reg::kErrorSuccess);
  ASSERT_EQ(halvo.setString("CulturePath", "C:\\langs\\"), reg::kErrorSuccess);
  const QString first = firstBoxOfAStart(root);
  // The operator sees the path in its Windows form as configured, not the folder under the root.
  EXPECT_EQ(first.toStdString(), "File \"C:\\langs\\camrelay_m.resources.dll\" not found.");
}

// A registry store that cannot be read is named once, in the log and to
// the operator, before any question is asked.
TEST(MainTest, DamagedRegistryStoreIsNamedBeforeAnythingIsAsked) {
  platform::testing::TempRoot root;
  reg::RegKey touch;
  // Creating a key makes the store file appear on disk. It is closed before the file is
  // overwritten, so that no open handle works on the damaged contents.
  ASSERT_EQ(touch.create(reg::Hive::LocalMachine, "SOFTWARE\\ZelSoft"), reg::kErrorSuccess);
  touch.close();
  const auto store = root.path() / "registry" / "HKLM.db";
  ASSERT_TRUE(std::filesystem::exists(store));
  {
    // The inner block closes the file, and so flushes the bytes, before the child starts and reads
    // the store.
    QFile file(QString::fromStdString(store.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, 'x'));
  }
  const QString first = firstBoxOfAStart(root);
  EXPECT_NE(first.indexOf(QString::fromStdString(store.string())), -1) << first.toStdString();
  EXPECT_EQ(first.indexOf("res_err"), -1);
}

TEST(MainTest, CloseRefusedWhileCoreRunsUnlessQuitRequested) {
  platform::testing::TempRoot root;
  Glb::InitGlobals(QString::fromStdString((root.path() / "camrelay_m").string()));
  TdmBase dm;
  // Declared before the window that keeps a pointer to it, so it is destroyed after that window.
  TCoreRunning core;
  TfMain fMain(dm, &core);
  EXPECT_EQ(fMain.objectName(), "fMain");
  EXPECT_EQ(fMain.windowTitle(), "Монитор ЗРН");
  EXPECT_FALSE(fMain.FormCloseQuery());
  // Closing through Qt must give the same answer as the direct query. A requested quit then
  // overrides the refusal, although the finder still reports the core.
  EXPECT_FALSE(fMain.close());
  fMain.setQuitRequested(true);
  EXPECT_TRUE(fMain.FormCloseQuery());
  EXPECT_TRUE(fMain.close());
}

TEST(MainTest, DefaultFinderSeesThisProcessesCoreWindow) {
  platform::testing::TempRoot root;
  Glb::InitGlobals(QString::fromStdString((root.path() / "camrelay_m").string()));
  TdmBase dm;
  TfMain fMain(dm);
  EXPECT_TRUE(fMain.FormCloseQuery());
  // Without a finder argument the window uses its own search. This widget has no parent and is
  // never shown, so its title alone is enough to block closing.
  QWidget coreWindow;
  coreWindow.setWindowTitle("core");
  EXPECT_FALSE(fMain.FormCloseQuery());
}

TEST(MainTest, ArchiveSearchIsDisabled) {
  platform::testing::TempRoot root;
  Glb::InitGlobals(QString::fromStdString((root.path() / "camrelay_m").string()));
  TdmBase dm;
  TfMain fMain(dm);
  auto* arc = fMain.findChild<QAction*>("aArcSearch");
  ASSERT_NE(arc, nullptr);
  EXPECT_FALSE(arc->isEnabled());
  EXPECT_NE(fMain.findChild<QAction*>("miConnect"), nullptr);
}

// Declared ahead because the next test calls it before its definition.
std::uint32_t dword(const QString& key, const char* name);

// The windows themselves go with the main window, once the loops have ended.
TEST(MainTest, ClosingSavesOnlyVisibleChildren) {
  platform::testing::TempRoot root;
  Glb::InitGlobals(QString::fromStdString((root.path() / "camrelay_m").string()));
  TdmBase dm;
  TfMain fMain(dm);
  auto addChild = [&fMain](const char* name, QRect place) {
    auto* form = new QWidget;
    form->setObjectName(name);
    QMdiSubWindow* sub = fMain.mdiArea()->addSubWindow(form);
    sub->setGeometry(place);
    sub->show();
    return sub;
  };
  QPointer<QMdiSubWindow> view = addChild("fView", QRect(10, 20, 400, 300));
  QPointer<QMdiSubWindow> alarm = addChild("fAlarm", QRect(5, 6, 200, 100));
  // Only this child is hidden explicitly. The main window is never shown, so "visible" here means
  // not hidden within it, not actually on the screen.
  alarm->hide();
  EXPECT_TRUE(fMain.close());
  // No event loop runs here, so a deletion requested with deleteLater would stay pending
  // unnoticed. Delivering it now makes the two pointers show whether closing had scheduled one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(view.isNull());
  EXPECT_FALSE(alarm.isNull());
  EXPECT_EQ(dword(PositionKey("fView"), "Width"), 400u);
  EXPECT_EQ(dword(PositionKey("fView"), "Top"), 20u);
  EXPECT_EQ(dword(PositionKey("fAlarm"), "Width"), 0xFFFFFFFFu);
  EXPECT_EQ(dword("Software\\ZelSoft\\MonitorTrelm", "MAXIMIZED"), 0u);
}

std::uint32_t dword(const QString& key, const char* name) {
  reg::RegKey k;
  // All bits set stands for "no such key or value", which lets a test check with one comparison
  // that nothing was saved.
  std::uint32_t v = 0xFFFFFFFF;
  if (k.open(reg::Hive::CurrentUser, key.toStdString()) == reg::kErrorSuccess)
    k.queryDword(name, v);
  return v;
}

TEST(WindowPositionsTest, OnlyVisibleMdiChildrenAreSaved) {
  platform::testing::TempRoot root;
  reg::RegKey stale;
  // Plays a key left from an earlier session. Saving fView2 as not visible has to remove it, or
  // the read below would return three forms instead of two.
  ASSERT_EQ(stale.create(reg::Hive::CurrentUser, PositionKey("fView2").toStdString()),
            reg::kErrorSuccess);
  ASSERT_EQ(stale.setDword("Width", 5), reg::kErrorSuccess);

  ASSERT_TRUE(SavePlacements({{"fView", true, true, 800, 600, 10, 20},
                              {"fView2", false, false, 1, 1, 1, 1},
                              {"fAlarm", true, false, 300, 200, 30, 40}}));
  EXPECT_EQ(dword(PositionKey("fView"), "Width"), 800u);
  EXPECT_EQ(dword(PositionKey("fAlarm"), "Top"), 40u);
  // MAXIMIZED is one value beside the per-form keys; here it is 1 with fView maximized and fAlarm
  // not.
  EXPECT_EQ(dword("Software\\ZelSoft\\MonitorTrelm", "MAXIMIZED"), 1u);

  bool maximized = false;
  const QList<TFormPlacement> read = ReadPlacements(maximized);
  EXPECT_TRUE(maximized);
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0].form, "fView");
  EXPECT_EQ(read[0].height, 600);
  EXPECT_EQ(read[0].left, 10);
  EXPECT_EQ(read[1].form, "fAlarm");
  EXPECT_EQ(read[1].width, 300);
}

TEST(WindowPositionsTest, NothingSavedMeansNotMaximizedAndNoKeys) {
  platform::testing::TempRoot root;
  bool maximized = false;
  EXPECT_TRUE(ReadPlacements(maximized).isEmpty());
  EXPECT_TRUE(maximized);  // missing MAXIMIZED reads as true

  ASSERT_TRUE(SavePlacements({{"fView", true, true, 1, 2, 3, 4}}));
  // Saving the same form as not visible succeeds, removes its key and writes MAXIMIZED as 0, so
  // the last read gives false where the missing value gave true.
  ASSERT_TRUE(SavePlacements({{"fView", false, false, 0, 0, 0, 0}}));
  EXPECT_TRUE(ReadPlacements(maximized).isEmpty());
  EXPECT_FALSE(maximized);
}

}  // namespace
