/*
 * Tests how a task list spreads messages over its workers, how the watchdog posts its ticks, how
 * jobs return to their owners, and in which order the virtual operations sit in the vtable. A
 * message put to a list is taken by the list's thread, routed to one worker and handled on that
 * worker's thread, which writes it into a shared ledger and sets an event once all are in. The
 * tests wait on such events with a time limit instead of sleeping. Task classes with state of
 * their own stop their thread in their own destructor, before that state goes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "TaskTestKit.h"
#include "quelmar_os/CWatchDog.h"
#include "quelmar_os/qCOS_JOB.h"
#include "quelmar_os/qCOS_TaskList.h"
#include "threads/Event.h"

namespace {

using taskos_test::Recorder;
using taskos_test::Seen;

constexpr std::uint32_t kWork = 0x9501;
constexpr std::uint32_t kTick = 0x9502;
constexpr std::uint32_t kDoJob = 0x9503;
constexpr std::uint32_t kJobDone = 0x9504;

// Which worker took which message.
struct Ledger {
  std::mutex mutex;
  // Keyed by the message number sent as wParam, so a message handled twice would overwrite its
  // entry and not raise the count.
  std::map<int, std::string> takenBy;  // guarded by mutex
  // Set by the worker whose entry brings the map to the expected size.
  platform::threads::Event all;
  // Must be set before the first message is posted, since the workers compare against it.
  int expected = 0;
};

// Notes its own name against each kWork message, which lets a test see who got which one whatever
// order the threads run in.
class ListWorker : public qCOS_Task {
 public:
  ListWorker(qCOS_Task* parent, const char* name, Ledger& ledger)
      : qCOS_Task(parent, name), ledger_(ledger) {}
  // The thread calls this class's handler and uses ledger_, so it has to end while both still
  // exist; the base destructor would be too late.
  ~ListWorker() override { qCOS_Task_Stop(); }
  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam w, TaskLParam l) override {
    // Other codes keep their default treatment, which includes passing unknown ones to the parent.
    if (code != kWork) return qCOS_Task::qCOS_Task_Call(code, w, l);
    std::scoped_lock lock(ledger_.mutex);
    ledger_.takenBy[static_cast<int>(w)] = qCOS_Task_GetName();
    if (static_cast<int>(ledger_.takenBy.size()) == ledger_.expected) ledger_.all.set();
    return 1;
  }

 private:
  Ledger& ledger_;
};

// A list that makes ListWorkers and can pretend that one of them could not be created.
class WorkerList : public qCOS_TaskList {
 public:
  WorkerList(qCOS_Task* parent, Ledger& ledger, int skip = 0)
      : qCOS_TaskList(parent, "LIST"), ledger_(ledger), skip_(skip) {}
  // Its thread calls this class's operations: it ends before this part goes.
  ~WorkerList() override { qCOS_Task_Stop(); }
  qCOS_Task* qCOS_TaskList_Child(qCOS_Task* parent, const char* name) override {
    // Creations count from 1, so a skip of 0 never matches. A null return stands for a failed
    // creation, the same answer the nothrow new below gives when memory runs out.
    if (++made_ == skip_) return nullptr;
    return new (std::nothrow) ListWorker(parent, name, ledger_);
  }
  using qCOS_TaskList::setRotation;

 private:
  Ledger& ledger_;
  int skip_;
  int made_ = 0;
};

TEST(TaskListTest, SetCountKeepsPositiveCountsAndMakesTheRestTwo) {
  const std::pair<int, int> cases[] = {{0, 2}, {-5, 2}, {1, 1}, {7, 7}};
  for (const auto& [given, stored] : cases) {
    // A new list for each case, so that the count of 1 before any setting is checked each time.
    qCOS_TaskList list(nullptr, "L");
    EXPECT_EQ(list.qCOS_TaskList_GetCount(), 1);
    list.qCOS_TaskList_SetCount(given);
    EXPECT_EQ(list.qCOS_TaskList_GetCount(), stored) << given;
  }
}

TEST(TaskListTest, MessagesGoToTheWorkersInRotation) {
  struct Case {
    int count;
    int skip;  // the worker not created, 0 for none
    std::vector<std::string> order;
  };
  // The rotation runs over the configured count, not over the workers that exist. With count 3 and
  // two workers the indices 1, 2, 0 give LIST[2], LIST[1], LIST[1], so the first worker gets two
  // messages out of three.
  const Case cases[] = {
      // The chain is first, third, second; routing starts at index 1.
      {3, 0, {"LIST[3]", "LIST[2]", "LIST[1]", "LIST[3]", "LIST[2]", "LIST[1]"}},
      // Only two workers: index 2 wraps to the first.
      {3, 3, {"LIST[2]", "LIST[1]", "LIST[1]", "LIST[2]", "LIST[1]", "LIST[1]"}},
      {1, 0, {"LIST[1]", "LIST[1]", "LIST[1]"}},
  };
  for (const Case& c : cases) {
    Recorder root(nullptr, "ROOT");
    Ledger ledger;
    ledger.expected = static_cast<int>(c.order.size());
    // Declared after root and the ledger, so it is destroyed first, and its threads end while both
    // are still there.
    WorkerList list(&root, ledger, c.skip);
    list.qCOS_TaskList_SetCount(c.count);
    // The first argument is the value that the workers report through GetAppl; the last one lets
    // the threads run at once.
    ASSERT_EQ(list.qCOS_Task_Start(9, 0, 1), 1);
    // The workers start with the list's arguments; the list itself with 0.
    EXPECT_EQ(list.qCDATA_List_GetAppl(), 0u);
    for (qCDATA_List* w = list.qCDATA_Tree_GetChild(); w != nullptr; w = w->qCDATA_List_GetNext())
      EXPECT_EQ(w->qCDATA_List_GetAppl(), 9u);
    // Posted to the list's queue, so routing happens on the list's own thread, one message after
    // the other. That keeps the order of workers fixed although they run in parallel.
    for (int i = 0; i < ledger.expected; ++i) ASSERT_EQ(list.qCOS_Task_PutMsg(kWork, i, 0), 1);
    ASSERT_TRUE(ledger.all.wait(20000));
    std::scoped_lock lock(ledger.mutex);
    for (int i = 0; i < ledger.expected; ++i)
      EXPECT_EQ(ledger.takenBy[i], c.order[static_cast<std::size_t>(i)]) << c.count << " " << i;
  }
}

// The plain list's workers have no handler for kWork, so the base handler passes each message to
// the parent, which is the list. The list must then send it up to the root; routing it again would
// circle for ever.
TEST(TaskListTest, AMessageAWorkerHandsBackGoesUpInsteadOfRoundAndRound) {
  Recorder root(nullptr, "ROOT");
  ASSERT_EQ(root.qCOS_Task_Start(0, 0, 1), 1);
  {
    // The inner scope destroys the list before the final count, so a message that went round again
    // could not slip in after it.
    qCOS_TaskList list(&root, "PLAIN");
    list.qCOS_TaskList_SetCount(3);
    ASSERT_EQ(list.qCOS_Task_Start(0, 0, 1), 1);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(list.qCOS_Task_PutMsg(kWork, i, 0), 1);
    ASSERT_TRUE(root.waitForCount(kWork, 4));
  }
  // Each message arrived once; the destroyed list and its workers are gone.
  EXPECT_EQ(Recorder::count(root.seen(), kWork), 4u);
}

struct RotationCase {
  const char* name;
  // The counter's value before the first message. It is raised first and then taken modulo the
  // count, as an unsigned number.
  std::uint32_t start;
  std::vector<std::string> order;
};

class RotationPastTheTop : public ::testing::TestWithParam<RotationCase> {};

// From 0x7FFFFFFE the first message uses 0x7FFFFFFF, which modulo 3 is 1, so LIST[3]; the next is
// past the signed range and still gives 2. From 0xFFFFFFFD the remainders are 2 and 0, then the
// counter wraps to 0 and gives 0 again, so LIST[1] gets two in a row before the turn goes on.
TEST_P(RotationPastTheTop, KeepsRoutingInTurn) {
  const RotationCase& c = GetParam();
  Ledger ledger;
  ledger.expected = static_cast<int>(c.order.size());
  WorkerList list(nullptr, ledger);
  list.qCOS_TaskList_SetCount(3);
  ASSERT_EQ(list.qCOS_Task_Start(0, 0, 1), 1);
  // Set after the start, and the messages below are routed from this thread without the list's
  // queue, so the order depends on this value alone.
  list.setRotation(c.start);
  for (int i = 0; i < ledger.expected; ++i) ASSERT_EQ(list.qCOS_TaskList_Route(kWork, i, 0), 1);
  ASSERT_TRUE(ledger.all.wait(20000));
  std::scoped_lock lock(ledger.mutex);
  for (int i = 0; i < ledger.expected; ++i)
    EXPECT_EQ(ledger.takenBy[i], c.order[static_cast<std::size_t>(i)]) << i;
}

// The chain is LIST[1], LIST[3], LIST[2] (indices 0, 1, 2).
INSTANTIATE_TEST_SUITE_P(Counter, RotationPastTheTop,
                         ::testing::Values(RotationCase{"PastTwoToThe31",
                                                        0x7FFFFFFEu,
                                                        {"LIST[3]", "LIST[2]", "LIST[1]", "LIST[3]",
                                                         "LIST[2]", "LIST[1]"}},
                                           RotationCase{"WrapsToZero",
                                                        0xFFFFFFFDu,
                                                        {"LIST[2]", "LIST[1]", "LIST[1]", "LIST[3]",
                                                         "LIST[2]", "LIST[1]"}}),
                         [](const ::testing::TestParamInfo<RotationCase>& p) {
                           // The name becomes part of the test's name, so it has to be unique and
                           // free of spaces and punctuation.
                           return p.param.name;
                         });

constexpr std::uint32_t kRouteWhenStopped = 0x9505;

// Routes through its list from its handler once its destruction has begun.
class RoutingWorker : public qCOS_Task {
 public:
  RoutingWorker(qCOS_Task* parent, const char* name, platform::threads::Event& entered)
      : qCOS_Task(parent, name), entered_(entered) {}
  // The event comes first: the handler is waiting for it, and the stop cannot finish until that
  // handler has returned.
  ~RoutingWorker() override {
    dying_.set();
    qCOS_Task_Stop();
  }
  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam w, TaskLParam l) override {
    if (code != kRouteWhenStopped) return qCOS_Task::qCOS_Task_Call(code, w, l);
    // Tells the test that the handler is running, so the destruction begins while it is still
    // inside.
    entered_.set();
    dying_.wait(platform::threads::kInfinite);
    // The cast holds because RoutingWorkers are made only by RoutingList, with the list as their
    // parent.
    auto* list = static_cast<qCOS_TaskList*>(qCOS_Task_GetParent());
    routed.store(list->qCOS_TaskList_Route(kWork, 0, 0));
    return 1;
  }
  // Static, because the test reads it after the worker is gone. It stays -1 if the handler never
  // gets as far as routing.
  static inline std::atomic<int> routed{-1};

 private:
  platform::threads::Event& entered_;
  platform::threads::Event dying_;
};

class RoutingList : public qCOS_TaskList {
 public:
  explicit RoutingList(platform::threads::Event& entered)
      : qCOS_TaskList(nullptr, "ROUTING"), entered_(entered) {}
  ~RoutingList() override { qCOS_Task_Stop(); }
  qCOS_Task* qCOS_TaskList_Child(qCOS_Task* parent, const char* name) override {
    return new (std::nothrow) RoutingWorker(parent, name, entered_);
  }

 private:
  platform::threads::Event& entered_;
};

// The list's destructor waits for the worker's thread while that thread calls back into the list.
// If the destructor held a lock that routing needs, neither could go on.
TEST(TaskListTest, AWorkerThatRoutesWhileTheListDestroysItDoesNotHangIt) {
  platform::threads::Event entered;
  auto list = std::make_unique<RoutingList>(entered);
  ASSERT_EQ(list->qCOS_Task_Start(0, 0, 1), 1);
  ASSERT_EQ(list->qCOS_Task_PutMsg(kRouteWhenStopped, 0, 0), 1);
  ASSERT_TRUE(entered.wait(20000));
  // Destroyed on another thread, so that this one can put a limit on the wait.
  auto destroyed = std::async(std::launch::async, [&] { list.reset(); });
  // A future from std::async waits in its destructor for its task, so merely failing the test here
  // would hang as well.
  if (destroyed.wait_for(taskos_test::kPatience) != std::future_status::ready) {
    ADD_FAILURE() << "the list's destructor hangs";
    std::_Exit(1);  // the stuck threads cannot be joined
  }
  // The worker was already out of the chain: nothing to route to.
  EXPECT_EQ(RoutingWorker::routed.load(), 0);
}

TEST(TaskListTest, AListWithoutChildrenRoutesNothing) {
  // Never started, so it has created no workers.
  qCOS_TaskList list(nullptr, "EMPTY");
  EXPECT_EQ(list.qCOS_TaskList_Route(kWork, 0, 0), 0);
}

// Each tick carries the code and lParam given to the constructor. Unlike a task ended by a plain
// stop, the watchdog also posts a release holding its own address.
TEST(TaskListTest, TheWatchdogTicksUntilStoppedAndIsReleased) {
  Recorder root(nullptr, "ROOT");
  ASSERT_EQ(root.qCOS_Task_Start(0, 0, 1), 1);
  CWatchDog dog(kTick, 77, 10, &root);
  EXPECT_STREQ(dog.qCOS_Task_GetName(), "WATCHDOG");
  EXPECT_EQ(dog.GetSleep(), 10u);
  ASSERT_EQ(dog.qCOS_Task_Start(0, 0, 1), 1);
  ASSERT_TRUE(root.waitForCount(kTick, 3));
  ASSERT_EQ(dog.qCOS_Task_Stop(), 1);
  ASSERT_TRUE(root.waitForCount(qCOS_MSG_RELEASED, 1));
  for (const Seen& s : root.seen()) {
    if (s.code == kTick) {
      EXPECT_EQ(s.lParam, 77);
    } else if (s.code == qCOS_MSG_RELEASED) {
      EXPECT_EQ(s.lParam, reinterpret_cast<TaskLParam>(&dog));
    }
  }
  // The stop event stays set: a new start ends at once.
  ASSERT_EQ(dog.qCOS_Task_Start(0, 0, 1), 1);
  ASSERT_TRUE(root.waitForCount(qCOS_MSG_RELEASED, 2));
}

// A parent without a thread that counts, on the posting thread, what the
// watchdog posts, in order with the watchdog's waits.
class TickCounter : public qCOS_Task {
 public:
  TickCounter() : qCOS_Task(nullptr, "COUNTER") {}
  // Replaces the queue, so the note is made on the thread that posts and no thread of the
  // counter's own can delay or reorder it.
  int qCOS_Task_PutMsg(std::uint32_t code, TaskWParam, TaskLParam l) override {
    note(code == kTick ? "post " + std::to_string(l) : "other");
    return 1;
  }
  // Also called by the wait hook below, so waits and posts land in one log in their true order.
  void note(const std::string& what) {
    std::scoped_lock lock(mutex);
    log.push_back(what);
  }
  std::mutex mutex;
  std::vector<std::string> log;  // guarded by mutex
};

TEST(TaskListTest, TheWatchdogPostsOncePerPeriodWaited) {
  TickCounter parent;
  CWatchDog dog(kTick, 5, 250, &parent);
  constexpr int kPeriods = 4;
  int waits = 0;
  platform::threads::Event done;
  // Stands in for the real wait, which makes the test independent of timing: false means that the
  // period passed, true that the stop was signalled. It is set before the start, as the watchdog's
  // thread calls it.
  dog.setWait([&](platform::threads::Event&, std::uint32_t ms) {
    parent.note("wait " + std::to_string(ms));
    // Waits 1 to 4 each let a period pass and so lead to one tick; the fifth ends the loop without
    // one.
    if (++waits <= kPeriods) return false;  // the period passed
    done.set();
    return true;
  });
  ASSERT_EQ(dog.qCOS_Task_Start(0, 0, 1), 1);
  ASSERT_TRUE(done.wait(20000));
  // The stop waits for the thread, so its release is in the log before the comparison.
  ASSERT_EQ(dog.qCOS_Task_Stop(), 1);
  std::vector<std::string> expected;
  // The wait comes before the post: no tick is sent before the first period is over.
  for (int i = 0; i < kPeriods; ++i) {
    expected.push_back("wait 250");
    expected.push_back("post 5");
  }
  expected.push_back("wait 250");
  expected.push_back("other");  // its release
  std::scoped_lock lock(parent.mutex);
  EXPECT_EQ(parent.log, expected);
}

// Answers every job it gets with the job's data doubled.
class JobWorker : public qCOS_Task {
 public:
  explicit JobWorker(qCOS_Task* parent) : qCOS_Task(parent, "JOBS") {}
  ~JobWorker() override { qCOS_Task_Stop(); }
  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam w, TaskLParam l) override {
    if (code != kDoJob) return qCOS_Task::qCOS_Task_Call(code, w, l);
    // The job travels as a bare pointer in lParam; the test keeps it alive until the answer is
    // back.
    auto* job = reinterpret_cast<qCOS_JOB*>(l);
    // The return stores the result and posts the job to its owner under the job's own reply code.
    return static_cast<unsigned long>(job->qCOS_JOB_RETURN(job->qCOS_JOB_GetData() * 2));
  }
};

// Atomic, so that a release may be counted from whichever thread runs it.
std::atomic<int> gReleased{0};
void countRelease(long) { gReleased.fetch_add(1); }

TEST(TaskListTest, AJobComesBackToItsOwnerWithItsResult) {
  Recorder owner(nullptr, "OWNER");
  ASSERT_EQ(owner.qCOS_Task_Start(0, 0, 1), 1);
  JobWorker worker(&owner);
  ASSERT_EQ(worker.qCOS_Task_Start(0, 0, 1), 1);
  // Data 21, answered as message kJobDone with wParam 5 to owner; countRelease is the routine that
  // releases the data.
  qCOS_JOB* job = qCOS_JOB_New(21, kJobDone, 5, &countRelease, &owner);
  ASSERT_NE(job, nullptr);
  // The result is -1 until the job is answered; 21 doubled then makes it 42.
  EXPECT_EQ(job->qCOS_JOB_GetResult(), -1);
  ASSERT_EQ(worker.qCOS_Task_PutMsg(kDoJob, 0, reinterpret_cast<TaskLParam>(job)), 1);
  ASSERT_TRUE(owner.waitForCount(kJobDone, 1));
  const Seen reply = owner.seen().back();
  EXPECT_EQ(reply.wParam, 5u);
  ASSERT_EQ(reply.lParam, reinterpret_cast<TaskLParam>(job));
  EXPECT_EQ(job->qCOS_JOB_GetResult(), 42);
  gReleased = 0;
  // Freeing twice must run the routine once: the job remembers that its data has been released.
  job->qCOS_JOB_FREE();
  job->qCOS_JOB_FREE();
  EXPECT_EQ(gReleased.load(), 1);
  qCOS_JOB_Delete(job);

  // Without an owner there is nobody to post to, so the return answers 0 and leaves the result at
  // -1.
  qCOS_JOB lonely(1, kJobDone, 0, nullptr, nullptr);
  EXPECT_EQ(lonely.qCOS_JOB_RETURN(9), 0);
  EXPECT_EQ(lonely.qCOS_JOB_GetResult(), -1);
}

// A plain vector is enough, since these tests call the job on their own thread.
std::vector<long> gFreed;
void noteFree(long data) { gFreed.push_back(data); }
// A release routine that throws, to show what becomes of the job when its old data cannot be
// released.
void failFree(long) { throw 1; }

struct JobDataCase {
  const char* name;
  qCOS_JobFree oldFree;
  bool freedBefore;  // qCOS_JOB_FREE ran before qCOS_JOB_DATA
  std::vector<long> freedByData;
  long dataAfter;
};

class JobData : public ::testing::TestWithParam<JobDataCase> {};

TEST_P(JobData, ReleasesTheOldDataOnceAndKeepsItWhenReleasingFails) {
  const JobDataCase& c = GetParam();
  qCOS_JOB job(7, 0, 0, c.oldFree, nullptr);
  if (c.freedBefore) job.qCOS_JOB_FREE();
  gFreed.clear();
  // Releases the old data through the old routine before the new pair is taken over. If that
  // routine throws, the job keeps 7 and its old routine, and the exception does not get out.
  job.qCOS_JOB_DATA(8, &noteFree);
  EXPECT_EQ(gFreed, c.freedByData);
  EXPECT_EQ(job.qCOS_JOB_GetData(), c.dataAfter);
  // Cleared again so that the last check sees only the release made by the call below. With
  // failFree still in place that call throws inside the job and records nothing.
  gFreed.clear();
  job.qCOS_JOB_FREE();
  // The routine in place now releases the data in place now.
  EXPECT_EQ(gFreed, c.oldFree == &failFree ? std::vector<long>{} : std::vector<long>{8});
}

INSTANTIATE_TEST_SUITE_P(
    Job, JobData,
    ::testing::Values(JobDataCase{"OldDataReleased", &noteFree, false, {7}, 8},
                      JobDataCase{"AlreadyReleasedNotAgain", &noteFree, true, {}, 8},
                      JobDataCase{"NoOldRoutine", nullptr, false, {}, 8},
                      JobDataCase{"FailingReleaseKeepsTheOld", &failFree, false, {}, 7}),
    [](const ::testing::TestParamInfo<JobDataCase>& p) { return p.param.name; });

TEST(TaskListTest, AChainOfJobsPopsAndClears) {
  qCOS_JOB* a = qCOS_JOB_New(1, 0, 0, &countRelease, nullptr);
  qCOS_JOB* b = qCOS_JOB_New(2, 0, 0, &countRelease, nullptr);
  qCOS_JOB* c = qCOS_JOB_New(3, 0, 0, &countRelease, nullptr);
  a->qCOS_JOB_PUSH(b);
  b->qCOS_JOB_PUSH(c);
  // A pop detaches everything behind the job, not just one: c stays linked to b, so the second pop
  // finds nothing. Pushing b back therefore brings c along, and clearing from a releases three.
  EXPECT_EQ(a->qCOS_JOB_POP(), b);
  EXPECT_EQ(a->qCOS_JOB_POP(), nullptr);
  a->qCOS_JOB_PUSH(b);
  gReleased = 0;
  qCOS_JOB_Clear(a);
  EXPECT_EQ(gReleased.load(), 3);
}

}  // namespace

namespace {

// The vtable index of a virtual member function (Itanium ABI: the pointer
// holds 1 plus the byte offset of its slot).
template <class F>
std::ptrdiff_t slotOf(F f) {
  // Member pointers are two words in this ABI; a compiler that lays them out otherwise fails here
  // instead of giving wrong slots.
  static_assert(sizeof(F) == 2 * sizeof(void*));
  std::uintptr_t raw = 0;
  std::memcpy(&raw, &f, sizeof raw);
  // With 8-byte pointers a raw value of 17 is byte offset 16, which is slot 2.
  return static_cast<std::ptrdiff_t>((raw - 1) / sizeof(void*));
}

TEST(TaskLayoutTest, VirtualOperationsKeepTheirSlotOrder) {
  // The last slot before the task's own operations; the others are counted from it, so slots added
  // further down in the bases do not upset the test.
  const std::ptrdiff_t base = slotOf(&qCDATA_Tree::qCDATA_Tree_After);
  const std::vector<std::ptrdiff_t> slots = {slotOf(&qCOS_Task::qCOS_Task_OnStop),
                                             slotOf(&qCOS_Task::qCOS_Task_OnStart),
                                             slotOf(&qCOS_Task::qCOS_Task_OnContinue),
                                             slotOf(&qCOS_Task::qCOS_Task_OnStep),
                                             slotOf(&qCOS_Task::qCOS_Task_OnStopping),
                                             slotOf(&qCOS_Task::qCOS_Task_OnStarting),
                                             slotOf(&qCOS_Task::qCOS_Task_OnStarted),
                                             slotOf(&qCOS_Task::qCOS_Task_OnStopped),
                                             slotOf(&qCOS_Task::qCOS_Task_Load),
                                             slotOf(&qCOS_Task::qCOS_Task_Unload),
                                             slotOf(&qCOS_Task::qCOS_Task_OnRelease),
                                             slotOf(&qCOS_Task::qCOS_Task_Remove),
                                             slotOf(&qCOS_Task::qCOS_Task_Start),
                                             slotOf(&qCOS_Task::qCOS_Task_Stop),
                                             slotOf(&qCOS_Task::qCOS_Task_Suspend),
                                             slotOf(&qCOS_Task::qCOS_Task_Resume),
                                             slotOf(&qCOS_Task::qCOS_Task_Call),
                                             slotOf(&qCOS_Task::qCOS_Task_PutMsg),
                                             slotOf(&qCOS_Task::qCOS_Task_GetMsg),
                                             slotOf(&qCOS_Task::qCOS_Task_Poll),
                                             slotOf(&qCOS_Task::qCOS_Task_NeedBreak),
                                             slotOf(&qCOS_Task::qCOS_Task_BreakOff),
                                             slotOf(&qCOS_Task::qCOS_Task_BreakOn),
                                             slotOf(&qCOS_Task::qCOS_Task_Route),
                                             slotOf(&qCOS_Task::qCOS_Task_IsStopped),
                                             slotOf(&qCOS_Task::qCOS_Task_GetName),
                                             slotOf(&qCOS_Task::qCOS_Task_TrackError),
                                             slotOf(&qCOS_Task::qCOS_Task_OnBreakEvent),
                                             slotOf(&qCOS_TaskList::qCOS_TaskList_Child),
                                             slotOf(&qCOS_TaskList::qCOS_TaskList_OnRemove),
                                             slotOf(&qCOS_TaskList::qCOS_TaskList_Route),
                                             slotOf(&qCOS_TaskList::qCOS_TaskList_StartChilds),
                                             slotOf(&qCOS_TaskList::qCOS_TaskList_SetCount)};
  // Operation i must sit i + 1 slots after the base. A virtual function inserted, removed or moved
  // shifts the later ones, and the first wrong index shows where.
  for (std::size_t i = 0; i < slots.size(); ++i)
    EXPECT_EQ(slots[i], base + 1 + static_cast<std::ptrdiff_t>(i)) << "operation " << i;
  // The overrides take the base's slots.
  EXPECT_EQ(slotOf(&qCOS_TaskList::qCOS_Task_Load), slotOf(&qCOS_Task::qCOS_Task_Load));
  EXPECT_EQ(slotOf(&CWatchDog::qCOS_Task_Load), slotOf(&qCOS_Task::qCOS_Task_Load));
}

}  // namespace
