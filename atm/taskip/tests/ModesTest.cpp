// The TCP task's thread in client and server mode: connect, read, send,
// reconnect, and how a stop and a break end it.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>

#include <cstdlib>
#include <latch>
#include <thread>

#include "TcpTestKit.h"
#include "quelmar_os/qCOS_SysLog.h"

namespace {

using tcptest::Bytes;

// Runs the task on its own thread and watches it from the test thread through counters, recorded
// frames and conditions that are waited for. Client tests play the server through a listener,
// accepted-socket tests hold the far end of a pair, and server tests connect to a probe whose
// hooks count what arrives. Settings are made before the start, and a test waits for the state it
// needs before it acts, because the two threads are otherwise unordered. Stops are requested from
// the test thread, also while the task is paused, sending or flooded.
class ClientMode : public ::testing::Test {
 protected:
  // Sets everything before the thread starts. The delay is the pause between attempts to connect;
  // the short default keeps the reconnect tests quick. The framing stays as it was, which is 2
  // unless a test sets it first.
  void startClient(std::uint16_t port, std::int32_t delay = 20) {
    probe_.qCCommTcp_SetLineMode(qCCommTcp::kModeClient);
    probe_.qCCommTcp_SetHost("127.0.0.1");
    probe_.qCCommTcp_SetPort(port);
    probe_.qCCommTcp_SetDelay(delay);
    ASSERT_EQ(probe_.qCOS_Task_Start(0, 0, 1), 1);
  }
  // Passes the address and length of the caller's bytes, so they have to outlive the call. The
  // result is unsigned: a failed send's -1 has to be cast back to long before it is compared.
  unsigned long send(const Bytes& b) {
    return probe_.qCOS_Task_Call(qCOS_MSG_SEND_DATA, b.size(), reinterpret_cast<TaskLParam>(b.data()));
  }
  tcptest::ProbeTcp probe_;
};

TEST_F(ClientMode, ReadsSendsAndReconnectsAfterThePeerCloses) {
  tcptest::Listener listener;
  startClient(listener.port);
  const int first = listener.accept();
  ASSERT_GE(first, 0);
  ASSERT_TRUE(probe_.waitFor([](auto& p) { return p.connects_ == 1; }));
  EXPECT_EQ(probe_.qCCommTcp_IsConnected(), 1);
  ASSERT_TRUE(tcptest::writeAll(first, tcptest::framed2("one")));
  Bytes frame;
  ASSERT_TRUE(probe_.frame(0, frame));
  EXPECT_EQ(frame, "one");
  EXPECT_EQ(send("abc"), 1u);
  EXPECT_EQ(tcptest::readExactly(first, 5), tcptest::framed2("abc"));

  ::close(first);
  ASSERT_TRUE(probe_.waitFor([](auto& p) { return p.disconnects_ >= 1; }));
  const int second = listener.accept();
  ASSERT_GE(second, 0);
  ASSERT_TRUE(probe_.waitFor([](auto& p) { return p.connects_ == 2; }));
  ASSERT_TRUE(tcptest::writeAll(second, tcptest::framed2("two")));
  // Frames are numbered across connections, so the first frame of the second connection has index
  // 1.
  ASSERT_TRUE(probe_.frame(1, frame));
  EXPECT_EQ(frame, "two");
  EXPECT_EQ(probe_.qCOS_Task_Stop(), 1);
  EXPECT_EQ(probe_.qCCommTcp_IsConnected(), 0);
  ::close(second);
}

TEST_F(ClientMode, FramesAreStampedWithTheServerAndCutToTheMessage) {
  tcptest::Listener listener;
  startClient(listener.port);
  const int peer = listener.accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(tcptest::writeAll(peer, tcptest::framed2(Bytes(2304, 'L'))));
  ASSERT_TRUE(probe_.waitFor([](auto& p) { return !p.frames_.empty(); }));
  Bytes frame;
  ASSERT_TRUE(probe_.frame(0, frame));
  // The read accepts 2304 bytes, but the message that hands the frame on holds 2024; the rest is
  // cut off without failing the frame.
  EXPECT_EQ(frame, Bytes(2024, 'L'));
  QCommEndPoint own{};
  probe_.GetEndPoint(&own);
  // Four address bytes and two port bytes, both in network order, so data[0] is the first part of
  // the loopback address.
  EXPECT_EQ(own.length, 6u);
  EXPECT_EQ(own.data[0], 127);
  EXPECT_EQ(probe_.qCOS_Task_Stop(), 1);
  ::close(peer);
}

TEST_F(ClientMode, RetriesWhileRefusedUntilTheServerIsThere) {
  const std::uint16_t port = tcptest::freePort();
  startClient(port);
  // Two refusals show that the task tries again by itself; only then does the listener open the
  // port.
  ASSERT_TRUE(probe_.waitFor([](auto& p) { return p.refusals_ >= 2; }));
  tcptest::Listener listener(port);
  ASSERT_GE(listener.fd, 0);
  const int peer = listener.accept();
  EXPECT_GE(peer, 0);
  EXPECT_TRUE(probe_.waitFor([](auto& p) { return p.connects_ == 1; }));
  EXPECT_EQ(probe_.qCOS_Task_Stop(), 1);
  if (peer >= 0) ::close(peer);
}

TEST_F(ClientMode, AStopDuringThePauseEndsTheThreadAtOnce) {
  // Ten minutes of pause: only a stop that wakes it ends the thread in time.
  startClient(tcptest::freePort(), 600000);
  ASSERT_TRUE(probe_.waitFor([](auto& p) { return p.refusals_ >= 1; }));
  EXPECT_EQ(probe_.qCOS_Task_Stop(), 1);
  EXPECT_EQ(probe_.qCOS_Task_IsStopped(), 1);
}

TEST_F(ClientMode, AStopRightAfterTheStartIsNotLost) {
  tcptest::Listener listener;
  probe_.qCCommTcp_SetLineMode(qCCommTcp::kModeClient);
  probe_.qCCommTcp_SetHost("127.0.0.1");
  probe_.qCCommTcp_SetPort(listener.port);
  // Repeated because the stop may meet the new thread at a different point each time. It also
  // shows that one task object can be started again after a stop.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(probe_.qCOS_Task_Start(0, 0, 1), 1) << i;
    ASSERT_EQ(probe_.qCOS_Task_Stop(), 1) << i;
  }
}

