// The system task's routing with the link tasks recorded in process and the
// clock injected; the handler is called on the test's thread.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CSystemTask.h"
#include "RecorderTask.h"
#include "ServiceFixture.h"
#include "heaps/Heaps.h"
#include "quelmar_data/qCDATA_Comm.h"

namespace {

// Drives one CSystemTask by direct calls and compares the frames that its VIDEO and HOST links
// record. The fixture builds the task over recorder links it owns, and its helpers turn a step
// into a handler call with a message code, a link id and, for frames, a qCDATA_Comm object.
// Settings have to be written before build(), because the task takes them in while it is
// constructed. The table covers polls, status reports and forwarding; the later tests cover
// numbering, the terminal id, starts and the freeing of received objects.
const std::string FS = "\x1c";
// The literal is split because a hex escape takes in all hex digits that follow it; \x0115 in one
// piece would be one escape, not \x01 and 15.
const std::string kPoll =
    "\x01"
    "15\x04";

// Builds the status frame HOST is expected to get: status('2') gives \x01, 12, ATM42, 6 and 201
// with FS between the fields, then \x04. The default terminal matches the one Scenario configures.
std::string status(char state, const std::string& terminal = "ATM42") {
  return "\x01"
         "12" +
         FS + terminal + FS + "6" + FS + std::string(1, state) + "01\x04";
}

enum class Step { Hello, Tick, VideoUp, VideoDown, HostUp, HostDown, NdcUp, FromVideo, FromHost };

struct Action {
  Step step;
  std::string frame = {};
};

struct Case {
  const char* name;
  bool commInform;
  std::vector<Action> actions;
  std::vector<std::string> toHost;
  std::vector<std::string> toVideo;
};

// Test listings show the case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Routing : public ::testing::Test {
 protected:
  // A test calls this itself, after it has written its settings. The seam hands out a bare pointer
  // while links_ keeps the ownership.
  void build() {
    SystemTaskSeams seams;
    seams.createSubTask = [this](CSystemTask& parent, const char* key) {
      links_.push_back(std::make_unique<RecorderTask>(&parent, key));
      return links_.back().get();
    };
    seams.clock = [this] { return now_; };
    task_ = std::make_unique<CSystemTask>("ZEL-SERVICE", seams);
  }
  // The indexes rest on the order in which the task asks for its links: VIDEO, HOST, NDC.
  RecorderTask& video() { return *links_[0]; }
  RecorderTask& host() { return *links_[1]; }
  RecorderTask& ndc() { return *links_[2]; }

