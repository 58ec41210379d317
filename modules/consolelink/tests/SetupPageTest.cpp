// The console-link object's setup page as the platform shows and applies it.
#include <string>

#include "ConsoleLinkFixture.h"

namespace consolelink::testing {
namespace {

class SetupPageTest : public ConsoleLinkFixture {
 protected:
  // Reads the stored parameter, not the page, so it shows what applyPage really wrote. The object
  // must have been created first.
  std::string param(const std::string& name) {
    return host_->world().find("CAMRELAY_M", "7")->params[name];
  }
  // Looks the control up on the current page at each call, so a page must be open and no reference
  // is carried over to a page opened later.
  vh::SetupControl& control(int id) { return *host_->page()->control(id); }
};

TEST_F(SetupPageTest, FillShowsTheParametersAndHidesTheViewerSettings) {
  createLink("7", "3", {{"View2", "0"}, {"AlrTerm", "1"}, {"x2", "33"}});
  ASSERT_NE(host_->openPage("CAMRELAY_M", "7"), nullptr);
  EXPECT_TRUE(control(2000).checked());
  EXPECT_FALSE(control(2001).checked());
  for (int fixed = 2003; fixed <= 2006; ++fixed) EXPECT_TRUE(control(fixed).checked()) << fixed;
  EXPECT_TRUE(control(2011).checked());
  // 33 was passed in above, while the 50 and 25 below were not and so show values the link has
  // without them.
  EXPECT_EQ(control(7001).text(), "33");
  EXPECT_EQ(control(7056).text(), "50");
  EXPECT_EQ(control(2014).text(), "25");
  // Hidden controls are still filled: 2014 holds 25 although it is not visible.
  for (int hidden : {2014, 2015, 2016, 2017}) EXPECT_FALSE(control(hidden).visible()) << hidden;
}

// Boxes that are empty or hold no number keep the old value.
struct BoxCase {
  // The name becomes part of the test's name, so it must be unique and hold only letters and
  // digits. The last field is the parameter's value expected after applying.
  std::string name;
  int control;
  std::string parameter, typed, kept;
};

// The page fixture already brings in the test base class, so only the parameter interface is
// added, not TestWithParam.
class SetupBoxTest : public SetupPageTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(SetupBoxTest, KeepsOrTakesTheValue) {
  createLink("7", "3");
  ASSERT_NE(host_->openPage("CAMRELAY_M", "7"), nullptr);
  control(GetParam().control).setText(GetParam().typed);
  // Applying must succeed even when the typed text is turned down.
  ASSERT_TRUE(host_->applyPage());
  EXPECT_EQ(param(GetParam().parameter), GetParam().kept);
}

// The whole text has to be a number: 12 replaces the frame rate, but 12fps leaves it at 25 and is
// not cut down to 12.
INSTANTIATE_TEST_SUITE_P(
    Boxes, SetupBoxTest,
    ::testing::Values(BoxCase{"NumberTaken", 7052, "y1", "60", "60"},
                      BoxCase{"EmptyKept", 7052, "y1", "", "50"},
                      BoxCase{"WordKept", 7062, "w2", "wide", "100"},
                      BoxCase{"FrameRateTaken", 2014, "VideoFPS", "12", "12"},
                      BoxCase{"FrameRateWithUnitKept", 2014, "VideoFPS", "12fps", "25"}),
    [](const ::testing::TestParamInfo<BoxCase>& p) { return p.param.name; });

TEST_F(SetupPageTest, ApplySendsOnlyWhileTheDisplayIsActivated) {
  RecordingConsole console;
  createLink("7", "3");
  settle();
  ASSERT_NE(host_->openPage("CAMRELAY_M", "7"), nullptr);
  control(2001).setChecked(false);
  ASSERT_TRUE(host_->applyPage());
  EXPECT_EQ(param("View2"), "0");
  EXPECT_TRUE(console.received().empty());

  // The state is written directly, without an ACTIVATE message, so the one message counted below
  // comes from applying the page.
  host_->world().find("DISPLAY", "3")->state = "ACTIVATED";
  ASSERT_NE(host_->openPage("CAMRELAY_M", "7"), nullptr);
  ASSERT_TRUE(host_->applyPage());
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  // View2 is still 0 from the first apply, and the expected text reflects that. The closing zero
  // byte is part of the data and is added separately, because a string built from a literal stops
  // before it.
  EXPECT_EQ(got[0].data, std::string("3;1;1;0;50;100;50;0;0;0;100;50;1;1;1;1;0;0;25;1") + '\0');
}

}  // namespace
}  // namespace consolelink::testing
