#include "uStartup.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <deque>

#include "ScratchDatabase.h"
#include "TestRole.h"
#include "TestServer.h"
#include "ado/Connection.h"
#include "registry/RegKey.h"
#include "sealkit/Sealkit.h"
#include "testing/TempRoot.h"
#include "uBase.h"
#include "uClock.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uPrompter.h"
#include "ui18n.h"

namespace reg = platform::registry;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
QT_END_NAMESPACE

namespace {

// Answers the connection dialog from a list, as an operator would.
class TScriptedConnectionDialog : public TConnectionDialog {
 public:
  std::deque<std::optional<QString>> answers;
  int shown = 0;
  std::optional<QString> Edit(const QString&) override {
    ++shown;
    if (answers.empty()) return std::nullopt;
    const bool given = answers.front().has_value();
    const QString value = given ? *answers.front() : QString();
    answers.pop_front();
    if (!given) return std::nullopt;
    return value;
  }
};

class ConnectionLoopTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    database_ = std::make_unique<TScratchDatabase>("startup");
    ASSERT_TRUE(database_->ok());
  }
  static void TearDownTestSuite() { database_.reset(); }

 protected:
  void SetUp() override {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
    Glb::InitGlobals(dir_.filePath("console.exe"));
    setPrompter(&prompter_);
    good_ = database_->connectionString();
    noVersion_ = platform::testing::connectionFor("postgres");
  }
  void TearDown() override {
    setPrompter(nullptr);
    setI18n(nullptr);
  }
  void storeSealed(const QString& plain) {
    reg::RegKey k;
    ASSERT_EQ(k.create(reg::Hive::LocalMachine, TStartup::kMachineKey), reg::kErrorSuccess);
    auto sealed = platform::sealkit::encrypts(plain.toStdString());
    ASSERT_TRUE(sealed);
    ASSERT_EQ(k.setString("MONCONNECT", *sealed), reg::kErrorSuccess);
  }
  // The deciphered MONCONNECT, or "" when there is none.
  QString storedPlain() {
    reg::RegKey k;
    std::string v;
    if (k.open(reg::Hive::LocalMachine, TStartup::kMachineKey) != reg::kErrorSuccess ||
        k.queryString("MONCONNECT", v) != reg::kErrorSuccess)
      return "";
    EXPECT_EQ(v.rfind("SK1:", 0), 0u) << "never stored in clear";
    auto plain = platform::sealkit::decrypts(v);
    return plain ? QString::fromStdString(*plain) : QString("?");
  }

  static inline std::unique_ptr<TScratchDatabase> database_;
  platform::testing::TempRoot root_;
  QTemporaryDir dir_;
  TScriptedPrompter prompter_;
  TScriptedConnectionDialog dialog_;
  QString good_, noVersion_;
  const QString bad_ = "Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;User ID=sa;Connect Timeout=2";
};


