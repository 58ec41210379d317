// The registry key class over the registry stand-in.

#include <gtest/gtest.h>

#include "clientlib/RegistryKey.h"
#include "testing/TempRoot.h"

namespace {

using platform::registry::Hive;
using platform::registry::RegKey;
using platform::registry::Value;

class RegistryKeyTest : public ::testing::Test {
 protected:
  void put(Hive hive, const char* key, const char* name, const char* text) {
    RegKey k;
    ASSERT_EQ(k.create(hive, key), 0);
    ASSERT_EQ(k.setString(name, text), 0);
  }
  platform::testing::TempRoot root_;
};

TEST_F(RegistryKeyTest, OpensUnderLocalMachineThenCurrentUser) {
  put(Hive::CurrentUser, "SOFTWARE\\OnlyUser", "v", "u");
  put(Hive::LocalMachine, "SOFTWARE\\Both", "v", "m");
  put(Hive::CurrentUser, "SOFTWARE\\Both", "v", "u");
  struct Case {
    const char* path;
    HKEY root;
    const char* value;
  };
  const Case cases[] = {{"SOFTWARE\\OnlyUser", 0, "u"},
                        {"SOFTWARE\\OnlyUser", HKEY_LOCAL_MACHINE, ""},
                        {"SOFTWARE\\Both", 0, "m"},
                        {"SOFTWARE\\Missing", 0, ""}};
  for (const Case& c : cases) {
    RegistryKey key(c.path, false, c.root);
    EXPECT_EQ(key.IsOpen(), *c.value != '\0') << c.path;
    EXPECT_EQ(key.GetString("v"), c.value) << c.path;
  }
}

TEST_F(RegistryKeyTest, CreatesUnderTheRootAskedFor) {
  struct Case {
    const char* path;
    HKEY root;
    Hive hive;
  };
  for (const Case& c : {Case{"SOFTWARE\\New1", 0, Hive::LocalMachine},
                        Case{"SOFTWARE\\New2", HKEY_CURRENT_USER, Hive::CurrentUser}}) {
    RegistryKey key(c.path, true, c.root);
    ASSERT_TRUE(key.IsOpen());
    EXPECT_EQ(key.GetHive(), c.hive);
    RegKey check;
    EXPECT_EQ(check.open(c.hive, c.path), 0);
  }
  RegistryKey later("SOFTWARE\\Later");
  EXPECT_FALSE(later.IsOpen());
  EXPECT_TRUE(later.Create("SOFTWARE\\Later"));
}

TEST_F(RegistryKeyTest, ReadsWithDefaults) {
  put(Hive::LocalMachine, "SOFTWARE\\K", "digits", "12ab");
  put(Hive::LocalMachine, "SOFTWARE\\K", "empty", "");
  put(Hive::LocalMachine, "SOFTWARE\\K", "word", "text");
  RegistryKey key("SOFTWARE\\K");
  struct Case {
    const char* name;
    int asInt;
    const char* asString;
  };
  const Case cases[] = {
      {"digits", 12, "12ab"}, {"empty", 7, "dflt"}, {"missing", 7, "dflt"}, {"word", 0, "text"}};
  for (const Case& c : cases) {
    EXPECT_EQ(key.GetInt(c.name, 7), c.asInt) << c.name;
    EXPECT_EQ(key.GetString(c.name, "dflt"), c.asString) << c.name;
  }
  EXPECT_EQ(key.GetString("word", nullptr, 4), "");  // does not fit a 4-byte buffer
  RegistryKey closed("SOFTWARE\\Nothing");
  EXPECT_EQ(closed.GetInt("digits", 3), 3);
}

TEST_F(RegistryKeyTest, WritesIntegersAsTextWithTheTerminator) {
  RegistryKey key("SOFTWARE\\W", true);
  ASSERT_TRUE(key.SetInt("n", -5));
  RegKey raw;
  ASSERT_EQ(raw.open(Hive::LocalMachine, "SOFTWARE\\W"), 0);
  Value v;
  ASSERT_EQ(raw.queryValue("n", v), 0);
  EXPECT_EQ(v.data, (std::vector<std::uint8_t>{'-', '5', 0}));
  EXPECT_EQ(key.GetInt("n", 0), -5);
  RegistryKey closed("SOFTWARE\\Nothing");
  EXPECT_FALSE(closed.SetInt("n", 1));
}

}  // namespace
