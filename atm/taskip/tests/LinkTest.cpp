// The thread-less TCP link client against a loopback peer.

#include <gtest/gtest.h>

#include <cstring>

#include "TcpTestKit.h"
#include "quelmar_ip/qCCommTcp_Link.h"

namespace {

// Exercises the link from one thread, with the test holding the accepted end of a loopback
// connection. Most cases connect first, then move bytes, close the peer or keep it silent, and
// check the return value together with the error code and the connected flag. The two failing
// starts never reach a peer.
class Link : public ::testing::Test {
 protected:
  void connect() {
    // The kernel completes the connection in the listener's queue, so Start can return before
    // accept is called.
    ASSERT_EQ(link_.Start("127.0.0.1", listener_.port, 1), 1);
    peer_ = listener_.accept();
    ASSERT_GE(peer_, 0);
  }
  void TearDown() override {
    if (peer_ >= 0) ::close(peer_);
  }
  tcptest::Listener listener_;
  qCCommTcp_Link link_;
  int peer_ = -1;
};

TEST_F(Link, MovesBytesBothWays) {
  connect();
  EXPECT_EQ(link_.IsConnect(), 1);
  EXPECT_EQ(link_.Put("hello", 5, 2), 1);
  EXPECT_EQ(tcptest::readExactly(peer_, 5), "hello");
  ASSERT_TRUE(tcptest::writeAll(peer_, "world"));
  char buffer[5] = {};
  EXPECT_EQ(link_.Get(buffer, 5, 2), 1);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(link_.GetError(), 0);
}

TEST_F(Link, AnUnknownHostFailsAndLeavesTheLinkClosed) {
  // The .invalid domain is reserved and never resolves, so the lookup fails whatever the network.
  EXPECT_EQ(link_.Start("no-such-host.invalid", listener_.port, 0), 0);
  EXPECT_EQ(link_.GetError(), qCCommTcp_Link::kNoHost);
  EXPECT_EQ(link_.IsConnect(), 0);
}

TEST_F(Link, ARefusedConnectFails) {
  EXPECT_EQ(link_.Start("127.0.0.1", tcptest::freePort(), 0), 0);
  EXPECT_EQ(link_.GetError(), qCCommTcp_Link::kNoConnect);
  EXPECT_NE(link_.GetLowError(), 0u);
}

TEST_F(Link, APeerThatClosesEarlyFailsTheGetAfterStoringWhatCame) {
  connect();
  ASSERT_TRUE(tcptest::writeAll(peer_, "four"));
  ::close(peer_);
  // Keeps TearDown from closing the same number a second time.
  peer_ = -1;
  char buffer[10] = {};
  EXPECT_EQ(link_.Get(buffer, 10, 2), 0);
  EXPECT_EQ(link_.GetError(), qCCommTcp_Link::kRecvFailed);
  // Four of the ten bytes came: the get fails as a whole, yet they are in the buffer.
  EXPECT_EQ(std::string(buffer, 4), "four");
  EXPECT_EQ(link_.IsConnect(), 0);
}

TEST_F(Link, ASilentPeerFailsTheGetAfterItsTimeOut) {
  connect();
  char buffer[4] = {};
  EXPECT_EQ(link_.Get(buffer, 4, 1), 0);
  EXPECT_EQ(link_.GetError(), qCCommTcp_Link::kRecvFailed);
}

TEST_F(Link, ResetClearsBothCodesButNotTheConnectedFlag) {
  connect();
  link_.SetError(qCCommTcp_Link::kSendFailed);
  link_.Reset();
  EXPECT_EQ(link_.GetError(), 0);
  EXPECT_EQ(link_.GetLowError(), 0u);
  EXPECT_EQ(link_.IsConnect(), 1);
}

TEST_F(Link, AGetWithoutSecondsReceivesNothing) {
  connect();
  ASSERT_TRUE(tcptest::writeAll(peer_, "x"));
  char buffer[1] = {};
  // Returns 0 although a byte is waiting, and sets no error; a caller has to look at GetError to
  // tell this from a failed connection.
  EXPECT_EQ(link_.Get(buffer, 1, 0), 0);
  EXPECT_EQ(link_.GetError(), 0);
  EXPECT_EQ(link_.IsConnect(), 1);
}

}  // namespace
