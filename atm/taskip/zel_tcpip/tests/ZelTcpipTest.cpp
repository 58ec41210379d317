// The zel_tcpip library's side task between a stand-in service task and
// loopback peers, in server and client mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>

#include "SideTask.h"
#include "TcpTestKit.h"
#include "testing/TempRoot.h"
#include "threads/Event.h"

namespace {

using tcptest::Bytes;

struct Report {
  std::uint32_t code;
  TaskWParam wParam;
  TaskLParam lParam;
  Bytes payload;
};

// Plays the service: a queue-driven task that records what its sides post.
class ServiceProbe : public qCOS_Task {
 public:
  static constexpr std::uint32_t kDrained = 0x81F0;

  ServiceProbe() : qCOS_Task(nullptr, "SERVICE") {}
  ~ServiceProbe() override { qCOS_Task_Stop(); }

  // Answers every "up" of `side` with a frame at once, as the service does
  // for HOST with its status. Thread: before the side starts.
  void answerUps(qCOS_Task* side) { answering_.store(side); }
  // Holds the link thread that reports the first frame until `until` is
  // set. Thread: before the side starts.
  void holdFirstFrame(platform::threads::Event* until) { holdUntil_.store(until); }
  // True once a link thread is held.
  bool holding() { return held_.wait(tcptest::kPatienceMs); }

  int qCOS_Task_PutMsg(std::uint32_t code, TaskWParam w, TaskLParam l) override {
    if (code == zeltcpip::kFrame)
      if (platform::threads::Event* until = holdUntil_.exchange(nullptr)) {
        held_.set();
        until->wait(tcptest::kPatienceMs);
      }
    return qCOS_Task::qCOS_Task_PutMsg(code, w, l);
  }

  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam w, TaskLParam l) override {
    if (code == kDrained) {
      std::scoped_lock lock(mutex_);
      ++drained_;
      changed_.notify_all();
      return 0;
    }
    if (code != zeltcpip::kFrame && code != zeltcpip::kLinkUp && code != zeltcpip::kLinkDown)
      return qCOS_Task::qCOS_Task_Call(code, w, l);
    if (qCOS_Task* side = answering_.load(); code == zeltcpip::kLinkUp && side != nullptr) {
      qCDATA_Comm* c = qCDATA_Comm_New("status", 6);
      if (side->qCOS_Task_PutMsg(zeltcpip::kSendFrame, 1, reinterpret_cast<TaskLParam>(c)) != 1)
        qCDATA_Comm_Delete(c);
    }
    Report r{code, w, l, {}};
    if (code == zeltcpip::kFrame) {
      auto* c = reinterpret_cast<qCDATA_Comm*>(l);
      r.payload.assign(reinterpret_cast<const char*>(c->qCDATA_Comm_GetBuffer()),
                       c->qCDATA_Comm_GetLength());
      qCDATA_Comm_Delete(c);
    }
    std::scoped_lock lock(mutex_);
    reports_.push_back(r);
    changed_.notify_all();
    return 0;
  }
  // True once `n` reports of `code` came.
  bool count(std::uint32_t code, std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, tcptest::kPatience, [&] {
      return static_cast<std::size_t>(std::count_if(reports_.begin(), reports_.end(),
                                                    [&](const Report& r) { return r.code == code; })) >= n;
    });
  }
  std::vector<Report> reports() {
    std::scoped_lock lock(mutex_);
    return reports_;
  }
  // True once everything posted before the call has been handled.
  bool drain() {
    std::unique_lock lock(mutex_);
    const int before = drained_;
    lock.unlock();
    if (qCOS_Task_PutMsg(kDrained, 0, 0) != 1) return false;
    lock.lock();
    return changed_.wait_for(lock, tcptest::kPatience, [&] { return drained_ > before; });
  }
  // The n-th report (0-based) once it came; code 0 when none did.
  Report report(std::size_t n) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, tcptest::kPatience, [&] { return reports_.size() > n; }))
      return {};
    return reports_[n];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Report> reports_;
  int drained_ = 0;  // guarded by mutex_
  std::atomic<qCOS_Task*> answering_{nullptr};
  std::atomic<platform::threads::Event*> holdUntil_{nullptr};
  platform::threads::Event held_;
};

class ReadySide : public zeltcpip::SideTask {
 public:
  using SideTask::SideTask;
  int qCCommTcp_OnReadyLoop() override {
    if (!told_.exchange(true)) listening_.count_down();
    return 1;
  }
  int qCCommTcp_OnAccept(TcpSocket socket, std::uint32_t address, std::uint16_t port) override {
    {
      std::scoped_lock lock(mutex_);
      ++accepts_;
      changed_.notify_all();
    }
    return SideTask::qCCommTcp_OnAccept(std::move(socket), address, port);
  }
  // True once n connections came to the hook.
  bool waitForAccepts(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, tcptest::kPatience, [&] { return accepts_ >= n; });
  }
  std::latch listening_{1};

 private:
  std::atomic<bool> told_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  int accepts_ = 0;  // guarded by mutex_
};