TEST_F(ClientMode, ABreakClosesTheConnectionAndTheTaskConnectsAgain) {
  tcptest::Listener listener;
  startClient(listener.port);
  const int first = listener.accept();
  ASSERT_GE(first, 0);
  ASSERT_TRUE(probe_.waitFor([](auto& p) { return p.connects_ == 1; }));
  // A posted stop message only breaks the connection and the thread goes on to connect again;
  // qCOS_Task_Stop is what ends the thread.
  EXPECT_EQ(probe_.qCOS_Task_PutMsg(qCOS_MSG_STOP, 0, 0), 0);
  EXPECT_EQ(tcptest::readExactly(first, 1), "");  // the connection ended
  const int second = listener.accept();
  EXPECT_GE(second, 0);
  EXPECT_TRUE(probe_.waitFor([](auto& p) { return p.connects_ == 2; }));
  EXPECT_EQ(probe_.qCOS_Task_Stop(), 1);
  ::close(first);
  if (second >= 0) ::close(second);
}

TEST_F(ClientMode, AStopDuringABusySendEndsTheTaskButNotTheSender) {
  tcptest::Listener listener;
  startClient(listener.port);
  const int peer = listener.accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(probe_.waitFor([](auto& p) { return p.connects_ == 1; }));
  // The peer reads nothing: the sends fill the wire until one has to wait.
  const Bytes big(2000, 'b');
  std::atomic<bool> afterSend{false};
  auto sender = std::async(std::launch::async, [&] {
    // Starts at 1, the result of a good send, so that the loop runs until the first send that
    // fails.
    long last = 1;
    while (last == 1) last = static_cast<long>(send(big));
    afterSend = true;  // still running after the stop cut the send short
    return last;
  });
  // Still busy after 200 ms means that a send is waiting for room, which is the state the stop has
  // to cut short.
  EXPECT_EQ(sender.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_EQ(probe_.qCOS_Task_Stop(), 1);
  ASSERT_EQ(sender.wait_for(tcptest::kPatience), std::future_status::ready);
  EXPECT_EQ(sender.get(), -1);
  EXPECT_TRUE(afterSend);
  ::close(peer);
}

TEST_F(ClientMode, Proto3TheTaskTakesTheAnswerToASendAndAnswersAFrame) {
  tcptest::Listener listener;
  probe_.qCCommTcp_SetProto(3);
  startClient(listener.port);
  const int peer = listener.accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(probe_.waitFor([](auto& p) { return p.connects_ == 1; }));
  auto sent = std::async(std::launch::async, [this] { return send("abc"); });
  EXPECT_EQ(tcptest::readExactly(peer, 8), "00003abc");
  // The send waits for its answer, which the task's reading takes off the
  // wire instead of taking it for a frame.
  EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  // These five digits are the answer to the send, the same length field that the send wrote. The
  // next write has the same form but carries two bytes of payload, and is read as a frame.
  ASSERT_TRUE(tcptest::writeAll(peer, "00003"));
  ASSERT_EQ(sent.wait_for(tcptest::kPatience), std::future_status::ready);
  EXPECT_EQ(sent.get(), 1u);
  ASSERT_TRUE(tcptest::writeAll(peer, "00002xy"));
  Bytes frame;
  ASSERT_TRUE(probe_.frame(0, frame));
  EXPECT_EQ(frame, "xy");
  EXPECT_EQ(tcptest::readExactly(peer, 5), "00002");
  EXPECT_EQ(probe_.qCOS_Task_Stop(), 1);
  ::close(peer);
}

TEST_F(ClientMode, ALocalPortBindsTheConnectionsOwnEnd) {
  tcptest::Listener listener;
  const std::uint16_t local = tcptest::freePort();
  probe_.qCCommTcp_SetLocalPort(local);
  startClient(listener.port);
  sockaddr_in from{};
  socklen_t size = sizeof from;
  pollfd p{listener.fd, POLLIN, 0};
  // Polling first limits the wait; accept4 alone could block for ever if the task never connected.
  ASSERT_EQ(::poll(&p, 1, tcptest::kPatienceMs), 1);
  // Called directly instead of through the listener's helper because the test needs the peer
  // address, whose port is the client's local one.
  const int peer = ::accept4(listener.fd, reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC);
  ASSERT_GE(peer, 0);
  EXPECT_EQ(ntohs(from.sin_port), local);
  ASSERT_TRUE(probe_.waitFor([](auto& c) { return c.connects_ == 1; }));
  QCommEndPoint own{};
  probe_.GetEndPoint(&own);
  std::uint16_t stamped = 0;
  // The port lies at offset 4, behind the address, and is copied out because a byte array need not
  // be aligned for a 16-bit read.
  std::memcpy(&stamped, own.data + 4, 2);
  EXPECT_EQ(ntohs(stamped), local);
  EXPECT_EQ(probe_.qCOS_Task_Stop(), 1);
  ::close(peer);
}

// An accepted-socket task on one end of a socket pair.
class AcceptedMode : public ::testing::Test {
 protected:
  // The socket has to be in place before the start, since a task in this mode is given its
  // connection and does not make one.
  void start(std::uint32_t proto) {
    ASSERT_GE(pair_.ours, 0);
    probe_.qCCommTcp_SetLineMode(qCCommTcp::kModeAccepted);
    probe_.qCCommTcp_SetProto(proto);
    probe_.qCCommTcp_SetSocket(TcpSocket(pair_.ours));
    ASSERT_EQ(probe_.qCOS_Task_Start(0, 0, 1), 1);
  }
  tcptest::SocketPair pair_;
  tcptest::ProbeTcp probe_;
};

TEST_F(AcceptedMode, AStopReachesAFraming6TaskWhosePeerNeverPauses) {
  start(6);
  // The peer keeps the socket full and never ends a frame.
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    const Bytes chunk(4096, 'A');
    while (flooding && tcptest::writeAll(pair_.peer, chunk)) {
    }
  });
  // Two buffers' worth dropped: the task is deep in the flood.
  const bool flooded = probe_.waitFor([](auto& p) { return p.drops_ >= 2; });
  // Not an ASSERT: returning here would destroy a thread that is still joinable, and that ends the
  // whole program.
  EXPECT_TRUE(flooded);
  EXPECT_EQ(probe_.qCOS_Task_Stop(), 1);
  // The flag alone may not end the flood, because the writer can be blocked on a full socket. The
  // shutdown that follows makes that write fail, and only then is the join sure to return.
  flooding = false;
  ::shutdown(pair_.peer, SHUT_RDWR);
  flood.join();
}

