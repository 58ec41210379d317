// Test entry for the console's tests on X: a QApplication on the X display
// that DISPLAY names, which scripts/test starts with a window manager. With
// no display the tests are skipped; a display without a window manager
// fails them, as its focus and stacking are not an operator's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include "XScreen.h"

namespace {

class TNoDisplay : public ::testing::Environment {
 public:
  void SetUp() override { GTEST_SKIP() << "no X display: scripts/test starts one"; }
};

class TWindowManager : public ::testing::Environment {
 public:
  void SetUp() override {
    // scripts/test starts the window manager with the display; it may
    // still be taking the screen.
    QElapsedTimer t;
    t.start();
    while (!xscreen::windowManagerRunning() && t.elapsed() < 10000) QThread::msleep(20);
    ASSERT_TRUE(xscreen::windowManagerRunning()) << "no window manager on the display";
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
  // Listing the tests needs no display.
  if (!display) qputenv("QT_QPA_PLATFORM", "offscreen");
  else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  if (display)
    ::testing::AddGlobalTestEnvironment(new TWindowManager);
  else
    ::testing::AddGlobalTestEnvironment(new TNoDisplay);
  return RUN_ALL_TESTS();
}