TEST_F(ConnectionLoopTest, Cases) {
  enum Str { None, Good, Bad, NoVersion };
  struct Case {
    const char* name;
    Str stored;
    std::vector<TModalResult> answers;  // to the questions 832/833
    std::vector<Str> dialog;            // what the connection dialog gives
    bool connects;
    std::vector<int> boxes;             // texts of the boxes, in order (questions included)
    Str storedAfter;
  };
  const Case cases[] = {
      {"stored string works", Good, {}, {}, true, {}, Good},
      {"stored string fails, operator picks another", Bad,
       {TModalResult::Yes, TModalResult::No}, {Good}, true, {830, 832, 833}, Good},
      {"version query fails", NoVersion, {TModalResult::Yes, TModalResult::No}, {Good}, true,
       {831, 832, 833}, Good},
      {"operator declines", Bad, {TModalResult::No}, {}, false, {830, 832, 816}, Bad},
      {"nothing stored, default chosen", None, {TModalResult::Yes, TModalResult::Yes}, {}, true,
       {832, 833}, Good},
      {"nothing stored, declined", None, {TModalResult::No}, {}, false, {832, 816}, None},
      {"a new string that fails is not stored", Bad,
       {TModalResult::Yes, TModalResult::No, TModalResult::No}, {NoVersion}, false,
       {830, 832, 833, 831, 832, 816}, Bad},
      {"dialog cancelled, asked again", None,
       {TModalResult::Yes, TModalResult::No, TModalResult::Yes}, {None, Good}, true,
       {832, 833, 832}, Good},
  };
  auto text = [&](Str s) -> QString {
    switch (s) {
      case Good: return good_;
      case Bad: return bad_;
      case NoVersion: return noVersion_;
      default: return "";
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      reg::RegKey k;
      k.create(reg::Hive::LocalMachine, TStartup::kMachineKey);
      k.deleteValue("MONCONNECT");
      k.setString(TStartup::kDefaultConnectionValue, good_.toStdString());
    }
    if (c.stored != None) storeSealed(text(c.stored));
    prompter_.clear();
    for (TModalResult r : c.answers) prompter_.answerMessage(r);
    dialog_.answers.clear();
    for (Str s : c.dialog) dialog_.answers.push_back(s == None ? std::nullopt : std::optional(text(s)));

    TdmBase dm;
    TStartup startup(dm, dialog_);
    startup.ReadMachineSettings();
    EXPECT_EQ(startup.Connect(), c.connects);
    EXPECT_EQ(dm.IsOpen(), c.connects);
    // A text with placeholders (830 carries the server's message) is
    // compared up to its first placeholder.
    const QStringList shown = prompter_.messageTexts();
    ASSERT_EQ(shown.size(), static_cast<qsizetype>(c.boxes.size())) << shown.join(" | ").toStdString();
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      const QString want = Txt(c.boxes[i]);
      const qsizetype cut = want.indexOf('%');
      EXPECT_EQ(shown[i].left(cut), want.left(cut)) << "box " << i;
    }
    EXPECT_EQ(storedPlain(), text(c.storedAfter));
  }
}

TEST_F(ConnectionLoopTest, ChangingTheConnectionStoresItAndMarksTheLoader) {
  prompter_.answerMessage(TModalResult::Yes);  // 832
  prompter_.answerMessage(TModalResult::No);   // 833
  dialog_.answers.push_back(good_);
  TdmBase dm;
  TStartup startup(dm, dialog_);
  EXPECT_TRUE(startup.ChangeConnection());
  EXPECT_EQ(storedPlain(), good_);
  reg::RegKey loader;
  std::string check = "x";
  ASSERT_EQ(loader.open(reg::Hive::LocalMachine, TStartup::kLoaderKey), reg::kErrorSuccess);
  EXPECT_EQ(loader.queryString("MONCONNECTCHECK", check), reg::kErrorSuccess);
  EXPECT_EQ(check, "");
  EXPECT_EQ(prompter_.messageTexts().last(), Txt(834));
}

TEST_F(ConnectionLoopTest, MachineSettingsAndWhatStartUpDoesAfterConnecting) {
  storeSealed(good_);
  reg::RegKey halvo;
  ASSERT_EQ(halvo.create(reg::Hive::LocalMachine, TStartup::kHalvoKey), reg::kErrorSuccess);
  halvo.setString("FolderLog", "  C:\\Halvo ");
  TdmBase dm;
  TStartup startup(dm, dialog_);
  startup.ReadMachineSettings();
  EXPECT_EQ(Globals().HostFolder, "C:\\Halvo\\");
  EXPECT_EQ(Globals().ConnectionString, good_);
  ASSERT_TRUE(startup.Connect());
  startup.AfterConnect();
  EXPECT_EQ(Globals().OpenEndDate, QDateTime(QDate(3000, 1, 1), QTime(0, 0)));
  EXPECT_TRUE(prompter_.asked().empty()) << "a 1.1.5 database asks nothing";
}