struct CloseCase {
  const char* name;
  std::uint32_t proto;
  Bytes frame;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter through WithParamInterface because AcceptedMode already derives from Test;
// TestWithParam would bring in a second Test base.
class PeerCloses : public AcceptedMode, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PeerCloses, BetweenFramesIsADisconnectNotAFrameThatFailed) {
  start(GetParam().proto);
  ASSERT_TRUE(tcptest::writeAll(pair_.peer, GetParam().frame));
  Bytes frame;
  // Waiting until the frame has been delivered puts the close between two frames and not inside
  // one.
  ASSERT_TRUE(probe_.frame(0, frame));
  ::close(pair_.peer);
  pair_.peer = -1;
  ASSERT_TRUE(probe_.waitFor([](auto& p) { return p.disconnects_ >= 1; }));
  // Direction -1 marks a failed read, which an orderly close between frames must not log.
  for (const tcptest::Logged& l : probe_.logged()) EXPECT_NE(l.direction, -1) << l.bytes;
  EXPECT_EQ(probe_.qCOS_Task_Stop(), 1);
}

INSTANTIATE_TEST_SUITE_P(Framings, PeerCloses,
                         ::testing::Values(CloseCase{"LengthFramed", 2, tcptest::framed2("one")},
                                           CloseCase{"StartAndEnd", 6, "\x02one\x03"},
                                           CloseCase{"Plain", 7, "one"}),
                         [](const auto& c) { return std::string(c.param.name); });

