/*
 * Pins down how view settings are corrected, read from and written to the registry, and how a
 * connection string and date text are parsed. CheckParams, LoadParams and SaveParams take no
 * settings argument: they work on the objects behind ViewSettings() and Globals(). Each test
 * therefore plants values there before the call and reads the result back from the same place. The
 * registry tests also hold their own open key, to write raw values or check the stored type.
 */
#include "uAppData.h"

#include <gtest/gtest.h>

#include "registry/RegKey.h"
#include "testing/TempRoot.h"
#include "uGlobal.h"

namespace reg = platform::registry;

namespace {

TEST(CheckParams, CorrectionsInOrderWithTheirTexts) {
  struct Case {
    TViewSettings in;
    TViewSettings out;
    int lines;  // lines of the message; 0 = nothing corrected
  };
  // Lines can outnumber changed fields: the fifth row changes only VIEWCOLSCOUNT, from 10 to 20,
  // yet expects two lines.
  const Case cases[] = {
      {{5, 1, 20, 100, 5, 500}, {5, 1, 20, 100, 5, 500}, 0},
      {{5, 0, 20, 100, 5, 500}, {5, 1, 20, 100, 5, 500}, 1},
      {{10, 1, 20, 100, 5, 500}, {10, 1, 30, 100, 5, 500}, 1},
      {{2, 1, 20, 100, 5, 500}, {5, 1, 20, 100, 5, 500}, 1},
      {{5, 1, 10, 100, 5, 500}, {5, 1, 20, 100, 5, 500}, 2},
      {{5, 1, 20, 60, 5, 500}, {5, 1, 20, 100, 5, 500}, 1},
      {{5, 1, 20, 100, 1, 500}, {5, 1, 20, 100, 5, 500}, 1},
      // VIEWCOLSCOUNT is checked against NEXTCOLS before NEXTCOLS is raised.
      {{4, -3, 5, 10, 0, 7}, {5, 1, 20, 100, 5, 7}, 6},
  };
  for (const Case& c : cases) {
    ViewSettings() = c.in;
    QString message;
    EXPECT_EQ(AppData::CheckParams(message), c.lines == 0);
    const TViewSettings& s = ViewSettings();
    EXPECT_EQ(s.NEXTCOLS, c.out.NEXTCOLS);
    EXPECT_EQ(s.RELOAD, c.out.RELOAD);
    EXPECT_EQ(s.VIEWCOLSCOUNT, c.out.VIEWCOLSCOUNT);
    EXPECT_EQ(s.COLWIDTH, c.out.COLWIDTH);
    EXPECT_EQ(s.QUERYCOLS, c.out.QUERYCOLS);
    EXPECT_EQ(s.MAXCAUSEFAILS, c.out.MAXCAUSEFAILS);
    // Trimming drops the leading line break, which would otherwise count as an extra line; the
    // empty case is separate because splitting an empty string still gives one part.
    const int lines = message.isEmpty() ? 0 : message.trimmed().split('\n').size();
    EXPECT_EQ(lines, c.lines) << message.toStdString();
    if (c.lines > 0) {
      EXPECT_EQ(message.startsWith('\n'), c.in.RELOAD > 0)
          << "a message without a RELOAD line starts with a line break";
    }
  }
}

class LoadParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(key_.create(reg::Hive::CurrentUser, AppData::kKey), reg::kErrorSuccess);
    ViewSettings() = TViewSettings{};
    Globals().RequestFolder = "C:\\Requests\\";
  }
  platform::testing::TempRoot root_;
  reg::RegKey key_;
};

TEST_F(LoadParamsTest, WrongTypesAreMissingAndRELOADZeroIsCorrectedSilently) {
  key_.setString("NEXTCOLS", "7");  // text where a number belongs
  key_.setDword("RELOAD", 0);
  key_.setDword("COLWIDTH", 150);
  key_.setDword("MAXCAUSEFAILS", 9000);
  // A leftover 12 tells the outcomes apart: 12 would mean no defaults were applied, 7 that the
  // text was converted.
  ViewSettings().NEXTCOLS = 12;
  AppData::LoadParams();
  const TViewSettings& s = ViewSettings();
  EXPECT_EQ(s.NEXTCOLS, 5) << "defaults first; a wrong type keeps the default";
  EXPECT_EQ(s.RELOAD, 1);
  EXPECT_EQ(s.COLWIDTH, 150);
  EXPECT_EQ(s.MAXCAUSEFAILS, 9000);
  EXPECT_EQ(Globals().RequestFolder, "C:\\Requests\\") << "no user value keeps the machine's";
}

TEST_F(LoadParamsTest, SaveAndLoadRoundTrip) {
  ViewSettings() = TViewSettings{6, 3, 40, 120, 8, 12000};
  Globals().RequestFolder = "D:\\Заявки\\";
  QString error;
  ASSERT_TRUE(AppData::SaveParams(&error)) << error.toStdString();
  // Wiping both objects means the values checked below can only have come from the registry.
  ViewSettings() = TViewSettings{};
  Globals().RequestFolder.clear();
  AppData::LoadParams();
  const TViewSettings& s = ViewSettings();
  EXPECT_EQ(s.NEXTCOLS, 6);
  EXPECT_EQ(s.RELOAD, 3);
  EXPECT_EQ(s.VIEWCOLSCOUNT, 40);
  EXPECT_EQ(s.COLWIDTH, 120);
  EXPECT_EQ(s.QUERYCOLS, 8);
  EXPECT_EQ(s.MAXCAUSEFAILS, 12000);
  EXPECT_EQ(Globals().RequestFolder, "D:\\Заявки\\");
  std::uint32_t v = 0;
  EXPECT_EQ(key_.queryDword("RELOAD", v), reg::kErrorSuccess) << "numbers are stored as numbers";
}

TEST(AppDataHelpers, CatalogAndDates) {
  // The key matches despite its lower case and the spaces around it, and the value loses its
  // surrounding spaces.
  EXPECT_EQ(AppData::GetInitialCatalog("Provider=x; initial catalog = Base ;User ID=sa"), "Base");
  EXPECT_EQ(AppData::GetInitialCatalog("Provider=x"), "");
  struct Case {
    const char* text;
    QDateTime value;
  };
  const Case cases[] = {
      {"05.01.2026", QDateTime(QDate(2026, 1, 5), QTime(0, 0))},
      {"5.1.2026 7:03", QDateTime(QDate(2026, 1, 5), QTime(7, 3))},
      {"31.12.2026 23:59:58", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58))},
  };
  for (const Case& c : cases) EXPECT_EQ(AppData::ParseDateTime(c.text), c.value) << c.text;
  // Covers ISO order, a day February lacks, empty text and hour 25; each must throw rather than
  // yield an invalid date.
  for (const char* bad : {"2026-01-05", "31.02.2026", "", "05.01.2026 25:00"})
    EXPECT_THROW(AppData::ParseDateTime(bad), EConsoleError) << bad;
}

}  // namespace