  // The handler takes over the object, so nothing here frees it; ReceivedObjects checks that none
  // is left behind.
  void frame(std::uint32_t id, const std::string& bytes) {
    qCDATA_Comm* object = qCDATA_Comm_New(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    ASSERT_NE(object, nullptr);
    task_->qCOS_Task_Call(kMsgFrame, id, reinterpret_cast<TaskLParam>(object));
  }
  // The zero byte is added as a counted string, because a plain "\0" literal would convert to an
  // empty one. hello("123") sends five bytes.
  void hello(const std::string& id) { frame(kNdcId, "\x01" + id + std::string(1, '\0')); }
  void run(const Action& a) {
    auto call = [this](std::uint32_t code, std::uint32_t id) {
      task_->qCOS_Task_Call(code, id, 0);
    };
    switch (a.step) {
      case Step::Hello:
        hello("123");
        break;
      case Step::Tick:
        call(kMsgTick, 0);
        break;
      case Step::VideoUp:
        call(kMsgLinkUp, kVideoId);
        break;
      case Step::VideoDown:
        call(kMsgLinkDown, kVideoId);
        break;
      case Step::HostUp:
        call(kMsgLinkUp, kHostId);
        break;
      case Step::HostDown:
        call(kMsgLinkDown, kHostId);
        break;
      case Step::NdcUp:
        call(kMsgLinkUp, kNdcId);
        break;
      case Step::FromVideo:
        frame(kVideoId, a.frame);
        break;
      case Step::FromHost:
        frame(kHostId, a.frame);
        break;
    }
  }

  platform::testing::TempRoot root_;
  std::time_t now_ = 1'000'000;
  std::vector<std::unique_ptr<RecorderTask>> links_;
  // Declared after links_ and so destroyed before them, as the task was given bare pointers to the
  // recorders.
  std::unique_ptr<CSystemTask> task_;
};

using S = Step;
// Four bytes with no FS after the 23: the task does not count this as an answer to its poll and
// passes it to HOST unchanged.
const std::string kShortAnswer =
    "\x01"
    "23\x04";
const std::string kAnswer =
    "\x01"
    "23" +
    FS + "OK\x04";
// What HOST gets for kAnswer: the 23 becomes 12 and the terminal is inserted, while OK is kept.
const std::string kForward =
    "\x01"
    "12" +
    FS + "ATM42" + FS + "OK\x04";

// A tick polls VIDEO while its link is up, and an unanswered poll is reported with state 2 at the
// next tick. In AnswerAfterReportedMiss the first tick polls, the second sends status('2') and
// polls again, and the answer then brings status('0') ahead of the forwarded frame.
// PollsAndMissesEveryTick has four polls but three misses, since the first tick has no earlier
// poll to miss. The strings above must stay defined before this table, which copies them during
// static initialization.
const Case kCases[] = {
    {"FourByte23IsNoAnswer",
     false,
     {{S::Hello}, {S::VideoUp}, {S::HostUp}, {S::Tick}, {S::FromVideo, kShortAnswer}, {S::Tick}},
     {status('0'), kShortAnswer, status('2')},
     {kPoll, kPoll}},
    {"AnswerWithoutMiss",
     false,
     {{S::Hello}, {S::VideoUp}, {S::HostUp}, {S::Tick}, {S::FromVideo, kAnswer}, {S::Tick}},
     {status('0'), kForward},
     {kPoll, kPoll}},
    {"AnswerAfterReportedMiss",
     false,
     {{S::Hello}, {S::VideoUp}, {S::HostUp}, {S::Tick}, {S::Tick}, {S::FromVideo, kAnswer}},
     {status('0'), status('2'), status('0'), kForward},
     {kPoll, kPoll}},
    {"PollsAndMissesEveryTick",
     false,
     {{S::Hello}, {S::VideoUp}, {S::HostUp}, {S::Tick}, {S::Tick}, {S::Tick}, {S::Tick}},
     {status('0'), status('2'), status('2'), status('2')},
     {kPoll, kPoll, kPoll, kPoll}},
    {"HostUpWhileVideoDown",
     false,
     {{S::Hello}, {S::VideoUp}, {S::VideoDown}, {S::HostUp}},
     {status('2')},
     {}},
    {"HostUpBeforeAnyVideoReport", false, {{S::Hello}, {S::HostUp}}, {status('2')}, {}},
    {"VideoDownReportedThenHostDownSilences",
     false,
     {{S::Hello},
      {S::VideoUp},
      {S::HostUp},
      {S::VideoDown},
      {S::HostDown},
      {S::VideoUp},
      {S::Tick}},
     {status('0'), status('2')},
     {kPoll}},
    {"CommInformReportsDownEveryTick",
     true,
     {{S::Hello}, {S::HostUp}, {S::Tick}, {S::Tick}},
     {status('2'), status('2'), status('2')},
     {}},
    {"WithoutCommInformNothingWhileDown",
     false,
     {{S::Hello}, {S::HostUp}, {S::Tick}, {S::Tick}},
     {status('2')},
     {}},
    {"FourteenIsDropped",
     false,
     {{S::Hello},
      {S::VideoUp},
      {S::HostUp},
      {S::FromVideo,
       "\x01"
       "14" +
           FS + "x\x04"}},
     {status('0')},
     {}},
    {"OtherVideoFramesPassUnchanged",
     false,
     {{S::Hello},
      {S::HostUp},
      {S::FromVideo,
       "\x01"
       "31" +
           FS + "x\x04"}},
     {status('2'),
      "\x01"
      "31" +
          FS + "x\x04"},
     {}},
    {"HostFramesBeforeVideoStartedAreLost",
     false,
     {{S::FromHost,
       "\x01"
       "77\x04"},
      {S::Hello},
      {S::FromHost,
       "\x01"
       "78\x04"}},
     {},
     {"\x01"
      "78\x04"}},
    {"NdcLinkReportsAreIgnored", false, {{S::Hello}, {S::HostUp}, {S::NdcUp}}, {status('2')}, {}},
};

class RoutingTable : public Routing, public ::testing::WithParamInterface<Case> {};

// The two links are compared separately, so the order of a HOST frame against a VIDEO frame is not
// checked.
TEST_P(RoutingTable, Scenario) {
  const Case& c = GetParam();
  putSetting("PARAMETERS", "TERMINAL", "ATM42");
  putSetting("PARAMETERS", "COMM_INFORM", c.commInform ? "1" : "0");
  build();
  for (const Action& a : c.actions) run(a);
  EXPECT_EQ(host().frames, c.toHost);
  EXPECT_EQ(video().frames, c.toVideo);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoutingTable, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Routing, EventRecordsCarrySequenceOneToEightThenOne) {
  build();
  hello("");
  std::string record(177, '\0');
  record[0] = 'E';
  for (int i = 0; i < 9; ++i) frame(kNdcId, record);
  ASSERT_EQ(video().frames.size(), 9u);
  const std::string prefix =
      "\x01"
      "13" +
      FS;
  // The number follows an empty terminal field, hence two FS in a row. For i = 7 the digit is 8;
  // for i = 8 the remainder is 0 and the digit is 1 again.
  for (int i = 0; i < 9; ++i) {
    const std::string& f = video().frames[static_cast<std::size_t>(i)];
    // The hello carried an empty id: the frames carry it as it came.
    ASSERT_EQ(f.substr(0, prefix.size() + 2), prefix + FS + std::string(1, char('1' + i % 8)));
    EXPECT_EQ(f.back(), '\x04');
  }
}

TEST_F(Routing, HelloSetsTheTerminalOnlyWhenNotConfigured) {
  build();
  EXPECT_STREQ(task_->terminalId(), "000000000");
  frame(kNdcId,
        "\x01"
        "1234567890ABC");
  // Thirteen characters come in and the first ten are kept, one more than a configured terminal
  // may have.
  EXPECT_STREQ(task_->terminalId(), "1234567890");
  EXPECT_TRUE(task_->started());
}

// A refused value still counts as configured, so the hello does not replace the zeros.
TEST_F(Routing, HelloLeavesAConfiguredTerminalAlone) {
  putSetting("PARAMETERS", "TERMINAL", "AB");  // too short to be taken
  build();
  frame(kNdcId,
        "\x01"
        "1234567890ABC");
  EXPECT_STREQ(task_->terminalId(), "000000000");
}

TEST_F(Routing, AutostartAfterTheDeadlineOnly) {
  putSetting("PARAMETERS", "AUTOSTART", "30");
  build();
  task_->qCOS_Task_Call(kMsgTick, 0, 0);
  // Exactly 30 seconds is not yet past the deadline; the start comes at 31.
  now_ += 30;
  task_->qCOS_Task_Call(kMsgTick, 0, 0);
  EXPECT_EQ(video().starts, 0);
  now_ += 1;
  task_->qCOS_Task_Call(kMsgTick, 0, 0);
  EXPECT_EQ(video().starts, 1);
  EXPECT_EQ(host().starts, 1);
  EXPECT_TRUE(task_->started());
}

// A failed start is counted too: HOST fails at the first two hellos and starts at the third, and
// the fourth starts nothing.
TEST_F(Routing, RetryStartsOnlyTheTasksNotStarted) {
  build();
  host().startOk = false;
  hello("T1");
  EXPECT_FALSE(task_->started());
  hello("T1");
  EXPECT_EQ(video().starts, 1);  // the running VIDEO task is left alone
  EXPECT_EQ(host().starts, 2);
  host().startOk = true;
  hello("T1");
  EXPECT_TRUE(task_->started());
  hello("T1");
  EXPECT_EQ(video().starts, 1);
  EXPECT_EQ(host().starts, 3);
  EXPECT_EQ(ndc().starts, 0);  // NDC starts with the system task's thread
}

struct OwnershipCase {
  const char* name;
  bool linksStarted;  // a hello has started VIDEO and HOST
  std::uint32_t from;
  std::string bytes;
  std::size_t toVideo;  // frames VIDEO receives
};

void PrintTo(const OwnershipCase& c, std::ostream* os) { *os << c.name; }

std::size_t liveComms() { return platform::heaps::heapLiveBlocks(qCDATA_Comm::m_hHeap.load()); }

class ReceivedObjects : public Routing, public ::testing::WithParamInterface<OwnershipCase> {};

// Whether the received object went on to VIDEO itself, was copied, or was
// refused with its frame, it is freed exactly once: no object is left.
TEST_P(ReceivedObjects, AreFreedOnceWhereverTheyGo) {
  const OwnershipCase& c = GetParam();
  build();
  if (c.linksStarted) hello("T1");
  // Taken after the hello, so that whatever starting the links allocates stays out of the
  // comparison.
  const std::size_t before = liveComms();
  frame(c.from, c.bytes);
  EXPECT_EQ(video().frames.size(), c.toVideo);
  EXPECT_EQ(liveComms(), before);
}

const std::string kEventRecord = "E" + std::string(176, '\0');

// The cases leave the handler in different ways: passed on to VIDEO, dropped because VIDEO is not
// started, used up as a hello, rebuilt for HOST, or refused because 7 is no link's id.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceivedObjects,
    ::testing::Values(OwnershipCase{"EventRecordToARunningVideo", true, kNdcId, kEventRecord, 1},
                      OwnershipCase{"EventRecordBeforeVideoStarted", false, kNdcId, kEventRecord,
                                    0},
                      OwnershipCase{"Hello", false, kNdcId,
                                    "\x01"
                                    "T2",
                                    0},
                      OwnershipCase{"HostFrameToVideo", true, kHostId,
                                    "\x01"
                                    "77\x04",
                                    1},
                      OwnershipCase{"VideoAnswerToHost", true, kVideoId, kAnswer, 0},
                      OwnershipCase{"FromAnUnknownSender", true, 7, kAnswer, 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