// A server that counts what it accepts and tells when it listens.
class CountingServer : public tcptest::ProbeTcp {
 public:
  // Releases the test once the server is listening, so that its connect is not refused. The latch
  // starts at one and must not be counted below zero, so one server object may get here only once.
  int qCCommTcp_OnReadyLoop() override {
    listening_.count_down();
    return 1;
  }
  // The socket is taken by value and not kept, so it closes when the call is over. The count is
  // raised before that, which means a client that sees its connection end can rely on the count.
  int qCCommTcp_OnAccept(TcpSocket, std::uint32_t address, std::uint16_t) override {
    lastAddress_ = address;
    ++accepted_;
    return 1;
  }
  std::latch listening_{1};
  std::atomic<int> accepted_{0};
  std::atomic<std::uint32_t> lastAddress_{0};
};

TEST(ServerMode, ListensWithTheDefaultsAndHandsEachConnectionOver) {
  CountingServer server;
  // The defaults are read before any setter runs.
  EXPECT_EQ(server.qCCommTcp_GetLineMode(), qCCommTcp::kModeServer);
  EXPECT_EQ(server.qCCommTcp_GetPort(), 1024u);
  EXPECT_EQ(server.qCCommTcp_GetListenCount(), 5u);
  EXPECT_EQ(server.qCCommTcp_GetProto(), 2u);
  const std::uint16_t port = tcptest::freePort();
  server.qCCommTcp_SetPort(port);
  ASSERT_EQ(server.qCOS_Task_Start(0, 0, 1), 1);
  server.listening_.wait();
  for (int i = 0; i < 2; ++i) {
    const int fd = tcptest::connectTo(port);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(tcptest::readExactly(fd, 1), "");  // the default hook closes it
    ::close(fd);
  }
  EXPECT_EQ(server.accepted_.load(), 2);
  // The hook gets the address in network order, hence the htonl.
  EXPECT_EQ(server.lastAddress_.load(), htonl(INADDR_LOOPBACK));
  EXPECT_EQ(server.qCOS_Task_Stop(), 1);
}

