// The ATM object type through the older contract, as the platform host
// drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "clientlib/RegistryKey.h"
#include "testing/TempRoot.h"
#include "videohost/VideoHost.h"

namespace atmobject {
namespace {

namespace vh = platform::videohost;

// Loads the built module into a fresh video host for each test, then checks its type answers, its
// load-time log settings and the messages that reach the host. The fixture registers the parent
// type and the ATM type before loading, and sent() turns each recorded message into one line of
// text, so that tests compare whole strings. The parameterised suite reuses the fixture: a case
// runs one operation on a prepared object and gives the line expected from it.
class AtmObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<vh::VideoHost>();
    host_->world().addType("SLAVE", "", "Computer");
    host_->world().addType("ATM_KAVREL", "SLAVE", "ATM");
    std::string error;
    module_ = host_->load(ATMOBJECT_MODULE_PATH, std::nullopt, &error);
    // A fatal failure here keeps the test body from running, so the bodies use module_ without a
    // null check.
    ASSERT_NE(module_, nullptr) << error;
  }
  vh::ModuleObject& object() { return *host_->objectFor("ATM_KAVREL"); }
  std::vector<std::string> sent() const {
    std::vector<std::string> texts;
    // Parameters sorted by name: the message's own order is its map's.
    for (const vh::SentMessage& m : host_->sent()) {
      std::vector<std::pair<std::string, std::string>> params = m.params;
      // Pairs sort by name first, and '_' precedes 'p' in ASCII, so __slave_id comes before
      // parent_id in the expected lines.
      std::sort(params.begin(), params.end());
      std::string text = m.className + " " + m.type + " " + m.id + " " + m.action;
      for (const auto& [name, value] : params) text += " " + name + "=" + value;
      texts.push_back(text);
    }
    return texts;
  }

  // Declared before host_, so it is built first and destroyed after the host.
  platform::testing::TempRoot root_;
  std::unique_ptr<vh::VideoHost> host_;
  vh::LoadedModule* module_ = nullptr;
};

TEST_F(AtmObjectTest, LoadsWithTheShorterContractAndAnswersItsTypeOperations) {
  EXPECT_EQ(module_->contract(), vh::Contract::Short);
  ASSERT_NE(host_->objectFor("ATM_KAVREL"), nullptr);
  const vh::TypeAnswers a = object().describe();
  EXPECT_EQ(a.objectType, "ATM_KAVREL");
  EXPECT_EQ(a.parentType, "SLAVE");
  EXPECT_EQ(a.typeNumber, 153);
  EXPECT_EQ(a.typeCode, "2174");
  EXPECT_EQ(a.typeAlias, "");
  EXPECT_EQ(a.typeComment, "");
  EXPECT_EQ(a.flagA, 0);
  EXPECT_EQ(a.flagB, 1);
  EXPECT_EQ(a.flagC + a.flagD + a.flagE + a.flagF, 0);
  EXPECT_EQ(a.textA + a.textB + a.textC, "");
  EXPECT_EQ(a.setupDialogName, "IDD_ATM_KAVREL_SETUP");
  EXPECT_EQ(a.bitmapName, "ATM_KAVREL");
  EXPECT_FALSE(a.textD.has_value());
  EXPECT_FALSE(a.extFlag.has_value());
  void* out = &out;
  EXPECT_FALSE(object().queryInterface(IID_ITesqObjectDLLExt, &out).has_value());
}

// The older library builds its debug log when the module is loaded: its
// settings are read and written back under the platform key itself.
TEST_F(AtmObjectTest, ItsDebugLogIsBuiltWhenTheModuleLoads) {
  const RegistryKey key("SOFTWARE\\Kavrel\\Veltrane");
  EXPECT_EQ(key.GetString("DebugExtension"), "LOG");
  EXPECT_EQ(key.GetString("DebugQueueMaxLines"), "500");
  // The modules' layout keeps its values in this sub-key; its absence shows that the load-time
  // layout was used.
  EXPECT_FALSE(RegistryKey("SOFTWARE\\Kavrel\\Veltrane\\Debug").IsOpen());
}

TEST_F(AtmObjectTest, HostMessagesAnswerAsTheOlderContractDoes) {
  Event e("TIME_ZONE", "1", "TIME");
  EXPECT_EQ(object().onHostMessage(e), 1);
  EXPECT_EQ(object().onHostMessageB(nullptr), 0);
  EXPECT_EQ(object().onHostMessageC(nullptr), 1);
  EXPECT_TRUE(host_->sent().empty());
}

// Each platform operation and the one reaction it gives.
struct ReactionCase {
  // Also becomes the test's name; one that begins with "WithoutSlave" makes the test erase
  // __slave_id first.
  std::string name;
  // A plain function pointer, so the lambdas of the cases must capture nothing.
  bool (*act)(vh::VideoHost&);
  std::string reaction;
};

class AtmReactionTest : public AtmObjectTest,
                        public ::testing::WithParamInterface<ReactionCase> {};

TEST_P(AtmReactionTest, SendsExactlyOne) {
  ASSERT_TRUE(host_->createObject("ATM_KAVREL", "12", "ATM 12",
                                  {{"parent_id", "PC1"}, {"__slave_id", "PC1"}}));
  // Creation must leave the record empty, or the comparison at the end would see more than the
  // operation's own reaction.
  ASSERT_TRUE(sent().empty()) << "defaults send nothing";
  if (GetParam().name.starts_with("WithoutSlave"))
    host_->world().find("ATM_KAVREL", "12")->params.erase("__slave_id");
  ASSERT_TRUE(GetParam().act(*host_));
  // Compares the whole list, so an extra message fails as surely as a wrong one.
  ASSERT_EQ(sent(), std::vector<std::string>{GetParam().reaction});
}

// Setup reactions carry all the object's parameters, while deletions carry __slave_id alone; with
// that erased, the reaction still names it, with empty text. Case names must be unique and
// alphanumeric, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Operations, AtmReactionTest,
    ::testing::Values(
        ReactionCase{"Init", [](vh::VideoHost& h) { return h.initObject("ATM_KAVREL", "12"); },
                     "React ATM_KAVREL 12 SETUP __slave_id=PC1 parent_id=PC1"},
        ReactionCase{"Refresh",
                     [](vh::VideoHost& h) { return h.refreshObject("ATM_KAVREL", "12"); },
                     "React ATM_KAVREL 12 SETUP __slave_id=PC1 parent_id=PC1"},
        ReactionCase{"Change",
                     [](vh::VideoHost& h) {
                       // Gives parent_id only: the reaction shows PC2 there and still PC1 for
                       // __slave_id, so the new state keeps unchanged parameters.
                       return h.changeObject("ATM_KAVREL", "12", {{"parent_id", "PC2"}});
                     },
                     "React ATM_KAVREL 12 SETUP __slave_id=PC1 parent_id=PC2"},
        ReactionCase{"Delete",
                     [](vh::VideoHost& h) { return h.deleteObject("ATM_KAVREL", "12"); },
                     "React ATM_KAVREL 12 DELETE __slave_id=PC1"},
        ReactionCase{"Remove",
                     [](vh::VideoHost& h) { return h.removeObject("ATM_KAVREL", "12"); },
                     "React ATM_KAVREL 12 DELETE __slave_id=PC1"},
        ReactionCase{"WithoutSlaveDelete",
                     [](vh::VideoHost& h) { return h.deleteObject("ATM_KAVREL", "12"); },
                     "React ATM_KAVREL 12 DELETE __slave_id="}),
    [](const ::testing::TestParamInfo<ReactionCase>& p) { return p.param.name; });

}  // namespace
}  // namespace atmobject
