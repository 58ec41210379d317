/*
 * Checks the helpers for logging, durations, SQL texts, strings and files. The log tests share a
 * fixture that points the program at a scratch folder and installs a fixed clock and a scripted
 * prompter, so file names, time stamps and message boxes can be compared exactly. Clock and
 * prompter are process-wide, so whoever sets one must take it back before the object goes away.
 * The remaining tests call the helpers directly and set up just what they need.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <thread>

#include "testing/TempRoot.h"
#include "uClock.h"
#include "uGlobal.h"
#include "uProc.h"
#include "uPrompter.h"

namespace {

// A program in a scratch folder, the clock set, and a scripted prompter.
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The program path decides both the folder and the name of the log: console.exe writes
    // console_7.log in July.
    Glb::InitGlobals(dir_.filePath("console.exe"));
    setConsoleClock(&clock_);
    setPrompter(&prompter_);
  }
  // The global pointers refer to members of this fixture, so they are cleared while those members
  // still exist.
  void TearDown() override {
    setConsoleClock(nullptr);
    setPrompter(nullptr);
  }
  // A missing file reads as an empty string, so comparing with the expected text also covers a log
  // that was not written.
  QString read(const QString& name) {
    QFile f(dir_.filePath(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  void touch(const QString& name) {
    QFile f(dir_.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }

  platform::testing::TempRoot root_;
  QTemporaryDir dir_;
  TFixedClock clock_{QDateTime(QDate(2026, 7, 3), QTime(14, 5, 9, 42))};
  TScriptedPrompter prompter_;
};

TEST_F(LogFileTest, LinesHaveTheMonthFileAndTheExactFormat) {
  Glb::WriteLog("Application start. ", 0);
  // The clock stands still unless told otherwise; this step turns the stamp from 042 into 043.
  clock_.advanceMs(1);
  Glb::WriteLog("Сбой «связи»", 1);
  EXPECT_EQ(read("console_7.log"),
            QString("07-03 14:05:09:042\tApplication start. \r\n"
                    "07-03 14:05:09:043\tFail\tСбой «связи»\r\n"));
}

TEST_F(LogFileTest, ANewMonthRemovesTheLogsOfTwoToSevenMonthsBefore) {
  for (int m = 1; m <= 12; ++m) {
    // The clean-up is set off by creating the month's log, so July's file must be absent. Counting
    // back from July, two to seven months before are 5, 4, 3, 2, 1 and 12, while June and August
    // to November stay.
    if (m != 7) touch(QString("console_%1.log").arg(m));  // no July file yet
    touch(QString("console_L_%1.log").arg(m));
  }
  Glb::WriteLog("first line of July");
  for (int m : {5, 4, 3, 2, 1, 12}) {
    EXPECT_FALSE(QFile::exists(dir_.filePath(QString("console_%1.log").arg(m)))) << m;
    EXPECT_FALSE(QFile::exists(dir_.filePath(QString("console_L_%1.log").arg(m)))) << m;
  }
  for (int m : {6, 8, 9, 10, 11}) {
    EXPECT_TRUE(QFile::exists(dir_.filePath(QString("console_%1.log").arg(m)))) << m;
    EXPECT_TRUE(QFile::exists(dir_.filePath(QString("console_L_%1.log").arg(m)))) << m;
  }
  // The next line of the month goes to an existing file and removes nothing.
  touch("console_5.log");
  Glb::WriteLog("second line");
  EXPECT_TRUE(QFile::exists(dir_.filePath("console_5.log")));
}

TEST_F(LogFileTest, TwoThreadsWriteWholeLines) {
  const int perThread = 300;
  auto writer = [](QString tag) {
    // The 300 has to equal perThread, on which the line count below is based.
    for (int i = 0; i < 300; ++i) Glb::WriteLog(tag + QString(40, 'x') + QString::number(i));
  };
  std::thread a(writer, QString("A")), b(writer, QString("B"));
  a.join();
  b.join();
  const QStringList lines = read("console_7.log").split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2 * perThread);
  for (const QString& line : lines) {
    ASSERT_TRUE(line.startsWith("07-03 14:05:09:042\t")) << line.toStdString();
    // The stamp "07-03 14:05:09:042" has 18 characters and the TAB makes 19. What follows must be
    // one tag and forty x; text mixed in from the other thread would break that pattern.
    const QString text = line.mid(19);
    EXPECT_TRUE((text.startsWith('A') || text.startsWith('B')) &&
                text.mid(1, 40) == QString(40, 'x'))
        << line.toStdString();
  }
}

TEST_F(LogFileTest, AnUnwritableLogLeavesAnErrFileAndAnAlert) {
  // A folder in the log file's place cannot be opened for writing.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("console_7.log"));
  Glb::WriteLog("the text");
  // The name is the clock's date and time down to the millisecond.
  const QString err = read("20260703_140509042.err");
  EXPECT_TRUE(err.startsWith("Fail while write to log:")) << err.toStdString();
  EXPECT_TRUE(err.contains("\r\nText: the text")) << err.toStdString();
  EXPECT_TRUE(QDir(root_.path() / "eventlog").exists()) << "the alert goes to the event log";
  EXPECT_TRUE(prompter_.asked().empty()) << "writing the log never asks";
}

TEST_F(LogFileTest, ShowFailLogsAFailureAndShowsAnErrorBox) {
  Glb::ShowFail("plохо");
  EXPECT_TRUE(read("console_7.log").contains("\tFail\tplохо\r\n"));
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].kind, TMsgKind::Error);
  LogAndShowError("second");
  // The text follows the stamp directly: unlike ShowFail(), LogAndShowError() writes no "Fail"
  // column.
  EXPECT_TRUE(read("console_7.log").contains(":042\tsecond\r\n"));
  EXPECT_EQ(prompter_.messageTexts(), (QStringList{"plохо", "second"}));
}

TEST(Durations, TextAndBack) {
  struct Case {
    const char* text;
    double days;
  };
  // Text without a colon counts as days, and of "1 5" the last number is taken, giving 5. Blanks
  // around the text do not matter.
  const Case toDays[] = {
      {"1 02:00:00", 1 + 2.0 / 24}, {"3", 3},           {"02:30:00", 2.5 / 24},
      {"", 0},                      {"  2  ", 2},       {"1 5", 5},
      {"0 00:00:01", 1 / 86400.0},  {"10 23:59:59", 10 + 86399 / 86400.0},
  };
  for (const Case& c : toDays) EXPECT_NEAR(Glb::StrToDuration(c.text), c.days, 1e-9) << c.text;

  const Case toText[] = {{"1 12:00:00", 1.5}, {"2 03:04:05", 2 + (3 * 3600 + 4 * 60 + 5) / 86400.0},
                         {"0 00:00:00", 0},   {"0 12:00:00", 0.5}};
  for (const Case& c : toText) EXPECT_EQ(Glb::DurationToStr(c.days), c.text) << c.days;
}

TEST(Durations, LettersShowTheErrorTextAndGiveZero) {
  platform::testing::TempRoot root;
  QTemporaryDir dir;
  Glb::InitGlobals(dir.filePath("console.exe"));
  TScriptedPrompter p;
  setPrompter(&p);
  EXPECT_EQ(Glb::StrToDuration("abc"), 0);
  EXPECT_EQ(Glb::StrToDuration("1 xx:00"), 0);
  // p is a local object, so the global pointer is cleared before it ends.
  setPrompter(nullptr);
  EXPECT_EQ(p.messageTexts().size(), 2);
}

TEST(SqlTexts, DatesAreTwentyFourHourWhateverTheLocale) {
  const QDateTime t(QDate(2026, 1, 5), QTime(23, 7, 9));
  // A locale with a twelve-hour clock would turn 23 into 11 if the SQL texts followed it.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(Glb::SQLDateTime(t), "20260105 23:07:09");
  EXPECT_EQ(Glb::DateTimeToSQL(t), "20260105 23:07:09");
  EXPECT_EQ(CPr::SQLDate(t), "20260105 00:00:00");
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(Glb::EscapeQuotes("a''b'"), "a''''b''");
  EXPECT_EQ(Glb::QuotedSQL("O'Брайен"), "'O''Брайен'");
}

TEST(TextHelpers, SplitHexReplaceAndGuid) {
  QString text = "a;b;c", token;
  CPr::SplitFirst(text, ";", token);
  EXPECT_EQ(token, "a");
  // The part before the separator moves to token and the rest stays in text. Without a separator
  // the whole text moves and text ends up empty.
  EXPECT_EQ(text, "b;c");
  text = "abc";
  CPr::SplitFirst(text, ";", token);
  EXPECT_EQ(token, "abc");
  EXPECT_EQ(text, "");
  EXPECT_EQ(CPr::HexToStr("414a6b"), "AJk");
  // The invalid digit Z counts as 0, so "4Z" gives the character 0x40.
  EXPECT_EQ(CPr::HexToStr("4Z"), QString(QChar(0x40)));
  EXPECT_EQ(CPr::ReplaceText("One one ONE", "one", "2"), "2 2 2");
  EXPECT_EQ(CPr::CommaToDot("1,5"), "1.5");
  const QString guid = Glb::NewGUIDText();
  EXPECT_EQ(guid.size(), 32);
  EXPECT_NE(guid, Glb::NewGUIDText());
  EXPECT_TRUE(CPr::NewGUIDText(false).startsWith('{'));
}

TEST(FileHelpers, SaveCreatesTheFolderAndLoadReadsItBack) {
  platform::testing::TempRoot root;
  QString error;
  ASSERT_TRUE(CPr::SaveStringToFile("c:\\Requests\\New\\rs1.bca", "CRTDATE\tID\r\n", error))
      << error.toStdString();
  QString text;
  // The path differs from the saved one in case alone and must still find the file, as on Windows.
  ASSERT_TRUE(CPr::LoadFileToString("C:\\REQUESTS\\new\\RS1.bca", text, error));
  EXPECT_EQ(text, "CRTDATE\tID\r\n");
  EXPECT_FALSE(CPr::LoadFileToString("c:\\Requests\\missing.bca", text, error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