constexpr TaskWParam kSideId = 2;

class Side : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(service_.qCOS_Task_Start(0, 0, 1), 1);
    side_ = std::make_unique<ReadySide>(&service_, "NDC");
    side_->qCOS_Task_SetObjId(static_cast<std::uint32_t>(kSideId));
    side_->qCCommTcp_SetDelay(20);
  }
  void TearDown() override {
    // Its thread calls its hooks: it ends before the object goes.
    side_->qCOS_Task_Stop();
    side_.reset();
  }
  void startServer() {
    port_ = tcptest::freePort();
    side_->qCCommTcp_SetPort(port_);
    side_->qCCommTcp_SetBindAddress("127.0.0.1");
    ASSERT_EQ(side_->qCOS_Task_Start(0, 0, 1), 1);
    side_->listening_.wait();
  }
  // Posts a frame as the service does; true when the side took it.
  bool post(const Bytes& frame) {
    qCDATA_Comm* c = qCDATA_Comm_New(frame.data(), static_cast<std::uint32_t>(frame.size()));
    if (side_->qCOS_Task_PutMsg(zeltcpip::kSendFrame, 1, reinterpret_cast<TaskLParam>(c)) == 1)
      return true;
    qCDATA_Comm_Delete(c);
    return false;
  }
  void expectReport(std::size_t n, std::uint32_t code, const Bytes& payload = "") {
    const Report r = service_.report(n);
    EXPECT_EQ(r.code, code) << "report " << n;
    EXPECT_EQ(r.wParam, kSideId) << "report " << n;
    if (code == zeltcpip::kFrame)
      EXPECT_EQ(r.payload, payload) << "report " << n;
    else
      EXPECT_EQ(r.lParam, reinterpret_cast<TaskLParam>(side_.get())) << "report " << n;
  }

  platform::testing::TempRoot root_;
  ServiceProbe service_;
  std::unique_ptr<ReadySide> side_;
  std::uint16_t port_ = 0;
};

TEST_F(Side, AsAServerReportsTheLinkAndFramesAndSendsWhatIsPosted) {
  startServer();
  int peer = tcptest::connectTo(port_);
  ASSERT_GE(peer, 0);
  expectReport(0, zeltcpip::kLinkUp);
  ASSERT_TRUE(tcptest::writeAll(peer, tcptest::framed2("record")));
  expectReport(1, zeltcpip::kFrame, "record");
  ASSERT_TRUE(post("answer"));
  EXPECT_EQ(tcptest::readExactly(peer, 8), tcptest::framed2("answer"));
  ::close(peer);
  expectReport(2, zeltcpip::kLinkDown);

  peer = tcptest::connectTo(port_);
  ASSERT_GE(peer, 0);
  expectReport(3, zeltcpip::kLinkUp);
  ASSERT_TRUE(tcptest::writeAll(peer, tcptest::framed2("again")));
  expectReport(4, zeltcpip::kFrame, "again");
  ::close(peer);
}

TEST_F(Side, AsAServerANewConnectionTakesOverFromTheOldOne) {
  startServer();
  const int first = tcptest::connectTo(port_);
  ASSERT_GE(first, 0);
  expectReport(0, zeltcpip::kLinkUp);
  const int second = tcptest::connectTo(port_);
  ASSERT_GE(second, 0);
  expectReport(1, zeltcpip::kLinkDown);
  expectReport(2, zeltcpip::kLinkUp);
  EXPECT_EQ(tcptest::readExactly(first, 1), "");
  ASSERT_TRUE(post("to the new one"));
  EXPECT_EQ(tcptest::readExactly(second, 16), tcptest::framed2("to the new one"));
  ::close(first);
  ::close(second);
}

TEST_F(Side, AsAServerDeliversWhatAnOldConnectionSentBeforeANewOneTakesOver) {
  // A peer that sends, closes and connects again at once: its frame is in
  // the old connection's socket when the new one comes.
  startServer();
  constexpr int kCycles = 100;
  int peer = tcptest::connectTo(port_);
  ASSERT_GE(peer, 0);
  for (int i = 0; i < kCycles; ++i) {
    ASSERT_TRUE(service_.count(zeltcpip::kLinkUp, static_cast<std::size_t>(i) + 1)) << i;
    ASSERT_TRUE(tcptest::writeAll(peer, tcptest::framed2("frame " + std::to_string(i))));
    ::close(peer);
    peer = tcptest::connectTo(port_);
    ASSERT_GE(peer, 0);
  }
  ASSERT_TRUE(service_.count(zeltcpip::kLinkUp, kCycles + 1));
  std::vector<Bytes> frames;
  for (const Report& r : service_.reports())
    if (r.code == zeltcpip::kFrame) frames.push_back(r.payload);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(kCycles));
  for (int i = 0; i < kCycles; ++i) EXPECT_EQ(frames[i], "frame " + std::to_string(i));
  ::close(peer);
}

