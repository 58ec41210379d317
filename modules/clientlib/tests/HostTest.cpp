// The stand-in platform loading real module files with dlopen and driving
// their objects by both contracts.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "testing/TempRoot.h"
#include "videohost/Scenario.h"
#include "videohost/VideoHost.h"

namespace platform::videohost {
namespace {

// Loads compiled test modules through VideoHost and checks how their objects answer the platform
// and which messages they send back. The fixture fills a small world of types and one computer, a
// test loads a module by the full or the short contract, and host calls then create, change, show
// or delete objects. Results are read from the world's parameters, from return values and from the
// list of sent messages. That list only grows, so a position kept in the fixture separates new
// messages from those already looked at. The last tests drive the same steps from scenario text,
// first in this process and then through the host program.
class HostTest : public ::testing::Test {
 protected:
  // The types come before a test loads its module, so that the objects find their types in the
  // world. SLAVE has no parent and is itself the parent of both test types. HOST1's parameters and
  // state come back later as answers in the object start test.
  void SetUp() override {
    host_ = std::make_unique<VideoHost>();
    World& w = host_->world();
    w.addType("SLAVE", "", "Computer");
    w.addEvent("SLAVE", "ALARM", "Alarm!");
    w.addType("TEST_OBJ", "SLAVE", "Test object");
    w.addType("TEST_SHORT", "SLAVE", "Short object");
    PlatformObject& slave = w.addObject("SLAVE", "HOST1", "Host one");
    slave.params["drives"] = "CD";
    slave.params["cpu"] = "4";
    slave.state = "ACTIVATED";
  }

  LoadedModule* loadFull() {
    std::string error;
    // No contract is named here, so the choice is left to the host; loadShort names its contract
    // outright.
    LoadedModule* m = host_->load(TEST_MODULE_PATH, std::nullopt, &error);
    // An ASSERT cannot be used in a function that returns a value, so after a failed load the
    // caller goes on with a null pointer.
    EXPECT_NE(m, nullptr) << error;
    return m;
  }
  LoadedModule* loadShort() {
    std::string error;
    LoadedModule* m = host_->load(TEST_SHORT_MODULE_PATH, Contract::Short, &error);
    EXPECT_NE(m, nullptr) << error;
    return m;
  }
  // Actions of the messages sent since the last call.
  std::vector<std::string> actions() {
    // Each call moves the position past what it returns, so a second call with nothing sent in
    // between gives an empty list. Tests use that to show that a step sent nothing.
    std::vector<std::string> out;
    for (; seen_ < host_->sent().size(); ++seen_) out.push_back(host_->sent()[seen_].action);
    return out;
  }
  // This ignores the position kept by actions(), and it needs at least one sent message, since
  // back() on an empty list is undefined.
  const SentMessage& last() { return host_->sent().back(); }

