// Block transfers against a slow peer: the task waits out a socket that has
// nothing to read or no room to write, within its I/O time-out.

#include <gtest/gtest.h>

#include <future>

#include "TcpTestKit.h"

namespace {

using tcptest::Bytes;

// Drives one probe over a socket pair whose far end the test holds, so that reads and sends stall
// on demand. Half a frame leaves a read short and a filled send buffer leaves a send without room;
// a second thread runs the stalled call while the test checks that it is still busy and then
// releases it. The other cases let the time-out expire or close the far end.
constexpr auto kStillBusy = std::chrono::milliseconds(100);

// Fills the socket's send room; the count of bytes that went in.
std::size_t fill(int fd) {
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const Bytes chunk(1024, 'f');
  std::size_t total = 0;
  for (;;) {
    const ssize_t w = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w <= 0) return total;
    // A send may take only part of the chunk, so the bytes taken are counted, not the chunks.
    total += static_cast<std::size_t>(w);
  }
}

class BlockTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(pair_.ours, 0);
    // Kept apart from the pair because the tests fill this descriptor and compare it after the
    // probe has taken it over.
    ours_ = pair_.ours;
    probe_.qCCommTcp_SetProto(2);
    probe_.qCCommTcp_SetSocket(TcpSocket(pair_.ours));
  }
  tcptest::SocketPair pair_;
  int ours_ = -1;
  tcptest::ProbeTcp probe_;
};

TEST_F(BlockTransfer, ReadWaitsForTheRestOfAFrame) {
  const Bytes payload(1000, 'r');
  const Bytes wire = tcptest::framed2(payload);
  // The wire is 1002 bytes, two of length and 1000 of payload; the first 400 carry 398 payload
  // bytes, so the read must wait for 602 more.
  ASSERT_TRUE(tcptest::writeAll(pair_.peer, wire.substr(0, 400)));
  auto read = std::async(std::launch::async, [this] { return probe_.qCCommTcp_Read(); });
  EXPECT_EQ(read.wait_for(kStillBusy), std::future_status::timeout);
  ASSERT_TRUE(tcptest::writeAll(pair_.peer, wire.substr(400)));
  ASSERT_EQ(read.wait_for(tcptest::kPatience), std::future_status::ready);
  EXPECT_EQ(read.get(), 1000);
  EXPECT_EQ(Bytes(reinterpret_cast<const char*>(probe_.qCCommTcp_GetInBuffer()), 1000), payload);
  EXPECT_EQ(probe_.qCCommTcp_GetRecv(), wire.size());
}

TEST_F(BlockTransfer, ReadGivesUpAfterTheTimeOut) {
  probe_.qCCommTcp_SetTimeout(1);
  // Six bytes are the length and four of the ten payload bytes, hence "rrrr" in the log.
  ASSERT_TRUE(tcptest::writeAll(pair_.peer, tcptest::framed2(Bytes(10, 'r')).substr(0, 6)));
  EXPECT_EQ(probe_.qCCommTcp_Read(), -1);
  const auto logged = probe_.logged();
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back(), (tcptest::Logged{-1, "rrrr"}));
}

TEST_F(BlockTransfer, SendWaitsForRoomOnTheWire) {
  const std::size_t filler = fill(ours_);
  auto send = std::async(std::launch::async, [this] {
    return probe_.qCCommTcp_Send(reinterpret_cast<const std::uint8_t*>("abc"), 3);
  });
  EXPECT_EQ(send.wait_for(kStillBusy), std::future_status::timeout);
  // Draining the filler makes the room; the 5 bytes behind it are the length and "abc".
  const Bytes got = tcptest::readExactly(pair_.peer, filler + 5);
  ASSERT_EQ(send.wait_for(tcptest::kPatience), std::future_status::ready);
  EXPECT_EQ(send.get(), 1);
  EXPECT_EQ(got.substr(filler), tcptest::framed2("abc"));
}

TEST_F(BlockTransfer, SendGivesUpAfterTheTimeOutAndKeepsTheConnection) {
  probe_.qCCommTcp_SetTimeout(1);
  fill(ours_);
  EXPECT_EQ(probe_.qCCommTcp_Send(reinterpret_cast<const std::uint8_t*>("abc"), 3), -1);
  EXPECT_EQ(probe_.qCCommTcp_GetSock(), ours_);
}

TEST_F(BlockTransfer, ASendToAPeerThatHasGoneFailsWithoutASignal) {
  // Without suppression the broken pipe would end this test program.
  ::close(pair_.peer);
  pair_.peer = -1;
  EXPECT_EQ(probe_.qCCommTcp_Send(reinterpret_cast<const std::uint8_t*>("abc"), 3), -1);
  EXPECT_EQ(probe_.qCCommTcp_Send(reinterpret_cast<const std::uint8_t*>("abc"), 3), -1);
}

}  // namespace
