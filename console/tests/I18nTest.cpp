#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "registry/Registry.h"
#include "testing/TempRoot.h"
#include "uPrompter.h"
#include "ui18n.h"
#include "winpath/WinPath.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

const char* const kVeltraneKey = "SOFTWARE\\Kavrel\\Veltrane";
const char* const kHalvoKey = "SOFTWARE\\ZelSoft\\HALVO\\HalvoService";
const QString kInstalled = QStringLiteral("C:\\Veltrane\\Languages\\ru-RU\\");
const QString kCulturePath = QStringLiteral("C:\\Halvo\\Culture\\en-US\\");

void setMachineText(const char* key, const char* name, const QString& text) {
  auto store = reg::Store::open(reg::Hive::LocalMachine);
  ASSERT_TRUE(store.ok()) << store.errorText();
  const reg::Status st = store.value()->apply(
      {reg::Change::createKey(key),
       reg::Change::writeValue(key, name, reg::Value::text(text.toStdString()))});
  ASSERT_TRUE(st.ok()) << st.text();
}

void writeFile(const fs::path& file, const QByteArray& bytes) {
  fs::create_directories(file.parent_path());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file;
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray appSettings(const char* culture) {
  return QByteArray(
             "<?xml version=\"1.0\"?>\n<appSettings>\n  <add key=\"Other\" value=\"x\"/>\n"
             "  <add key=\"Culture\" value=\"") +
         culture + "\"/>\n</appSettings>\n";
}

// Makes the prompter a scripted one for the test's life.
class InstalledPrompter {
 public:
  InstalledPrompter() { setPrompter(&prompter_); }
  ~InstalledPrompter() { setPrompter(nullptr); }
  TScriptedPrompter* operator->() { return &prompter_; }

 private:
  TScriptedPrompter prompter_;
};

QString nativeText(const fs::path& p) { return QString::fromStdString(p.string()); }

TEST(CultureFolder, FolderRule) {
  struct Config {
    const char* at;  // below the base; the start folder is a/b/c/d
    QByteArray xml;
    const char* file = "product.config";
  };
  struct Case {
    const char* what;
    std::vector<Config> configs;
    QString expected;
    bool installPath = true;
    bool culturePath = true;
  };
  const Case cases[] = {
      {"in the start folder", {{"a/b/c/d", appSettings("ru-RU")}}, kInstalled},
      {"two parents up", {{"a/b", appSettings("ru-RU")}}, kInstalled},
      {"three parents up, the last searched", {{"a", appSettings("ru-RU")}}, kInstalled},
      {"four parents up is not searched", {{"", appSettings("ru-RU")}}, kCulturePath},
      {"file name in another case",
       {{"a/b/c", appSettings("ru-RU"), "Product.CONFIG"}},
       kInstalled},
      {"the first file found decides",
       {{"a/b/c/d", "<appSettings/>"}, {"a/b", appSettings("ru-RU")}},
       kCulturePath},
      {"culture value trimmed", {{"a/b/c/d", appSettings(" ru-RU ")}}, kInstalled},
      {"wrong document element",
       {{"a/b/c/d",
         "<configuration><appSettings><add key=\"Culture\" value=\"ru-RU\"/>"
         "</appSettings></configuration>"}},
       kCulturePath},
      {"no Culture node",
       {{"a/b/c/d", "<appSettings><add key=\"Lang\" value=\"ru-RU\"/></appSettings>"}},
       kCulturePath},
      {"key compared with case",
       {{"a/b/c/d", "<appSettings><add key=\"culture\" value=\"ru-RU\"/></appSettings>"}},
       kCulturePath},
      {"add not directly under appSettings",
       {{"a/b/c/d", "<appSettings><g><add key=\"Culture\" value=\"ru-RU\"/></g></appSettings>"}},
       kCulturePath},
      {"not well-formed XML", {{"a/b/c/d", appSettings("ru-RU") + "<appSettings>"}}, kCulturePath},
      {"no InstallPath", {{"a/b/c/d", appSettings("ru-RU")}}, kCulturePath, false},
      {"culture climbing out", {{"a/b/c/d", appSettings("..\\..\\x")}}, kCulturePath},
      {"culture with a slash", {{"a/b/c/d", appSettings("a/b")}}, kCulturePath},
      {"culture with a drive", {{"a/b/c/d", appSettings("C:x")}}, kCulturePath},
      {"culture of dots", {{"a/b/c/d", appSettings("..")}}, kCulturePath},
      {"culture blank", {{"a/b/c/d", appSettings("  ")}}, kCulturePath},
      {"no file and no CulturePath", {}, QString(), true, false},
  };
  // Each case from a native start folder and from a Windows one on drive C:.
  for (const bool windowsStart : {false, true}) {
    for (const Case& c : cases) {
      platform::testing::TempRoot root;
      QTemporaryDir dir;
      ASSERT_TRUE(dir.isValid());
      const fs::path base =
          windowsStart ? platform::winpath::driveFolder('c') : fs::path(dir.path().toStdString());
      const QString start =
          windowsStart ? QStringLiteral("C:\\a\\b\\c\\d") : nativeText(base / "a/b/c/d");
      fs::create_directories(base / "a/b/c/d");
      for (const Config& config : c.configs) writeFile(base / config.at / config.file, config.xml);
      if (c.installPath) setMachineText(kVeltraneKey, "InstallPath", "C:\\Veltrane\\");
      if (c.culturePath) setMachineText(kHalvoKey, "CulturePath", kCulturePath);

      EXPECT_EQ(Ti18n::FindCultureFolder(start), c.expected)
          << c.what << (windowsStart ? " (Windows start)" : " (native start)");
    }
  }
}

class I18nFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  void write(const QString& name, const QByteArray& bytes) {
    writeFile(fs::path(dir_.filePath(name).toStdString()), bytes);
  }

  platform::testing::TempRoot root_;
  QTemporaryDir dir_;
  InstalledPrompter prompter_;
};

