// The nine framings over a socket pair: what a frame on the wire reads as,
// and what a send writes.

#include <gtest/gtest.h>

#include <cstring>

#include "TcpTestKit.h"

namespace {

using tcptest::Bytes;
using tcptest::Logged;

// Runs tables of cases through a probe on one end of a socket pair, while the test plays the peer
// on the other end with raw bytes. Read cases write the whole wire, end the sending side and
// compare result, payload, logged failures, answer and kept header. Send cases set a header, send
// a payload and compare what reaches the peer. A separate table covers framing 6 when its buffer
// of 2304 bytes is full, and a last test joins a writer to a reader.
Bytes bytes(std::initializer_list<int> list) {
  Bytes out;
  for (int b : list) out += static_cast<char>(b);
  return out;
}

struct ReadCase {
  const char* name;
  std::uint32_t proto;
  Bytes wire;
  // A positive result is the payload length and 0 an empty frame; -1 is a refused or broken frame
  // and -2 an unknown framing.
  int result;
  Bytes payload;            // the receive buffer's first `result` bytes
  std::vector<Logged> failures;  // LogText calls with a negative direction
  Bytes answer;             // what the reader wrote back
  // Left empty, the header is not compared at all.
  Bytes readHeader;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of dumping
// its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class FramingRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FramingRead, ReadsTheFrame) {
  const ReadCase& c = GetParam();
  tcptest::SocketPair pair;
  ASSERT_GE(pair.ours, 0);
  tcptest::ProbeTcp probe;
  probe.qCCommTcp_SetProto(c.proto);
  probe.qCCommTcp_SetTimeout(2);
  probe.qCCommTcp_SetSocket(TcpSocket(pair.ours));
  // The whole wire goes in before anything reads, on the same thread, so a case has to fit into
  // the socket's buffers.
  ASSERT_TRUE(tcptest::writeAll(pair.peer, c.wire));
  // The peer is done: a frame that lacks bytes ends at once.
  ::shutdown(pair.peer, SHUT_WR);

  const int result = probe.qCCommTcp_Read();
  EXPECT_EQ(result, c.result);
  if (result > 0) {
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(probe.qCCommTcp_GetInBuffer()), result), c.payload);
  }
  std::vector<Logged> failures;
  // Only negative directions are compared, so a case need not list the log calls of frames that
  // went well.
  for (const Logged& l : probe.logged())
    if (l.direction < 0) failures.push_back(l);
  ASSERT_EQ(failures.size(), c.failures.size());
  for (std::size_t i = 0; i < failures.size(); ++i) {
    EXPECT_EQ(failures[i].direction, c.failures[i].direction) << i;
    EXPECT_EQ(failures[i].bytes, c.failures[i].bytes) << i;
  }
  // Putting an empty socket in place of the probe's ends the connection, so the peer's read below
  // stops at the end of the answer instead of waiting for 64 bytes.
  probe.qCCommTcp_SetSocket(TcpSocket());
  EXPECT_EQ(tcptest::readExactly(pair.peer, 64, 500), c.answer);
  if (!c.readHeader.empty()) {
    std::uint8_t header[qCCommTcp::kHeaderSize];
    const int n = probe.qCCommTcp_GetReadBinHeader(header);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(header), n), c.readHeader);
  }
}

// Wraps the bytes in the start byte 0x02 and the end byte 0x03 of framing 6; both count as
// payload, so stx("ab") reads as 4 bytes.
Bytes stx(const Bytes& inner) { return "\x02" + inner + "\x03"; }

