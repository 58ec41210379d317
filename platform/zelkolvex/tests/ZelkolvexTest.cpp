/*
 * Calls ZelConnect with sample arguments, then reads the event log back and checks that each call
 * left one matching entry, in call order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eventlog/EventLogReader.h"
#include "testing/TempRoot.h"
#include "zelkolvex/Zelkolvex.h"

namespace platform::zelkolvex {
namespace {

struct Call {
  std::string host;
  std::string port;
  std::string text;
};

// The empty text must still come back as a fourth string, and the Cyrillic letters, tab, quotes
// and newline must come back unchanged.
const Call kCalls[] = {
    {"127.0.0.1", "2222", ""},
    {"kit.local", "0", "Камера 3;\tkey=\"value\"\n"},
};

TEST(Zelkolvex, ZelConnectSucceedsAndLogsEachCall) {
  testing::TempRoot root;
  for (const Call& call : kCalls) EXPECT_EQ(ZelConnect(call.host, call.port, call.text), 0);

  const eventlog::ReadResult log = eventlog::readLog(kEventSource);
  ASSERT_TRUE(log.ok) << log.error;
  EXPECT_EQ(log.badLines, 0u);
  // Stops the test on a mismatch, because the loop below indexes log.entries by position in
  // kCalls; an extra entry fails too.
  ASSERT_EQ(log.entries.size(), std::size(kCalls));
  for (std::size_t i = 0; i < std::size(kCalls); ++i) {
    const eventlog::Entry& entry = log.entries[i];
    EXPECT_EQ(entry.type, eventlog::EVENTLOG_INFORMATION_TYPE);
    EXPECT_EQ(entry.eventId, kZelConnectEventId);
    EXPECT_EQ(entry.strings, (std::vector<std::string>{"ZelConnect", kCalls[i].host, kCalls[i].port,
                                                       kCalls[i].text}));
  }
}

}  // namespace
}  // namespace platform::zelkolvex