  // Members are destroyed in reverse order, so this outlives the host and the modules it has
  // loaded.
  platform::testing::TempRoot root_;
  std::unique_ptr<VideoHost> host_;
  size_t seen_ = 0;
};

TEST_F(HostTest, TypeQuestionsOfBothContracts) {
  loadFull();
  loadShort();
  const TypeAnswers full = host_->objectFor("TEST_OBJ")->describe();
  EXPECT_EQ(full.parentType, "SLAVE");
  EXPECT_EQ(full.typeNumber, 7);
  EXPECT_EQ(full.typeCode, "1234");
  EXPECT_EQ(full.typeAlias, "test_obj");
  EXPECT_EQ(full.flagA, 0);
  EXPECT_EQ(full.flagB, 1);
  EXPECT_EQ(full.setupDialogName, "IDD_TEST_OBJ_SETUP");
  EXPECT_EQ(full.bitmapName, "TEST_OBJ");
  EXPECT_EQ(full.textD, "");
  EXPECT_EQ(full.extFlag, 1);
  EXPECT_EQ(host_->objectFor("TEST_OBJ")->checkPair(3, 4), 1);

  // The short contract lacks some questions altogether. Those come back without a value, which
  // differs from an empty answer such as the full object's textD.
  ModuleObject* shortObject = host_->objectFor("TEST_SHORT");
  const TypeAnswers older = shortObject->describe();
  EXPECT_EQ(older.typeNumber, 153);
  EXPECT_EQ(older.typeCode, "2174");
  EXPECT_EQ(older.setupDialogName, "IDD_TEST_SHORT_SETUP");
  EXPECT_FALSE(older.textD.has_value());
  EXPECT_FALSE(older.extFlag.has_value());
  EXPECT_FALSE(shortObject->checkPair(1, 2).has_value());
  void* any = nullptr;
  // No value here means that the question cannot be put at all, unlike the E_NOINTERFACE a full
  // object returns for an id it does not know.
  EXPECT_FALSE(shortObject->queryInterface(IID_IResourceNames, &any).has_value());
  EXPECT_EQ(shortObject->onHostMessageC(nullptr), 1);
}

TEST_F(HostTest, ContractByModuleName) {
  EXPECT_EQ(defaultContract("/x/kioskunit.mdl"), Contract::Short);
  EXPECT_EQ(defaultContract("/x/Tesq_camrelay_c.mdl"), Contract::Full);
}

TEST_F(HostTest, QueryInterfaceHandsOutTheParts) {
  loadFull();
  // Checked before the raw pointers are cast and called, since those calls work only if both sides
  // agree on the layout of the interfaces.
  ASSERT_TRUE(TesqInterfaceLayoutHolds());
  ModuleObject* o = host_->objectFor("TEST_OBJ");
  void* base = nullptr;
  void* ext = nullptr;
  void* names = nullptr;
  void* notifier = nullptr;
  // Starts out non-null, so that the last check proves a refused query clears the pointer.
  void* unknown = reinterpret_cast<void*>(1);
  EXPECT_EQ(o->queryInterface(IID_IQueryInterface, &base), S_OK);
  EXPECT_EQ(o->queryInterface(IID_ITesqObjectDLLExt, &ext), S_OK);
  // Both ids lead to the same address, so the extended interface can be used wherever the base one
  // was asked for.
  EXPECT_EQ(base, ext);
  EXPECT_EQ(o->queryInterface(IID_IResourceNames, &names), S_OK);
  // A cast from void* adjusts nothing, so it must name the very interface that was asked for.
  EXPECT_EQ(static_cast<IResourceNames*>(names)->GetSetupDialogName(), "IDD_TEST_OBJ_SETUP");
  EXPECT_EQ(static_cast<ITesqObjectDLLExt*>(ext)->GetTypeNumber(), 7);
  EXPECT_EQ(o->queryInterface(IID_IObjectUpdateNotifier, &notifier), S_OK);
  const IID other = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(o->queryInterface(other, &unknown), E_NOINTERFACE);
  EXPECT_EQ(unknown, nullptr);
}

TEST_F(HostTest, NewObjectGetsDefaultsAndSetupComparesStates) {
  loadFull();
  // Only the parent is given; the level and label found afterwards are defaults filled in during
  // creation, which sends no message.
  ASSERT_TRUE(host_->createObject("TEST_OBJ", "5", "Five", {{"parent_id", "HOST1"}}));
  const PlatformObject* o = host_->world().find("TEST_OBJ", "5");
  EXPECT_EQ(o->params.at("level"), "1");
  EXPECT_EQ(o->params.at("label"), "none");
  EXPECT_TRUE(actions().empty());

  struct Case {
    Params changes;
    std::string changed;
  };
  // The changes add up on one object. A new label leaves "changed" at 0; moving level from its
  // default of 1 to 2 sets it to 1.
  for (const Case& c : {Case{{{"label", "x"}}, "0"}, Case{{{"level", "2"}}, "1"}}) {
    ASSERT_TRUE(host_->changeObject("TEST_OBJ", "5", c.changes));
    EXPECT_EQ(actions(), std::vector<std::string>{"SETUP"});
    EXPECT_EQ(last().className, "React");
    EXPECT_EQ(last().id, "5");
    EXPECT_EQ(last().param("changed"), c.changed);
    EXPECT_EQ(last().param("parent_id"), "HOST1");
  }
}

TEST_F(HostTest, ObjectStartAsksThePlatform) {
  loadFull();
  World& w = host_->world();
  w.addType("DISPLAY", "SLAVE", "Display");
  w.setPersonAt("host1", "P7");
  w.addObject("RIGHTS", "r1").lists[{"person", "PERSON"}] = {"P7", "P8"};
  ASSERT_TRUE(host_->createObject("TEST_OBJ", "5", "Five", {{"parent_id", "HOST1"}}));
  ASSERT_TRUE(host_->initObject("TEST_OBJ", "5"));
  ASSERT_EQ(actions(), std::vector<std::string>{"INIT"});
  // The object puts questions to the platform as it starts and returns the answers as parameters
  // of its INIT message. The 3 children, for instance, match the types under SLAVE: TEST_OBJ,
  // TEST_SHORT and the DISPLAY added above.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"name", "Five"},         {"slave", "HOST1"},
      {"drives", "CD"},         {"cpu", "4"},
      {"state", "ACTIVATED"},   {"exists", "1"},
      {"ghost", "0"},           {"person", "P7"},
      {"objects", "1"},         {"rights", "P7"},
      {"title", "Test object"}, {"parentType", "SLAVE"},
      {"byTitle", "SLAVE"},     {"events", "1"},
      {"children", "3"},        {"eventTitle", "Alarm!"},
      {"eventByTitle", "ALARM"}};
  for (const auto& [name, value] : expected) EXPECT_EQ(last().param(name), value) << name;
  // Besides sending the message, the start writes parameters back into the object in the world.
  EXPECT_EQ(w.find("TEST_OBJ", "5")->params.at("seen"), "yes");
  EXPECT_EQ(w.find("TEST_OBJ", "5")->params.at("count"), "5");
}

TEST_F(HostTest, SetupPageRoundTrip) {
  loadFull();
  ASSERT_TRUE(host_->createObject("TEST_OBJ", "5", "Five", {{"parent_id", "HOST1"}}));
  // The two objects differ in id, name and parent. Control 1152 is hidden for the one under HOST2
  // and visible for the one under HOST1.
  ASSERT_TRUE(host_->createObject("TEST_OBJ", "6", "Six", {{"parent_id", "HOST2"}}));

  // The numbers are the controls the page is given; asking for one outside the list, such as 4242,
  // yields null. The host's later calls name no page, since they act on the one that is open.
  SetupPage* page = host_->openPage("TEST_OBJ", "6", {7007, 2000, 1151, 1152});
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->control(1152)->visible());
  host_->closePage();

