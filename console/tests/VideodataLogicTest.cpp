// The alarm pictures and clips against a console database and a stand-in
// machine: where a file is looked for (as a table of folder fixtures), when
// it counts as missing, which viewer opens it (stand-in viewers record how
// they were started) and the states that watching and cancelling leave.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "ViewDatabase.h"
#include "registry/RegKey.h"
#include "relayprogram/RunRecord.h"
#include "testing/TempRoot.h"
#include "uVideodataLogic.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using platform::relayprogram::readRecord;
using platform::relayprogram::waitForRecord;

const QDateTime kCamTime(QDate(2007, 3, 5), QTime(14, 7, 9, 123));
constexpr const char* kName = "00123456_2_050307_140709123";
constexpr int kPatienceMs = 10000;

class VideodataTest : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    if (HasFatalFailure()) return;
    reg::RegKey halvo, veltrane;
    ASSERT_EQ(halvo.create(reg::Hive::LocalMachine, "SOFTWARE\\ZelSoft\\HALVO\\HalvoService"),
              reg::kErrorSuccess);
    halvo.setString("ExportPath", "C:\\Export");
    halvo.setString("FolderLog", "C:\\Halvo");
    ASSERT_EQ(veltrane.create(reg::Hive::LocalMachine, "SOFTWARE\\Kavrel\\Veltrane"),
              reg::kErrorSuccess);
    veltrane.setString("InstallPath", "C:\\Veltrane\\");
    viewer("picshow", "c/Halvo/SYSTEM");
    viewer("wmplayer", "c/Program Files/Windows Media Player");
    viewer("Brimo_player", "c/Veltrane/Tools");
    exec("insert into atm_list (ac_id, name, terminal_id) values (1, 'Alpha', '00123456')");
    faa_ = alarm(1, 16, 0, -10, kOpen);
  }
  void viewer(const char* name, const char* folder) {
    fs::create_directories(root_.path() / folder);
    fs::create_symlink(fs::path(ZRN_VIEWERS_FOLDER) / name, root_.path() / folder / name);
  }
  // A file of the alarm with the given status, type and stored path.
  int file(int dataType, const QString& path = QString(), int ds = 2, double minutes = 0) {
    QSqlQuery q(dm_.cBase().database());
    q.prepare("insert into fail_data (faa_id, ac_id, cam_id, cam_time, data_type, path, ds_id)"
              " values (:faa, 1, 2, :t, :type, :path, :ds) returning fd_id");
    q.bindValue(":faa", faa_);
    q.bindValue(":t", kCamTime.addMSecs(qint64(minutes * 60000)));
    q.bindValue(":type", dataType);
    q.bindValue(":path", path.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : path);
    q.bindValue(":ds", ds);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    return q.next() ? q.value(0).toInt() : 0;
  }
  fs::path native(const std::string& relative) { return root_.path() / "c" / "Export" / relative; }
  void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  int status(int fd) {
    return scalar("select ds_id from fail_data where fd_id = " + QString::number(fd)).toInt();
  }
  bool watched(int fd) {
    return !scalar("select watched from fail_data where fd_id = " + QString::number(fd)).isNull();
  }
  std::unique_ptr<TVideodataLogic> logic() {
    auto l = std::make_unique<TVideodataLogic>(dm_, 1);
    l->PauseMs = 0;
    return l;
  }

  platform::testing::TempRoot root_;
  int faa_ = 0;
};

// One folder fixture: what lies on disk and where the file is looked for.
struct TLookupCase {
  const char* name;
  int dataType;
  QString storedPath;
  std::string made;  // under C:\Export, native form; empty: nothing
  enum { File, Pipe, Folder } kind;
  QString path;  // the path found
  bool missing;
};

void PrintTo(const TLookupCase& c, std::ostream* os) { *os << c.name; }

class VideodataLookup : public VideodataTest, public ::testing::WithParamInterface<TLookupCase> {};

TEST_P(VideodataLookup, FindsTheFileAndMarksItMissingOnlyWhenItIsNotThere) {
  const TLookupCase& c = GetParam();
  if (!c.made.empty()) {
    const fs::path p = native(c.made);
    fs::create_directories(p.parent_path());
    if (c.kind == TLookupCase::File) touch(p);
    if (c.kind == TLookupCase::Pipe) {
      ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
    }
    if (c.kind == TLookupCase::Folder) fs::create_directories(p);
  }
  const int fd = file(c.dataType, c.storedPath);
  auto l = logic();
  const std::vector<TAlarmFile> files = l->GetAlarmFiles(fd);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, c.path);
  EXPECT_EQ(scalar("select path from fail_data").toString(), c.path);
  EXPECT_EQ(l->MarkMissingFiles(), c.missing ? 1 : 0);
  EXPECT_EQ(status(fd), c.missing ? TVideodataLogic::kMissing : 2);
}

