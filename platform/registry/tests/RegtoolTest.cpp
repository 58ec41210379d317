/*
 * Runs the regtool binary against stores under a temporary root and checks both sides: what the
 * tool prints and returns, and what the library then reads from the same stores. The fixture's
 * helpers carry most tests: ok() runs a command that must succeed, read() fetches one value
 * through a store opened in the test process, and writeRegFile() prepares input for an import. The
 * tests go from single commands to refusals and questions, then to many processes at once, whole
 * .reg files, a damaged store and the switch between users.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "RegtoolRunner.h"
#include "registry/Registry.h"
#include "testing/TempRoot.h"

namespace platform::registry {
namespace {

using testing::readBytes;
using testing::RegtoolProcess;
using testing::RegtoolResult;
using testing::runRegtool;
using testing::ScopedEnv;
using testing::writeBytes;

class RegtoolTest : public ::testing::Test {
 protected:
  // A failed open is recorded as a test failure and gives null, so callers that go on using the
  // store check the pointer first.
  std::shared_ptr<Store> hklm() {
    auto store = Store::open(Hive::LocalMachine);
    EXPECT_TRUE(store.ok()) << store.errorText();
    return store.ok() ? store.value() : nullptr;
  }

  // Runs regtool and expects it to succeed.
  RegtoolResult ok(const std::vector<std::string>& args, std::string_view input = {}) {
    RegtoolResult r = runRegtool(args, input);
    // The message reads args[0], so the list must hold at least the command.
    EXPECT_EQ(r.exitCode, 0) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << r.err;
    return r;
  }

  // Gives nullopt both when the store does not open and when the value is not there.
  std::optional<Value> read(Hive hive, const std::string& key, const std::string& name) {
    auto store = Store::open(hive);
    if (!store) return std::nullopt;
    auto v = store.value()->readValue(key, name);
    if (!v) return std::nullopt;
    return v.value();
  }

  std::filesystem::path writeRegFile(const std::string& text) {
    // The counter gives each file of a test its own name: import1.reg, import2.reg and so on.
    auto file = root_.path() / ("import" + std::to_string(++files_) + ".reg");
    writeBytes(file, text);
    return file;
  }

  platform::testing::TempRoot root_;
  int files_ = 0;
};

TEST_F(RegtoolTest, AddWritesEachTypeAndQueryShowsIt) {
  // Each row holds the options for add, the value the library must then read, and the line query
  // must print. Numbers change form on the way: "4294967295" is stored as 0xFFFFFFFF and shown as
  // 0xffffffff, and "0x1A" is stored as 26.
  struct Case {
    std::vector<std::string> add;
    Value stored;
    const char* shown;
  } cases[] = {
      {{"/v", "Name", "/d", "Касса 1"}, Value::text("Касса 1"), "    Name    REG_SZ    Касса 1"},
      {{"/v", "Empty", "/t", "REG_SZ"}, Value::text(""), "    Empty    REG_SZ    "},
      {{"/ve", "/d", "default"}, Value::text("default"), "    (Default)    REG_SZ    default"},
      {{"/v", "Dec", "/t", "REG_DWORD", "/d", "4294967295"},
       Value::dword(0xFFFFFFFFu),
       "    Dec    REG_DWORD    0xffffffff"},
      {{"/v", "Hex", "/t", "reg_dword", "/d", "0x1A"},
       Value::dword(26),
       "    Hex    REG_DWORD    0x1a"},
      {{"/v", "Blob", "/t", "REG_BINARY", "/d", "00ff0010"},
       Value::binary({0, 0xFF, 0, 0x10}),
       "    Blob    REG_BINARY    00FF0010"},
      {{"/v", "Multi", "/t", "REG_MULTI_SZ", "/d", "a\\0b"},
       Value::multiText({"a", "b"}),
       "    Multi    REG_MULTI_SZ    a\\0b"},
      {{"/v", "Path", "/t", "REG_EXPAND_SZ", "/d", "%TEMP%\\x"},
       Value::text("%TEMP%\\x", ValueType::ExpandString),
       "    Path    REG_EXPAND_SZ    %TEMP%\\x"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"add", "HKLM\\Software\\ZelSoft"};
    args.insert(args.end(), c.add.begin(), c.add.end());
    args.push_back("/f");
    ok(args);
    // "/ve" stands for the value with the empty name; in the other rows the name follows "/v". The
    // reference binds to a temporary, which lives until the end of the loop body.
    const std::string& name = c.add[0] == "/ve" ? std::string() : c.add[1];
    EXPECT_EQ(read(Hive::LocalMachine, "Software\\ZelSoft", name), c.stored) << c.shown;
    // The key was added as HKLM with capitals and is queried by the long root name in small
    // letters, so both spellings must reach the same key.
    std::vector<std::string> query{"query", "hkey_local_machine\\software\\zelsoft"};
    if (name.empty())
      query.push_back("/ve");
    else
      query.insert(query.end(), {"/v", name});
    // The added line break makes the match run to the end of the line, so 0x1a would not pass for
    // 0x1ab.
    EXPECT_NE(ok(query).out.find(std::string(c.shown) + "\n"), std::string::npos) << c.shown;
  }
}

TEST_F(RegtoolTest, QueryListsValuesAndSubKeys) {
  // One add creates the missing keys on the way, so Sub comes into being without values. With no
  // /t the type is REG_SZ.
  ok({"add", "HKLM\\Software\\ZelSoft\\Sub\\Deep", "/v", "d", "/d", "1", "/f"});
  ok({"add", "HKLM\\Software\\ZelSoft", "/v", "top", "/t", "REG_DWORD", "/d", "5", "/f"});
  // Without /s the direct sub-key is only named, and Deep does not appear.
  EXPECT_EQ(ok({"query", "HKLM\\Software\\ZelSoft"}).out,
            "\nHKEY_LOCAL_MACHINE\\Software\\ZelSoft\n"
            "    top    REG_DWORD    0x5\n"
            "\nHKEY_LOCAL_MACHINE\\Software\\ZelSoft\\Sub\n\n");
  // With /s each key below gets its own block, even Sub, which has no values to show.
  EXPECT_EQ(ok({"query", "HKLM\\Software\\ZelSoft", "/s"}).out,
            "\nHKEY_LOCAL_MACHINE\\Software\\ZelSoft\n"
            "    top    REG_DWORD    0x5\n"
            "\nHKEY_LOCAL_MACHINE\\Software\\ZelSoft\\Sub\n"
            "\nHKEY_LOCAL_MACHINE\\Software\\ZelSoft\\Sub\\Deep\n"
            "    d    REG_SZ    1\n\n");
}

TEST_F(RegtoolTest, BadRequestsFailWithAMessage) {
  // The bad adds below aim at this value with /f, so no question stands between them and an
  // overwrite; the last check shows it still holds 1.
  ok({"add", "HKLM\\Software\\X", "/v", "keep", "/t", "REG_DWORD", "/d", "1", "/f"});
  // A command line of the wrong shape is a usage error (2, with the usage);
  // a request that is well formed but cannot be done fails with 1.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  // Several rows sit just past a limit: 4294967296 is one more than a DWORD holds, and "abc" has
  // an odd number of hex digits. A repeated /v or a /v with no name is a matter of shape and gives
  // 2, while an unknown type or root gives 1.
  const Case cases[] = {
      {{}, 2},
      {{"frobnicate", "HKLM\\x"}, 2},
      {{"query", "HKCR\\Software"}, 1},
      {{"query", "HKLM\\Software\\Missing"}, 1},
      {{"query", "HKLM\\Software\\X", "/v", "missing"}, 1},
      {{"add", "HKLM\\Software\\X", "/v", "keep", "/t", "REG_DWORD", "/d", "12x", "/f"}, 1},
      {{"add", "HKLM\\Software\\X", "/v", "keep", "/t", "REG_DWORD", "/d", "-1", "/f"}, 1},
      {{"add", "HKLM\\Software\\X", "/v", "keep", "/t", "REG_DWORD", "/d", "4294967296", "/f"}, 1},
      {{"add", "HKLM\\Software\\X", "/v", "keep", "/t", "REG_BINARY", "/d", "abc", "/f"}, 1},
      {{"add", "HKLM\\Software\\X", "/v", "keep", "/t", "REG_BINARY", "/d", "zz", "/f"}, 1},
      {{"add", "HKLM\\Software\\X", "/v", "keep", "/t", "REG_FANCY", "/d", "1", "/f"}, 1},
      {{"add", "HKLM\\Software\\X", "/v"}, 2},
      {{"add", "HKLM\\Software\\X", "/v", "a", "/v", "b"}, 2},
      {{"add", "HKLM\\Software\\X", "/q"}, 2},
      {{"delete", "HKLM", "/f"}, 1},
      {{"delete", "HKLM\\Software\\X", "/v", "missing", "/f"}, 1},
      {{"delete", "HKLM\\Software\\Missing", "/f"}, 1},
      {{"import"}, 2},
      {{"import", "/no/such/file.reg"}, 1},
  };
  for (const auto& c : cases) {
    RegtoolResult r = runRegtool(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(r.exitCode, c.exitCode) << line;
    // rfind with position 0 can match only at the start, so the message must begin with "ERROR: ".
    EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << line << ": " << r.err;
    // The usage text must be there for exit code 2 and must be absent for exit code 1.
    EXPECT_EQ(r.err.find("usage:") != std::string::npos, c.exitCode == 2) << line << ": " << r.err;
  }
  EXPECT_EQ(read(Hive::LocalMachine, "Software\\X", "keep"), Value::dword(1));
}

TEST_F(RegtoolTest, OverwriteAndDeleteAskUnlessForced) {
  ok({"add", "HKCU\\Software\\X\\Sub", "/v", "v", "/d", "old", "/f"});
  // Without /f the tool asks on standard input. "no" and an input that ends at once both refuse,
  // and a refusal exits with 1.
  EXPECT_EQ(runRegtool({"add", "HKCU\\Software\\X\\Sub", "/v", "v", "/d", "new"}, "no\n").exitCode,
            1);
  EXPECT_EQ(runRegtool({"add", "HKCU\\Software\\X\\Sub", "/v", "v", "/d", "new"}).exitCode, 1)
      << "no answer is no";
  EXPECT_EQ(read(Hive::CurrentUser, "Software\\X\\Sub", "v"), Value::text("old"));
  // "V" names the existing "v", so this too is an overwrite that asks, and it replaces the value
  // rather than adding a second one.
  ok({"add", "HKCU\\Software\\X\\Sub", "/v", "V", "/d", "new"}, "yes\n");
  EXPECT_EQ(read(Hive::CurrentUser, "Software\\X\\Sub", "v"), Value::text("new"));

  EXPECT_EQ(runRegtool({"delete", "HKCU\\Software\\X", "/f", "/v", "v"}).exitCode, 1)
      << "the value is in the sub-key";
  // The key still holds Sub and its value, which must survive the refused delete.
  EXPECT_EQ(runRegtool({"delete", "HKCU\\Software\\X"}, "n\n").exitCode, 1);
  ASSERT_TRUE(read(Hive::CurrentUser, "Software\\X\\Sub", "v"));
  ok({"delete", "HKCU\\Software\\X\\Sub", "/v", "v"}, "y\n");
  EXPECT_FALSE(read(Hive::CurrentUser, "Software\\X\\Sub", "v"));
  ok({"add", "HKCU\\Software\\X", "/v", "a", "/d", "1", "/f"});
  ok({"add", "HKCU\\Software\\X", "/v", "b", "/d", "2", "/f"});
  // /va empties the key of its values but keeps the key itself and its sub-keys.
  ok({"delete", "HKCU\\Software\\X", "/va", "/f"});
  auto store = Store::open(Hive::CurrentUser);
  ASSERT_TRUE(store.ok());
  EXPECT_TRUE(store.value()->values("Software\\X").value().empty());
  EXPECT_EQ(store.value()->subKeys("Software\\X").value(), (std::vector<std::string>{"Sub"}));
  // Another process deletes the key while this test holds the store open, and the open store must
  // see the change. The sub-key goes with it, the parent stays.
  ok({"delete", "hkcu\\software\\x", "/f"});
  EXPECT_FALSE(store.value()->keyExists("Software\\X").value());
  EXPECT_TRUE(store.value()->keyExists("Software").value());
}

TEST_F(RegtoolTest, ProcessesWritingAtOnceLoseNothing) {
  // A fresh root: the processes also race to create the file and the key.
  constexpr int kWriters = 24;
  // RegtoolProcess can be neither copied nor moved, so the vector holds pointers and may grow
  // freely.
  std::vector<std::unique_ptr<RegtoolProcess>> writers;
  // The children are started in one loop and waited for in another; waiting in the first would run
  // them one after the other and there would be no race.
  for (int i = 0; i < kWriters; ++i) {
    std::vector<std::string> args{
        "add", "HKLM\\Software\\Race",   "/v", "w" + std::to_string(i), "/t", "REG_DWORD",
        "/d",  std::to_string(i * 1000), "/f"};
    // Every third child creates a sub-key instead of a value: for i = 2, 5, ... 23 that makes 8
    // keys, beside 16 values.
    if (i % 3 == 2) args = {"add", "HKLM\\Software\\Race\\K" + std::to_string(i)};
    writers.push_back(std::make_unique<RegtoolProcess>(args));
    ASSERT_TRUE(writers.back()->started());
  }
  for (auto& w : writers) {
    RegtoolResult r = w->wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }

  auto store = hklm();
  ASSERT_TRUE(store);
  auto values = store->values("Software\\Race");
  ASSERT_TRUE(values.ok()) << values.errorText();
  auto keys = store->subKeys("Software\\Race");
  ASSERT_TRUE(keys.ok()) << keys.errorText();
  // A lost write shows up here as a sum below 16 + 8 = 24; the loop after it tells which one is
  // missing.
  EXPECT_EQ(values.value().size() + keys.value().size(), static_cast<size_t>(kWriters));
  for (int i = 0; i < kWriters; ++i) {
    if (i % 3 == 2) {
      EXPECT_TRUE(store->keyExists("Software\\Race\\K" + std::to_string(i)).value()) << i;
    } else {
      // Each value carries its writer's number, so w7 must hold 7000 and a mix-up between writers
      // would show.
      EXPECT_EQ(read(Hive::LocalMachine, "Software\\Race", "w" + std::to_string(i)),
                Value::dword(static_cast<std::uint32_t>(i * 1000)))
          << i;
    }
  }
  EXPECT_EQ(store->subKeys("Software").value(), (std::vector<std::string>{"Race"}))
      << "one key, however many created it";

  sqlite3* db = nullptr;
  // A separate read-only connection goes past the library and lets SQLite judge the file itself.
  ASSERT_EQ(sqlite3_open_v2(store->file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  // For a sound database the check returns a single row with the text "ok".
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);
}

TEST_F(RegtoolTest, ImportAppliesARegFile) {
  // These keys exist beforehand so that the file's delete lines have something to remove.
  ok({"add", "HKLM\\Software\\Old\\Sub", "/v", "x", "/d", "1", "/f"});
  ok({"add", "HKLM\\Software\\ZelSoft", "/v", "Gone", "/d", "1", "/f"});
  // The text mixes both kinds of line end, starts with a byte order mark, puts spaces around a
  // "=", carries a hex list over to a second line and ends it with a comment. The import must
  // accept each of these.
  auto file = writeRegFile(
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; settings for the demo\n"
      "[HKEY_LOCAL_MACHINE\\Software\\ZelSoft\\MonitorTrelm]\n"
      "\"Server\"=\"c:\\\\system\\\\\\\"Журнал\\\".ini\"\r\n"
      "@=\"default text\"\n"
      "\"Port\"=dword:0000000a\n"
      "  \"Blob\" = hex:00,01,\\\n"
      "    ff,00 ; trailing comment\n"
      "\"Empty\"=hex:\n"
      "\"Multi\"=hex(7):61,00,62,00,00\n"
      "\n"
      "[-HKEY_LOCAL_MACHINE\\Software\\Old]\n"
      "[-HKEY_LOCAL_MACHINE\\Software\\NeverWasThere]\n"
      "[HKEY_LOCAL_MACHINE\\Software\\ZelSoft]\n"
      "\"gone\"=-\n"
      "\"NotThereEither\"=-\n"
      "[HKEY_CURRENT_USER\\Software\\ZelSoft]\n"
      "\"User\"=\"\"\n");
  ok({"import", file.string()});
  const std::string k = "Software\\ZelSoft\\MonitorTrelm";
  EXPECT_EQ(read(Hive::LocalMachine, k, "Server"), Value::text("c:\\system\\\"Журнал\".ini"));
  EXPECT_EQ(read(Hive::LocalMachine, k, ""), Value::text("default text"));
  // The digits of a dword are hex, so 0000000a is 10.
  EXPECT_EQ(read(Hive::LocalMachine, k, "port"), Value::dword(10));
  EXPECT_EQ(read(Hive::LocalMachine, k, "Blob"), Value::binary({0, 1, 0xFF, 0}));
  EXPECT_EQ(read(Hive::LocalMachine, k, "Empty"), Value::binary({}));
  // hex(7) gives the type by number, and the bytes are stored just as listed, one byte per
  // character.
  EXPECT_EQ(read(Hive::LocalMachine, k, "Multi"),
            (Value{ValueType::MultiString, {'a', 0, 'b', 0, 0}}));
  EXPECT_EQ(read(Hive::CurrentUser, "Software\\ZelSoft", "User"), Value::text(""));
  // The file says "gone" in small letters and still removes "Gone".
  EXPECT_FALSE(read(Hive::LocalMachine, "Software\\ZelSoft", "Gone"));
  auto store = hklm();
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->keyExists("Software\\Old").value());
  // Deleting a key that does not exist is no error, and it must not create the key either.
  EXPECT_EQ(store->subKeys("Software").value(), (std::vector<std::string>{"ZelSoft"}));
  auto values = store->values(k);
  ASSERT_TRUE(values.ok());
  std::vector<std::string> names;
  for (const auto& v : values.value()) names.push_back(v.name);
  // Values come back in the order in which the file set them, not sorted; the empty name is the
  // "@" line.
  EXPECT_EQ(names, (std::vector<std::string>{"Server", "", "Port", "Blob", "Empty", "Multi"}));
}

TEST_F(RegtoolTest, ABadRegFileChangesNothing) {
  ok({"add", "HKLM\\Software\\ZelSoft", "/v", "Keep", "/d", "old", "/f"});
  ok({"add", "HKCU\\Software\\Mine", "/v", "Keep", "/d", "old", "/f"});
  // These lines would change both hives: set a value, delete a key and create one. Each bad line
  // comes after them, so any part applied early would show in the checks below.
  const std::string good =
      "Windows Registry Editor Version 5.00\n"
      "[HKEY_LOCAL_MACHINE\\Software\\ZelSoft]\n"
      "\"Keep\"=\"new\"\n"
      "[-HKEY_CURRENT_USER\\Software\\Mine]\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Created]\n";  // lines 1..5
  struct Case {
    const char* bad;
    const char* line;
  } cases[] = {
      {"\"n\"=dword:xyz\n", "line 6"},
      {"\"n\"=dword:123456789\n", "line 6"},
      {"\"s\"=\"unterminated\n", "line 6"},
      {"\"s\"=\"bad \\n escape\"\n", "line 6"},
      {"\"b\"=hex:01,0g\n", "line 6"},
      {"\"b\"=hex:01,\\\n  02,,03\n", "line 6"},
      {"\"b\"=hex(x):01\n", "line 6"},
      {"\"n\"=word:1\n", "line 6"},
      {"\"n\" \"x\"\n", "line 6"},
      {"\"s\"=\"a\" trailing\n", "line 6"},
      {"[HKEY_CLASSES_ROOT\\x]\n", "line 6"},
      {"[HKEY_LOCAL_MACHINE\\x\n", "line 6"},
      {"[-HKEY_LOCAL_MACHINE]\n", "line 6"},
      {"just words\n", "line 6"},
      {"\n; fine\n[-HKEY_LOCAL_MACHINE\\Software\\Created]\n\"after\"=\"deleted key\"\n", "line 9"},
  };
  for (const auto& c : cases) {
    auto file = writeRegFile(good + c.bad);
    RegtoolResult r = runRegtool({"import", file.string()});
    EXPECT_EQ(r.exitCode, 1) << c.bad;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << c.bad << ": " << r.err;
    EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
    // Three checks match the three good changes: the value not replaced, the key not deleted, the
    // new key not created.
    EXPECT_EQ(read(Hive::LocalMachine, "Software\\ZelSoft", "Keep"), Value::text("old")) << c.bad;
    EXPECT_EQ(read(Hive::CurrentUser, "Software\\Mine", "Keep"), Value::text("old")) << c.bad;
    EXPECT_FALSE(hklm()->keyExists("Software\\Created").value()) << c.bad;
  }
  // The same file without the bad line goes in.
  ok({"import", writeRegFile(good).string()});
  EXPECT_EQ(read(Hive::LocalMachine, "Software\\ZelSoft", "Keep"), Value::text("new"));
  EXPECT_FALSE(read(Hive::CurrentUser, "Software\\Mine", "Keep"));
}

TEST_F(RegtoolTest, ADamagedFileStopsEveryCommandAndStaysAsItWas) {
  auto file = Store::hiveFile(Hive::LocalMachine).value();
  const std::string garbage(6000, '\x5A');
  writeBytes(file, garbage);
  // The key in the healthy hive comes first, so an import that wrote as it read would create it
  // before meeting the damaged store.
  auto reg = writeRegFile("[HKEY_CURRENT_USER\\Software\\A]\n[HKEY_LOCAL_MACHINE\\Software\\A]\n");
  // Reading and writing commands are both tried, with /f where a question would otherwise stop
  // them before the store is needed.
  const std::vector<std::string> cases[] = {
      {"query", "HKLM\\Software"},
      {"add", "HKLM\\Software\\A", "/v", "x", "/d", "1", "/f"},
      {"delete", "HKLM\\Software", "/f"},
      {"import", reg.string()},
  };
  for (const auto& args : cases) {
    RegtoolResult r = runRegtool(args);
    EXPECT_EQ(r.exitCode, 1) << args[0];
    EXPECT_NE(r.err.find(file.string()), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    // Compared after each command, so the one that touched the file is named.
    EXPECT_EQ(readBytes(file), garbage) << args[0];
  }
  auto hkcu = Store::open(Hive::CurrentUser);
  ASSERT_TRUE(hkcu.ok());
  EXPECT_FALSE(hkcu.value()->keyExists("Software\\A").value()) << "the import stopped before HKCU";
}

TEST_F(RegtoolTest, CurrentUserFollowsStandinUser) {
  {
    // The variable is set in the test process and passed on to each child; the inner block takes
    // it away again before the second user's turn.
    ScopedEnv user("STANDIN_USER", "operator1");
    ok({"add", "HKCU\\Software\\ZelSoft", "/v", "Who", "/d", "operator1", "/f"});
  }
  ScopedEnv user("STANDIN_USER", "operator2");
  // The second user has a store of their own, so the first user's value is not found.
  EXPECT_EQ(runRegtool({"query", "HKCU\\Software\\ZelSoft", "/v", "Who"}).exitCode, 1);
  // This object covers the one above. They are destroyed in reverse order, so the second name
  // returns first and then the value from before the test.
  ScopedEnv back("STANDIN_USER", "operator1");
  EXPECT_NE(
      ok({"query", "HKEY_CURRENT_USER\\Software\\ZelSoft", "/v", "who"}).out.find("operator1"),
      std::string::npos);
  // The user's name becomes the name of the store file under HKCU.
  EXPECT_TRUE(std::filesystem::exists(root_.path() / "registry" / "HKCU" / "operator1.db"));
}

}  // namespace
}  // namespace platform::registry