  page = host_->openPage("TEST_OBJ", "5", {7007, 2000, 1151, 1152});
  EXPECT_EQ(page->control(7007)->text(), "none");
  EXPECT_TRUE(page->control(2000)->checked());
  EXPECT_TRUE(page->control(1152)->visible());
  EXPECT_EQ(page->control(4242), nullptr);

  // The text control feeds label and the check box feeds level, so clearing the box turns level
  // from 1 to 0, and the reaction reports "changed" as 1.
  page->control(7007)->setText("relay");
  page->control(2000)->setChecked(false);
  ASSERT_TRUE(host_->applyPage());
  EXPECT_EQ(host_->world().find("TEST_OBJ", "5")->params.at("label"), "relay");
  EXPECT_EQ(actions(), std::vector<std::string>{"SETUP"});
  EXPECT_EQ(last().param("level"), "0");
  EXPECT_EQ(last().param("changed"), "1");

  // The page stays open after applying, so the same pointer serves here. The press reaches the
  // module, which stores the control's number and disables 1151.
  ASSERT_TRUE(host_->pressPage(1152));
  EXPECT_EQ(host_->world().find("TEST_OBJ", "5")->params.at("pressed"), "1152");
  EXPECT_FALSE(page->control(1151)->enabled());
  EXPECT_TRUE(host_->closePage());
}

TEST_F(HostTest, DeletionSendsTheBaseReaction) {
  loadFull();
  ASSERT_TRUE(host_->createObject("TEST_OBJ", "5", "Five", {{"parent_id", "HOST1"}}));
  ASSERT_TRUE(host_->deleteObject("TEST_OBJ", "5"));
  EXPECT_EQ(actions(), std::vector<std::string>{"DELETE"});
  EXPECT_EQ(last().className, "React");
  EXPECT_EQ(last().type, "TEST_OBJ");
  EXPECT_EQ(last().id, "5");
  // The reaction carries no parameters, unlike the short contract's DELETE, which still names the
  // __slave_id.
  EXPECT_TRUE(last().params.empty());
  EXPECT_EQ(host_->world().find("TEST_OBJ", "5"), nullptr);
}