TEST(ServerMode, TheBindAddressLimitsWhoMayConnect) {
  CountingServer server;
  const std::uint16_t port = tcptest::freePort();
  server.qCCommTcp_SetPort(port);
  // On Linux the whole 127 block is loopback, so a second local address needs no set-up and can be
  // told apart from the usual one.
  server.qCCommTcp_SetBindAddress("127.0.0.2");
  ASSERT_EQ(server.qCOS_Task_Start(0, 0, 1), 1);
  server.listening_.wait();
  EXPECT_EQ(tcptest::connectTo(port, "127.0.0.1"), -1);
  const int fd = tcptest::connectTo(port, "127.0.0.2");
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
  EXPECT_EQ(server.qCOS_Task_Stop(), 1);
}

// A server that tells when it accepts and when it logs.
class WatchedServer : public CountingServer {
 public:
  // Ends the thread while the mutex, the condition and the overrides below still exist; a base
  // destructor would run only after they are gone.
  ~WatchedServer() override {
    qCOS_Task_Stop();
    waitForThread();
  }
  int qCCommTcp_OnAccept(TcpSocket socket, std::uint32_t address, std::uint16_t port) override {
    CountingServer::qCCommTcp_OnAccept(std::move(socket), address, port);
    // The count is atomic and was raised without the lock. Taking the lock before notifying closes
    // the gap in which a waiter has checked the count but is not yet asleep, and would miss the
    // wake-up.
    std::scoped_lock lock(mutex_);
    changed_.notify_all();
    return 1;
  }
  // Takes log records out of the message stream and passes every other message on. The record
  // arrives as a pointer in lParam and is freed here, so its text has to be compared before that.
  int qCOS_Task_PutMsg(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) override {
    if (code != qCOS_MSG_SYSLOG) return CountingServer::qCOS_Task_PutMsg(code, wParam, lParam);
    auto* record = reinterpret_cast<qtCOS_SysRecord*>(lParam);
    const bool accept = std::strcmp(record->text, "ACCEPT") == 0;
    qCOS_SysLog::freeRecord(record);
    std::scoped_lock lock(mutex_);
    ++logs_;
    if (accept) ++acceptLogs_;
    changed_.notify_all();
    return 1;
  }
  // Each try to take a waiting connection.
  int qCCommTcp_Workup(int event, int number, void* pointer) override {
    if (event == 5) {
      std::scoped_lock lock(mutex_);
      ++tries_;
      changed_.notify_all();
    }
    return CountingServer::qCCommTcp_Workup(event, number, pointer);
  }
  // Counts from the creation of the server, not from the call: the "before" record is the first,
  // so waiting for 2 means one record after it.
  bool waitForLogs(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, tcptest::kPatience, [&] { return logs_ >= n; });
  }
  bool waitForAccept(int n = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, tcptest::kPatience, [&] { return accepted_ >= n; });
  }
  // True once n more tries came than when `tries` was read.
  bool waitForTries(int n) {
    std::unique_lock lock(mutex_);
    // The starting count is read under the same lock as the wait, so no try slips in between: with
    // 3 tries so far and n = 4, the wait ends at 7.
    const int from = tries_;
    return changed_.wait_for(lock, tcptest::kPatience, [&] { return tries_ >= from + n; });
  }
  int acceptLogs() {
    std::scoped_lock lock(mutex_);
    return acceptLogs_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int logs_ = 0;        // guarded by mutex_
  int acceptLogs_ = 0;  // guarded by mutex_
  int tries_ = 0;       // guarded by mutex_
};

