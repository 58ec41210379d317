/*
 * Pins the rules for names and values through plain calls, with no store opened and no file
 * touched. Most tests walk a table of cases and print the failing row. The name tests start with
 * case folding, go on to splitting a path into key names, then to the limits on those names and to
 * the root key in front of a path. The last test covers the bytes a value is stored as and the
 * names of value types.
 */
#include <gtest/gtest.h>

#include "machine/CaseFold.h"
#include "registry/KeyPath.h"
#include "registry/Value.h"

namespace platform::registry {
namespace {

// The store keeps the folded spelling of every name in its files, so the
// folding it relies on is pinned here.
TEST(RegistryNames, FoldCaseMatchesTheWindowsLetters) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"MonitorTrelm", "monitortrelm", true},
      {"ПРИВЕТ Мир", "привет мИР", true},
      {"ЁЖ", "ёж", true},                      // U+0401 with U+0416
      {"ЀЂЏ", "ѐђџ", true},                    // U+0400..U+040F
      {"ÀÉÎÕÜÞ", "àéîõüþ", true},              // Latin-1
      {"ҐѢӀӁӐӸ", "ґѣӏӂӑӹ", true},              // paired letters of U+0460..U+04FF
      {"×", "÷", false},                       // U+00D7 is no letter
      {"ß", "SS", false},                      // one letter for one letter only
      {"I", "ı", false},                       // no Turkish rules
      {"Кассa", "Касса", false},               // Latin a is not Cyrillic а
      {"\xC3", "\xC3", true},                  // cut sequence copied as it is
      {"\xFF\xC3\x80", "\xFF\xC3\xA0", true},  // À after a stray byte
      {"\xFE", "\xFF", false},
  };
  // The two folded spellings are compared with each other, not with a fixed text, so the table
  // does not care whether folding goes to upper or lower case.
  for (const auto& c : cases)
    EXPECT_EQ(foldCase(c.a) == foldCase(c.b), c.same) << c.a << " / " << c.b;
}

// Empty parts are dropped, so leading, trailing and doubled backslashes do not matter. A slash or
// a space is an ordinary character and stays in the name.
TEST(RegistryNames, KeyPathsSplitAtBackslashes) {
  struct Case {
    const char* path;
    std::vector<std::string> parts;
  } cases[] = {
      {"Software\\ZelSoft\\MonitorTrelm", {"Software", "ZelSoft", "MonitorTrelm"}},
      {"\\Software\\\\ZelSoft\\", {"Software", "ZelSoft"}},
      {"", {}},
      {"\\\\", {}},
      {"a/b\\ c ", {"a/b", " c "}},
      {"Программа\\Кассы", {"Программа", "Кассы"}},
  };
  for (const auto& c : cases) {
    auto parts = splitKeyPath(c.path);
    ASSERT_TRUE(parts.ok()) << c.path << ": " << parts.errorText();
    EXPECT_EQ(parts.value(), c.parts) << c.path;
  }
}

TEST(RegistryNames, BadKeyAndValueNamesAreRefused) {
  // The limit counts characters, not bytes: 255 of these letters take 510 bytes in UTF-8 and must
  // still pass.
  std::string cyr255;
  for (int i = 0; i < 255; ++i) cyr255 += "Ж";
  EXPECT_TRUE(splitKeyPath("a\\" + cyr255).ok()) << "255 characters are allowed";
  // The explicit length 3 keeps the NUL inside the string; without it the text would end after
  // "a".
  const std::string bad[] = {std::string("a\0b", 3), "a\\" + cyr255 + "Ж", std::string(256, 'x')};
  for (const auto& path : bad) {
    auto parts = splitKeyPath(path);
    EXPECT_EQ(parts.error(), Error::InvalidArgument) << path.size();
    EXPECT_FALSE(parts.errorText().empty());
  }
  // An empty value name is valid, unlike an empty key part, which vanishes when the path is split.
  EXPECT_TRUE(checkValueName("").ok());
  EXPECT_EQ(checkValueName(std::string("x\0", 2)).error(), Error::InvalidArgument);
  EXPECT_EQ(checkValueName(std::string(kMaxValueNameChars + 1, 'v')).error(),
            Error::InvalidArgument);
}

// The root name must end at a backslash or at the end of the text, so "HKLMX" is no root. Just one
// backslash after it is consumed: two leave "\A" as the path.
TEST(RegistryNames, RootKeysAreRecognisedInAnyCase) {
  struct Case {
    const char* text;
    bool ok;
    Hive hive;
    const char* path;
  } cases[] = {
      {"HKLM\\Software\\X", true, Hive::LocalMachine, "Software\\X"},
      {"hkey_local_machine", true, Hive::LocalMachine, ""},
      {"Hkcu\\", true, Hive::CurrentUser, ""},
      {"HKEY_CURRENT_USER\\\\A", true, Hive::CurrentUser, "\\A"},
      {"HKCR\\x", false, Hive::LocalMachine, ""},
      {"HKLMX\\x", false, Hive::LocalMachine, ""},
      {"", false, Hive::LocalMachine, ""},
  };
  for (const auto& c : cases) {
    auto key = parseRootedKey(c.text);
    ASSERT_EQ(key.ok(), c.ok) << c.text;
    // In refused rows the hive and path are mere fillers and are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(key.value().hive, c.hive) << c.text;
    EXPECT_EQ(key.value().path, c.path) << c.text;
  }
}

TEST(RegistryValues, EncodingsFollowWindows) {
  // The low byte comes first.
  EXPECT_EQ(Value::dword(0x12345678).data, (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(Value::dword(0xFFFFFFFFu).asDword(), 0xFFFFFFFFu);
  EXPECT_EQ(Value::qword(0x0102030405060708ull).asQword(), 0x0102030405060708ull);
  EXPECT_EQ(Value::text("").data.size(), 0u) << "text is stored without a NUL";
  // Reading text stops at the first NUL, so the "b" behind it is not returned.
  EXPECT_EQ((Value{ValueType::String, {'a', 0, 'b'}}).asText(), "a");
  EXPECT_FALSE(Value::binary({1, 2, 3, 4}).asDword()) << "a DWORD needs its type";
  EXPECT_FALSE((Value{ValueType::Dword, {1, 2, 3}}).asDword()) << "and four bytes";

  // An empty string inside the list would look like its end, so it is left out and two strings
  // come back.
  Value multi = Value::multiText({"один", "", "two"});
  // Of the two closing zero bytes, one ends "two" and the other ends the list.
  EXPECT_EQ(multi.data.back(), 0);
  EXPECT_EQ(multi.data[multi.data.size() - 2], 0);
  EXPECT_EQ(multi.asMultiText(), (std::vector<std::string>{"один", "two"}));

  EXPECT_EQ(typeName(ValueType::Dword), "REG_DWORD");
  // A type without a name is shown as its number in hex.
  EXPECT_EQ(typeName(static_cast<ValueType>(0x1234)), "0x1234");
  EXPECT_EQ(typeFromName("reg_binary"), ValueType::Binary);
  EXPECT_FALSE(typeFromName("REG_WHATEVER"));
}

}  // namespace
}  // namespace platform::registry