const TLookupCase kLookups[] = {
    {"APictureInItsMonthFolder", 0, {}, std::string("ALARM/03_2007/") + kName + ".jpg",
     TLookupCase::File, QString("C:\\Export\\ALARM\\03_2007\\") + kName + ".jpg", false},
    {"AClipWithItsAviFile", 1, {}, std::string("AVI_ALR/03_2007/") + kName + ".avi",
     TLookupCase::File, QString("C:\\Export\\AVI_ALR\\03_2007\\") + kName + ".avi", false},
    {"AClipInThePlatformsFormat", 1, {}, std::string("AVI_ALR/03_2007/") + kName,
     TLookupCase::File, QString("C:\\Export\\AVI_ALR\\03_2007\\") + kName, false},
    {"AMissingPicture", 0, {}, {}, TLookupCase::File,
     QString("C:\\Export\\ALARM\\03_2007\\") + kName + ".jpg", true},
    {"APipeInItsPlaceIsThereAndNotOpened", 0, {}, std::string("ALARM/03_2007/") + kName + ".jpg",
     TLookupCase::Pipe, QString("C:\\Export\\ALARM\\03_2007\\") + kName + ".jpg", false},
    {"AnAviPipeIsNoClipFile", 1, {}, std::string("AVI_ALR/03_2007/") + kName + ".avi",
     TLookupCase::Pipe, QString("C:\\Export\\AVI_ALR\\03_2007\\") + kName, true},
    {"AFolderInItsPlace", 0, {}, std::string("ALARM/03_2007/") + kName + ".jpg",
     TLookupCase::Folder, QString("C:\\Export\\ALARM\\03_2007\\") + kName + ".jpg", false},
    {"AStoredPathIsNeverRebuilt", 0, "C:\\Export\\Old's\\x.jpg", "Old's/x.jpg", TLookupCase::File,
     "C:\\Export\\Old's\\x.jpg", false},
    {"AStoredPathThatVanished", 0, "C:\\Export\\gone.jpg", {}, TLookupCase::File,
     "C:\\Export\\gone.jpg", true},
};

INSTANTIATE_TEST_SUITE_P(Folders, VideodataLookup, ::testing::ValuesIn(kLookups),
                         [](const ::testing::TestParamInfo<TLookupCase>& p) { return std::string(p.param.name); });

TEST_F(VideodataTest, AnExportFolderWithAnApostropheIsStoredIntact) {
  reg::RegKey halvo;
  ASSERT_EQ(halvo.create(reg::Hive::LocalMachine, "SOFTWARE\\ZelSoft\\HALVO\\HalvoService"),
            reg::kErrorSuccess);
  halvo.setString("ExportPath", "C:\\O'Brien\\Export\\");
  const int fd = file(0);
  auto l = logic();
  ASSERT_EQ(l->GetAlarmFiles(fd).size(), 1u);
  EXPECT_EQ(scalar("select path from fail_data").toString(),
            QString("C:\\O'Brien\\Export\\ALARM\\03_2007\\") + kName + ".jpg");
}

TEST_F(VideodataTest, EachFileOfAnAlarmOpensInTheViewerOfItsOwnType) {
  const int jpg1 = file(0, {}, 2, 0);
  const int jpg2 = file(0, "C:\\Export\\second picture.jpg", 2, 1);
  const int avi = file(1, "C:\\Export\\clip.avi", 2, 2);
  const int own = file(1, "C:\\Export\\clip", 5, 3);
  const int cancelled = file(0, "C:\\Export\\not this.jpg", 7, 4);
  auto l = logic();
  QStringList failures;
  EXPECT_EQ(l->Watch(jpg1, true, &failures), 4) << failures.join("; ").toStdString();
  ASSERT_TRUE(waitForRecord("picshow", "started [C:\\Export\\second picture.jpg]", kPatienceMs));
  ASSERT_TRUE(waitForRecord("wmplayer", "started [C:\\Export\\clip.avi]", kPatienceMs));
  ASSERT_TRUE(waitForRecord("Brimo_player",
                            "started [--source] [C:\\Export\\clip] [--topmost] [1] [--single] [1]"
                            " [--time] [1970-01-01 00:00:00]",
                            kPatienceMs));
  ASSERT_TRUE(waitForRecord(
      "picshow", "started [C:\\Export\\ALARM\\03_2007\\" + std::string(kName) + ".jpg]",
      kPatienceMs));
  EXPECT_EQ(readRecord("picshow").size(), 2u);
  EXPECT_EQ(readRecord("wmplayer").size(), 1u);
  EXPECT_EQ(readRecord("Brimo_player").size(), 1u);
  for (int fd : {jpg1, jpg2, avi}) {
    EXPECT_EQ(status(fd), TVideodataLogic::kWatched) << fd;
    EXPECT_TRUE(watched(fd)) << fd;
  }
  EXPECT_EQ(status(own), TVideodataLogic::kWatched);
  EXPECT_EQ(status(cancelled), TVideodataLogic::kCancelled);
}

