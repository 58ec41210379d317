// The slave sender: objects reach the connection in queue order, and the
// log keeps one sender per connected slave.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "DebugLogFixture.h"
#include "clientlib/Debug.h"
#include "clientlib/DebugAsyncSender.h"
#include "clientlib/NetObject.h"

namespace KavrelLog::testing {
namespace {

// A connection that keeps the ids of what it was sent and says when it has
// seen `expected` of them, and when it is released. Once held, its first
// send waits until it is let go, so the sender cannot drain the queue
// before the test has filled it.
class KeptConnection final : public SlaveConnection {
 public:
  explicit KeptConnection(size_t expected) : expected_(expected) {}
  bool Send(CNetObject* object) override {
    if (gate_.valid()) {
      gate_.wait();
      gate_ = {};
    }
    std::scoped_lock lock(mutex_);
    ids_.push_back(dynamic_cast<Msg*>(object)->GetId().str());
    if (ids_.size() == expected_) all_.set_value(ids_);
    return true;
  }
  void Hold() { gate_ = letGo_.get_future(); }
  void LetGo() { letGo_.set_value(); }
  void Release() override { released_.set_value(); }
  std::future<std::vector<std::string>> all() { return all_.get_future(); }
  std::future<void> released() { return released_.get_future(); }

 private:
  std::mutex mutex_;
  const size_t expected_;
  std::vector<std::string> ids_;  // guarded by mutex_
  std::promise<std::vector<std::string>> all_;
  std::promise<void> released_;
  std::promise<void> letGo_;
  std::future<void> gate_;  // set before the sender starts, then only its thread touches it
};

TEST(DebugAsyncSender, SendsOldestFirstAndTheFrontOnesBefore) {
  KeptConnection connection(3);
  auto all = connection.all();
  auto released = connection.released();
  Msg a("SLAVE", "a", "X");
  Msg b("SLAVE", "b", "X");
  Msg c("SLAVE", "c", "X");
  connection.Hold();
  {
    auto sender = kavrelmisc::MakeThread<DebugAsyncSender>(&connection);
    sender->Enqueue(&a);
    sender->Enqueue(&b);
    sender->Enqueue(&c, true);
    connection.LetGo();
    ASSERT_EQ(all.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const std::vector<std::string> ids = all.get();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[1] + ids[2], ids[0] == "a" ? "cb" : "ab");  // "a" may have gone before "c" came
  }
  // The sender has ended and let go of its references and its connection.
  EXPECT_EQ(a.GetRefCount(), 1);
  EXPECT_EQ(c.GetRefCount(), 1);
  EXPECT_EQ(released.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

class Transport final : public ServerTransport {
 public:
  bool Serves(const char* slaveId) override { return std::string(slaveId) == "S1"; }
  SlaveConnection* Connect(const char*) override {
    ++connects;
    return &connection;
  }
  KeptConnection connection{1};
  int connects = 0;
};

TEST_F(DebugLogTest, ASlaveConnectionGetsASenderUntilItDisconnects) {
  Transport transport;
  auto released = transport.connection.released();
  CDebug log;
  log.AddSlaveTransport(&transport);
  Msg other("SLAVE", "S2", "CONNECTED");
  log.OnReceive(&other);
  EXPECT_EQ(transport.connects, 0);
  Msg notSlave("CAM", "S1", "CONNECTED");
  log.OnReceive(&notSlave);
  EXPECT_EQ(transport.connects, 0);
  Msg connected("SLAVE", "S1", "CONNECTED");
  log.OnReceive(&connected);
  EXPECT_EQ(transport.connects, 1);
  Msg disconnected("SLAVE", "S1", "DISCONNECTED");
  log.OnReceive(&disconnected);
  EXPECT_EQ(released.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

}  // namespace
}  // namespace KavrelLog::testing
