/*
 * Tests the life of a single task and its dealings with its parent: start, stop, posting, polling,
 * error reports and removal from the tree. A Recorder as root logs what its children tell it,
 * while small child classes handle, throw, block or end on demand. Messages are posted from the
 * test's thread and handled on the task's own, so results are read only after a stop, a successful
 * poll or an event. Several tests post a last message to the root as a marker, to prove that
 * nothing else came before it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "TaskTestKit.h"
#include "eventlog/EventLogReader.h"
#include "quelmar_os/qCOS_Task.h"
#include "testing/TempRoot.h"
#include "threads/Event.h"
#include "threads/Threads.h"

namespace {

using taskos_test::Recorder;
using taskos_test::Seen;

constexpr std::uint32_t kWork = 0x9001;
constexpr std::uint32_t kThrow = 0x9002;
constexpr std::uint32_t kStopSelf = 0x9003;
constexpr std::uint32_t kBlock = 0x9004;

// A child with a handler of its own: counts kWork, throws on kThrow, stops
// itself on kStopSelf, waits for `release` on kBlock; everything else goes
// to the base handler (and so to the parent).
class Worker : public qCOS_Task {
 public:
  Worker(qCOS_Task* parent, const char* name) : qCOS_Task(parent, name) {}
  // Ends the thread while this class's handler and fields still exist, as the thread uses both.
  ~Worker() override { qCOS_Task_Stop(); }

  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam w, TaskLParam l) override {
    switch (code) {
      case kWork:
        handled.fetch_add(1);
        lastWork.store(static_cast<int>(w));
        return 1;
      case kThrow:
        // Leaves the handler on the task's own thread, so it is for the task's loop to catch it.
        throw std::runtime_error("handler failed");
      case kStopSelf:
        // Called on the task's own thread, which cannot wait for itself to end.
        selfStop.store(qCOS_Task_Stop());
        // Set after the result is stored, so a test woken by it reads the final value.
        selfStopped.set();
        return 1;
      case kBlock:
        // Holds the thread inside the handler, so that whatever a test posts next stays in the
        // queue.
        release.wait(platform::threads::kInfinite);
        return 1;
      default:
        return qCOS_Task::qCOS_Task_Call(code, w, l);
    }
  }
  void qCOS_Task_OnStop() override { onStopRan.store(true); }

  std::atomic<int> handled{0};
  std::atomic<int> lastWork{0};
  // Holds -1 until the handler has run, as a stop answers 0 or 1.
  std::atomic<int> selfStop{-1};
  std::atomic<bool> onStopRan{false};
  platform::threads::Event selfStopped;
  platform::threads::Event release;
};

// A child whose thread ends at once through TaskCleanUp, as the watchdog's
// does: it releases itself to its parent.
class ShortLived : public qCOS_Task {
 public:
  ShortLived(qCOS_Task* parent, const char* name) : qCOS_Task(parent, name) {}
  ~ShortLived() override { qCOS_Task_Stop(); }
  int qCOS_Task_OnStart() override { return 0; }
  int qCOS_Task_OnContinue() override { return 0; }
};

TEST(TaskTest, StartAndStopATreeTellTheParentInOrder) {
  Recorder root(nullptr, "ROOT");
  ASSERT_EQ(root.qCOS_Task_Start(0, 0, 1), 1);
  Worker child(&root, "CHILD");
  EXPECT_EQ(child.qCOS_Task_GetParent(), &root);
  // The object id before any start.
  EXPECT_EQ(child.qCOS_Task_GetObjId(), 0xFFFFFFFFu);

  ASSERT_EQ(child.qCOS_Task_Start(5, 0, 1), 1);
  EXPECT_EQ(child.qCDATA_List_GetAppl(), 5u);
  EXPECT_EQ(child.qCOS_Task_IsStopped(), 0);
  // The stop is queued behind these fifty messages, so when it returns they have all been handled
  // and the last number seen is 50.
  for (int i = 1; i <= 50; ++i) ASSERT_EQ(child.qCOS_Task_PutMsg(kWork, i, 0), 1);
  ASSERT_EQ(child.qCOS_Task_Stop(), 1);
  // Everything posted before the stop was handled, in order.
  EXPECT_EQ(child.handled.load(), 50);
  EXPECT_EQ(child.lastWork.load(), 50);
  EXPECT_EQ(child.qCOS_Task_IsStopped(), 1);
  EXPECT_EQ(child.qCOS_Task_ThreadId(), 0u);

  // A stop of a stopped task tells nobody.
  EXPECT_EQ(child.qCOS_Task_Stop(), 1);
  // The parent hears of each step before and after it happens. The second stop below the first
  // adds nothing to this list.
  const std::vector<std::string> expected = {"starting ROOT",  "started ROOT 1",
                                             "starting CHILD", "started CHILD 1",
                                             "stopping CHILD", "stopped CHILD 1"};
  EXPECT_EQ(root.events(), expected);
  // A stop that the task's own thread takes sends no release.
  EXPECT_EQ(Recorder::count(root.seen(), qCOS_MSG_RELEASED), 0u);
}

TEST(TaskTest, AStartOfARunningTaskStopsItFirst) {
  Recorder root(nullptr, "ROOT");
  Worker child(&root, "CHILD");
  ASSERT_EQ(child.qCOS_Task_Start(0, 0, 1), 1);
  // Kept to show that the second start brings a new thread instead of leaving the old one running.
  const std::uint32_t first = child.qCOS_Task_ThreadId();
  ASSERT_EQ(child.qCOS_Task_Start(0, 0, 1), 1);
  EXPECT_NE(child.qCOS_Task_ThreadId(), first);
  ASSERT_EQ(child.qCOS_Task_PutMsg(kWork, 1, 0), 1);
  ASSERT_EQ(child.qCOS_Task_Stop(), 1);
  EXPECT_EQ(child.handled.load(), 1);
}

TEST(TaskTest, AParentMayRefuseAStartOrAStop) {
  Recorder root(nullptr, "ROOT");
  Worker child(&root, "CHILD");
  // The child asks its parent before it starts or stops, and a refusal leaves it in the state it
  // was in.
  root.refuse = true;
  EXPECT_EQ(child.qCOS_Task_Start(0, 0, 1), 0);
  EXPECT_EQ(child.qCOS_Task_IsStopped(), 1);

  root.refuse = false;
  ASSERT_EQ(child.qCOS_Task_Start(0, 0, 1), 1);
  root.refuse = true;
  EXPECT_EQ(child.qCOS_Task_Stop(), 0);
  EXPECT_EQ(child.qCOS_Task_IsStopped(), 0);
  // A refused stop must leave a working thread, so this message is still taken and counted below.
  ASSERT_EQ(child.qCOS_Task_PutMsg(kWork, 1, 0), 1);
  // Lifted before the last stop, because the child's destructor stops it through the same call.
  root.refuse = false;
  EXPECT_EQ(child.qCOS_Task_Stop(), 1);
  EXPECT_EQ(child.handled.load(), 1);
}

TEST(TaskTest, ASuspendedTaskStillTakesItsStop) {
  Recorder root(nullptr, "ROOT");
  Worker child(&root, "CHILD");
  // The last argument 0 creates the thread suspended. The task counts as running, and its stop
  // must let the thread go on in order to end it.
  ASSERT_EQ(child.qCOS_Task_Start(0, 0, 0), 1);
  EXPECT_EQ(child.qCOS_Task_IsStopped(), 0);
  EXPECT_EQ(child.qCOS_Task_Stop(), 1);
  EXPECT_EQ(child.qCOS_Task_IsStopped(), 1);
  // The thread ended without entering its normal run, so the stop hook was not called.
  EXPECT_FALSE(child.onStopRan.load());
}

TEST(TaskTest, PutMsgToATaskWithoutAThreadFailsAtOnce) {
  Recorder root(nullptr, "ROOT");
  // The root runs, so a log record about the failed post would reach it and be seen.
  ASSERT_EQ(root.qCOS_Task_Start(0, 0, 1), 1);
  Worker child(&root, "CHILD");
  EXPECT_EQ(child.qCOS_Task_PutMsg(kWork, 0, 0), 0);
  // Nothing was logged: a sentinel is the first thing the parent sees.
  ASSERT_EQ(root.qCOS_Task_PutMsg(kWork, 0, 0), 1);
  ASSERT_TRUE(root.waitForCount(kWork, 1));
  EXPECT_EQ(root.seen().size(), 1u);
}

// An exception ends the thread, not the process: the stop hook still runs, and the task posts its
// own address to the parent as a release.
TEST(TaskTest, AThrowingHandlerEndsTheThreadAndReleasesTheTask) {
  Recorder root(nullptr, "ROOT");
  ASSERT_EQ(root.qCOS_Task_Start(0, 0, 1), 1);
  Worker child(&root, "CHILD");
  ASSERT_EQ(child.qCOS_Task_Start(0, 0, 1), 1);
  ASSERT_EQ(child.qCOS_Task_PutMsg(kThrow, 0, 0), 1);
  ASSERT_TRUE(root.waitForCount(qCOS_MSG_RELEASED, 1));
  EXPECT_TRUE(child.onStopRan.load());
  const auto seen = root.seen();
  EXPECT_EQ(seen.back().lParam, reinterpret_cast<TaskLParam>(&child));
  // The parent's default handler unlinked it.
  EXPECT_FALSE(root.isChild(&child));

  // The release is posted just before the thread ends: wait until it has.
  int wait = 20000;
  // A poll answers 1 once the thread has ended. The slice goes in by reference, hence the
  // variable.
  ASSERT_EQ(child.qCOS_Task_Poll(wait), 1);
  // The thread is gone but its handle is not closed: every try fails, and
  // the failure is logged once to the parent.
  EXPECT_EQ(child.qCOS_Task_PutMsg(kWork, 0, 0), 0);
  ASSERT_TRUE(root.waitForCount(qCOS_MSG_SYSLOG, 1));
  // A marker behind the log record: once the root has handled it, a second record from the same
  // post would have been seen too.
  ASSERT_EQ(root.qCOS_Task_PutMsg(kWork, 0, 0), 1);
  ASSERT_TRUE(root.waitForCount(kWork, 1));
  const auto after = root.seen();
  EXPECT_EQ(Recorder::count(after, qCOS_MSG_SYSLOG), 1u);
  for (const Seen& s : after) {
    if (s.code == qCOS_MSG_SYSLOG) {
      EXPECT_EQ(s.wParam, qCOS_SysLog::kTwoTexts);
    }
  }
  // The ended thread needs no stop message: its stop cleans up.
  EXPECT_EQ(child.qCOS_Task_Stop(), 1);
  EXPECT_EQ(child.qCOS_Task_IsStopped(), 1);
}

// Filled by notePause on the thread that posts, which is the test's own, so it needs no lock.
std::vector<std::uint32_t> gPauses;
void notePause(std::uint32_t ms) { gPauses.push_back(ms); }

TEST(TaskTest, AFailingPostIsTriedTenTimesWithAGrowingPause) {
  Recorder root(nullptr, "ROOT");
  ASSERT_EQ(root.qCOS_Task_Start(0, 0, 1), 1);
  // Its thread ends by itself but its handle stays open, so a post is tried and fails, where a
  // task never started would be refused at once.
  ShortLived child(&root, "ENDED");
  ASSERT_EQ(child.qCOS_Task_Start(0, 0, 1), 1);
  int wait = 20000;
  ASSERT_EQ(child.qCOS_Task_Poll(wait), 1);  // ended; its handle still open
  gPauses.clear();
  // Replaces the real pause, so the test records the lengths without waiting the 550 ms they add
  // up to.
  qCOS_Task::setPostPause(&notePause);
  const int posted = child.qCOS_Task_PutMsg(kWork, 0, 0);
  // The hook is shared by all tasks, so it is taken out before any check can leave the test early.
  qCOS_Task::setPostPause(nullptr);
  EXPECT_EQ(posted, 0);
  // Try n is followed by a pause of 10 times n, the tenth included.
  EXPECT_EQ(gPauses, (std::vector<std::uint32_t>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  // One log record: the error did not change between the tries.
  ASSERT_EQ(root.qCOS_Task_PutMsg(kWork, 0, 0), 1);
  ASSERT_TRUE(root.waitForCount(kWork, 1));
  EXPECT_EQ(Recorder::count(root.seen(), qCOS_MSG_SYSLOG), 1u);
}

TEST(TaskTest, UnknownCodesTravelUpWithTheirArguments) {
  Recorder root(nullptr, "ROOT");
  ASSERT_EQ(root.qCOS_Task_Start(0, 0, 1), 1);
  qCOS_Task middle(&root, "MIDDLE");
  ASSERT_EQ(middle.qCOS_Task_Start(0, 0, 1), 1);
  Worker leaf(&middle, "LEAF");
  ASSERT_EQ(leaf.qCOS_Task_Start(0, 0, 1), 1);
  // Neither the leaf nor the middle task knows this code, so each base handler passes it to its
  // parent until the root records it with both arguments unchanged.
  ASSERT_EQ(leaf.qCOS_Task_PutMsg(0x9100, 7, 8), 1);
  ASSERT_TRUE(root.waitForCount(0x9100, 1));
  const Seen s = root.seen().back();
  EXPECT_EQ(s.wParam, 7u);
  EXPECT_EQ(s.lParam, 8);
  // A root drops what nobody handles.
  EXPECT_EQ(qCOS_Task(nullptr, "LONE").qCOS_Task_Call(0x9100, 0, 0), 0u);
}

TEST(TaskTest, ErrorReportsReachTheParent) {
  Recorder root(nullptr, "ROOT");
  ASSERT_EQ(root.qCOS_Task_Start(0, 0, 1), 1);
  // Never started: the report is made on the calling thread and needs only the parent's queue.
  qCOS_Task child(&root, "CHILD");
  child.qCOS_Task_TrackError("OPEN", "COM1", 42);
  ASSERT_TRUE(root.waitForCount(qCOS_MSG_ERROR, 1));
  const Seen s = root.seen().back();
  EXPECT_EQ(s.wParam, 42u);
  // The 24-character stamp, then the texts.
  ASSERT_EQ(s.text.size(), 24u + std::string(" OPEN COM1\n").size());
  // The stamp changes with the time, so only its length is checked and the comparison starts
  // behind it.
  EXPECT_EQ(s.text.substr(24), " OPEN COM1\n");

  // A text far beyond the payload is cut, not written past it.
  const std::string huge(5000, 'x');
  // Together the two texts exceed 10000 characters. The report keeps one byte less than the
  // payload size, which leaves room for the terminator.
  child.qCOS_Task_TrackError(huge.c_str(), huge.c_str(), 1);
  ASSERT_TRUE(root.waitForCount(qCOS_MSG_ERROR, 2));
  EXPECT_EQ(root.seen().back().text.size(), qCDATA_Comm::kPayloadSize - 1);
}

TEST(TaskTest, ARootReportsErrorsToTheEventLog) {
  // A temporary machine of its own, so the log holds just the one entry made here.
  platform::testing::TempRoot machine;
  // Without a parent there is no queue to report to, so the error goes to the system's event log.
  qCOS_Task root(nullptr, "ROOT");
  root.qCOS_Task_TrackError("OPEN", "COM1", 42);
  const auto log = platform::eventlog::readLog("QUELMAR");
  ASSERT_TRUE(log.ok) << log.error;
  ASSERT_EQ(log.entries.size(), 1u);
  const auto& e = log.entries[0];
  EXPECT_EQ(e.type, platform::eventlog::EVENTLOG_ERROR_TYPE);
  ASSERT_EQ(e.strings.size(), 4u);
  EXPECT_EQ(e.strings[0], "QUELMAR");
  EXPECT_EQ(e.strings[1].size(), 24u);
  EXPECT_EQ(e.strings[2], "OPEN");
  EXPECT_EQ(e.strings[3], "COM1");
}

// The stop raises the break flag, queues the stop message and answers 0, as the thread is still
// running. A later stop from outside finishes the work.
TEST(TaskTest, AStopFromTheTasksOwnHandlerDoesNotWaitForItself) {
  Recorder root(nullptr, "ROOT");
  Worker child(&root, "CHILD");
  ASSERT_EQ(child.qCOS_Task_Start(0, 0, 1), 1);
  ASSERT_EQ(child.qCOS_Task_PutMsg(kStopSelf, 0, 0), 1);
  ASSERT_TRUE(child.selfStopped.wait(20000));
  EXPECT_EQ(child.selfStop.load(), 0);
  EXPECT_EQ(child.qCOS_Task_NeedBreak(), 1);
  // The thread ends on the queued stop once the handler has returned.
  int wait = 20000;
  EXPECT_EQ(child.qCOS_Task_Poll(wait), 1);
  EXPECT_EQ(child.qCOS_Task_Stop(), 1);
}

TEST(TaskTest, PollWaitsOneSliceAndRefusesNegativeSlices) {
  Recorder root(nullptr, "ROOT");
  Worker child(&root, "CHILD");
  int none = 0;
  EXPECT_EQ(child.qCOS_Task_Poll(none), 0);  // no thread
  ASSERT_EQ(child.qCOS_Task_Start(0, 0, 1), 1);
  // Keeps the thread busy, so that the polls below cannot find it ended.
  ASSERT_EQ(child.qCOS_Task_PutMsg(kBlock, 0, 0), 1);
  // A negative slice, none at all and a real one: each answers 0, and the variable passed in keeps
  // its value.
  for (int ms : {-1000, 0, 500}) {
    int value = ms;
    EXPECT_EQ(child.qCOS_Task_Poll(value), 0) << ms;
    EXPECT_EQ(value, ms);
  }
  // Must come before the stop, which would otherwise wait behind a handler that never returns.
  child.release.set();
  EXPECT_EQ(child.qCOS_Task_Stop(), 1);
}

TEST(TaskTest, RecordsQueuedBehindAStopAreFreed) {
  Recorder root(nullptr, "ROOT");
  Worker child(&root, "CHILD");
  ASSERT_EQ(child.qCOS_Task_Start(0, 0, 1), 1);
  qCOS_Task lone(nullptr, "LONE");
  qCOS_SYSLOGMSG(&lone, 1, "warm-up");  // makes the record heap; the failed post frees it
  ASSERT_EQ(child.qCOS_Task_PutMsg(kBlock, 0, 0), 1);
  // Counted after the heap exists and while the thread is held, so only the records posted below
  // can change the number.
  const std::size_t live = platform::heaps::heapLiveBlocks(qCOS_SysLog::m_hHeap);
  ASSERT_EQ(child.qCOS_Task_PutMsg(qCOS_MSG_STOP, 0, 0), 1);
  // These lie behind the stop message, so the thread ends without handling them and has to free
  // them itself as it goes. Each one takes one heap block.
  for (int i = 0; i < 3; ++i) qCOS_SYSLOGMSG(&child, 1, "never handled");
  EXPECT_EQ(platform::heaps::heapLiveBlocks(qCOS_SysLog::m_hHeap), live + 3);
  child.release.set();
  int wait = 20000;
  ASSERT_EQ(child.qCOS_Task_Poll(wait), 1);
  EXPECT_EQ(platform::heaps::heapLiveBlocks(qCOS_SysLog::m_hHeap), live);
  EXPECT_EQ(child.qCOS_Task_Stop(), 1);
}

TEST(TaskTest, ADestroyedParentFirstStopsItsChildren) {
  auto root = std::make_unique<Recorder>(nullptr, "ROOT");
  ASSERT_EQ(root->qCOS_Task_Start(0, 0, 1), 1);
  // Outlives its parent on purpose: after the reset it must be stopped and have no parent, or its
  // own destructor would reach into a destroyed object.
  Worker child(root.get(), "CHILD");
  ASSERT_EQ(child.qCOS_Task_Start(0, 0, 1), 1);
  root.reset();
  EXPECT_EQ(child.qCOS_Task_IsStopped(), 1);
  EXPECT_EQ(child.qCOS_Task_GetParent(), nullptr);
}

constexpr std::uint32_t kHold = 0x9005;

TEST(TaskTest, ChildrenDestroyedWhileTheParentHandlesTheirReleasesLeaveTheTreeWhole) {
  Recorder root(nullptr, "ROOT");
  ASSERT_EQ(root.qCOS_Task_Start(0, 0, 1), 1);
  // Many rounds, as each gives the two threads only a brief chance to meet in the tree.
  constexpr int kChildren = 200;
  for (int i = 0; i < kChildren; ++i) {
    auto child = std::make_unique<ShortLived>(&root, "CHILD");
    ASSERT_EQ(child->qCOS_Task_Start(0, 0, 1), 1);
    // Destroyed on this thread while the root's thread may be handling its
    // release.
    child.reset();
  }
  // Each release arrives although its child may be gone by then, so the root must not depend on
  // the child still existing.
  ASSERT_TRUE(root.waitForCount(qCOS_MSG_RELEASED, kChildren));
  EXPECT_EQ(root.qCDATA_Tree_GetChild(), nullptr);
}

// A release names its task by address alone, and an address can be used again. The root must not
// unlink a new child because of a message left by the old one.
TEST(TaskTest, AReleaseOfADestroyedChildLeavesANewChildAtItsAddress) {
  Recorder root(nullptr, "ROOT");
  platform::threads::Event gate;
  root.onMessage = [&](std::uint32_t code, TaskWParam, TaskLParam) {
    // Runs on the root's thread and stops it there, so the old child's release stays in the queue
    // until the gate opens.
    if (code == kHold) gate.wait(platform::threads::kInfinite);
  };
  ASSERT_EQ(root.qCOS_Task_Start(0, 0, 1), 1);
  ASSERT_EQ(root.qCOS_Task_PutMsg(kHold, 0, 0), 1);
  // The optional builds both children in the same storage, which makes the second one's address
  // equal to the first's.
  std::optional<ShortLived> slot;
  slot.emplace(&root, "OLD");
  ASSERT_EQ(slot->qCOS_Task_Start(0, 0, 1), 1);
  int wait = 20000;
  ASSERT_EQ(slot->qCOS_Task_Poll(wait), 1);  // its release waits behind kHold
  slot.reset();
  slot.emplace(&root, "NEW");
  ASSERT_TRUE(root.isChild(&*slot));
  gate.set();
  ASSERT_TRUE(root.waitForCount(qCOS_MSG_RELEASED, 1));
  // The address in the old child's release is now the new child's, and yet the new child must stay
  // in the tree.
  EXPECT_EQ(root.seen().back().lParam, reinterpret_cast<TaskLParam>(&*slot));
  EXPECT_TRUE(root.isChild(&*slot));
}

TEST(TaskTest, BreakFlagNamesAndRemove) {
  // A name is cut to 127 characters, and a null name becomes an empty one.
  qCOS_Task root(nullptr, std::string(300, 'n').c_str());
  EXPECT_EQ(std::string(root.qCOS_Task_GetName()).size(), 127u);
  EXPECT_EQ(qCOS_Task(nullptr, nullptr).qCOS_Task_GetName()[0], '\0');
  EXPECT_EQ(root.qCOS_Task_NeedBreak(), 0);
  root.qCOS_Task_BreakOn();
  EXPECT_EQ(root.qCOS_Task_NeedBreak(), 1);
  root.qCOS_Task_BreakOff();
  EXPECT_EQ(root.qCOS_Task_NeedBreak(), 0);

  qCOS_Task child(&root, "C");
  // Null and the task itself are ignored. Removing a real child answers 0 too, so the result does
  // not tell whether anything was unlinked.
  EXPECT_EQ(root.qCOS_Task_Remove(nullptr), 0u);
  EXPECT_EQ(root.qCOS_Task_Remove(&root), 0u);
  EXPECT_TRUE(root.isChild(&child));
  EXPECT_EQ(root.qCOS_Task_Remove(&child), 0u);
  EXPECT_FALSE(root.isChild(&child));

  qCOS_Task* table[] = {&child};
  // A missing table answers 0 just as a target without a thread does.
  EXPECT_EQ(root.qCOS_Task_Route(nullptr, 0, kWork, 0, 0), 0);
  EXPECT_EQ(root.qCOS_Task_Route(table, 0, kWork, 0, 0), 0);  // no thread
}

}  // namespace
