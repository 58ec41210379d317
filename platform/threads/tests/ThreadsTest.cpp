/*
 * Runs real threads against the message queues and events: order, quitting, dropped messages,
 * cancelling, wake-ups and the pollable descriptor. Tests that need messages queued before the
 * procedure acts create the thread suspended, or hold it on an Event, and post meanwhile. What a
 * procedure writes to plain variables is read after Thread::wait() has returned true, since the
 * thread marks itself ended under the same mutex that wait() takes. The two load tests share
 * Receiver, which checks order per sender and signals when the expected number has arrived.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>

#include "lasterror/LastError.h"
#include "threads/Event.h"
#include "threads/Threads.h"

namespace {

using namespace platform::threads;

// Global because a DropHandler is a plain function pointer and cannot capture. Tests that count
// drops set it to 0 first.
std::atomic<int> gDropped{0};
void countDrop(const Message&) { gDropped.fetch_add(1); }

TEST(ThreadsTest, APostWithoutALiveQueueFailsAtOnce) {
  Message m;
  EXPECT_EQ(getMessage(m), -1);  // the test's thread was not made here
  // No thread can have this id: ids start at 4 and go up by 4, and 12345678 leaves 2 when divided
  // by 4.
  EXPECT_FALSE(postThreadMessage(12345678, 1, 0, 0));
  EXPECT_EQ(platform::lasterror::getLastError(), kErrorInvalidThreadId);

  auto thread = Thread::create([] { return 7u; }, false);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(thread->wait(kInfinite));
  EXPECT_EQ(thread->exitCode(), 7u);
  // Certain to fail after the wait, because a thread takes its queue out of the table before it
  // marks itself ended.
  EXPECT_FALSE(postThreadMessage(thread->id(), 1, 0, 0));
}

TEST(ThreadsTest, MessagesComeOneAtATimeInOrderUntilQuit) {
  std::vector<std::uintptr_t> got;
  auto thread = Thread::create(
      [&] {
        Message m;
        while (getMessage(m) == 1) {
          got.push_back(m.wParam);
          // All five messages were posted before the resume, so the first getMessage() took them
          // in one swap. The quit message goes into the emptied pending list and is reached after
          // 4 and 5.
          if (m.wParam == 3) postQuitMessage(0);
        }
        return 0u;
      },
      true);
  ASSERT_NE(thread, nullptr);
  // The queue is there while the thread is still held.
  for (std::uintptr_t i = 1; i <= 5; ++i) EXPECT_TRUE(postThreadMessage(thread->id(), 1, i, 0));
  EXPECT_EQ(thread->exitCode(), kStillActive);
  EXPECT_TRUE(thread->resume());
  ASSERT_TRUE(thread->wait(kInfinite));
  // Messages 4 and 5 came before the quit and were taken; none after it.
  EXPECT_EQ(got, (std::vector<std::uintptr_t>{1, 2, 3, 4, 5}));
}

TEST(ThreadsTest, ThreadExitEndsTheThreadAndLeftMessagesAreDropped) {
  gDropped = 0;
  Event posted;
  auto thread = Thread::create(
      [&] {
        // Holds the thread until both posts are in. Without it the thread could end first and the
        // posts would fail.
        posted.wait(kInfinite);
        try {
          exitThread(3);
        } catch (...) {
          // ThreadExit is caught by a catch-all like anything else. If it were swallowed here, the
          // procedure would return 0 and the exit code would not be 3.
          throw;  // a catch-all passes it on
        }
        return 0u;
      },
      false, &countDrop);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(postThreadMessage(thread->id(), 1, 0, 0));
  ASSERT_TRUE(postThreadMessage(thread->id(), 2, 0, 0));
  posted.set();
  ASSERT_TRUE(thread->wait(kInfinite));
  EXPECT_EQ(thread->exitCode(), 3u);
  // The drop handler runs before the thread marks itself ended, so the count is final once wait()
  // returns.
  EXPECT_EQ(gDropped.load(), 2);
}

TEST(ThreadsTest, ACancelledThreadNeverRuns) {
  std::atomic<bool> ran{false};
  auto thread = Thread::create(
      [&] {
        ran = true;
        return 0u;
      },
      true);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(thread->cancel());
  // Cancelling is final: resume() acts on a suspended thread alone, and this one is now cancelled.
  // The underlying thread still wakes and ends without calling the procedure, which is why the
  // wait below succeeds.
  EXPECT_FALSE(thread->resume());
  ASSERT_TRUE(thread->wait(kInfinite));
  EXPECT_FALSE(ran.load());
}

TEST(ThreadsTest, EventsResetByHandOrByTheWait) {
  Event manual(true, false);
  // A wait of 0 ms looks at the flag and returns without blocking.
  EXPECT_FALSE(manual.wait(0));
  manual.set();
  EXPECT_TRUE(manual.wait(0));
  EXPECT_TRUE(manual.wait(0));
  manual.reset();
  EXPECT_FALSE(manual.isSet());
  Event automatic(false, true);
  EXPECT_TRUE(automatic.wait(0));
  EXPECT_FALSE(automatic.wait(0));
}

// Asks without waiting. The POLLIN test matters because poll() also counts a descriptor that it
// reports only as invalid or in error.
bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

// The descriptor a waiter polls beside a file follows the event's state.
TEST(ThreadsTest, AnEventsDescriptorIsReadableExactlyWhileItIsSet) {
  Event manual(true, true);
  const int fd = manual.descriptor();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(manual.descriptor(), fd);
  EXPECT_TRUE(readable(fd));  // made after the set
  manual.set();
  EXPECT_TRUE(manual.wait(0));
  EXPECT_TRUE(readable(fd));  // a manual event stays set
  manual.reset();
  EXPECT_FALSE(readable(fd));
  manual.set();
  manual.set();
  manual.reset();
  EXPECT_FALSE(readable(fd));  // two sets are still one

  Event automatic(false, false);
  const int autoFd = automatic.descriptor();
  ASSERT_GE(autoFd, 0);
  EXPECT_FALSE(readable(autoFd));
  automatic.set();
  EXPECT_TRUE(readable(autoFd));
  EXPECT_TRUE(automatic.wait(0));
  EXPECT_FALSE(readable(autoFd));  // the wait that saw it cleared it
}

TEST(ThreadsTest, MessagesTakenButNotYetHandledAreDroppedWhenTheThreadEnds) {
  gDropped = 0;
  std::vector<std::uintptr_t> got;
  auto thread = Thread::create(
      [&]() -> std::uint32_t {
        Message m;
        // This one call moves all five messages to the thread's own list and hands out the first.
        // Messages 2 to 5 are then no longer pending, so the four drops must come from the taken
        // list.
        if (getMessage(m) == 1) got.push_back(m.wParam);
        // Never returns, so the lambda has no return statement and must state its result type to
        // fit Thread::Procedure.
        exitThread(0);
      },
      true, &countDrop);
  ASSERT_NE(thread, nullptr);
  for (std::uintptr_t i = 1; i <= 5; ++i) ASSERT_TRUE(postThreadMessage(thread->id(), 1, i, 0));
  ASSERT_TRUE(thread->resume());
  ASSERT_TRUE(thread->wait(kInfinite));
  EXPECT_EQ(got, (std::vector<std::uintptr_t>{1}));
  EXPECT_EQ(gDropped.load(), 4);
  EXPECT_FALSE(postThreadMessage(thread->id(), 1, 6, 0));
}

constexpr std::uint32_t kPatienceMs = 15000;
constexpr std::uint32_t kData = 1;
constexpr std::uint32_t kEcho = 2;

// A receiver that checks each sender's messages come in order, answers
// echoes and sets `done` once it has all it expects.
struct Receiver {
  // The sender's index travels in wParam and its running number in lParam; next[sender] is the
  // number due from it. A test that posts kEcho must fill echoes with one event per sender before
  // start().
  explicit Receiver(int senders, int expected) : next(senders, 0), expected_(expected) {}
  // The procedure uses this object through its pointer, so the Receiver must outlive the thread.
  // The tests declare it first, so the thread is destroyed, and joined, before it.
  std::unique_ptr<Thread> start() {
    return Thread::create(
        [this] {
          Message m;
          while (getMessage(m) == 1) {
            const auto sender = static_cast<std::size_t>(m.wParam);
            if (static_cast<std::intptr_t>(next[sender]) != m.lParam) outOfOrder = true;
            // Continues from the number just seen. After a gap the count picks up again, while
            // outOfOrder stays true.
            next[sender] = m.lParam + 1;
            if (m.code == kEcho) echoes[sender]->set();
            // The quit message makes getMessage() return 0 and so is not counted.
            if (++received == expected_) done.set();
          }
          return 0u;
        },
        false);
  }
  std::vector<std::intptr_t> next;
  std::vector<std::unique_ptr<Event>> echoes;
  int received = 0;
  bool outOfOrder = false;
  Event done;

 private:
  const int expected_;
};

TEST(ThreadsTest, ManySendersAtOnceLoseNoMessageAndKeepEachSendersOrder) {
  constexpr int kSenders = 8;
  constexpr int kEach = 20000;
  Receiver receiver(kSenders, kSenders * kEach);
  auto thread = receiver.start();
  ASSERT_NE(thread, nullptr);
  // Lets the senders begin together, once the last one has arrived, so that they compete for the
  // queue's lock.
  std::latch go(kSenders);
  std::vector<std::thread> senders;
  std::atomic<int> refused{0};
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      go.arrive_and_wait();
      for (int i = 0; i < kEach; ++i)
        if (!postThreadMessage(thread->id(), kData, static_cast<std::uintptr_t>(s), i)) ++refused;
    });
  }
  for (auto& t : senders) t.join();
  // Set by message number 160000 (8 senders with 20000 each). A single lost message would leave it
  // unset until the patience runs out.
  ASSERT_TRUE(receiver.done.wait(kPatienceMs));
  EXPECT_EQ(refused.load(), 0);
  // Posted after the senders have joined and the receiver has counted everything, so no data
  // message can come behind it.
  postThreadMessage(thread->id(), 0x0012, 0, 0);  // the quit message
  ASSERT_TRUE(thread->wait(kPatienceMs));
  EXPECT_FALSE(receiver.outOfOrder);
  EXPECT_EQ(receiver.received, kSenders * kEach);
}

// Each round leaves the receiver idle, so that it goes to sleep and must be
// woken by the next post; a lost wake-up would hang a sender's wait.
TEST(ThreadsTest, AReceiverThatSleepsBetweenMessagesIsWokenByEveryPost) {
  constexpr int kSenders = 4;
  constexpr int kRounds = 2000;
  Receiver receiver(kSenders, kSenders * kRounds);
  // Auto-reset, so the wait that sees an echo also clears it and the next round needs an echo of
  // its own.
  for (int s = 0; s < kSenders; ++s) receiver.echoes.push_back(std::make_unique<Event>(false));
  auto thread = receiver.start();
  ASSERT_NE(thread, nullptr);
  std::latch go(kSenders);
  std::vector<std::thread> senders;
  std::atomic<int> lost{0};
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      go.arrive_and_wait();
      for (int i = 0; i < kRounds; ++i) {
        postThreadMessage(thread->id(), kEcho, static_cast<std::uintptr_t>(s), i);
        // A sender has one message under way at a time, so at most four are queued and the
        // receiver often runs dry.
        if (!receiver.echoes[s]->wait(kPatienceMs)) {
          ++lost;
          // Gives up after the first lost echo, as further rounds could each cost the full
          // patience. The receiver then falls short of 8000 messages and done stays unset.
          return;
        }
      }
    });
  }
  for (auto& t : senders) t.join();
  EXPECT_EQ(lost.load(), 0);
  ASSERT_TRUE(receiver.done.wait(kPatienceMs));
  postThreadMessage(thread->id(), 0x0012, 0, 0);
  ASSERT_TRUE(thread->wait(kPatienceMs));
  EXPECT_FALSE(receiver.outOfOrder);
}

}  // namespace