TEST_F(HostTest, PlatformMessagesReachEveryObject) {
  loadFull();
  loadShort();
  const auto first = host_->hostMessage("TIME_ZONE", "1", "TIME", {{"owner", "HOST1"}});
  const auto second = host_->hostMessage("TIME_ZONE", "1", "TIME", {{"owner", "HOST1"}});
  // One result per object, in the order the modules were loaded. The full object's answer rises
  // from 1 to 2 for the same message, so it keeps state between messages; the short one answers 1
  // both times.
  EXPECT_EQ(first, (std::vector<int>{1, 1}));
  EXPECT_EQ(second, (std::vector<int>{2, 1}));
  EXPECT_EQ(host_->hostMessage("DISPLAY", "3", "ACTIVATE"), (std::vector<int>{0, 1}));
  host_->hostMessage("SLAVE", "HOST1", "SHUTDOWN", {{"owner", "HOST1"}});
  // This is the first look at the list, so it also shows that the TIME and ACTIVATE messages made
  // no object send anything.
  EXPECT_EQ(actions(), std::vector<std::string>{"BYE"});
  EXPECT_EQ(last().param("owner"), "HOST1");
  EXPECT_EQ(host_->objectUpdated("DISPLAY", "3"), 1);  // the short form has no notifier
  EXPECT_EQ(actions(), std::vector<std::string>{"UPDATED"});
}

TEST_F(HostTest, ShortContractReactions) {
  loadShort();
  ASSERT_TRUE(host_->createObject("TEST_SHORT", "9", "Nine", {{"__slave_id", "S1"}}));
  struct Case {
    const char* step;
    std::vector<std::string> actions;
  };
  // The steps run in this order on one object. Under this contract both the start and a refresh
  // send SETUP, where a full object's start sends INIT.
  const Case cases[] = {{"init", {"SETUP"}}, {"refresh", {"SETUP"}}, {"remove", {"DELETE"}}};
  for (const Case& c : cases) {
    const std::string step = c.step;
    if (step == "init") host_->initObject("TEST_SHORT", "9");
    if (step == "refresh") host_->refreshObject("TEST_SHORT", "9");
    if (step == "remove") host_->removeObject("TEST_SHORT", "9");
    EXPECT_EQ(actions(), c.actions) << step;
  }
  EXPECT_EQ(last().param("__slave_id"), "S1");
}

TEST_F(HostTest, ReleaseFreesEachObjectOnceAndKeepsSetsApart) {
  LoadedModule* m = loadFull();
  // Loading made set 0, and this adds set 1 with objects of its own.
  ASSERT_EQ(m->createSet(), 1);
  ModuleObject* a = m->objects(0).at(0);
  ModuleObject* b = m->objects(1).at(0);
  ASSERT_NE(a, b);
  a->release();
  // The second release must do nothing: a single FREED is expected for both calls.
  a->release();
  EXPECT_EQ(actions(), std::vector<std::string>{"FREED"});
  EXPECT_EQ(b->describe().typeNumber, 7);  // the other set is untouched
  host_->release();
  // Just b is left to free, so a second FREED here would mean that a was freed again.
  EXPECT_EQ(actions(), std::vector<std::string>{"FREED"});
}

TEST_F(HostTest, ReleaseThroughAnyInterfaceDestructor) {
  for (const IID& iid : {IID_ITesqObjectDLLExt, IID_IResourceNames, IID_IObjectUpdateNotifier}) {
    LoadedModule* m = host_->load(TEST_MODULE_PATH);
    ASSERT_NE(m, nullptr);
    // Deleting through a secondary interface must still run the whole object's destructor, and the
    // FREED message is the sign that it did.
    EXPECT_TRUE(m->objects().at(0)->releaseThroughInterface(iid));
    EXPECT_EQ(actions(), std::vector<std::string>{"FREED"});
    m->release();
    // The object is already gone, so releasing the module must not free it a second time.
    EXPECT_TRUE(actions().empty());
  }
  LoadedModule* older = loadShort();
  EXPECT_FALSE(older->objects().at(0)->releaseThroughInterface(IID_IResourceNames));
}