// Of an object that atm_list holds twice each file is watched once, its path
// built with the terminal of the lowest id.
TEST_F(VideodataTest, AnObjectListedTwiceOpensEachFileOnceUnderTheTerminalOfTheLowestId) {
  exec("delete from atm_list");
  listedTwice(1, "Alpha", "Aaron", "00123456", "99999999");
  const int jpg = file(0);
  const int avi = file(1, "C:\\Export\\clip.avi", 2, 1);
  auto l = logic();
  const std::vector<TAlarmFile> files = l->GetAlarmFiles(jpg);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].fdId, jpg);
  EXPECT_EQ(files[0].path, QString("C:\\Export\\ALARM\\03_2007\\") + kName + ".jpg");
  EXPECT_EQ(files[1].fdId, avi);
  QStringList failures;
  EXPECT_EQ(l->Watch(jpg, true, &failures), 2) << failures.join("; ").toStdString();
  ASSERT_TRUE(waitForRecord(
      "picshow", "started [C:\\Export\\ALARM\\03_2007\\" + std::string(kName) + ".jpg]",
      kPatienceMs));
  ASSERT_TRUE(waitForRecord("wmplayer", "started [C:\\Export\\clip.avi]", kPatienceMs));
  EXPECT_EQ(readRecord("picshow").size(), 1u);
  EXPECT_EQ(readRecord("wmplayer").size(), 1u);
}

TEST_F(VideodataTest, OneFileAloneOpensOnlyThatFile) {
  file(0, "C:\\Export\\a.jpg", 2, 0);
  const int second = file(0, "C:\\Export\\b.jpg", 2, 1);
  auto l = logic();
  EXPECT_EQ(l->Watch(second, false), 1);
  ASSERT_TRUE(waitForRecord("picshow", "started [C:\\Export\\b.jpg]", kPatienceMs));
  EXPECT_EQ(readRecord("picshow").size(), 1u);
  EXPECT_EQ(scalar("select count(*) from fail_data where ds_id = 5").toInt(), 1);
}

TEST_F(VideodataTest, AFileWhoseViewerDidNotStartStaysToWatch) {
  fs::remove(root_.path() / "c/Halvo/SYSTEM/picshow");
  const int jpg = file(0, "C:\\Export\\a.jpg");
  const int avi = file(1, "C:\\Export\\b.avi", 2, 1);
  auto l = logic();
  QStringList failures;
  EXPECT_EQ(l->Watch(jpg, true, &failures), 1);
  EXPECT_EQ(failures.size(), 1);
  EXPECT_EQ(status(jpg), 2);
  EXPECT_FALSE(watched(jpg));
  EXPECT_EQ(status(avi), TVideodataLogic::kWatched);
}

TEST_F(VideodataTest, OnlyFilesNotYetExportedCanBeCancelled) {
  const int waiting = file(0, "C:\\Export\\a.jpg", 1);
  const int available = file(0, "C:\\Export\\b.jpg", 2);
  auto l = logic();
  QString error;
  ASSERT_TRUE(l->SetCancelled(waiting, &error)) << error.toStdString();
  ASSERT_TRUE(l->SetCancelled(available, &error)) << error.toStdString();
  EXPECT_EQ(status(waiting), TVideodataLogic::kCancelled);
  EXPECT_EQ(status(available), 2);
}

TEST_F(VideodataTest, TheFirstFileOfAnAlarmAndTheCaption) {
  auto l = logic();
  EXPECT_EQ(l->FirstFileOfAlarm(faa_), 0);
  const int first = file(0, "C:\\Export\\a.jpg");
  file(0, "C:\\Export\\b.jpg");
  EXPECT_EQ(l->FirstFileOfAlarm(faa_), first);
  EXPECT_TRUE(l->Caption().contains("Alpha"));
  EXPECT_TRUE(l->Caption().contains("00123456"));
}

}  // namespace
