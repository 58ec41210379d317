// The TCP task's settings in the registry store and its send headers.

#include <gtest/gtest.h>

#include <cstring>

#include "TcpTestKit.h"
#include "quelmar_os/qCOS_Store.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"

namespace {

// store_ joins its root, this volume and the parameter name, so LINK resolves to the key that put
// writes.
const char* const kVolumes[] = {"TCPTEST"};
// 70 digits make 35 bytes, three more than the 32 kept. The case table holds a pointer into this
// string, so it must stay unchanged while the tests run.
const std::string kLongHex(70, 'F');

class Settings : public ::testing::Test {
 protected:
  void put(const std::string& name, const std::string& value) {
    platform::registry::RegKey k;
    ASSERT_EQ(k.create(platform::registry::Hive::LocalMachine, "SOFTWARE\\QUELMAR\\TCPTEST\\LINK"),
              platform::registry::kErrorSuccess);
    // A failed assertion returns from put only; the test body that called it runs on.
    ASSERT_EQ(k.setString(name, value), platform::registry::kErrorSuccess);
  }
  // Declared before store_, so it is constructed first and destroyed last.
  platform::testing::TempRoot root_;
  qCOS_Store store_{"SOFTWARE\\QUELMAR\\", kVolumes, 1, qCOS_Store::kTypeText};
};

// An absent key is no error: GetParam still returns 1, and a null buffer is accepted when asking
// for the header length.
TEST_F(Settings, MissingValuesKeepTheDefaults) {
  tcptest::ProbeTcp tcp;
  EXPECT_EQ(tcp.qCCommTcp_GetParam(store_, "LINK"), 1);
  EXPECT_EQ(tcp.qCCommTcp_GetLineMode(), 0u);
  EXPECT_EQ(tcp.qCCommTcp_GetPort(), 1024u);
  EXPECT_EQ(tcp.qCCommTcp_GetDelay(), 10000);
  EXPECT_EQ(tcp.qCCommTcp_GetProto(), 2u);
  EXPECT_EQ(tcp.qCCommTcp_GetListenCount(), 5u);
  EXPECT_EQ(tcp.qCCommTcp_GetLocalPort(), -1);
  EXPECT_STREQ(tcp.qCCommTcp_GetHost(), "");
  EXPECT_EQ(tcp.qCCommTcp_GetSendBinHeader(nullptr), 0);
}

TEST_F(Settings, ValuesAreReadAndWrittenBackAlike) {
  // One value carries two settings: 5 comes back as line mode 1 together with keep-alive 1.
  put("MODE", "5");
  put("PORT", "4321");
  put("DELAY", "250");
  put("PROTO", "8");
  put("LISTEN", "3");
  put("LOCAL", "7000");
  put("HOST", "atm-host");
  put("HEADER", "0A0B0C");
  put("BIND", "127.0.0.1");
  tcptest::ProbeTcp tcp;
  ASSERT_EQ(tcp.qCCommTcp_GetParam(store_, "LINK"), 1);
  EXPECT_EQ(tcp.qCCommTcp_GetLineMode(), 1u);
  EXPECT_EQ(tcp.qCCommTcp_GetKeepAlive(), 1);
  EXPECT_EQ(tcp.qCCommTcp_GetPort(), 4321u);
  EXPECT_EQ(tcp.qCCommTcp_GetDelay(), 250);
  EXPECT_EQ(tcp.qCCommTcp_GetProto(), 8u);
  EXPECT_EQ(tcp.qCCommTcp_GetListenCount(), 3u);
  EXPECT_EQ(tcp.qCCommTcp_GetLocalPort(), 7000);
  EXPECT_STREQ(tcp.qCCommTcp_GetHost(), "atm-host");
  EXPECT_STREQ(tcp.qCCommTcp_GetBindAddress(), "127.0.0.1");

  ASSERT_EQ(tcp.qCCommTcp_PutParam(store_, "COPY"), 1);
  // A fresh task starts from the defaults, so what it reports after reading COPY can only come
  // from what PutParam wrote.
  tcptest::ProbeTcp copy;
  ASSERT_EQ(copy.qCCommTcp_GetParam(store_, "COPY"), 1);
  EXPECT_EQ(copy.qCCommTcp_GetLineMode(), 1u);
  EXPECT_EQ(copy.qCCommTcp_GetKeepAlive(), 1);
  EXPECT_EQ(copy.qCCommTcp_GetPort(), 4321u);
  EXPECT_EQ(copy.qCCommTcp_GetLocalPort(), 7000);
  EXPECT_STREQ(copy.qCCommTcp_GetHost(), "atm-host");
  EXPECT_STREQ(copy.qCCommTcp_GetBindAddress(), "127.0.0.1");
  std::uint8_t a[qCCommTcp::kHeaderSize], b[qCCommTcp::kHeaderSize];
  ASSERT_EQ(tcp.qCCommTcp_GetSendBinHeader(a), 3);
  ASSERT_EQ(copy.qCCommTcp_GetSendBinHeader(b), 3);
  // Compares the whole buffers, so the bytes after the three header bytes must match too.
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

struct HeaderCase {
  const char* name;
  const char* text;
  // Built from a literal, which ends at its first zero byte; an expected 00 would need an explicit
  // length.
  std::string bytes;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class TextHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(TextHeader, GivesWholeHexPairs) {
  tcptest::ProbeTcp tcp;
  tcp.qCCommTcp_SetSendTextHeader(GetParam().text);
  std::uint8_t header[qCCommTcp::kHeaderSize];
  const int n = tcp.qCCommTcp_GetSendBinHeader(header);
  // Taking exactly n bytes checks the returned length and the content together.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header), n), GetParam().bytes);
}

// Five digits, 0A0B0, give two bytes because the last 0 has no partner. The names become test name
// suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Headers, TextHeader,
    ::testing::Values(HeaderCase{"ThreeBytes", "0A0B0C", "\x0A\x0B\x0C"},
                      HeaderCase{"OddLastDigitIgnored", "0A0B0", "\x0A\x0B"},
                      HeaderCase{"Empty", "", ""},
                      HeaderCase{"LongerThan32BytesIsCut", kLongHex.c_str(),
                                 std::string(32, '\xFF')}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
