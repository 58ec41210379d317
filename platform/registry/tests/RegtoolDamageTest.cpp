/*
 * Checks that regtool refuses a store file that lost its second half, once for each hive in the
 * table. The test fills a store through the library, cuts the file on disk, then runs the tool as
 * a child process and looks at its exit code, its message and the bytes left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RegtoolRunner.h"
#include "registry/Registry.h"
#include "testing/TempRoot.h"

namespace platform::registry {
namespace {

using testing::readBytes;
using testing::runRegtool;
using testing::writeBytes;

struct CutStore {
  const char* name;
  Hive hive;
  const char* key;
};

class RegtoolCutStoreTest : public ::testing::TestWithParam<CutStore> {};

// A store cut short (a full disk, a copy that stopped) is named, not read as empty.
TEST_P(RegtoolCutStoreTest, NamesTheFileAndLeavesIt) {
  platform::testing::TempRoot root;
  const CutStore& c = GetParam();
  const std::filesystem::path file = Store::hiveFile(c.hive).value();
  {
    // The inner block lets go of this handle before the file is read and cut.
    auto store = Store::open(c.hive);
    ASSERT_TRUE(store.ok()) << store.errorText();
    ASSERT_TRUE(store.value()->createKey("Software\\ZelSoft"));
    // The texts alone come to 200 * 60 = 12000 bytes, which carries the file past the 8192 checked
    // below.
    for (int i = 0; i < 200; ++i)
      ASSERT_TRUE(store.value()->writeValue("Software\\ZelSoft", "v" + std::to_string(i),
                                            Value::text(std::string(60, 'x'))));
  }
  const std::string whole = readBytes(file);
  // With more than 8192 bytes, the half that is kept has at least 4096, so the tool meets a real
  // beginning and not an almost empty file.
  ASSERT_GT(whole.size(), 8192u);
  const std::string cut = whole.substr(0, whole.size() / 2);
  writeBytes(file, cut);
  const auto r = runRegtool({"query", std::string(c.key) + "\\Software\\ZelSoft"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
  EXPECT_EQ(readBytes(file), cut);
}

const CutStore kCutStores[] = {
    {"LocalMachine", Hive::LocalMachine, "HKLM"},
    {"CurrentUser", Hive::CurrentUser, "HKCU"},
};

INSTANTIATE_TEST_SUITE_P(Regtool, RegtoolCutStoreTest, ::testing::ValuesIn(kCutStores),
                         [](const ::testing::TestParamInfo<CutStore>& param) {
                           // The result becomes part of the test's name, so the names in the table
                           // must be unique and made of letters, digits or underscores.
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace platform::registry
