#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "RegtoolRunner.h"
#include "registry/RegKey.h"
#include "registry/Registry.h"
#include "testing/TempRoot.h"

namespace platform::registry {
namespace {

using testing::readBytes;
using testing::ScopedEnv;
using testing::writeBytes;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Store::open(Hive::LocalMachine);
    ASSERT_TRUE(opened.ok()) << opened.errorText();
    store_ = opened.value();
  }

  std::vector<std::string> valueNames(std::string_view key) {
    auto values = store_->values(key);
    EXPECT_TRUE(values.ok()) << values.errorText();
    std::vector<std::string> names;
    if (values.ok())
      for (const auto& v : values.value()) names.push_back(v.name);
    return names;
  }

  std::vector<std::string> subKeys(std::string_view key) {
    auto keys = store_->subKeys(key);
    EXPECT_TRUE(keys.ok()) << keys.errorText();
    return keys.ok() ? keys.value() : std::vector<std::string>{};
  }

  std::int64_t countRows(const char* table) {
    sqlite3* db = nullptr;
    std::int64_t n = -1;
    if (sqlite3_open_v2(store_->file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* s = nullptr;
      std::string sql = std::string("SELECT count(*) FROM ") + table;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
          sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
  }

  platform::testing::TempRoot root_;
  std::shared_ptr<Store> store_;
};

TEST_F(StoreTest, NamesIgnoreCaseAndKeepTheirSpelling) {
  ASSERT_EQ(store_->createKey("Software\\ZelSoft\\Кассы").value(), true);
  EXPECT_EQ(store_->createKey("SOFTWARE\\zelsoft\\КАССЫ").value(), false) << "already there";
  EXPECT_TRUE(store_->keyExists("software\\ZELSOFT\\кассы").value());
  ASSERT_TRUE(store_->writeValue("SOFTWARE\\ZelSoft\\кАССЫ", "ИмяСервера", Value::text("srv")));
  ASSERT_TRUE(store_->writeValue("software\\zelsoft\\кассы", "Port", Value::dword(1)));

  auto read = store_->readValue("Software\\ZELSOFT\\Кассы", "имясервера");
  ASSERT_TRUE(read.ok()) << read.errorText();
  EXPECT_EQ(read.value(), Value::text("srv"));

  // A write under another spelling changes the value, not its name.
  ASSERT_TRUE(store_->writeValue("Software\\ZelSoft\\Кассы", "PORT", Value::dword(2)));
  EXPECT_EQ(store_->readValue("Software\\ZelSoft\\Кассы", "port").value(), Value::dword(2));
  EXPECT_EQ(subKeys(""), (std::vector<std::string>{"Software"}));
  EXPECT_EQ(subKeys("software\\zelsoft"), (std::vector<std::string>{"Кассы"}));
  EXPECT_EQ(valueNames("Software\\ZelSoft\\Кассы"),
            (std::vector<std::string>{"ИмяСервера", "Port"}));
}

TEST_F(StoreTest, ValuesKeepTheirExactBytes) {
  const Value cases[] = {
      Value::binary({0x00, 0x01, 0x00, 0xFF, 0x00}),
      Value::binary({}),
      Value::text(""),
      Value::text("c:\\system\\Журнал.ini"),
      Value{ValueType::String, {'a', 0, 'b', 0}},
      Value::dword(0),
      Value::dword(0xFFFFFFFFu),
      Value::dword(0x80000001u),
      Value::qword(0xFEDCBA9876543210ull),
      Value::text("%SystemRoot%\\x", ValueType::ExpandString),
      Value::multiText({"a", "б"}),
      Value{static_cast<ValueType>(0x1234), {9, 0, 9}},
      Value{ValueType::None, {}},
  };
  ASSERT_TRUE(store_->createKey("Types"));
  for (size_t i = 0; i < std::size(cases); ++i)
    ASSERT_TRUE(store_->writeValue("Types", "v" + std::to_string(i), cases[i]));

  // Read back on a connection of its own, so the bytes come from the file.
  auto other = Store::openFile(store_->file());
  ASSERT_TRUE(other.ok()) << other.errorText();
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto read = other.value()->readValue("types", "V" + std::to_string(i));
    ASSERT_TRUE(read.ok()) << i << ": " << read.errorText();
    EXPECT_EQ(read.value().type, cases[i].type) << i;
    EXPECT_EQ(read.value().data, cases[i].data) << i;
  }
  EXPECT_EQ(other.value()->readValue("Types", "v7").value().asDword(), 0x80000001u);
}

TEST_F(StoreTest, EnumerationFollowsCreationOrder) {
  ASSERT_TRUE(store_->createKey("K"));
  for (const char* name : {"b", "A", "c"})
    ASSERT_TRUE(store_->writeValue("K", name, Value::text(name)));
  ASSERT_TRUE(store_->writeValue("K", "a", Value::dword(7)));  // overwrite keeps place
  EXPECT_EQ(valueNames("K"), (std::vector<std::string>{"b", "A", "c"}));
  EXPECT_EQ(store_->readValue("K", "A").value(), Value::dword(7));
  ASSERT_TRUE(store_->deleteValue("K", "B"));
  ASSERT_TRUE(store_->writeValue("K", "b", Value::text("again")));
  EXPECT_EQ(valueNames("K"), (std::vector<std::string>{"A", "c", "b"}));

  for (const char* name : {"K\\z", "K\\Y", "K\\x", "K\\Y\\deep"})
    ASSERT_TRUE(store_->createKey(name));
  EXPECT_EQ(subKeys("K"), (std::vector<std::string>{"z", "Y", "x"}));
  ASSERT_TRUE(store_->deleteKey("k\\Z"));
  ASSERT_TRUE(store_->createKey("K\\Z"));
  EXPECT_EQ(subKeys("K"), (std::vector<std::string>{"Y", "x", "Z"}));
}

TEST_F(StoreTest, DeletingAKeyTakesItsWholeTree) {
  for (const char* key : {"A\\B\\C", "A\\B2", "AB"}) {
    ASSERT_TRUE(store_->createKey(key));
    ASSERT_TRUE(store_->writeValue(key, "v", Value::text(key)));
  }
  ASSERT_TRUE(store_->writeValue("A", "top", Value::dword(1)));
  ASSERT_TRUE(store_->deleteKey("a"));
  for (const char* gone : {"A", "A\\B", "A\\B\\C", "A\\B2"})
    EXPECT_FALSE(store_->keyExists(gone).value()) << gone;
  EXPECT_EQ(store_->readValue("AB", "v").value(), Value::text("AB"));
  EXPECT_EQ(countRows("reg_value"), 1) << "no values left behind";
  EXPECT_EQ(countRows("reg_key"), 2) << "the root and AB";

  ASSERT_TRUE(store_->createKey("A\\B"));
  EXPECT_TRUE(subKeys("A\\B").empty());
  EXPECT_TRUE(valueNames("A").empty());
}

TEST_F(StoreTest, FailuresSayWhatIsWrong) {
  ASSERT_TRUE(store_->createKey("Here"));
  struct Case {
    const char* what;
    Status status;
    Error expected;
    const char* mentions;
  } cases[] = {
      {"read in missing key", store_->readValue("Nowhere", "v").status(), Error::NotFound,
       "Nowhere"},
      {"read missing value", store_->readValue("Here", "v").status(), Error::NotFound, "'v'"},
      {"write in missing key", store_->writeValue("Here\\Not", "v", Value::dword(1)),
       Error::NotFound, "Here\\Not"},
      {"delete missing value", store_->deleteValue("Here", "v"), Error::NotFound, "'v'"},
      {"delete missing key", store_->deleteKey("Here\\Not"), Error::NotFound, "Here\\Not"},
      {"delete root", store_->deleteKey("\\"), Error::InvalidArgument, "root"},
      {"list missing key", store_->subKeys("Nowhere").status(), Error::NotFound, "Nowhere"},
      {"NUL in key", store_->createKey(std::string("a\0b", 3)).status(), Error::InvalidArgument,
       "NUL"},
      {"NUL in value name", store_->writeValue("Here", std::string("a\0", 2), Value::dword(1)),
       Error::InvalidArgument, "NUL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.status.error(), c.expected) << c.what;
    EXPECT_NE(c.status.text().find(c.mentions), std::string::npos)
        << c.what << ": " << c.status.text();
  }
  EXPECT_NE(store_->readValue("Nowhere", "v").errorText().find("HKEY_LOCAL_MACHINE"),
            std::string::npos);
}

TEST_F(StoreTest, AFailedChangeLeavesEverythingAsItWas) {
  ASSERT_TRUE(store_->createKey("Cfg"));
  ASSERT_TRUE(store_->writeValue("Cfg", "v", Value::dword(1)));
  Status s = store_->apply({Change::writeValue("Cfg", "v", Value::dword(2)),
                            Change::createKey("Cfg\\New"), Change::deleteKey("Cfg\\Other", true),
                            Change::writeValue("Missing", "x", Value::dword(3))});
  EXPECT_EQ(s.error(), Error::NotFound);
  EXPECT_EQ(store_->readValue("Cfg", "v").value(), Value::dword(1));
  EXPECT_FALSE(store_->keyExists("Cfg\\New").value());

  ASSERT_TRUE(
      store_->apply({Change::writeValue("Cfg", "v", Value::dword(2)),
                     Change::deleteValue("Cfg", "absent", true), Change::createKey("Cfg\\New")}));
  EXPECT_EQ(store_->readValue("Cfg", "v").value(), Value::dword(2));
  EXPECT_TRUE(store_->keyExists("Cfg\\New").value());
}

TEST_F(StoreTest, KeyHandlesReturnWindowsCodes) {
  RegKey key;
  EXPECT_EQ(key.setDword("x", 1), kErrorInvalidHandle);
  EXPECT_EQ(key.open(Hive::LocalMachine, "Software\\ZelSoft"), kErrorFileNotFound);
  EXPECT_NE(key.lastErrorText().find("ZelSoft"), std::string::npos);
  bool created = false;
  ASSERT_EQ(key.create(Hive::LocalMachine, "Software\\ZelSoft", &created), kErrorSuccess);
  EXPECT_TRUE(created);
  EXPECT_EQ(key.setString("Name", "Касса 1"), kErrorSuccess);
  EXPECT_EQ(key.setDword("Count", 3), kErrorSuccess);
  EXPECT_EQ(key.setBinary("Blob", {0, 1}), kErrorSuccess);

  RegKey same;
  ASSERT_EQ(same.create(Hive::LocalMachine, "software\\zelsoft", &created), kErrorSuccess);
  EXPECT_FALSE(created);
  std::string text;
  std::uint32_t number = 0;
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(same.queryString("name", text), kErrorSuccess);
  EXPECT_EQ(text, "Касса 1");
  EXPECT_EQ(same.queryDword("COUNT", number), kErrorSuccess);
  EXPECT_EQ(number, 3u);
  EXPECT_EQ(same.queryBinary("blob", bytes), kErrorSuccess);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(same.queryDword("Name", number), kErrorInvalidData);
  EXPECT_EQ(same.queryString("Count", text), kErrorInvalidData);
  EXPECT_EQ(same.queryString("Missing", text), kErrorFileNotFound);

  RegKey child;
  ASSERT_EQ(child.create(key, "Sub\\Deeper"), kErrorSuccess);
  EXPECT_EQ(child.path(), "Software\\ZelSoft\\Sub\\Deeper");
  std::string name;
  EXPECT_EQ(key.enumKey(0, name), kErrorSuccess);
  EXPECT_EQ(name, "Sub");
  EXPECT_EQ(key.enumKey(1, name), kErrorNoMoreItems);
  EXPECT_EQ(key.enumValue(2, name), kErrorSuccess);
  EXPECT_EQ(name, "Blob");
  EXPECT_EQ(key.enumValue(3, name), kErrorNoMoreItems);
  EXPECT_EQ(key.deleteSubKey(""), kErrorInvalidParameter);
  EXPECT_EQ(key.deleteSubKey("SUB"), kErrorSuccess);
  EXPECT_EQ(child.setDword("x", 1), kErrorFileNotFound) << "its key is gone";
  EXPECT_EQ(key.deleteValue("name"), kErrorSuccess);
  EXPECT_EQ(key.deleteValue("name"), kErrorFileNotFound);
}

TEST_F(StoreTest, EachUserHasAHiveOfHisOwn) {
  std::filesystem::path aliceFile, bobFile;
  {
    ScopedEnv user("STANDIN_USER", "alice");
    RegKey key;
    ASSERT_EQ(key.create(Hive::CurrentUser, "Software\\ZelSoft"), kErrorSuccess);
    ASSERT_EQ(key.setString("Who", "alice"), kErrorSuccess);
    aliceFile = Store::hiveFile(Hive::CurrentUser).value();
  }
  {
    ScopedEnv user("STANDIN_USER", "bob");
    RegKey key;
    EXPECT_EQ(key.open(Hive::CurrentUser, "Software\\ZelSoft"), kErrorFileNotFound);
    ASSERT_EQ(key.create(Hive::CurrentUser, "Software\\ZelSoft"), kErrorSuccess);
    ASSERT_EQ(key.setString("Who", "bob"), kErrorSuccess);
    bobFile = Store::hiveFile(Hive::CurrentUser).value();
  }
  EXPECT_EQ(aliceFile, root_.path() / "registry" / "HKCU" / "alice.db");
  EXPECT_EQ(bobFile, root_.path() / "registry" / "HKCU" / "bob.db");
  EXPECT_EQ(store_->file(), root_.path() / "registry" / "HKLM.db");
  EXPECT_FALSE(store_->keyExists("Software\\ZelSoft").value()) << "HKLM is apart from HKCU";

  ScopedEnv user("STANDIN_USER", "alice");
  RegKey key;
  std::string who;
  ASSERT_EQ(key.open(Hive::CurrentUser, "Software\\ZelSoft"), kErrorSuccess);
  EXPECT_EQ(key.queryString("Who", who), kErrorSuccess);
  EXPECT_EQ(who, "alice");

  ScopedEnv odd("STANDIN_USER", "..");
  EXPECT_EQ(Store::hiveFile(Hive::CurrentUser).error(), Error::InvalidArgument);
}

// Files the store must refuse and leave as they are.
std::string damagedFile(const std::string& kind, const std::filesystem::path& scratch) {
  if (kind == "garbage") return std::string(5000, '\xA5') + std::string("\0\1\2", 3);
  if (kind == "header then garbage")
    return std::string("SQLite format 3\0", 16) + std::string(8176, 'Z');
  if (kind == "other database") {
    sqlite3* db = nullptr;
    sqlite3_open(scratch.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES('keep me');", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    return readBytes(scratch);
  }
  // A real store whose pages after the first were overwritten, or cut short.
  {
    auto store = Store::openFile(scratch);
    if (!store || !store.value()->createKey("K")) return {};
    for (int i = 0; i < 300; ++i)
      store.value()->writeValue("K", "value" + std::to_string(i),
                                Value::text(std::string(50, 'v')));
  }
  std::string bytes = readBytes(scratch);
  if (kind == "cut in its header") return bytes.substr(0, 60);
  if (kind == "cut in half") return bytes.substr(0, bytes.size() / 2);
  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  return bytes;
}

TEST_F(StoreTest, ADamagedFileIsReportedAndLeftAlone) {
  const std::filesystem::path file = store_->file();
  store_.reset();  // the file gets replaced below
  for (const std::string kind : {"garbage", "header then garbage", "other database",
                                 "damaged pages", "cut in its header", "cut in half"}) {
    SCOPED_TRACE(kind);
    const auto scratch = root_.path() / ("scratch-" + std::to_string(kind.size()) + ".db");
    const std::string bytes = damagedFile(kind, scratch);
    ASSERT_FALSE(bytes.empty());
    writeBytes(file, bytes);

    auto opened = Store::open(Hive::LocalMachine);
    EXPECT_EQ(opened.error(), Error::Damaged);
    EXPECT_NE(opened.errorText().find(file.string()), std::string::npos) << opened.errorText();
    RegKey key;
    EXPECT_EQ(key.create(Hive::LocalMachine, "K"), kErrorRegistryCorrupt);
    EXPECT_EQ(readBytes(file), bytes) << "the file must not change";
  }
}

}  // namespace
}  // namespace platform::registry
