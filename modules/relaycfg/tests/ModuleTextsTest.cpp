// The module's texts from the platform's language library, found through the
// platform's own settings library.

#include "ModuleTexts.h"
#include "RelayFixture.h"

namespace relaycfg::testing {
namespace {

// Follows the chain by which loadText() finds a text. InstallPath gives the platform folder,
// prefstore.so must lie in it, and CulturePath names the folder of the resource file, which must
// be inside the platform folder. A break in this chain yields "res error". The tests call
// forgetLanguageLibrary() before and after, so that no library found by one affects the next.
constexpr const char* kCultureKey = "SOFTWARE\\ZelSoft\\HALVO\\HalvoService";

struct TextCase {
  std::string name;
  bool installPath;         // the platform's folder is known
  std::string libraryPlace; // where prefstore.so lies, under C:\ ("" none)
  std::string culture;      // what it answers
  std::string expected;     // text 39
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }


class ModuleTextTest : public ::testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override { forgetLanguageLibrary(); }
  void TearDown() override { forgetLanguageLibrary(); }
  platform::testing::TempRoot root_;
};

// The folder "c" under the temporary root plays the part of drive C.
TEST_P(ModuleTextTest, ComesFromTheLibraryInThePlatformFolder) {
  const TextCase& c = GetParam();
  if (c.installPath) setMachineText("SOFTWARE\\Kavrel\\Veltrane", "InstallPath", "C:\\Veltrane");
  if (!c.libraryPlace.empty()) {
    const fs::path place = root_.path() / "c" / c.libraryPlace;
    fs::create_directories(place);
    fs::copy_file(PREFSTORE_LIBRARY_PATH, place / "prefstore.so");
  }
  setMachineText(kCultureKey, "CulturePath", c.culture);
  // Both folders get the file, so the cases pointing to Other fail because of the place, not a
  // missing file. The loader must pass over the "#" line and the line without a number, and turn
  // the written \n into a line break.
  for (const char* folder : {"Veltrane/Languages/en-US", "Other/en-US"})
    writeBytes(root_.path() / "c" / folder / "camrelay_c.mdl.resources.dll",
               "# English\n39\tNO INTEGRATION INTERFACE OBJECT\\n\nbad line\n");
  EXPECT_EQ(loadText(39), c.expected);
}

// Each refused case breaks one link of the found case. The last path starts with the platform
// folder but leads to C:\Other\en-US, so comparing beginnings is not enough.
INSTANTIATE_TEST_SUITE_P(
    Relay, ModuleTextTest,
    ::testing::Values(
        TextCase{"found", true, "Veltrane", "C:\\Veltrane\\Languages\\en-US",
                 "NO INTEGRATION INTERFACE OBJECT\n"},
        TextCase{"no_platform_folder", false, "Veltrane", "C:\\Veltrane\\Languages\\en-US",
                 "res error"},
        TextCase{"settings_library_elsewhere", true, "Other", "C:\\Veltrane\\Languages\\en-US",
                 "res error"},
        TextCase{"culture_outside_platform", true, "Veltrane", "C:\\Other\\en-US", "res error"},
        TextCase{"culture_climbs_out", true, "Veltrane", "C:\\Veltrane\\..\\Other\\en-US",
                 "res error"}),
    [](const auto& tc) { return tc.param.name; });

TEST(ModuleTextLaterTest, LibraryInstalledLaterIsFoundOnTheNextText) {
  platform::testing::TempRoot root;
  forgetLanguageLibrary();
  // Both paths end in a backslash here, which must make no difference.
  setMachineText("SOFTWARE\\Kavrel\\Veltrane", "InstallPath", "C:\\Veltrane\\");
  fs::create_directories(root.path() / "c" / "Veltrane");
  fs::copy_file(PREFSTORE_LIBRARY_PATH, root.path() / "c" / "Veltrane" / "prefstore.so");
  setMachineText(kCultureKey, "CulturePath", "C:\\Veltrane\\Languages\\ru-RU\\");
  EXPECT_EQ(loadText(37), "res error");
  EXPECT_EQ(moduleText(37), "ОТСУТСТВУЕТ \"ОБЪЕКТ ОХРАНЫ\"\n");
  // No forgetLanguageLibrary() call comes in between, so the earlier failure must not have been
  // remembered.
  writeBytes(root.path() / "c" / "Veltrane" / "Languages" / "ru-RU" / "camrelay_c.mdl.resources.dll",
             "37\tНЕТ УСТРОЙСТВА\\n\n");
  EXPECT_EQ(loadText(37), "НЕТ УСТРОЙСТВА\n");
  // A number absent from a library that was found gives an empty text, not "res error".
  EXPECT_EQ(loadText(38), "");
  {
    // moduleText() takes texts from the library only while this object lives, and returns to the
    // built-in ones after the block.
    ResourceScope scope;
    EXPECT_EQ(moduleText(37), "НЕТ УСТРОЙСТВА\n");
  }
  EXPECT_EQ(moduleText(37), "ОТСУТСТВУЕТ \"ОБЪЕКТ ОХРАНЫ\"\n");
  forgetLanguageLibrary();
}

}  // namespace
}  // namespace relaycfg::testing