struct IndexCase {
  const char* name;
  bool owner;           // the start's login owns the tables (the superuser)
  const char* missing;  // the index dropped before the start, or none
  bool writer;          // another connection holds a write open on atm_list
  bool reported;        // one log line names the missing index
};
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class StartIndexTest : public ConnectionLoopTest, public ::testing::WithParamInterface<IndexCase> {
 protected:
  void SetUp() override {
    ConnectionLoopTest::SetUp();
    setConsoleClock(&clock_);
    QString error;
    ASSERT_TRUE(admin_.open(good_, &error)) << error.toStdString();
  }
  void TearDown() override {
    setConsoleClock(nullptr);
    ConnectionLoopTest::TearDown();
  }
  bool present(const char* index) {
    QSqlQuery q(admin_.database());
    return q.exec(QString("select to_regclass('%1') is not null").arg(index)) && q.next() &&
           q.value(0).toBool();
  }
  // The lines of the fixed month's log that speak of indexes.
  QStringList indexLines() const {
    QFile f(dir_.filePath("console_3.log"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split("\r\n").filter("index", Qt::CaseInsensitive);
  }

  TFixedClock clock_{QDateTime(QDate(2026, 3, 14), QTime(9, 0))};
  platform::ado::Connection admin_;
};

// The start looks the indexes up and makes only the missing ones: one that
// is there costs no lock on its table and is not made again, so a login that
// does not own the tables logs nothing, and a start never waits behind an
// open write. An index that such a login cannot make is named once.
TEST_P(StartIndexTest, MakesOnlyTheMissingIndexes) {
  const IndexCase& c = GetParam();
  TTestRole role(good_);
  ASSERT_TRUE(role.ok());
  // Put back after each case as the script makes them.
  const QString tile =
      "create index if not exists atm_list_tile on atm_list (name, ac_id) include (id, bind, dead)";
  const QString watch =
      "create index if not exists fail_data_to_watch on fail_data (ac_id) where ds_id = 2";
  if (c.missing) {
    ASSERT_TRUE(admin_.execute(QString("drop index %1").arg(c.missing)));
  }
  platform::ado::Connection writer;
  ASSERT_TRUE(writer.open(good_));
  // The table lock every insert, update or delete holds to its end.
  if (c.writer) {
    ASSERT_TRUE(writer.execute("begin") &&
                writer.execute("lock table atm_list in row exclusive mode"));
  }
  storeSealed(c.owner ? good_ : role.connectionString());
  TdmBase dm;
  TStartup startup(dm, dialog_);
  startup.ReadMachineSettings();
  ASSERT_TRUE(startup.Connect());
  // A start that waited for the writer fails here with a lock time-out (and
  // logs it) rather than hanging the test.
  ASSERT_TRUE(dm.cBase().execute("set lock_timeout = '2s'"));
  startup.AfterConnect();
  const QStringList lines = indexLines();
  if (c.reported) {
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(c.missing)) << lines[0].toStdString();
  } else {
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
  }
  if (c.missing) {
    EXPECT_EQ(present(c.missing), c.owner);
  }
  dm.Close();
  if (c.writer) {
    EXPECT_TRUE(writer.execute("rollback"));
  }
  EXPECT_TRUE(admin_.execute(tile) && admin_.execute(watch));
}

INSTANTIATE_TEST_SUITE_P(
    Logins, StartIndexTest,
    ::testing::Values(IndexCase{"NotOwnerAllThereWriteOpen", false, nullptr, true, false},
                      IndexCase{"NotOwnerOneMissing", false, "fail_data_to_watch", false, true},
                      IndexCase{"OwnerAllThereWriteOpen", true, nullptr, true, false},
                      IndexCase{"OwnerOneMissing", true, "atm_list_tile", false, false}),
    [](const ::testing::TestParamInfo<IndexCase>& p) { return std::string(p.param.name); });

}  // namespace
