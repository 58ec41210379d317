/*
 * Seals texts with encrypts() and checks that decrypts() gives them back, and refuses them once
 * the text, its prefix or the key has changed. Each test begins with its own TempRoot, which
 * points STANDIN_ROOT at a new folder, so no key or setting carries over from one test to the
 * next. Tests seal through seal(), damage the result or change the key file setting, then hand it
 * to expectRefused(). The root must be alive before the first seal, because the key file is
 * expected beneath it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "registry/RegKey.h"
#include "sealkit/Sealkit.h"
#include "testing/TempRoot.h"

namespace platform::sealkit {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

// A failed seal is recorded without ending the test, which goes on with the fallback value; the
// reason from encrypts() is printed with the failure.
std::string seal(std::string_view plain) {
  std::string error;
  auto sealed = encrypts(plain, &error);
  EXPECT_TRUE(sealed.has_value()) << error;
  return sealed.value_or("");
}

// Expects a refusal with a reason that does not echo the secret.
void expectRefused(std::string_view cipher, const std::string& secret = "hunter2") {
  // Three things are checked together: nothing was opened, a reason was given, and the reason does
  // not contain the secret. The default secret is the password inside most of the sealed texts
  // here, so a reason that quotes the plain text fails the test.
  std::string error;
  const auto opened = decrypts(cipher, &error);
  EXPECT_FALSE(opened.has_value()) << "opened: " << cipher;
  EXPECT_FALSE(error.empty()) << cipher;
  EXPECT_EQ(error.find(secret), std::string::npos) << error;
}

// An ASSERT in here leaves this helper and not the calling test, so the test goes on after a
// failed registry write with the failure recorded.
void setKeyFileSetting(const std::string& value) {
  reg::RegKey key;
  ASSERT_EQ(key.create(reg::Hive::LocalMachine, kSettingsKey), reg::kErrorSuccess);
  ASSERT_EQ(key.setString(kKeyFileValue, value), reg::kErrorSuccess);
}

// The text with a NUL inside is given its length, 15, because a string built from the bare literal
// would stop after "nul". Together with the Cyrillic text and the 5000 characters it shows that
// length and bytes are kept exactly.
const std::string kTexts[] = {
    "",
    "x",
    "Provider=SQLOLEDB.1;Password=\"p;w=d'\";User ID=sa;Initial Catalog=Monitor;Data "
    "Source=srv,1433",
    "Data Source=сервер;Initial Catalog=Мониторинг банкоматов;User ID=оператор;Password='ё;='",
    std::string("nul\0inside\n\ttab", 15),
    std::string(5000, 'z'),
};

TEST(Sealkit, RoundTripsTextsThroughTheRegistry) {
  testing::TempRoot root;
  for (const std::string& text : kTexts) {
    const std::string sealed = seal(text);
    ASSERT_EQ(sealed.substr(0, kPrefix.size()), kPrefix);
    // Printable ASCII on one line, so it is a plain REG_SZ.
    for (char c : sealed) ASSERT_TRUE(c > ' ' && c < 0x7f) << sealed;
    // A very short text can turn up in the sealed form by chance: "x" is itself a base64 letter.
    // Longer texts must not be readable in it.
    if (text.size() > 3) {
      EXPECT_EQ(sealed.find(text), std::string::npos);
    }

    reg::RegKey key;
    ASSERT_EQ(key.create(reg::Hive::LocalMachine, "Software\\ZelSoft\\MonitorTrelm"),
              reg::kErrorSuccess);
    ASSERT_EQ(key.setString("MONCONNECT", sealed), reg::kErrorSuccess);
    std::string stored;
    ASSERT_EQ(key.queryString("MONCONNECT", stored), reg::kErrorSuccess);

    std::string error;
    const auto opened = decrypts(stored, &error);
    ASSERT_TRUE(opened.has_value()) << error;
    EXPECT_EQ(*opened, text);
  }
}

TEST(Sealkit, TwoSealsOfOneTextDiffer) {
  testing::TempRoot root;
  const std::string a = seal("Password=hunter2");
  const std::string b = seal("Password=hunter2");
  // Equal output would show anyone who reads the registry that two settings hold the same text.
  EXPECT_NE(a, b);
  EXPECT_EQ(decrypts(a), decrypts(b));
}

TEST(Sealkit, RefusesAnyChangedByte) {
  testing::TempRoot root;
  const std::string sealed = seal("Password=hunter2");
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    std::string changed = sealed;
    // The replacement differs from what was there at every position: an 'A' becomes 'B' and
    // anything else becomes 'A'. The loop starts at 0, so the prefix is covered as well as the
    // body.
    changed[i] = changed[i] == 'A' ? 'B' : 'A';
    expectRefused(changed);
  }
}

TEST(Sealkit, RefusesCutAndExtendedTexts) {
  testing::TempRoot root;
  const std::string sealed = seal("Password=hunter2");
  for (std::size_t size = 0; size < sealed.size(); ++size) expectRefused(sealed.substr(0, size));
  // Cut by whole base64 groups, so the rest still decodes.
  for (std::size_t groups = 1; groups * 4 < sealed.size() - kPrefix.size(); ++groups)
    expectRefused(sealed.substr(0, sealed.size() - groups * 4));
  // AAAA is a valid base64 group, so good letters alone must not make an extended text acceptable.
  // The next two lines show that white space around a sealed text is not trimmed.
  expectRefused(sealed + "AAAA");
  expectRefused(sealed + "\n");
  expectRefused(" " + sealed);
}

TEST(Sealkit, RefusesATextOfAnotherKey) {
  testing::TempRoot root;
  const std::string mine = seal("Password=hunter2");
  {
    // The inner root takes over STANDIN_ROOT until the block ends, and its destructor then puts
    // the outer folder back.
    testing::TempRoot other;
    const std::string theirs = seal("Password=hunter2");
    // Proves that a working key exists under the inner root, so the refusal of the first text
    // comes from a different key and not from a missing one.
    ASSERT_TRUE(decrypts(theirs).has_value());
    expectRefused(mine);
  }
  // Opens again once the outer root is back, so the key in use has to follow the root in force at
  // the time of the call.
  EXPECT_EQ(decrypts(mine), "Password=hunter2");
}

TEST(Sealkit, RefusesGarbageAndOtherVersions) {
  testing::TempRoot root;
  // The body of a good text, so that the entries built from it below are wrong in their prefix
  // alone. The entry of 60 A's is the opposite case: a right prefix and valid base64, decoding to
  // 45 zero bytes that were never sealed.
  const std::string body = seal("Password=hunter2").substr(kPrefix.size());
  const std::string garbage[] = {
      "",
      "SK1:",
      "SK1:====",
      "SK1:!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!",
      "SK1:" + std::string(60, 'A'),
      "Provider=SQLOLEDB.1;Password=hunter2",
      "SK2:" + body,
      "sk1:" + body,
      "SK:" + body,
      body,
  };
  for (const std::string& text : garbage) expectRefused(text);
  std::string error;
  EXPECT_FALSE(decrypts("SK2:" + body, &error).has_value());
  // The reason has to name the prefix it met, which tells an unknown version from a damaged text.
  EXPECT_NE(error.find("SK2"), std::string::npos) << error;
}

TEST(Sealkit, OpeningNeverCreatesAKey) {
  testing::TempRoot root;
  // Nothing has been sealed under this root, so there is no key file yet. A key made while opening
  // could not be the one that sealed the text.
  const std::string sealed = "SK1:" + std::string(40, 'A');
  expectRefused(sealed);
  EXPECT_FALSE(fs::exists(root.path() / "sealkit" / "machine.key"));
}

TEST(Sealkit, KeyFileSettingMovesTheKey) {
  testing::TempRoot root;
  // Sealed before the setting is written, so the default key file exists and can be told from the
  // later ones.
  const std::string byDefault = seal("Password=hunter2");
  ASSERT_TRUE(fs::exists(root.path() / "sealkit" / "machine.key"));

  setKeyFileSetting("C:\\Keys\\Console.key");
  auto path = keyFilePath();
  ASSERT_TRUE(path.has_value());
  // A drive path is mapped below the root, with the drive letter as a lower-case folder: C:\Keys
  // becomes c/Keys.
  EXPECT_EQ(*path, root.path() / "c" / "Keys" / "Console.key");
  const std::string moved = seal("Password=hunter2");
  EXPECT_TRUE(fs::exists(*path));
  EXPECT_EQ(decrypts(moved), "Password=hunter2");
  expectRefused(byDefault);

  // An absolute path of the host system is used as it stands, without the mapping given to drive
  // paths. A new key is made there too, so the text sealed under the previous one is refused.
  const fs::path native = root.path() / "native" / "machine.key";
  setKeyFileSetting(native.string());
  EXPECT_EQ(keyFilePath(), native);
  EXPECT_TRUE(decrypts(seal("a")).has_value());
  EXPECT_TRUE(fs::exists(native));
  expectRefused(moved);

  setKeyFileSetting("");
  // The first key file was left in place through both moves, so its text opens again.
  EXPECT_EQ(decrypts(byDefault), "Password=hunter2");
}

TEST(Sealkit, RefusesAKeyFileSettingThatIsNoAbsolutePathOrText) {
  testing::TempRoot root;
  setKeyFileSetting("keys\\machine.key");
  std::string error;
  EXPECT_FALSE(encrypts("Password=hunter2", &error).has_value());
  EXPECT_NE(error.find("absolute"), std::string::npos) << error;

  reg::RegKey key;
  ASSERT_EQ(key.create(reg::Hive::LocalMachine, kSettingsKey), reg::kErrorSuccess);
  // Stores a number under the name that should hold a text, replacing the relative path written
  // above.
  ASSERT_EQ(key.setDword(kKeyFileValue, 1), reg::kErrorSuccess);
  // Cleared so that the reason from the first refusal cannot satisfy the next check.
  error.clear();
  EXPECT_FALSE(encrypts("Password=hunter2", &error).has_value());
  EXPECT_NE(error.find("not a text"), std::string::npos) << error;
  // Neither refusal may fall back to the default place and make a key there.
  EXPECT_FALSE(fs::exists(root.path() / "sealkit" / "machine.key"));
}

}  // namespace
}  // namespace platform::sealkit