// Takes every free descriptor of the process under a lowered limit, so that
// the next accept fails with EMFILE, until released.
class DescriptorsUsedUp {
 public:
  // Finds the highest open descriptor, lowers the limit to just above it and fills the gaps below.
  // With 9 as the highest the limit becomes 10, and dup takes each free number under 10 until it
  // fails.
  DescriptorsUsedUp() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    // The three standard descriptors are the floor if the directory cannot be opened.
    int highest = 2;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
      while (const dirent* entry = ::readdir(dir)) highest = std::max(highest, std::atoi(entry->d_name));
      ::closedir(dir);
    }
    rlimit lowered = saved_;
    // Only the soft limit changes; the hard limit stays, so that an ordinary process may raise the
    // soft one again.
    lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    // Each dup takes the lowest free number, so the loop leaves no gap. It depends on descriptor 0
    // being open, otherwise the first dup fails and nothing is taken.
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) held_.push_back(fd);
  }
  ~DescriptorsUsedUp() { release(); }
  // May run twice, once from the test and once from the destructor: the second run finds an empty
  // list and only sets the same limit again.
  void release() {
    for (int fd : held_) ::close(fd);
    held_.clear();
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  // A copy would close the same descriptors a second time.
  DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
  DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

 private:
  rlimit saved_{};
  std::vector<int> held_;
};

TEST(ServerMode, AConnectionThatCannotBeTakenYetLeavesTheServerListening) {
  WatchedServer server;
  const std::uint16_t port = tcptest::freePort();
  server.qCCommTcp_SetPort(port);
  server.qCCommTcp_SetDelay(600000);  // a server that stopped listening stays closed
  ASSERT_EQ(server.qCOS_Task_Start(0, 0, 1), 1);
  server.listening_.wait();
  // Made before the descriptors run out, since no socket could be created afterwards; the connect
  // further down needs no new descriptor in this process.
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // UBSan checks a virtual call's type, the first time it meets it, with a
  // pipe, which a process out of descriptors cannot make: the way of a log
  // record is taken once before.
  qCOS_SYSLOGMSG(&server, 1, "before");
  ASSERT_TRUE(server.waitForLogs(1));
  {
    DescriptorsUsedUp used;
    // Succeeds although the server cannot accept, because the kernel completes the connection in
    // the listen queue, where it stays until a descriptor is free.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The failed accept is logged ...
    EXPECT_TRUE(server.waitForLogs(2));
    used.release();
  }
  // ... and the connection is taken once a descriptor is free again.
  EXPECT_TRUE(server.waitForAccept());
  EXPECT_EQ(server.accepted_.load(), 1);
  ::close(client);
  EXPECT_EQ(server.qCOS_Task_Stop(), 1);
}

TEST(ServerMode, ATableThatStaysFullIsLoggedOncePerSpell) {
  WatchedServer server;
  const std::uint16_t port = tcptest::freePort();
  server.qCCommTcp_SetPort(port);
  ASSERT_EQ(server.qCOS_Task_Start(0, 0, 1), 1);
  server.listening_.wait();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  qCOS_SYSLOGMSG(&server, 1, "before");  // see above
  ASSERT_TRUE(server.waitForLogs(1));
  // Two spells of several failed tries each, a connection taken between
  // them: one record each.
  constexpr int kSpells = 2;
  // Four failed tries within a spell would give at least four records if each try were logged, so
  // a count of one per spell is a real check.
  constexpr int kTries = 4;
  for (int spell = 1; spell <= kSpells; ++spell) {
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    {
      DescriptorsUsedUp used;
      ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      // The descriptors stay used up until this wait ends; leaving the block frees them and lets
      // the waiting connection through.
      EXPECT_TRUE(server.waitForTries(kTries)) << "spell " << spell;
    }
    // The accepted connection is what ends a spell, so the next round's failures have to be logged
    // anew.
    EXPECT_TRUE(server.waitForAccept(spell)) << "spell " << spell;
    // The total is 1 after the first spell and 2 after the second; the "before" record has another
    // text and is not in this count.
    EXPECT_EQ(server.acceptLogs(), spell) << "spell " << spell;
    ::close(client);
  }
  EXPECT_EQ(server.qCOS_Task_Stop(), 1);
}

}  // namespace