TEST_F(HostTest, ModuleShowsOnlyItsExport) {
  for (const char* file : {TEST_MODULE_PATH, TEST_SHORT_MODULE_PATH}) {
    const std::string command = std::string("nm -D --defined-only ") + file;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> symbols;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      // A line of nm output for a defined symbol has an address, a kind letter and a name, and
      // only the name is kept.
      std::istringstream words(line);
      std::string address, kind, name;
      words >> address >> kind >> name;
      symbols.insert(name);
    }
    // If nm failed, the set would say nothing about the module, so its exit status is checked
    // before the symbols are compared.
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(symbols, std::set<std::string>{"CreateTesqObject"}) << file;
  }
}

TEST_F(HostTest, ScenarioDrivesAModule) {
  std::ostringstream out;
  Scenario scenario(*host_, out);
  // The commands depend on their order: the text and apply lines act on the page opened just
  // before them, and the last line frees the module's object. Quotes hold a value with spaces
  // together.
  std::istringstream in(std::string("load ") + TEST_MODULE_PATH +
                        "\n"
                        "# comment\n"
                        "create TEST_OBJ 5 \"Object five\" parent_id=HOST1\n"
                        "setup TEST_OBJ 5 level=3\n"
                        "page TEST_OBJ 5\n"
                        "text 7007 \"new label\"\n"
                        "apply\n"
                        "message TIME_ZONE 1 TIME owner=HOST1\n"
                        "delete TEST_OBJ 5\n"
                        "release\n");
  std::string error;
  ASSERT_TRUE(scenario.run(in, &error)) << error;
  const std::string text = out.str();
  EXPECT_NE(text.find("sent React TEST_OBJ 5 SETUP"), std::string::npos) << text;
  EXPECT_NE(text.find("label=new label"), std::string::npos) << text;
  EXPECT_NE(text.find("sent React TEST_OBJ 5 DELETE\n"), std::string::npos) << text;
  // The two spaces are meant: FREED is sent with an empty id.
  EXPECT_NE(text.find("sent React TEST_OBJ  FREED"), std::string::npos) << text;

  // An unknown command ends the run with its line number, counted from 1 within this new input.
  std::istringstream bad("frobnicate\n");
  EXPECT_FALSE(scenario.run(bad, &error));
  EXPECT_EQ(error, "line 1: unknown command 'frobnicate'");
}

TEST_F(HostTest, ProgramRunsAScenarioFile) {
  struct Case {
    std::string scenario;
    int exitCode;
    std::string output;
  };
  // The program starts with a world of its own, so the first scenario has to create the computer
  // and the type that SetUp provides for the other tests. The second names a module file that
  // cannot be loaded and expects exit code 1.
  const Case cases[] = {
      {std::string("computer HOST9\nload ") + TEST_SHORT_MODULE_PATH +
           " short\ntype SLAVE -\ncreate TEST_SHORT 4 Four parent_id=HOST9\ninit TEST_SHORT 4\n"
           "describe\n",
       0, "sent React TEST_SHORT 4 SETUP parent_id=HOST9\n"},
      {"load /nowhere/none.mdl\n", 1, ""},
  };
  for (const Case& c : cases) {
    // The stream closes at the end of its own block, which puts the text on disk before the
    // program opens the file.
    const std::filesystem::path file = root_.path() / "scenario.txt";
    { std::ofstream(file) << c.scenario; }
    const std::string command = std::string(VIDEOHOST_PATH) + " " + file.string() + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = ::pclose(pipe);
    // pclose returns a wait status, from which the program's exit code has to be extracted.
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << output;
    // Only the beginning is compared, because the output of "describe" follows the SETUP message.
    EXPECT_EQ(output.substr(0, c.output.size()), c.output);
    if (c.exitCode == 0) {
      EXPECT_NE(output.find("type TEST_SHORT parent SLAVE number 153"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace platform::videohost