TEST_F(Side, AsAServerClosesAConnectionTakenWhileItStopsWithoutAnUp) {
  // The old connection's thread is held in the report of its last frame
  // until the side's stop, so the stop comes while it retires.
  service_.answerUps(side_.get());
  service_.holdFirstFrame(side_->qCOS_Task_StopEvent());
  startServer();
  const int first = tcptest::connectTo(port_);
  ASSERT_GE(first, 0);
  expectReport(0, zeltcpip::kLinkUp);
  ASSERT_TRUE(tcptest::writeAll(first, tcptest::framed2("last")));
  ASSERT_TRUE(service_.holding());
  const int second = tcptest::connectTo(port_);
  ASSERT_GE(second, 0);
  ASSERT_TRUE(side_->waitForAccepts(2));
  EXPECT_TRUE(post("meanwhile"));
  EXPECT_EQ(side_->qCOS_Task_Stop(), 1);

  // The old connection delivered its frame and went down; the new one
  // never came up, so no status was queued for it, and it was closed
  // with nothing sent.
  ASSERT_TRUE(service_.drain());
  std::vector<std::uint32_t> codes;
  for (const Report& r : service_.reports()) codes.push_back(r.code);
  EXPECT_EQ(codes,
            (std::vector<std::uint32_t>{zeltcpip::kLinkUp, zeltcpip::kFrame, zeltcpip::kLinkDown}));
  expectReport(1, zeltcpip::kFrame, "last");
  bool closed = false;
  EXPECT_EQ(tcptest::readToEnd(second, closed), "");
  EXPECT_TRUE(closed);
  ::close(first);
  ::close(second);
}

TEST_F(Side, AFramePostedWithoutAPeerIsTakenAndFreed) {
  startServer();
  EXPECT_TRUE(post("nobody listens"));
  // The side still serves a peer afterwards.
  const int peer = tcptest::connectTo(port_);
  ASSERT_GE(peer, 0);
  expectReport(0, zeltcpip::kLinkUp);
  ::close(peer);
}

TEST_F(Side, AsAClientConnectsAgainAfterThePeerCloses) {
  tcptest::Listener listener;
  side_->qCCommTcp_SetLineMode(qCCommTcp::kModeClient);
  side_->qCCommTcp_SetHost("127.0.0.1");
  side_->qCCommTcp_SetPort(listener.port);
  ASSERT_EQ(side_->qCOS_Task_Start(0, 0, 1), 1);
  int peer = listener.accept();
  ASSERT_GE(peer, 0);
  expectReport(0, zeltcpip::kLinkUp);
  ASSERT_TRUE(post("hello host"));
  EXPECT_EQ(tcptest::readExactly(peer, 12), tcptest::framed2("hello host"));
  ::close(peer);
  expectReport(1, zeltcpip::kLinkDown);
  peer = listener.accept();
  ASSERT_GE(peer, 0);
  expectReport(2, zeltcpip::kLinkUp);
  ASSERT_TRUE(tcptest::writeAll(peer, tcptest::framed2("from host")));
  expectReport(3, zeltcpip::kFrame, "from host");
  ::close(peer);
}

struct DefaultCase {
  const char* side;
  std::uint32_t port;
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.side; }

class SideDefaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(SideDefaults, EachSideListensOnItsOwnPortOnThisComputer) {
  platform::testing::TempRoot root;
  zeltcpip::SideTask side(nullptr, GetParam().side);
  zeltcpip::readSettings(side, GetParam().side);
  EXPECT_EQ(side.qCCommTcp_GetLineMode(), qCCommTcp::kModeServer);
  EXPECT_EQ(side.qCCommTcp_GetPort(), GetParam().port);
  EXPECT_EQ(side.qCCommTcp_GetProto(), 2u);
  EXPECT_STREQ(side.qCCommTcp_GetBindAddress(), "127.0.0.1");
}

INSTANTIATE_TEST_SUITE_P(Sides, SideDefaults,
                         ::testing::Values(DefaultCase{"VIDEO", 1024}, DefaultCase{"HOST", 1025},
                                           DefaultCase{"NDC", 1026}),
                         [](const auto& c) { return std::string(c.param.side); });

}  // namespace
