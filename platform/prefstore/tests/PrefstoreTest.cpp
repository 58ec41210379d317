#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eventlog/EventLogReader.h"
#include "prefstore/Prefstore.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"

namespace platform::prefstore {
namespace {

namespace reg = platform::registry;

std::vector<eventlog::Entry> logEntries() {
  const eventlog::ReadResult log = eventlog::readLog(kEventSource);
  EXPECT_TRUE(log.ok) << log.error;
  EXPECT_EQ(log.badLines, 0u);
  return log.entries;
}

void expectCall(const eventlog::Entry& entry, const std::string& folder) {
  EXPECT_EQ(entry.type, eventlog::EVENTLOG_INFORMATION_TYPE);
  EXPECT_EQ(entry.eventId, kGetCultureDirectoryEventId);
  EXPECT_EQ(entry.strings, (std::vector<std::string>{"GetCultureDirectoryA", folder}));
}

TEST(Prefstore, CultureFolderComesFromTheSetting) {
  testing::TempRoot root;
  const std::string folders[] = {"C:\\Program Files\\Halvo\\Culture\\", "D:\\Культура"};
  reg::RegKey key;
  ASSERT_EQ(key.create(reg::Hive::LocalMachine, kSettingsKey), reg::kErrorSuccess);
  for (const std::string& folder : folders) {
    ASSERT_EQ(key.setString(kCulturePathValue, folder), reg::kErrorSuccess);
    EXPECT_EQ(GetCultureDirectoryA(), folder);
  }
  const auto entries = logEntries();
  ASSERT_EQ(entries.size(), std::size(folders));
  for (std::size_t i = 0; i < std::size(folders); ++i) expectCall(entries[i], folders[i]);
}

TEST(Prefstore, MissingSettingGivesAnEmptyFolder) {
  testing::TempRoot root;
  EXPECT_EQ(GetCultureDirectoryA(), "");
  reg::RegKey key;
  ASSERT_EQ(key.create(reg::Hive::LocalMachine, kSettingsKey), reg::kErrorSuccess);
  EXPECT_EQ(GetCultureDirectoryA(), "");
  const auto entries = logEntries();
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& entry : entries) expectCall(entry, "");
}

TEST(Prefstore, ASettingThatIsNoTextIsReportedAndGivesAnEmptyFolder) {
  testing::TempRoot root;
  reg::RegKey key;
  ASSERT_EQ(key.create(reg::Hive::LocalMachine, kSettingsKey), reg::kErrorSuccess);
  ASSERT_EQ(key.setDword(kCulturePathValue, 7), reg::kErrorSuccess);
  EXPECT_EQ(GetCultureDirectoryA(), "");
  const auto entries = logEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].type, eventlog::EVENTLOG_WARNING_TYPE);
  ASSERT_EQ(entries[0].strings.size(), 2u);
  EXPECT_NE(entries[0].strings[1].find("not a text"), std::string::npos);
  expectCall(entries[1], "");
}

}  // namespace
}  // namespace platform::prefstore
