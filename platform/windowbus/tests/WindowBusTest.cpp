/*
 * Runs windows, lookups, messages and record files against real sockets, partly from helper
 * programs in other processes. A window is either pumped by its own thread, which hands messages
 * to the test thread through an Inbox, or pumped by the test itself, or left unpumped to see what
 * its peers experience. Several tests prove that something did not arrive by sending a valid
 * message afterwards and checking that it is the first one in the Inbox.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/Machine.h"
#include "process/Pipe.h"
#include "process/Process.h"
#include "testing/ChildProcess.h"
#include "testing/ProgramRun.h"
#include "testing/TempRoot.h"
#include "windowbus/Frame.h"
#include "windowbus/Socket.h"
#include "windowbus/WindowBus.h"
#include "windowbus/WindowHost.h"
#include "windowbus/WindowRecord.h"

namespace platform::windowbus {
namespace {

namespace fs = std::filesystem;

// An upper limit for waits that should succeed, not a delay: a passing test goes on as soon as the
// event comes. The number and the duration state the same limit for the two kinds of parameter.
constexpr std::uint32_t kPatienceMs = 10000;
constexpr auto kPatience = std::chrono::milliseconds(kPatienceMs);

// Messages a window received, collected from its pump thread.
class Inbox {
 public:
  // The returned handler keeps a pointer to this Inbox. Declare the Inbox before the WindowHost,
  // so that the host, destroyed first, has stopped its pump thread before the queue goes away.
  MessageHandler handler(std::int64_t answer) {
    return [this, answer](const Message& m) {
      {
        std::scoped_lock lock(mutex_);
        messages_.push_back(m);
      }
      // Notified after the lock is released, so the woken reader does not have to wait for the
      // mutex again.
      ready_.notify_all();
      return answer;
    };
  }
  std::optional<Message> next() {
    std::unique_lock lock(mutex_);
    // The predicate is checked before waiting, so a message queued before this call is returned at
    // once and a spurious wake-up does no harm. nullopt means that nothing came within kPatience.
    if (!ready_.wait_for(lock, kPatience, [this] { return !messages_.empty(); }))
      return std::nullopt;
    Message m = std::move(messages_.front());
    messages_.pop_front();
    return m;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Message> messages_;  // guarded by mutex_
};

// bus_helper host in another process.
class HelperHost : public testing::ChildProcess {
 public:
  HelperHost(const std::string& cls, const std::string& title)
      : ChildProcess({HELPER_PATH, "host", cls, title, "9"}) {}
};

TEST(WindowBus, FindsByClassTitleBothAndThread) {
  testing::TempRoot root;
  WindowHost a("TfMain", "Monitor", 1, nullptr);
  WindowHost b("TfMain", "Архив", 2, nullptr);
  WindowHost c("CamRelay", "Monitor", 2, nullptr);
  ASSERT_TRUE(a.valid()) << a.error();
  ASSERT_TRUE(b.valid()) << b.error();
  ASSERT_TRUE(c.valid()) << c.error();
  struct Case {
    std::string cls, title;
    std::optional<std::uint64_t> id;
  };
  // The misses pin down the matching rules: CamRelay and Архив both exist but belong to different
  // windows, tfmain differs only in case, and Monito is only the beginning of a title.
  const Case cases[] = {
      {"CamRelay", "", c.info().id},       {"", "Архив", b.info().id},
      {"TfMain", "Monitor", a.info().id},  {"CamRelay", "Monitor", c.info().id},
      {"CamRelay", "Архив", std::nullopt}, {"tfmain", "", std::nullopt},
      {"", "Monito", std::nullopt},
  };
  for (const Case& k : cases) {
    const auto w = findWindow(k.cls, k.title);
    // Compared first and with ASSERT, so that k.id is dereferenced below only when it holds a
    // value.
    ASSERT_EQ(w.has_value(), k.id.has_value()) << k.cls << "/" << k.title;
    if (w) {
      EXPECT_EQ(w->id, *k.id) << k.cls << "/" << k.title;
    }
  }
  const auto any = findWindow("", "");
  ASSERT_TRUE(any);
  EXPECT_EQ(enumWindows().size(), 3u);
  // Windows b and c were registered with thread 2 and a with thread 1, which makes two.
  const auto thread2 = enumThreadWindows(::getpid(), 2);
  ASSERT_EQ(thread2.size(), 2u);
  for (const WindowInfo& w : thread2) {
    EXPECT_EQ(w.pid, ::getpid());
    EXPECT_EQ(w.threadId, 2u);
  }
  // Thread 1 does exist in this process, so only the different pid can make the result empty.
  EXPECT_TRUE(enumThreadWindows(::getpid() + 1, 1).empty());
}

TEST(WindowBus, RenamedTitleIsFoundAndClosedWindowIsGone) {
  testing::TempRoot root;
  // Held in an optional so that the window can be destroyed in the middle of the test and its
  // folder examined afterwards.
  std::optional<WindowHost> host;
  // The line break here and the backslash in the new title are characters the record has to
  // escape; finding the window by them shows that they survive writing and reading.
  host.emplace("TfView", "Old\ntitle", 1, nullptr);
  ASSERT_TRUE(host->valid()) << host->error();
  EXPECT_TRUE(findWindow("", "Old\ntitle"));
  ASSERT_TRUE(host->setTitle("New \\ title"));
  EXPECT_FALSE(findWindow("", "Old\ntitle"));
  const auto w = findWindow("TfView", "New \\ title");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->title, "New \\ title");
  host.reset();
  EXPECT_FALSE(findWindow("TfView", ""));
  // The destructor has to take away the socket, the record and the lock file; any one of them left
  // behind fails this.
  EXPECT_TRUE(fs::is_empty(windowFolder()));
}

TEST(WindowBus, PostArrivesPostedAndSendArrivesSentWithItsAnswer) {
  testing::TempRoot root;
  Inbox inbox;
  // A negative answer shows that the sign survives the way back to the sender.
  WindowHost host("TfMain", "Monitor", 1, inbox.handler(-42));
  ASSERT_TRUE(host.valid()) << host.error();
  ASSERT_TRUE(host.runOnThread());
  const WindowInfo w = host.info();

  // All 64 bits of wParam are set, so a value cut to 32 bits on the way would show; the different
  // lParam would reveal the two being swapped.
  ASSERT_TRUE(postMessage(w, 0x0401, 0xFFFFFFFFFFFFFFFFull, 5));
  auto m = inbox.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code, 0x0401u);
  EXPECT_EQ(m->wParam, 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(m->lParam, 5u);
  EXPECT_EQ(m->delivery, Delivery::posted);
  EXPECT_EQ(m->senderPid, ::getpid());
  EXPECT_EQ(m->senderUid, ::geteuid());

  EXPECT_EQ(sendMessage(w, 0x0402, 1, 2, kPatienceMs), std::optional<std::int64_t>(-42));
  m = inbox.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code, 0x0402u);
  EXPECT_EQ(m->delivery, Delivery::sent);
  EXPECT_EQ(m->wParam, 1u);
  EXPECT_EQ(m->lParam, 2u);

  std::string error;
  // WM_COPYDATA can only be sent: postMessage has to refuse the code and give a reason.
  EXPECT_FALSE(postMessage(w, kWmCopyData, 0, 0, &error));
  EXPECT_FALSE(error.empty());
}

TEST(WindowBus, PumpedByTheOwnerThroughItsDescriptor) {
  testing::TempRoot root;
  Inbox inbox;
  WindowHost host("TfMain", "Monitor", 1, inbox.handler(0));
  ASSERT_TRUE(host.valid());
  // Without runOnThread() the constructing thread stays the owner, so the test may pump here. With
  // nobody connected the call returns 0 at once.
  EXPECT_EQ(host.dispatchPending(), 0);
  ASSERT_TRUE(postMessage(host.info(), 0x0400, 3, 4));
  int handled = 0;
  // The connection and its frame may show up in separate rounds.
  while (handled == 0 && detail::waitReadable(host.fd(), kPatienceMs))
    handled += host.dispatchPending();
  EXPECT_EQ(handled, 1);
  // The handler ran on this very thread inside dispatchPending(), so the message is already
  // queued.
  const auto m = inbox.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->wParam, 3u);
}

TEST(WindowBus, CopyDataArrivesExactlyAndOverLongIsRefused) {
  testing::TempRoot root;
  Inbox inbox;
  WindowHost host("TfMain", "Monitor", 1, inbox.handler(1));
  ASSERT_TRUE(host.valid());
  ASSERT_TRUE(host.runOnThread());
  const WindowInfo w = host.info();
  // The explicit length 4 keeps the zero bytes, which a plain literal would end at. The last
  // payload is exactly kMaxCopyData bytes long and must still pass; one byte more is refused
  // below.
  const std::string texts[] = {std::string("a\0b\0", 4), "Камера №3 — тревога", "",
                               std::string(kMaxCopyData, '\xD1')};
  for (const std::string& text : texts) {
    EXPECT_EQ(sendCopyData(w, 77, 0x5A5A, text, kPatienceMs), std::optional<std::int64_t>(1));
    const auto m = inbox.next();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->code, kWmCopyData);
    EXPECT_EQ(m->delivery, Delivery::sent);
    EXPECT_EQ(m->wParam, 77u);
    EXPECT_EQ(m->dwData, 0x5A5Au);
    EXPECT_EQ(m->data, text);
  }
  std::string error;
  EXPECT_FALSE(sendCopyData(w, 0, 0, std::string(kMaxCopyData + 1, 'x'), kPatienceMs, &error));
  EXPECT_NE(error.find("exceeds"), std::string::npos) << error;
  // Works as a marker: the Inbox keeps the order of arrival, so anything delivered from the
  // refused payload would come out before 0x0403.
  EXPECT_EQ(sendMessage(w, 0x0403, 0, 0, kPatienceMs), std::optional<std::int64_t>(1));
  const auto m = inbox.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code, 0x0403u);  // nothing of the refused payload arrived
}

TEST(WindowBus, SendGivesUpAfterItsTimeOutAndAThrowingHandlerAnswersNothing) {
  testing::TempRoot root;
  // Holds the handler inside message 0x0501 until the test lets it go, so that the sender's time
  // runs out for certain.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  Inbox inbox;
  MessageHandler record = inbox.handler(8);
  WindowHost host("TfMain", "Monitor", 1, [&](const Message& m) -> std::int64_t {
    // Both special codes are treated before record() is called, so 0x0501 enters the Inbox only
    // after its release and 0x0502 never does.
    if (m.code == 0x0501) released.wait_for(kPatience);
    if (m.code == 0x0502) throw std::runtime_error("window procedure failed");
    return record(m);
  });
  ASSERT_TRUE(host.valid());
  ASSERT_TRUE(host.runOnThread());
  const WindowInfo w = host.info();
  std::string error;
  // The handler stays blocked until set_value() below, or for 10 s at most, so 50 ms cannot be
  // enough for an answer.
  EXPECT_FALSE(sendMessage(w, 0x0501, 0, 0, 50, &error));
  EXPECT_EQ(error, "no answer in time");
  release.set_value();
  // With the full patience allowed, the error text tells the two failures apart: here the
  // connection is closed because the handler threw, and not because time ran out.
  EXPECT_FALSE(sendMessage(w, 0x0502, 0, 0, kPatienceMs, &error));
  EXPECT_EQ(error, "the window closed the connection");
  EXPECT_EQ(sendMessage(w, 0x0503, 0, 0, kPatienceMs), std::optional<std::int64_t>(8));
  const auto first = inbox.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->code, 0x0501u);  // handled late, its answer unread
  // 0x0503 follows 0x0501 directly, since the handler threw on 0x0502 before recording it.
  const auto next = inbox.next();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->code, 0x0503u);
}

// A sender that stopped waiting, or never waited, still reads the answer
// once the window has handled its message; a message the window drops
// unanswered leaves nothing to wait for.
TEST(WindowBus, AnAnswerNotWaitedForIsReadOnceTheWindowHandlesTheMessage) {
  testing::TempRoot root;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  WindowHost host("TfMain", "Monitor", 1, [&](const Message& m) -> std::int64_t {
    // The limit on the wait matters when an ASSERT leaves the test before set_value(): the host's
    // destructor stops the pump thread and would otherwise wait for this handler without end.
    if (m.code == 0x0601) released.wait_for(kPatience);
    if (m.code == 0x0603) throw std::runtime_error("window procedure failed");
    return static_cast<std::int64_t>(m.wParam);
  });
  ASSERT_TRUE(host.valid()) << host.error();
  ASSERT_TRUE(host.runOnThread());
  const WindowInfo w = host.info();
  struct Case {
    const char* name;
    std::uint32_t code;
    std::uint32_t timeoutMs;
    std::optional<std::int64_t> answer;  // nullopt: none ever comes
  };
  // The order counts. The first message blocks the pump thread, so the other two stay unhandled
  // behind it until release. With the pump free, 0x0602 could be answered at once and the check
  // that nothing can be read yet would fail.
  const Case cases[] = {{"gave up waiting", 0x0601, 50, 601},
                        {"never waited", 0x0602, 0, 602},
                        {"dropped unanswered", 0x0603, 0, std::nullopt}};
  std::vector<PendingAnswer> pending(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    bool delivered = false;
    // The handler returns wParam, so the expected answer travels in the message: 601 goes out and
    // 601 is read back later. For the dropped message the 0 is never returned, because the handler
    // throws.
    EXPECT_FALSE(sendMessage(w, c.code, static_cast<std::uint64_t>(c.answer.value_or(0)), 0,
                             c.timeoutMs, nullptr, &delivered, &pending[i]));
    EXPECT_TRUE(delivered);
    ASSERT_TRUE(pending[i].valid());
    // Starts as true, so that the check below proves read() has written false: the answer is still
    // to come and not lost.
    bool gone = true;
    EXPECT_FALSE(pending[i].read(std::chrono::milliseconds(0), &gone)) << "the window is held";
    EXPECT_FALSE(gone);
  }
  // From here the pump works through what has waited: it answers 601, then 602, and closes the
  // third connection without an answer.
  release.set_value();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    bool gone = false;
    EXPECT_EQ(pending[i].read(kPatience, &gone), c.answer);
    EXPECT_EQ(gone, !c.answer.has_value());
    EXPECT_FALSE(pending[i].valid()) << "read once";
    // A second read finds nothing pending and must report that through gone at once, whether the
    // first one brought an answer or not.
    EXPECT_FALSE(pending[i].read(std::chrono::milliseconds(0), &gone));
    EXPECT_TRUE(gone);
  }
  PendingAnswer none;
  EXPECT_EQ(sendMessage(w, 0x0604, 4, 0, kPatienceMs, nullptr, nullptr, &none),
            std::optional<std::int64_t>(4));
  EXPECT_FALSE(none.valid()) << "an answer in time leaves nothing pending";
}

// Writes one raw packet to the window and tells whether the host hung up.
bool hostHangsUpOn(const WindowInfo& w, const std::vector<unsigned char>& packet) {
  bool refused = false;
  std::string error;
  detail::UniqueFd fd = detail::connectTo(w.socket, kPatience, refused, error);
  // A failure to connect or send also gives false, so true means that the packet went out and the
  // host then closed the connection. An answer or a time-out does not count as hanging up.
  if (!fd.valid() || !detail::sendPacket(fd.get(), packet.data(), packet.size(), error))
    return false;
  unsigned char buf[64];
  std::size_t size = 0;
  return detail::receivePacket(fd.get(), buf, sizeof buf, size, kPatienceMs) ==
         detail::Receive::closed;
}

TEST(WindowBus, MalformedFramesCloseTheirConnectionOnly) {
  testing::TempRoot root;
  Inbox inbox;
  WindowHost host("TfMain", "Monitor", 1, inbox.handler(5));
  ASSERT_TRUE(host.valid());
  ASSERT_TRUE(host.runOnThread());
  const WindowInfo w = host.info();
  // Four of the five packets below are this frame with one thing changed, so a refusal points to
  // that change.
  detail::Frame good;
  good.kind = detail::FrameKind::send;
  good.code = kWmCopyData;
  good.data = "abc";
  std::vector<unsigned char> badMagic = detail::encodeFrame(good);
  // XOR with 0xFF flips every bit, so the byte differs from the right one whatever that is.
  badMagic[0] ^= 0xFF;
  std::vector<unsigned char> lyingLength = detail::encodeFrame(good);
  // The packet now ends one byte before the encoded frame does.
  lyingLength.pop_back();
  detail::Frame big = good;
  // Built with encodeFrame directly, because sendCopyData refuses such a payload on the sender's
  // side and the host's own check would never be reached.
  big.data.assign(kMaxCopyData + 1, 'x');
  detail::Frame dataOnOther = good;
  // Payload bytes belong to WM_COPYDATA only, so the same data under another code must be refused.
  dataOnOther.code = 0x0400;
  const std::vector<std::vector<unsigned char>> bad = {
      {1, 2, 3}, badMagic, lyingLength, detail::encodeFrame(big), detail::encodeFrame(dataOnOther)};
  for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_TRUE(hostHangsUpOn(w, bad[i])) << i;
  // The host still answers after five refusals, and since 0x0404 is the first message in the
  // Inbox, none of the bad frames got to the handler.
  EXPECT_EQ(sendMessage(w, 0x0404, 0, 0, kPatienceMs), std::optional<std::int64_t>(5));
  const auto m = inbox.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code, 0x0404u);
}

// Raw connections that never send a frame.
std::vector<detail::UniqueFd> connectIdle(const WindowInfo& w, std::size_t count) {
  // The connections stay open only as long as the caller keeps this vector. It comes back shorter
  // than count when a connection fails, so callers check its size.
  std::vector<detail::UniqueFd> idle;
  for (std::size_t i = 0; i < count; ++i) {
    bool refused = false;
    std::string error;
    detail::UniqueFd fd = detail::connectTo(w.socket, kPatience, refused, error);
    if (!fd.valid()) break;
    idle.push_back(std::move(fd));
  }
  return idle;
}

// The parameter is the number of silent connections opened before the real sender comes.
class IdlePeersTest : public ::testing::TestWithParam<std::size_t> {};

// The answer must come before the idle ones would have timed out: room is
// made for the sender, it does not wait for their time to run out.
TEST_P(IdlePeersTest, DoNotKeepAMessageOut) {
  testing::TempRoot root;
  Inbox inbox;
  WindowHost host("TfMain", "Monitor", 1, inbox.handler(6));
  ASSERT_TRUE(host.valid()) << host.error();
  ASSERT_TRUE(host.runOnThread());
  const WindowInfo w = host.info();
  // Has to live until the answer is in: closing these descriptors earlier would let the host free
  // their places, and the limit would not be tested.
  const std::vector<detail::UniqueFd> idle = connectIdle(w, GetParam());
  ASSERT_EQ(idle.size(), GetParam());
  // Sent from another thread because the send itself may wait 10 s, while the answer is due within
  // kFirstFrameTimeout, 2 s. An answer that only came once the idle connections had expired would
  // be too late for the check below.
  std::future<std::optional<std::int64_t>> answer =
      std::async(std::launch::async, [&w] { return sendMessage(w, 0x0407, 0, 0, kPatienceMs); });
  ASSERT_EQ(answer.wait_for(kFirstFrameTimeout), std::future_status::ready);
  EXPECT_EQ(answer.get(), std::optional<std::int64_t>(6));
  const auto m = inbox.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code, 0x0407u);
}

// The values lie around the limit of 128. With 127 idle connections the sender takes the last
// place, with 128 the oldest has to go for it, and with 168 the host must already make room while
// the idle ones are still arriving.
INSTANTIATE_TEST_SUITE_P(WindowBus, IdlePeersTest,
                         ::testing::Values(kMaxPendingConnections - 1, kMaxPendingConnections,
                                           kMaxPendingConnections + 40),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           // Gives test names such as 127Idle; gtest accepts only letters, digits
                           // and underscores here.
                           return std::to_string(param.param) + "Idle";
                         });

// Also when the owner pumps through fd(): the deadline makes it readable.
TEST(WindowBus, AnIdlePeerIsHungUpOnAfterTheFirstFrameTimeOut) {
  testing::TempRoot root;
  WindowHost host("TfMain", "Monitor", 1, nullptr);
  ASSERT_TRUE(host.valid()) << host.error();
  std::vector<detail::UniqueFd> idle = connectIdle(host.info(), 1);
  ASSERT_EQ(idle.size(), 1u);
  // The silent peer waits on a thread of its own, because this thread owns the window and has to
  // pump it meanwhile.
  std::future<detail::Receive> seen = std::async(std::launch::async, [&idle] {
    unsigned char buf[64];
    std::size_t size = 0;
    return detail::receivePacket(idle[0].get(), buf, sizeof buf, size, kPatienceMs);
  });
  // wait_for with zero seconds only asks whether the peer has finished. Otherwise the loop sleeps
  // on the window's descriptor, which wakes it first for the new connection and later for the
  // expired deadline, and the dispatch after that closes the connection.
  while (seen.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
         detail::waitReadable(host.fd(), kPatienceMs))
    host.dispatchPending();
  ASSERT_EQ(seen.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(seen.get(), detail::Receive::closed);
}

// A window that does not pump: once its backlog is full, lookups still find
// it without waiting for room, and a post or send that may not wait returns
// at once. (Each lookup used to wait 200 ms on it: 50 took 10 s.)
TEST(WindowBus, AWindowThatDoesNotPumpKeepsNoLookupWaiting) {
  testing::TempRoot root;
  WindowHost hung("TfMain", "Hung", 1, nullptr);
  ASSERT_TRUE(hung.valid()) << hung.error();
  const WindowInfo w = hung.info();
  std::vector<detail::UniqueFd> idle;
  for (;;) {
    bool refused = false;
    std::string error;
    // Connects without waiting until the backlog has no room. A full backlog must not look like a
    // refusal, which would suggest that nobody listens there any more.
    detail::UniqueFd fd = detail::connectTo(w.socket, std::chrono::milliseconds(0), refused, error);
    ASSERT_FALSE(refused) << error;
    if (!fd.valid()) break;
    idle.push_back(std::move(fd));
  }
  ASSERT_FALSE(idle.empty());
  std::future<int> found = std::async(std::launch::async, [] {
    int n = 0;
    // Each hit adds 1, so a total of 50 means that no lookup missed the window.
    for (int i = 0; i < 50; ++i) n += findWindow("TfMain", "Hung").has_value();
    return n;
  });
  ASSERT_EQ(found.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(found.get(), 50);
  std::future<bool> delivered = std::async(std::launch::async, [&w] {
    // The send is tried only if the post has failed, which is what a full backlog should cause. So
    // both are exercised, and success of either one makes the result true.
    return postMessage(w, 0x0400, 0, 0, std::chrono::milliseconds(0)) ||
           sendMessage(w, 0x0401, 0, 0, 0).has_value();
  });
  ASSERT_EQ(delivered.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_FALSE(delivered.get()) << "there is no room";
}

// Lookups leave nothing in the socket of a window that does not pump: after
// more of them than its backlog holds, a message that may not wait still
// finds room, and it is all the window gets once it pumps. (Each lookup
// used to connect there, and some 65 of them kept every message out.)
TEST(WindowBus, LookupsLeaveNothingInTheBacklogOfAWindowThatDoesNotPump) {
  testing::TempRoot root;
  Inbox inbox;
  WindowHost busy("TfMain", "Busy", 1, inbox.handler(0));
  ASSERT_TRUE(busy.valid()) << busy.error();
  const WindowInfo w = busy.info();
  // Three lookups a round make 300 in all, covering each of the three lookup functions.
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(findWindow("TfMain", "Busy"));
    ASSERT_EQ(enumWindows().size(), 1u);
    ASSERT_EQ(enumThreadWindows(w.pid, 1).size(), 1u);
  }
  // With no waiting allowed, this succeeds only if the backlog has room right now.
  ASSERT_TRUE(postMessage(w, 0x0400, 5, 0, std::chrono::milliseconds(0)));
  // The post has already returned, so its connection and frame are there and a single round is
  // enough. The count must be exactly 1.
  EXPECT_EQ(busy.dispatchPending(), 1);
  const auto m = inbox.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->wParam, 5u);
}

// A post or send that may not wait still reaches a window that pumps.
TEST(WindowBus, MessagesThatMayNotWaitReachAPumpingWindow) {
  testing::TempRoot root;
  Inbox inbox;
  WindowHost host("TfMain", "Monitor", 1, inbox.handler(4));
  ASSERT_TRUE(host.valid()) << host.error();
  ASSERT_TRUE(host.runOnThread());
  const WindowInfo w = host.info();
  EXPECT_TRUE(postMessage(w, 0x0400, 1, 0, std::chrono::milliseconds(0)));
  EXPECT_FALSE(sendCopyData(w, 0, 48, "text", 0)) << "its answer is not waited for";
  // Both messages have to arrive, in the order they were sent, although neither call waited for
  // the window.
  const auto first = inbox.next();
  const auto second = inbox.next();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->code, 0x0400u);
  EXPECT_EQ(second->code, kWmCopyData);
  EXPECT_EQ(second->data, "text");
}

// The pid is kept as text because it goes into the record as it stands; forms like "+1" or " 1"
// could not be written as a number.
struct ForgedPid {
  const char* name;
  const char* pid;
};

class ForgedPidTest : public ::testing::TestWithParam<ForgedPid> {};

// A record of a listening socket whose pid would fool kill(pid, 0).
TEST_P(ForgedPidTest, RecordIsRefused) {
  testing::TempRoot root;
  WindowHost host("TfMain", "Monitor", 1, nullptr);
  ASSERT_TRUE(host.valid()) << host.error();
  const WindowInfo w = host.info();
  // All six fields are present and the socket belongs to a live window, so the pid is the only
  // thing that can get this record refused.
  const std::string text = "id=1\npid=" + std::string(GetParam().pid) +
                           "\nthread=1\nclass=Forged\ntitle=Forged\nsocket=" + w.socket.native() +
                           "\n";
  EXPECT_FALSE(detail::parseRecord(text));
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before the lookup reads the folder.
  std::ofstream(windowFolder() / "forged.win") << text;
  EXPECT_FALSE(findWindow("Forged", ""));
  // One refused record must not hide the valid ones beside it.
  EXPECT_TRUE(findWindow("TfMain", "Monitor"));
}

// A sign or a blank fails the digits-only check, the others fail the range check. 4294967296 is
// 2^32 and would become 0 if cut to a 32-bit pid_t; 2147483648 is 2^31, one more than such a pid_t
// can hold.
const ForgedPid kForgedPids[] = {
    {"Zero", "0"},   {"MinusOne", "-1"},      {"Negative", "-4242"},     {"Plus", "+1"},
    {"Blank", " 1"}, {"Wraps", "4294967296"}, {"OverPid", "2147483648"},
};

INSTANTIATE_TEST_SUITE_P(WindowBus, ForgedPidTest, ::testing::ValuesIn(kForgedPids),
                         [](const ::testing::TestParamInfo<ForgedPid>& param) {
                           return std::string(param.param.name);
                         });

TEST(WindowBus, WindowOfAKilledProcessIsNotFoundAndItsFilesGo) {
  testing::TempRoot root;
  HelperHost helper("CamRelay", "Relay");
  ASSERT_GT(helper.pid(), 0);
  // Wait for the helper's word before looking: until then its window may not be registered yet.
  ASSERT_EQ(helper.reply(), "ready");
  const auto w = findWindow("CamRelay", "Relay");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->pid, helper.pid());
  EXPECT_EQ(sendMessage(*w, 0x0400, 0, 0, kPatienceMs), std::optional<std::int64_t>(7));
  ASSERT_TRUE(helper.kill());
  EXPECT_TRUE(fs::exists(w->socket));  // SIGKILL left it behind
  // The kernel released the lock when the process died. The lookup notices that and removes the
  // leftover files itself, which is why the socket exists before this line and is gone after it.
  EXPECT_FALSE(findWindow("CamRelay", "Relay"));
  EXPECT_FALSE(fs::exists(w->socket));
  EXPECT_TRUE(fs::is_empty(windowFolder()));
  // The caller still holds the old WindowInfo; posting to it must simply fail.
  EXPECT_FALSE(postMessage(*w, 0x0400, 0, 0));
}

TEST(WindowBus, SenderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a sender as another user";
  testing::TempRoot root;
  Inbox inbox;
  WindowHost host("TfMain", "Monitor", 1, inbox.handler(3));
  ASSERT_TRUE(host.valid());
  ASSERT_TRUE(host.runOnThread());
  // Let the other user reach the socket, so that only the peer check stops it.
  for (const fs::path& p : {root.path(), runFolder(), windowFolder()})
    ASSERT_EQ(::chmod(p.c_str(), 0755), 0) << p;
  const auto other = testing::runToEnd({HELPER_PATH, "send", "65534", "Monitor", "0x0405"});
  EXPECT_EQ(other.exitCode, 0);
  // It connected and was hung up on (before or after its frame went out),
  // rather than kept out by file modes.
  ASSERT_EQ(other.lines.size(), 1u);
  // rfind with position 0 can match only at the start, so this tests for the prefix "none: ".
  EXPECT_EQ(other.lines[0].rfind("none: ", 0), 0u) << other.lines[0];
  EXPECT_EQ(other.lines[0].find("connect /"), std::string::npos) << other.lines[0];
  // A sender of the window's own user gets its answer, which shows that the window still works
  // after the refusal. Its message also serves as the marker for the Inbox check below.
  const auto same = testing::runToEnd({HELPER_PATH, "send", "-", "Monitor", "0x0406"});
  EXPECT_EQ(same.lines, std::vector<std::string>{"answer 3"});
  const auto m = inbox.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code, 0x0406u);  // the refused message never reached the window
}

// What the window drops unread does not count as delivered: the sender
// sees the window's user before its frame goes. (A post and WM_COPYDATA to
// another user's window used to report it delivered, so the console-link
// module cleared its flags and logged nothing.)
TEST(WindowBus, AMessageToAWindowOfAnotherUserIsNotDelivered) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a sender as another user";
  testing::TempRoot root;
  Inbox inbox;
  WindowHost host("TfMain", "Monitor", 1, inbox.handler(3));
  ASSERT_TRUE(host.valid());
  ASSERT_TRUE(host.runOnThread());
  for (const fs::path& p : {root.path(), runFolder(), windowFolder()})
    ASSERT_EQ(::chmod(p.c_str(), 0755), 0) << p;
  struct Case {
    const char* name;
    const char* uid;
    bool delivered;
  } cases[] = {{"another user", "65534", false}, {"the window's own user", "-", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = testing::runToEnd({HELPER_PATH, "deliver", c.uid, "Monitor", "0x0407"});
    if (run.exitCode == 65) GTEST_SKIP() << "cannot become uid " << c.uid;
    EXPECT_EQ(run.exitCode, 0);
    // The helper tries a post, a send and a WM_COPYDATA in this order and prints one line for
    // each, so line i belongs to kinds[i].
    ASSERT_EQ(run.lines.size(), 3u);
    const char* kinds[] = {"post", "send", "copydata"};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string& line = run.lines[i];
      if (c.delivered) {
        EXPECT_EQ(line, std::string(kinds[i]) + " delivered");
      } else {
        EXPECT_EQ(line.rfind(std::string(kinds[i]) + " not delivered: ", 0), 0u) << line;
        // The reason has to name the user, so a message that failed for some other cause does not
        // pass.
        EXPECT_NE(line.find("another user"), std::string::npos) << line;
      }
    }
  }
  // Only the messages of the window's own user reached it.
  for (const std::uint32_t code : {0x0407u, 0x0407u, kWmCopyData}) {
    // The other user's attempts ran first, so anything that slipped through would come out here
    // first and fail the senderUid check. 0x0407 is expected twice because the post and the send
    // use the same code.
    const auto m = inbox.next();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->code, code);
    EXPECT_EQ(m->senderUid, ::geteuid());
  }
}

// A lock file whose holder died before writing its record is taken over, as
// its stale socket and record are; a lock someone holds is not, and its
// file stays. (A leftover lock file used to refuse every new window with
// its id.)
TEST(WindowBus, ALockFileLeftWithoutItsHolderIsTakenOver) {
  testing::TempRoot root;
  struct Case {
    const char* name;
    bool fileLeft;
    bool held;
  } cases[] = {{"no file", false, false},
               {"a file left without its holder", true, false},
               {"a file whose lock is held", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a lock file of its own, so a file left by one cannot influence the next.
    const fs::path file = windowFolder() / (std::string(c.name) + detail::kLockSuffix);
    std::string error;
    detail::UniqueFd holder;
    if (c.held) {
      // The first holder lives in this same process, so the lock has to belong to the open
      // descriptor. A process-wide fcntl lock would let the second holdLock below succeed.
      holder = detail::holdLock(file, error);
      ASSERT_TRUE(holder.valid()) << error;
    } else if (c.fileLeft) {
      std::ofstream{file};
    }
    // Cleared so that a failure message below shows only what the second attempt reported.
    error.clear();
    const detail::UniqueFd lock = detail::holdLock(file, error);
    EXPECT_EQ(lock.valid(), !c.held) << error;
    EXPECT_TRUE(fs::exists(file));
    // Somebody holds the lock in all three cases: lock in the first two, holder in the third. Both
    // descriptors stay open until the end of the round.
    EXPECT_EQ(detail::probeLock(file), detail::LockProbe::held);
  }
}

TEST(Winbus, ListsPostsSendsAndCopiesData) {
  testing::TempRoot root;
  Inbox inbox;
  WindowHost host("TfMain", "Монитор", 12, inbox.handler(99));
  ASSERT_TRUE(host.valid());
  ASSERT_TRUE(host.runOnThread());

  const auto list = testing::runToEnd({WINBUS_PATH, "list"});
  EXPECT_EQ(list.exitCode, 0);
  // One line per window with class, title, pid and thread separated by tabs. The pid is that of
  // this test, which owns the window.
  EXPECT_EQ(list.lines,
            std::vector<std::string>{"TfMain\tМонитор\t" + std::to_string(::getpid()) + "\t12"});

  EXPECT_EQ(testing::runToEnd({WINBUS_PATH, "post", "--title", "Монитор", "--class", "TfMain",
                               "0x401", "10", "0x20"})
                .exitCode,
            0);
  auto m = inbox.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code, 0x401u);
  EXPECT_EQ(m->wParam, 10u);
  EXPECT_EQ(m->lParam, 0x20u);
  EXPECT_EQ(m->delivery, Delivery::posted);

  // 1025 is 0x401 written in decimal: the tool takes numbers in either notation, as it did with 10
  // and 0x20 above.
  const auto sent = testing::runToEnd({WINBUS_PATH, "send", "--title", "Монитор", "1025"});
  EXPECT_EQ(sent.exitCode, 0);
  EXPECT_EQ(sent.lines, std::vector<std::string>{"99"});
  m = inbox.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->delivery, Delivery::sent);

  // The number after --data becomes dwData and the last argument is the payload, passed on byte
  // for byte.
  const auto copy = testing::runToEnd(
      {WINBUS_PATH, "copydata", "--title", "Монитор", "--data", "0x3", "тревога"});
  EXPECT_EQ(copy.lines, std::vector<std::string>{"99"});
  m = inbox.next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->dwData, 3u);
  EXPECT_EQ(m->data, "тревога");

  struct Failing {
    std::vector<std::string> argv;
    std::string message;
    int exitCode;  // 2: a bad argument
  };
  // Exit code 1 means that the arguments were fine but no window matched, 2 that an argument was
  // bad. 12x shows that digits followed by other characters are refused as a whole, and
  // 0x100000000 is 2^32, one more than a 32-bit message code can hold.
  const Failing failing[] = {
      {{WINBUS_PATH, "post", "--title", "Nobody", "1"}, "winbus: no window titled \"Nobody\"", 1},
      {{WINBUS_PATH, "post", "--title", "Монитор", "--class", "Other", "1"},
       "winbus: no window titled \"Монитор\" of class \"Other\"", 1},
      {{WINBUS_PATH, "post", "--title", "Монитор", "12x"}, "winbus: not a number: 12x", 2},
      {{WINBUS_PATH, "post", "--title", "Монитор", "0x100000000"},
       "winbus: message code out of range: 0x100000000", 2},
      {{WINBUS_PATH, "post", "1"}, "winbus: --title is required", 2},
      {{WINBUS_PATH, "frobnicate"}, "winbus: unknown command frobnicate", 2},
  };
  for (const Failing& f : failing) {
    const auto run = testing::runToEnd(f.argv);
    EXPECT_EQ(run.exitCode, f.exitCode) << f.message;
    EXPECT_EQ(run.firstError, f.message);
    // A failed command must print no result lines, so that its error cannot be mistaken for an
    // answer such as the 99 above.
    EXPECT_TRUE(run.lines.empty()) << f.message;
  }
}

}  // namespace
}  // namespace platform::windowbus
