// The update window: countdown, refusal by button and by closing, captions.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "uUpdate.h"
#include "ui18n.h"

namespace {

class UpdateWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
  }
  static void TearDownTestSuite() { setI18n(nullptr); }
  template <typename T>
  static T* child(TfUpdate& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
};

TEST_F(UpdateWindowTest, CaptionsAndControls) {
  TfUpdate w;
  EXPECT_EQ(w.objectName(), "fUpdate");
  EXPECT_EQ(w.windowTitle(), Txt(492));
  EXPECT_EQ(child<QLabel>(w, "Label1")->text(), Txt(493));
  EXPECT_EQ(child<QLabel>(w, "Label2")->text(), Txt(494));
  EXPECT_TRUE(child<QLineEdit>(w, "etCnt")->isReadOnly());
  EXPECT_EQ(child<QPushButton>(w, "btCancel")->text(), QString::fromUtf8("Не обновлять"));
  EXPECT_EQ(child<QTimer>(w, "tmApply")->interval(), 1000);
  EXPECT_FALSE(child<QTimer>(w, "tmApply")->isActive());
  QProgressBar* pb = child<QProgressBar>(w, "pb");
  EXPECT_EQ(pb->minimum(), 0);
  EXPECT_EQ(pb->maximum(), 100);
  EXPECT_FALSE(child<QWidget>(w, "plBot")->isVisibleTo(&w));
  EXPECT_EQ(w.Countdown(), 5);
  EXPECT_EQ(w.State(), -1);
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(UpdateWindowTest, TheCountdownEndsInGo) {
  TfUpdate w(nullptr, 3, 1);
  EXPECT_EQ(w.WaitForDecision("1.1 до 1.1.5"), TUpdatePrompt::Go);
  EXPECT_EQ(w.State(), 0);
  EXPECT_EQ(w.Countdown(), 0);
  EXPECT_EQ(child<QLabel>(w, "lbVer")->text(), "1.1 до 1.1.5");
  EXPECT_EQ(child<QLineEdit>(w, "etCnt")->text(), "0");
  EXPECT_FALSE(child<QLineEdit>(w, "etCnt")->isVisible());
  EXPECT_FALSE(child<QPushButton>(w, "btCancel")->isEnabled());
  EXPECT_FALSE(child<QPushButton>(w, "btCancel")->isVisible());
  EXPECT_TRUE(child<QWidget>(w, "plBot")->isVisible());
  // Progress of one step.
  w.Step("step", 4);
  w.Progress();
  w.Progress();
  EXPECT_EQ(child<QLabel>(w, "plUpdate")->text(), "step");
  EXPECT_EQ(child<QProgressBar>(w, "pb")->value(), 2);
  EXPECT_EQ(child<QProgressBar>(w, "pb")->maximum(), 4);
  // It may close only once finished.
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  w.Close();
  EXPECT_EQ(w.State(), 2);
  EXPECT_FALSE(w.isVisible());
}

TEST_F(UpdateWindowTest, RefusalByButtonOrByClosingAtAnySecond) {
  struct Case {
    bool byButton;
    int ticksFirst;
  } cases[] = {{true, 0}, {true, 3}, {false, 0}, {false, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.byButton << " after " << c.ticksFirst);
    TfUpdate w(nullptr, 5, 1);
    int ticks = 0;
    QTimer* timer = child<QTimer>(w, "tmApply");
    QObject::connect(timer, &QTimer::timeout, &w, [&] {
      if (++ticks != c.ticksFirst) return;
      if (c.byButton)
        child<QPushButton>(w, "btCancel")->click();
      else
        w.close();
    });
    if (c.ticksFirst == 0)
      QTimer::singleShot(0, &w, [&] {
        if (c.byButton)
          child<QPushButton>(w, "btCancel")->click();
        else
          w.close();
      });
    EXPECT_EQ(w.WaitForDecision("1.1.4 до 1.1.5"), TUpdatePrompt::Refused);
    EXPECT_EQ(w.State(), 1);
    EXPECT_EQ(w.Countdown(), 5 - c.ticksFirst);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(w.isVisible());  // a close attempt does not close it
    w.Close();
    EXPECT_FALSE(w.isVisible());
  }
}

}  // namespace