TEST_F(I18nFile, Answers) {
  const QString long300(300, QChar(0x044F));
  write("camrelay_m.resources.dll",
        "\xEF\xBB\xBF# comment line\n"
        "1\tПредупреждение\n"
        "2\t\n"
        "3\t" +
            long300.toUtf8() +
            "\n"
            "4\tline\\nbreak\\ttab\\\\back\r\n"
            "\n"
            "5 no tab\n"
            "x6\tbad id\n"
            "7\tbad escape \\q\n"
            "8\ttrailing backslash \\\n"
            "9\tbad utf-8 \xFF\n"
            "+10\tsigned id\n"
            "11\tafter the bad lines\n"
            "11\trepeated id\n"
            "12\t" +
            QString(254, QLatin1Char('a')).toUtf8() + "\xF0\x9F\x98\x80x\n");
  const Ti18n t("camrelay_m", dir_.path(), true);
  ASSERT_TRUE(t.Loaded());
  EXPECT_EQ(t.LibraryPath(), dir_.filePath("camrelay_m.resources.dll"));
  const std::pair<int, QString> cases[] = {
      {1, QString::fromUtf8("Предупреждение")},
      {2, "no_res"},
      {3, long300.left(255)},
      {4, "line\nbreak\ttab\\back"},
      {5, "no_res"},
      {6, "no_res"},
      {7, "no_res"},
      {8, "no_res"},
      {9, "no_res"},
      {10, "no_res"},
      {11, "after the bad lines"},
      {12, QString(254, QLatin1Char('a'))},  // a pair of UTF-16 halves is not split
      {13, "no_res"},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(t.GetString(id), expected) << id;
  EXPECT_TRUE(prompter_->asked().empty());
}

TEST_F(I18nFile, NoLibraryAnswersResErr) {
  const Ti18n t("camrelay_m", QString(), true);
  EXPECT_FALSE(t.Loaded());
  EXPECT_EQ(t.LibraryPath(), QString());
  EXPECT_EQ(t.GetString(846), "res_err");

  setI18n(nullptr);
  EXPECT_EQ(Txt(846), "res_err");
  write("camrelay_m.resources.dll", "846\tWarning\n");
  setI18n(std::make_unique<Ti18n>("camrelay_m", dir_.path(), true));
  EXPECT_EQ(Txt(846), "Warning");
  setI18n(nullptr);
  EXPECT_EQ(Txt(846), "res_err");
}

TEST_F(I18nFile, MissingFileShowsOneErrorBox) {
  struct Case {
    QString folder;
    QString shown;  // the path in the box; empty: no box
  };
  const Case cases[] = {
      {dir_.path(), dir_.filePath("camrelay_m.resources.dll")},
      {dir_.path() + "/", dir_.filePath("camrelay_m.resources.dll")},
      {"C:\\Lang\\ru-RU", "C:\\Lang\\ru-RU\\camrelay_m.resources.dll"},
      {"C:\\Lang\\ru-RU\\", "C:\\Lang\\ru-RU\\camrelay_m.resources.dll"},
      {QString(), QString()},
  };
  for (const Case& c : cases) {
    prompter_->clear();
    const Ti18n t("camrelay_m", c.folder, true);
    EXPECT_FALSE(t.Loaded()) << c.folder.toStdString();
    EXPECT_EQ(t.GetString(1), "res_err");
    if (c.shown.isEmpty()) {
      EXPECT_TRUE(prompter_->asked().empty()) << c.folder.toStdString();
      continue;
    }
    ASSERT_EQ(prompter_->asked().size(), 1u) << c.folder.toStdString();
    const TScriptedPrompter::Asked& box = prompter_->asked().front();
    EXPECT_EQ(box.what, TScriptedPrompter::Asked::Message);
    EXPECT_EQ(box.kind, TMsgKind::Error);
    EXPECT_EQ(box.buttons, int(mbOK));
    EXPECT_EQ(box.text, "File \"" + c.shown + "\" not found.");
  }
}

TEST_F(I18nFile, SearchedFolderWithoutAnswerShowsNothing) {
  const Ti18n t("camrelay_m", dir_.path(), false);
  EXPECT_FALSE(t.Loaded());
  EXPECT_TRUE(prompter_->asked().empty());
}

TEST_F(I18nFile, FoundCultureFolderIsLoaded) {
  writeFile(fs::path(dir_.filePath("bin/product.config").toStdString()), appSettings("ru-RU"));
  setMachineText(kVeltraneKey, "InstallPath", "C:\\Veltrane\\");
  const fs::path languages = platform::winpath::toNative("C:\\Veltrane\\Languages\\ru-RU\\");
  fs::create_directories(languages);
  fs::copy_file(ZRN_LANGUAGES_FOLDER "/ru-RU/camrelay_m.resources.dll",
                languages / "camrelay_m.resources.dll");

  const Ti18n t("camrelay_m", dir_.filePath("bin"), false);
  EXPECT_TRUE(t.Loaded());
  EXPECT_EQ(t.LibraryPath(), kInstalled + "camrelay_m.resources.dll");
  EXPECT_EQ(t.GetString(846), QString::fromUtf8("Предупреждение"));
  EXPECT_TRUE(prompter_->asked().empty());
}

TEST_F(I18nFile, InstallerFolder) {
  QTemporaryDir other;
  ASSERT_TRUE(other.isValid());
  write("tablewright.resources.dll", "239\town\n");
  writeFile(fs::path(other.filePath("tablewright.resources.dll").toStdString()), "239\tother\n");
  const QString o = other.path();
  struct Case {
    QStringList args;
    const char* expected;
  };
  const Case cases[] = {
      {{}, "own"},
      {{"STR_DROP"}, "own"},
      {{"STR_DROP", o}, "other"},
      {{"STR_DROP_ALL", o, "extra"}, "other"},
      {{"str_drop", o}, "own"},
      {{"/SILENT", o}, "own"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<Ti18n> t = CreateInstallerI18n(c.args, dir_.path());
    EXPECT_TRUE(t->FolderGiven());
    EXPECT_EQ(t->GetString(239), c.expected) << c.args.join(' ').toStdString();
  }
}

TEST(I18nDeathTest, IdZeroIsAProgrammingError) {
  const Ti18n t("camrelay_m", QString(), true);
#ifdef QT_NO_DEBUG
  EXPECT_EQ(t.GetString(0), "res_err");
#else
  EXPECT_DEATH(t.GetString(0), "text ids start at 1");
#endif
}

// A file whose text for every id is "t<id>".
QByteArray numberedTexts(const QList<int>& ids) {
  QByteArray out;
  for (int id : ids) out += QByteArray::number(id) + "\tt" + QByteArray::number(id) + "\n";
  return out;
}

TEST(DialogTexts, EnglishDefaults) {
  const TDialogTexts d;
  EXPECT_EQ(d.caption(TMsgKind::Confirmation), "Confirm");
  EXPECT_EQ(d.caption(TMsgKind::Custom), QString());
  EXPECT_EQ(d.button(mbRetry), "&Retry");
  EXPECT_EQ(d.button(mbNoToAll), "N&o to All");
  EXPECT_EQ(d.button(mbHelp), "&Help");
  EXPECT_EQ(d.helpNone, "No help available");
  EXPECT_EQ(d.helpCaption, "Help");
}

TEST(DialogTexts, PatchOrderForConsoleAndInstaller) {
  const QList<int> console = {846, 847, 848, 849, 850, 851, 852, 853, 854,
                              855, 856, 857, 862, 858, 859, 860, 861};
  const QList<int> installer = {239, 240, 241, 242, 243, 244, 245, 246, 247,
                                248, 249, 250, 255, 251, 252, 253, 254};
  EXPECT_EQ(DialogTextIds(false), console);
  EXPECT_EQ(DialogTextIds(true), installer);

  // Field by field, in the order fetched.
  const QString TDialogTexts::*fields[] = {
      &TDialogTexts::warning,  &TDialogTexts::error,       &TDialogTexts::information,
      &TDialogTexts::confirm,  &TDialogTexts::yes,         &TDialogTexts::no,
      &TDialogTexts::ok,       &TDialogTexts::cancel,      &TDialogTexts::help,
      &TDialogTexts::helpNone, &TDialogTexts::helpCaption, &TDialogTexts::abort,
      &TDialogTexts::retry,    &TDialogTexts::ignore,      &TDialogTexts::all,
      &TDialogTexts::noToAll,  &TDialogTexts::yesToAll,
  };
  platform::testing::TempRoot root;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const bool isInstaller : {false, true}) {
    const QList<int>& ids = isInstaller ? installer : console;
    writeFile(fs::path(dir.filePath("x.resources.dll").toStdString()), numberedTexts(ids));
    const Ti18n t("x", dir.path(), true);
    PatchDialogTexts(t, isInstaller);
    for (qsizetype i = 0; i < ids.size(); ++i)
      EXPECT_EQ(dialogTexts().*fields[i], "t" + QString::number(ids[i])) << ids[i];
  }
  EXPECT_EQ(dialogTexts().retry, "t255");
}

TEST(GridTexts, TableKeepsItsOrderAndIds) {
  const auto& table = GridTextTable();
  ASSERT_EQ(table.size(), 177u);
  EXPECT_EQ(table.front().id, 533);
  EXPECT_STREQ(table.front().libraryText, "Sort Ascending");
  EXPECT_EQ(table.back().id, 705);
  EXPECT_STREQ(table.back().libraryText, "&Category:");
  for (const TGridTextEntry& entry : table) {
    EXPECT_NE(entry.id, 550);
    EXPECT_NE(entry.id, 551);
  }
}

struct GridTextCase {
  const char* name;
  TGridText key;
  const char* english;     // the grid's own text
  const char* translated;  // from the test's language file
};

class GridTextTest : public ::testing::TestWithParam<GridTextCase> {};

// Every id gets its own wording in the language file, so that entries that
// share an English wording but not an id must come out different.
TEST_P(GridTextTest, EachEntryTakesTheTextOfItsOwnId) {
  const GridTextCase& c = GetParam();
  EXPECT_STREQ(GridTextTable()[static_cast<std::size_t>(c.key)].libraryText, c.english);
  QList<int> ids;
  for (const TGridTextEntry& entry : GridTextTable()) ids << entry.id;
  platform::testing::TempRoot root;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  writeFile(fs::path(dir.filePath("x.resources.dll").toStdString()), numberedTexts(ids));
  LocalizeGridTexts(Ti18n("x", dir.path(), true));
  EXPECT_EQ(GridText(c.key), c.translated);
}

// Pairs of one English wording and two ids, one id with two wordings, the ends.
const GridTextCase kGridTextCases[] = {
    {"GridConfirm", TGridText::GridConfirmCaption, "Confirm", "t640"},
    {"VGridConfirm", TGridText::VGridConfirmCaption, "Confirm", "t697"},
    {"NavigatorDeleteQuestion", TGridText::NavigatorDeleteQuestion, "Delete record?", "t638"},
    {"VGridDeleteQuestion", TGridText::VGridDeleteQuestion, "Delete record?", "t696"},
    {"BuilderCancel", TGridText::BuilderDialogCancel, "Cancel", "t582"},
    {"VGridCancel", TGridText::VGridCancel, "Cancel", "t698"},
    {"RecursiveLevels", TGridText::GridRecursiveLevels, "You cannot create recursive levels",
     "t639"},
    {"NoData", TGridText::GridNoData, "<No data to display>", "t639"},
    {"NotEndsWith", TGridText::OperatorNotEndsWith, "does not end with", "t641"},
    {"VGridOk", TGridText::VGridOk, "OK", "t581"},
    {"FileFilter", TGridText::BuilderDialogFileFilter, "Filters (*.flt)|*.flt", "t584"},
    {"First", TGridText::HeaderSortAscending, "Sort Ascending", "t533"},
    {"Last", TGridText::VGridCategory, "&Category:", "t705"},
};

INSTANTIATE_TEST_SUITE_P(GridTexts, GridTextTest, ::testing::ValuesIn(kGridTextCases),
                         [](const ::testing::TestParamInfo<GridTextCase>& param) {
                           return std::string(param.param.name);
                         });

// Every text line of the shipped files is read, and the Russian ones are the ones used.
TEST(I18nRealFiles, LoadEveryLine) {
  struct Case {
    QString folder;
    const char* name;
    int id;
    const char* expected;
  };
  const QString console = QStringLiteral(ZRN_LANGUAGES_FOLDER);
  const QString installer = console + "/../../installer/languages";
  const Case cases[] = {
      {console + "/ru-RU", "camrelay_m", 846, "Предупреждение"},
      {console + "/ru-RU", "camrelay_m", 862, "Повт&орить"},
      {console + "/en-US", "camrelay_m", 846, "Warning"},
      {installer + "/ru-RU", "tablewright", 255, "Повт&орить"},
      {installer + "/en-US", "tablewright", 239, "Warning"},
  };
  for (const Case& c : cases) {
    const Ti18n t(c.name, c.folder, true);
    ASSERT_TRUE(t.Loaded()) << c.folder.toStdString();
    EXPECT_EQ(t.GetString(c.id), QString::fromUtf8(c.expected));
    QFile f(t.LibraryPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& line : f.readAll().split('\n')) {
      if (line.isEmpty() || line.startsWith('#')) continue;
      const int id = line.left(line.indexOf('\t')).toInt();
      EXPECT_GT(id, 0) << line.toStdString();
      if (id > 0) {
        EXPECT_NE(t.GetString(id), "no_res") << line.toStdString();
      }
    }
  }
}

}  // namespace