std::vector<ReadCase> readCases() {
  const Bytes twelve = "ABCDEFGHIJKL";
  // 2304 is 0x0900, the longest payload a read accepts; a length of 0x0901 is refused from the
  // header alone.
  const Bytes full(2304, 'f');
  // One byte more than the buffer holds: 2304 are dropped when the last 'z' arrives, and that 'z'
  // is dropped together with the start byte that follows it.
  const Bytes overflow(2305, 'z');
  // What the length counts differs by framing. In framing 0 it includes its own two bytes, so 5
  // means 3 of payload; in framing 1 it includes the five header bytes but not itself, so 8 means
  // 3 as well. Framing 2 counts the payload alone.
  return {
      {"Proto0Length5GivesThreeBytes", 0, bytes({0, 5}) + "abc", 3, "abc", {}, "", ""},
      {"Proto0Length1IsRefused", 0, bytes({0, 1}), -1, "", {{-1, ""}}, "", ""},
      {"Proto0Length2IsAnEmptyFrame", 0, bytes({0, 2}), 0, "", {}, "", ""},
      {"Proto1KeepsTheFiveHeaderBytes", 1, bytes({0, 8, 1, 2, 3, 4, 5}) + "xyz", 3, "xyz", {}, "",
       bytes({1, 2, 3, 4, 5})},
      {"Proto2Length2305IsRefused", 2, bytes({0x09, 0x01}) + "x", -1, "", {{-1, ""}}, "", ""},
      {"Proto2NegativeLengthIsRefused", 2, bytes({0xFF, 0xFF}), -1, "", {{-1, ""}}, "", ""},
      {"Proto2Length2304IsReadWhole", 2, bytes({0x09, 0x00}) + full, 2304, full, {}, "", ""},
      {"Proto2ShortPayloadFails", 2, bytes({0, 5}) + "ab", -1, "", {{-1, "ab"}}, "", ""},
      {"Proto2ShortHeaderFails", 2, bytes({0}), -1, "", {{-1, bytes({0})}}, "", ""},
      {"Proto3DigitsAreAnswered", 3, "00012" + twelve, 12, twelve, {}, "00012", ""},
      {"Proto3LetterInDigitsIsRefused", 3, "12A45", -1, "", {{-1, "12A45"}}, "", ""},
      {"Proto4DigitsAreNotAnswered", 4, "00003abc", 3, "abc", {}, "", ""},
      {"Proto5LittleEndianLength", 5, bytes({3, 0}) + "abc", 3, "abc", {}, "", ""},
      {"Proto6DropsBytesBeforeTheStart", 6, "xy" + stx("ab"), 4, stx("ab"), {{-2, "xy\x02"}}, "",
       ""},
      {"Proto6KeepsBytesBeforeAFirstStart", 6, "ab\x03", 3, "ab\x03", {}, "", ""},
      {"Proto6OverflowIsDroppedNotWrittenPast", 6, overflow + stx("q"), 3, stx("q"),
       {{-2, Bytes(2304, 'z')}, {-2, "z\x02"}}, "", ""},
      {"Proto6WithoutEndFails", 6, "\x02" "abc", -1, "", {{-1, ""}}, "", ""},
      {"Proto7TakesWhatCame", 7, "hello", 5, "hello", {}, "", ""},
      {"Proto7NothingFails", 7, "", -1, "", {{-1, ""}}, "", ""},
      {"Proto8LengthInElevenBitsFlagsKept", 8, bytes({0xA5, 0x03, 0xF8}) + "abc", 3, "abc", {}, "",
       bytes({0xA5, 0x03, 0xF8})},
      {"Proto9IsUnknown", 9, "abc", -2, "", {}, "", ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Framings, FramingRead, ::testing::ValuesIn(readCases()),
                         [](const auto& c) { return std::string(c.param.name); });

// Framing 6 at the end of its buffer: a frame read until the peer's bytes
// run out gives these frames and these drops (direction -2).
struct FullBufferCase {
  const char* name;
  Bytes wire;
  std::vector<Bytes> frames;
  // A drop caused by a start byte can list that byte too, although it also opens the next frame:
  // "x" before a start is logged as "x\x02".
  std::vector<Bytes> drops;
};

void PrintTo(const FullBufferCase& c, std::ostream* os) { *os << c.name; }

class Framing6FullBuffer : public ::testing::TestWithParam<FullBufferCase> {};

TEST_P(Framing6FullBuffer, NeverWritesPastTheBufferNorDeliversATail) {
  const FullBufferCase& c = GetParam();
  tcptest::SocketPair pair;
  ASSERT_GE(pair.ours, 0);
  tcptest::ProbeTcp probe;
  probe.qCCommTcp_SetProto(6);
  probe.qCCommTcp_SetTimeout(2);
  probe.qCCommTcp_SetSocket(TcpSocket(pair.ours));
  ASSERT_TRUE(tcptest::writeAll(pair.peer, c.wire));
  ::shutdown(pair.peer, SHUT_WR);
  std::vector<Bytes> frames;
  // The bound of one read per wire byte, plus one for the failing read at the end, keeps a reader
  // that returns 0 again and again from looping for ever.
  for (std::size_t i = 0; i <= c.wire.size(); ++i) {
    const int n = probe.qCCommTcp_Read();
    if (n < 0) break;
    if (n > 0) frames.emplace_back(reinterpret_cast<const char*>(probe.qCCommTcp_GetInBuffer()), n);
  }
  EXPECT_EQ(frames, c.frames);
  std::vector<Bytes> drops;
  for (const Logged& l : probe.logged())
    if (l.direction == -2) drops.push_back(l.bytes);
  EXPECT_EQ(drops, c.drops);
}

std::vector<FullBufferCase> fullBufferCases() {
  // The start byte and 2303 letters make exactly 2304, so the next byte decides. A start byte
  // drops the held bytes and opens a frame; another byte begins a tail that is dropped up to its
  // end or the next start.
  const Bytes held = "\x02" + Bytes(2303, 'A');  // the buffer full
  // In the tail case 2303 of the 2400 letters fit behind the start byte, which leaves 97 and the
  // end byte for the second drop.
  return {
      {"StartWhenFull", held + stx("b"), {stx("b")}, {held}},
      {"EndWhenFull", held + "\x03", {}, {held, "\x03"}},
      {"PlainByteWhenFull", held + "x" + stx("b"), {stx("b")}, {held, "x\x02"}},
      {"TailUpToItsEndIsDropped", "\x02" + Bytes(2400, 'A') + "\x03" + stx("b"), {stx("b")},
       {held, Bytes(97, 'A') + "\x03"}},
      {"FrameAfterADroppedOneIsWhole", held + "\x03" + "ab\x03", {"ab\x03"}, {held, "\x03"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Framings, Framing6FullBuffer, ::testing::ValuesIn(fullBufferCases()),
                         [](const auto& c) { return std::string(c.param.name); });

struct SendCase {
  const char* name;
  std::uint32_t proto;
  // May be longer than the framing uses: framing 1 is given six bytes and writes the first five.
  Bytes header;  // the send header
  Bytes payload;
  int result;
  Bytes wire;
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class FramingSend : public ::testing::TestWithParam<SendCase> {};

TEST_P(FramingSend, WritesTheFrame) {
  const SendCase& c = GetParam();
  tcptest::SocketPair pair;
  ASSERT_GE(pair.ours, 0);
  tcptest::ProbeTcp probe;
  probe.qCCommTcp_SetProto(c.proto);
  // Framing 3 waits for the peer's answer after a send. No answer comes here, so the wait is kept
  // short, and the send still gives 1.
  probe.qCCommTcp_SetReplyWait(10);
  probe.qCCommTcp_SetSocket(TcpSocket(pair.ours));
  probe.qCCommTcp_SetSendBinHeader(reinterpret_cast<const std::uint8_t*>(c.header.data()),
                                   static_cast<int>(c.header.size()));
  EXPECT_EQ(probe.qCCommTcp_Send(reinterpret_cast<const std::uint8_t*>(c.payload.data()),
                                 static_cast<int>(c.payload.size())),
            c.result);
  probe.qCCommTcp_SetSocket(TcpSocket());
  // Asks for one byte more than expected so that surplus output shows up; the closed socket ends
  // the read when there is none.
  EXPECT_EQ(tcptest::readExactly(pair.peer, c.wire.size() + 1, 500), c.wire);
}

std::vector<SendCase> sendCases() {
  const Bytes ten = "0123456789";
  // With the two length bytes, 2302 fill the 2304-byte buffer exactly; one more is refused and
  // nothing is written.
  const Bytes fits(2302, 'p');
  // Framing 8 refuses 2048 because eleven bits end at 2047, although the frame would still fit
  // into the buffer.
  return {
      {"Proto0CountsTheLengthField", 0, "", "abc", 1, bytes({0, 5}) + "abc"},
      {"Proto1TenBytesWriteLength15AndFiveHeaderBytes", 1, bytes({9, 8, 7, 6, 5, 4}), ten, 1,
       bytes({0, 15, 9, 8, 7, 6, 5}) + ten},
      {"Proto2EmptyWritesTheLengthAlone", 2, "", "", 1, bytes({0, 0})},
      {"Proto2FullBufferIsSent", 2, "", fits, 1, bytes({0x08, 0xFE}) + fits},
      {"Proto2PayloadBeyondTheBufferIsRefused", 2, "", Bytes(2303, 'p'), -1, ""},
      {"Proto3FiveDigits", 3, "", "abc", 1, "00003abc"},
      {"Proto4FiveDigits", 4, "", "abcd", 1, "00004abcd"},
      {"Proto5LittleEndian", 5, "", "abc", 1, bytes({3, 0}) + "abc"},
      {"Proto6PayloadAlone", 6, "", stx("x"), 1, stx("x")},
      {"Proto7PayloadAlone", 7, "", "plain", 1, "plain"},
      {"Proto8FlagsInTheUpperFiveBits", 8, bytes({0x7E, 0x00, 0xFF}), "abc", 1,
       bytes({0x7E, 0x03, 0xF8}) + "abc"},
      {"Proto8LengthBeyondElevenBitsIsRefused", 8, "", Bytes(2048, 'p'), -1, ""},
      {"Proto9IsUnknown", 9, "", "abc", -2, ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Framings, FramingSend, ::testing::ValuesIn(sendCases()),
                         [](const auto& c) { return std::string(c.param.name); });

// A frame that one side writes the other reads with its payload and flags.
TEST(FramingRoundTrip, Proto8FlagsAndLengthSurviveBothWays) {
  tcptest::SocketPair pair;
  tcptest::ProbeTcp writer, reader;
  for (tcptest::ProbeTcp* p : {&writer, &reader}) p->qCCommTcp_SetProto(8);
  // The reader gets a descriptor of its own, so it and the pair do not hold the same number.
  const int peer = ::dup(pair.peer);
  writer.qCCommTcp_SetSocket(TcpSocket(pair.ours));
  ::fcntl(peer, F_SETFL, ::fcntl(peer, F_GETFL) | O_NONBLOCK);
  // The non-blocking flag set above belongs to the open socket, which both descriptors share, so
  // it holds for pair.peer too.
  reader.qCCommTcp_SetSocket(TcpSocket(peer));
  const std::uint8_t header[3] = {0x42, 0x00, 0xA8};
  writer.qCCommTcp_SetSendBinHeader(header, 3);
  // 2047 sets all eleven length bits, which would expose a length that spills into the flags or
  // flags that spill into the length.
  const Bytes payload(2047, 'w');
  ASSERT_EQ(writer.qCCommTcp_Send(reinterpret_cast<const std::uint8_t*>(payload.data()), 2047), 1);
  ASSERT_EQ(reader.qCCommTcp_Read(), 2047);
  std::uint8_t read[qCCommTcp::kHeaderSize];
  ASSERT_EQ(reader.qCCommTcp_GetReadBinHeader(read), 3);
  EXPECT_EQ(read[0], 0x42);
  // The low three bits of the third byte carry the top of the length, so the mask leaves only the
  // five flag bits for the comparison.
  EXPECT_EQ(read[2] & 0xF8, 0xA8);
}

}  // namespace
