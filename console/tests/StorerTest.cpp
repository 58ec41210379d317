#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "grid/BandedModel.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"
#include "uStorer.h"

namespace reg = platform::registry;

namespace {

const QString kForm = "fRefTest";

// Default layouts as the main window would hand them over: ini text in hex.
QString hexIni(const QString& text) { return QString::fromLatin1(text.toLatin1().toHex()); }

std::string sectionKey(const QString& section) {
  return (QString(TStorer::kRootKey) + "\\" + kForm + "\\" + section).toStdString();
}

class StorerTest : public ::testing::Test {
 protected:
  platform::testing::TempRoot root_;
};

TEST_F(StorerTest, AUserLayoutComesBackFromTheRegistryOfTheForm) {
  const QStringList lines = {"col.Name=0,0,1,1,333", "open=1", "width=420"};
  {
    auto storer = TStorer::ForForm(kForm, QString());
    ASSERT_TRUE(storer->IsOpen()) << storer->ErrorText().toStdString();
    storer->Save("gRef", lines);
    storer->Save("gRef", lines);  // a second save replaces, never appends
  }
  reg::RegKey key;
  ASSERT_EQ(key.open(reg::Hive::CurrentUser, sectionKey("gRef")), reg::kErrorSuccess);
  std::string width;
  ASSERT_EQ(key.queryString("width", width), reg::kErrorSuccess);
  EXPECT_EQ(width, "420");
  std::vector<std::string> names;
  key.valueNames(names);
  EXPECT_EQ(names.size(), 3u) << "no stamp without a default";

  QStringList back;
  EXPECT_TRUE(TStorer::ForForm(kForm, QString())->Load("GREF", back)) << "sections ignore case";
  EXPECT_EQ(back, lines);
  EXPECT_FALSE(TStorer::ForForm(kForm, QString())->Load("vg", back));
  EXPECT_TRUE(back.isEmpty());
}

// A grouped grid's layout through the registry into a grid of the same
// columns: grouping, group footers and alignment come back with it.
TEST_F(StorerTest, AGroupedGridLayoutComesBackWithItsGrouping) {
  auto grid = [] {
    auto m = std::make_unique<platform::grid::BandedModel>();
    m->addBand("Main");
    for (const char* f : {"id", "name", "city"}) {
      platform::grid::Column c;
      c.fieldName = f;
      m->addColumn(c);
    }
    return m;
  };
  auto saved = grid();
  saved->setGroupColumns({2, 1});
  saved->setGroupFootersVisible(true);
  saved->column(0).align = platform::grid::Align::Center;
  TStorer::ForForm(kForm, QString())->Save("gRef", saved->storeLayout());
  QStringList back;
  ASSERT_TRUE(TStorer::ForForm(kForm, QString())->Load("gRef", back));
  auto loaded = grid();
  ASSERT_TRUE(loaded->restoreLayout(back));
  EXPECT_EQ(loaded->groupColumns(), (std::vector<int>{2, 1}));
  EXPECT_TRUE(loaded->groupFootersVisible());
  EXPECT_EQ(loaded->column(0).align, platform::grid::Align::Center);
  // An ungrouped grid stores an empty grouping, which ungroups on load.
  TStorer::ForForm(kForm, QString())->Save("gRef", grid()->storeLayout());
  ASSERT_TRUE(TStorer::ForForm(kForm, QString())->Load("gRef", back));
  ASSERT_TRUE(loaded->restoreLayout(back));
  EXPECT_FALSE(loaded->grouped());
}

TEST_F(StorerTest, DamagedLinesAreNeitherStoredNorRead) {
  auto storer = TStorer::ForForm(kForm, QString());
  storer->Save("gRef", {"col.Name=0,0,1,1,333", "no equals sign", "=nameless"});
  reg::RegKey key;
  ASSERT_EQ(key.open(reg::Hive::CurrentUser, sectionKey("gRef")), reg::kErrorSuccess);
  ASSERT_EQ(key.setDword("col.City", 7), reg::kErrorSuccess);  // not a text value
  QStringList back;
  ASSERT_TRUE(storer->Load("gRef", back));
  EXPECT_EQ(back, QStringList{"col.Name=0,0,1,1,333"});

  QString error;
  EXPECT_FALSE(storer->SaveDefault("gRef", {"a=1", "broken"}, &error));
  EXPECT_TRUE(error.contains("broken")) << error.toStdString();
  ASSERT_TRUE(storer->Load("gRef", back));
  EXPECT_EQ(back, QStringList{"col.Name=0,0,1,1,333"}) << "a refused default writes nothing";
}

// Only a store that could not be read keeps the window from writing back.
TEST_F(StorerTest, AnUnreadableRegistryIsToldApartFromAnEmptySection) {
  {
    auto storer = TStorer::ForForm(kForm, QString());
    QStringList lines;
    EXPECT_FALSE(storer->Load("gRef", lines));
    EXPECT_FALSE(storer->ReadFailed()) << "nothing saved yet is no failure";
  }
  // Every hive file of the user is overwritten with something else.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path()))
    if (entry.is_regular_file()) files.push_back(entry.path());
  for (const auto& file : files) {
    if (file.extension() == ".db")
      std::ofstream(file, std::ios::trunc) << "not a registry";
    else
      std::filesystem::remove(file);  // the write-ahead log would bring it back
  }
  auto storer = TStorer::ForForm(kForm, QString());
  QStringList lines;
  EXPECT_FALSE(storer->Load("gRef", lines));
  EXPECT_TRUE(storer->ReadFailed());
}

struct StampCase {
  const char* name;
  const char* defaultStamp;  // in the default layouts; empty: none
  const char* userStamp;     // the user layout was saved with; empty: none
  bool userLayout;           // a user layout exists
  const char* expected;      // "user" or "default"
};

class StorerStampTest : public StorerTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(StorerStampTest, TheNewerDefaultReplacesAnOlderUserLayout) {
  const StampCase& c = GetParam();
  QString ini = "[gRef]\ncol.Name=0,0,1,1,111\n";
  if (*c.defaultStamp) ini += QString(TStorer::kStampName) + "=" + c.defaultStamp + "\n";
  if (c.userLayout) {
    reg::RegKey key;
    ASSERT_EQ(key.create(reg::Hive::CurrentUser, sectionKey("gRef")), reg::kErrorSuccess);
    key.setString("col.Name", "0,0,1,1,222");
    if (*c.userStamp) key.setString(TStorer::kStampName, c.userStamp);
  }
  auto storer = TStorer::ForForm(kForm, hexIni(ini));
  QStringList lines;
  ASSERT_TRUE(storer->Load("gRef", lines));
  const QString width = std::string(c.expected) == "user" ? "222" : "111";
  EXPECT_EQ(lines, QStringList{"col.Name=0,0,1,1," + width}) << "the stamp is never handed on";
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, StorerStampTest,
    ::testing::Values(StampCase{"NoStampsAnywhere", "", "", true, "user"},
                      StampCase{"UnstampedDefault", "", "V1", true, "user"},
                      StampCase{"SameStamp", "V1", "V1", true, "user"},
                      StampCase{"NewerDefault", "V2", "V1", true, "default"},
                      StampCase{"UserSavedBeforeAnyStamp", "V1", "", true, "default"},
                      StampCase{"NoUserLayout", "", "", false, "default"}),
    [](const ::testing::TestParamInfo<StampCase>& p) { return std::string(p.param.name); });

TEST_F(StorerTest, ASavedDefaultStampsTheUserLayoutAndOutlivesOlderOnes) {
  auto storer = TStorer::ForForm(kForm, QString());
  QString error;
  ASSERT_TRUE(storer->SaveDefault("vg", {"row.Name=1"}, &error)) << error.toStdString();
  const QString text = storer->DefaultsText();
  ASSERT_TRUE(text.contains(QString(TStorer::kStampName) + "=V")) << text.toStdString();
  const QString stamp = text.section(QString(TStorer::kStampName) + "=", 1).section('\n', 0, 0);
  EXPECT_EQ(stamp.size(), 33) << "V and 32 hexadecimal digits";

  storer->Save("vg", {"row.Name=0"});  // the operator's own, under the default's stamp
  QStringList lines;
  ASSERT_TRUE(TStorer::ForForm(kForm, hexIni(text))->Load("vg", lines));
  EXPECT_EQ(lines, QStringList{"row.Name=0"});

  // The next default carries a new stamp: a layout saved under the first
  // one gives way to it.
  auto next = TStorer::ForForm(kForm, hexIni(text));
  ASSERT_TRUE(next->SaveDefault("vg", {"row.Name=1", "row.City=1"}, &error));
  EXPECT_NE(next->DefaultsText(), text);
  TStorer::ForForm(kForm, hexIni(text))->Save("vg", {"row.Name=0"});
  ASSERT_TRUE(TStorer::ForForm(kForm, hexIni(next->DefaultsText()))->Load("vg", lines));
  EXPECT_EQ(lines, (QStringList{"row.Name=1", "row.City=1"}));
}

}  // namespace
