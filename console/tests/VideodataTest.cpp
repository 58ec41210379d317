// The video data window where the operator uses it, offscreen: opening it
// marks vanished files, watched and cancelled files stay hidden, and each
// action (double click, the pop-up menu's items, the cancel button) as an
// action and its effect; the journal's double click on an alarm with files
// to watch opens them.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ViewDatabase.h"
#include "WaitFor.h"
#include "grid/BandedView.h"
#include "registry/RegKey.h"
#include "relayprogram/RunRecord.h"
#include "testing/TempRoot.h"
#include "uAlarm.h"
#include "uFormat.h"
#include "uPrompter.h"
#include "uVideodata.h"
#include "uVideodataLogic.h"

namespace {

namespace fs = std::filesystem;
namespace pg = platform::grid;

// A double click as the operator's hand makes it: a click, then the second
// press that the system reports as a double click.
void doubleClick(QWidget* w, QPoint at) {
  QTest::mouseClick(w, Qt::LeftButton, {}, at);
  QTest::mouseDClick(w, Qt::LeftButton, {}, at);
}
namespace reg = platform::registry;
using platform::relayprogram::waitForRecord;

class VideodataWindow : public ViewDatabase {
 public:
  using ViewDatabase::exec;
  using ViewDatabase::scalar;
  void SetUp() override {
    ViewDatabase::SetUp();
    if (HasFatalFailure()) return;
    setPrompter(&prompter_);
    reg::RegKey halvo;
    ASSERT_EQ(halvo.create(reg::Hive::LocalMachine, "SOFTWARE\\ZelSoft\\HALVO\\HalvoService"),
              reg::kErrorSuccess);
    halvo.setString("ExportPath", "C:\\Export");
    halvo.setString("FolderLog", "C:\\Halvo");
    fs::create_directories(root_.path() / "c/Halvo/SYSTEM");
    fs::create_symlink(fs::path(ZRN_VIEWERS_FOLDER) / "picshow",
                       root_.path() / "c/Halvo/SYSTEM/picshow");
    fs::create_directories(root_.path() / "c/Export");
    exec("delete from data_status; insert into data_status (ds_id, name) values"
         " (1, 'waiting'), (2, 'available'), (5, 'watched'), (6, 'missing'), (7, 'cancelled')");
    exec("insert into atm_list (ac_id, name, terminal_id) values (1, 'Alpha', '00123456')");
    faa_ = alarm(1, 16, 0, -10, kOpen);
    present_ = file("present.jpg", 2);
    second_ = file("second.jpg", 2);
    gone_ = file("gone.jpg", 2);
    waiting_ = file("waiting.jpg", 1);
    watched_ = file("seen.jpg", 5);
    for (const char* name : {"present.jpg", "second.jpg", "seen.jpg"})
      std::ofstream(root_.path() / "c/Export" / name) << "x";
  }
  void TearDown() override {
    exec("drop trigger if exists refuse_watch on fail_data");
    setPrompter(nullptr);
    ViewDatabase::TearDown();
  }
  int file(const QString& name, int ds) {
    return scalar(QString("insert into fail_data (faa_id, ac_id, cam_id, cam_time, data_type, path,"
                          " ds_id) values (%1, 1, 2, localtimestamp, 0, %2, %3) returning fd_id")
                      .arg(faa_)
                      .arg(Glb::QuotedSQL("C:\\Export\\" + name))
                      .arg(ds))
        .toInt();
  }
  int status(int fd) {
    return scalar("select ds_id from fail_data where fd_id = " + QString::number(fd)).toInt();
  }
  std::unique_ptr<TfVideodata> window() {
    auto w = std::make_unique<TfVideodata>(dm_, 1);
    w->setWindowFlag(Qt::Window);
    w->resize(800, 400);
    w->show();
    EXPECT_TRUE(waitFor([&] { return w->isVisible() && !w->InitPending(); }));
    return w;
  }
  // Focuses the row of a file, as a click on it does.
  void focus(TfVideodata& w, int fd) {
    const int record = w.logic().qRef().locate({fd});
    ASSERT_GE(record, 0);
    w.logic().gv().focusRecord(record);
    w.gv()->sync();
    w.logic().qRef().setCurrent(record);
    w.updateActions();
  }
  // A click on the first alarm's group row, as the operator's hand makes it.
  void clickGroupRow(TfVideodata& w) {
    const pg::BandedModel& m = w.logic().gv();
    int row = 0;
    while (row < m.rowCount() && m.row(row).kind != pg::BandedModel::Row::Group) ++row;
    EXPECT_LT(row, m.rowCount());
    const QRect cell = w.gv()->visualRect(w.gv()->model()->index(row, 0));
    QTest::mouseClick(w.gv()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(m.focusedRow(), row);
  }
  std::vector<int> shown(TfVideodata& w) {
    std::vector<int> out;
    for (int r : w.logic().gv().filteredRecords())
      out.push_back(w.logic().qRef().originalValue(r, "fd_id").toInt());
    std::sort(out.begin(), out.end());
    return out;
  }

  platform::testing::TempRoot root_;
  TScriptedPrompter prompter_;
  int faa_ = 0, present_ = 0, second_ = 0, gone_ = 0, waiting_ = 0, watched_ = 0;
};

TEST_F(VideodataWindow, OpeningMarksVanishedFilesAndHidesWatchedOnes) {
  const auto w = window();
  EXPECT_EQ(status(gone_), TVideodataLogic::kMissing);
  EXPECT_EQ(status(present_), 2);
  EXPECT_EQ(shown(*w), (std::vector<int>{present_, second_, gone_, waiting_}));
  EXPECT_TRUE(w->windowTitle().contains("Alpha"));
}

TEST_F(VideodataWindow, TheNewestAlarmsFilesComeFirst) {
  faa_ = alarm(1, 16, 0, -1, kOpen);
  file("newer.jpg", 2);
  std::ofstream(root_.path() / "c/Export/newer.jpg") << "x";
  const auto w = window();
  const pg::BandedModel& m = w->logic().gv();
  std::vector<QDateTime> groups;
  for (int r = 0; r < m.rowCount(); ++r)
    if (m.row(r).kind == pg::BandedModel::Row::Group) {
      const int first = m.filteredRecords()[size_t(m.row(r).from)];
      groups.push_back(w->logic().qRef().originalValue(first, "fail_date").toDateTime());
    }
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_GT(groups[0], groups[1]);
}

struct TVideoAction {
  const char* name;
  std::function<void(VideodataWindow&, TfVideodata&)> action;
  std::function<void(VideodataWindow&, TfVideodata&)> effect;
};

void PrintTo(const TVideoAction& c, std::ostream* os) { *os << c.name; }

class VideodataActions : public VideodataWindow,
                         public ::testing::WithParamInterface<TVideoAction> {};

TEST_P(VideodataActions, HaveTheirEffect) {
  const auto w = window();
  GetParam().action(*this, *w);
  QCoreApplication::processEvents();
  GetParam().effect(*this, *w);
}

const TVideoAction kVideoActions[] = {
    {"ADoubleClickOpensTheFileAndMarksItWatched",
     [](VideodataWindow& t, TfVideodata& w) {
       t.focus(w, t.second_);
       const QRect cell = w.gv()->visualRect(w.gv()->currentIndex());
       doubleClick(w.gv()->viewport(), cell.center());
     },
     [](VideodataWindow& t, TfVideodata& w) {
       EXPECT_TRUE(waitForRecord("picshow", "started [C:\\Export\\second.jpg]", 10000));
       EXPECT_EQ(t.status(t.second_), TVideodataLogic::kWatched);
       EXPECT_EQ(t.status(t.present_), 2);
       // Still shown until the list is filtered anew.
       EXPECT_EQ(w.logic().qRef().recordCount(), 5);
     }},
    {"AMarkThatFailsIsShownAndTheNextFileStillOpens",
     [](VideodataWindow& t, TfVideodata& w) {
       t.exec("create or replace function refuse_watch() returns trigger language plpgsql as"
              " $$ begin if new.fd_id = " + QString::number(t.present_) +
              " then raise exception 'refused'; end if; return new; end $$;"
              "create trigger refuse_watch before update on fail_data for each row"
              " execute function refuse_watch()");
       t.focus(w, t.present_);
       w.findChild<QAction*>("actWatchAll")->trigger();
     },
     [](VideodataWindow& t, TfVideodata&) {
       const QStringList shown = t.prompter_.messageTexts();
       ASSERT_EQ(shown.size(), 1) << shown.join("; ").toStdString();
       EXPECT_TRUE(shown[0].startsWith(FormatText(Txt(190), {"TfVideodata.SetWatched", ""})))
           << shown[0].toStdString();
       EXPECT_TRUE(waitForRecord("picshow", "started [C:\\Export\\second.jpg]", 10000));
       EXPECT_EQ(t.status(t.present_), 2);
       EXPECT_EQ(t.status(t.second_), TVideodataLogic::kWatched);
     }},
    {"AViewerThatDoesNotStartGivesNoMessage",
     [](VideodataWindow& t, TfVideodata& w) {
       fs::remove(t.root_.path() / "c/Halvo/SYSTEM/picshow");
       t.focus(w, t.present_);
       w.findChild<QAction*>("actWatch")->trigger();
     },
     [](VideodataWindow& t, TfVideodata&) {
       EXPECT_TRUE(t.prompter_.messageTexts().isEmpty());
       EXPECT_EQ(t.status(t.present_), 2);
     }},
    {"WatchAllOpensEveryAvailableFileOfTheAlarm",
     [](VideodataWindow& t, TfVideodata& w) {
       t.focus(w, t.present_);
       w.findChild<QAction*>("actWatchAll")->trigger();
     },
     [](VideodataWindow& t, TfVideodata&) {
       EXPECT_TRUE(waitForRecord("picshow", "started [C:\\Export\\present.jpg]", 10000));
       EXPECT_TRUE(waitForRecord("picshow", "started [C:\\Export\\second.jpg]", 10000));
       EXPECT_EQ(t.status(t.present_), TVideodataLogic::kWatched);
       EXPECT_EQ(t.status(t.second_), TVideodataLogic::kWatched);
       EXPECT_EQ(t.status(t.gone_), TVideodataLogic::kMissing);
     }},
    {"CancelIsOfferedOnlyForAFileNotYetExported",
     [](VideodataWindow& t, TfVideodata& w) {
       t.focus(w, t.present_);
       EXPECT_FALSE(w.findChild<QAction*>("actCancel")->isEnabled());
       t.focus(w, t.waiting_);
       EXPECT_FALSE(w.findChild<QAction*>("actWatch")->isEnabled());
       w.findChild<QAction*>("actCancel")->trigger();
     },
     [](VideodataWindow& t, TfVideodata&) {
       EXPECT_EQ(t.status(t.waiting_), TVideodataLogic::kCancelled);
     }},
    {"ARightClickOpensTheMenu",
     [](VideodataWindow& t, TfVideodata& w) {
       t.focus(w, t.present_);
       const QRect cell = w.gv()->visualRect(w.gv()->currentIndex());
       QTest::mouseClick(w.gv()->viewport(), Qt::RightButton, {}, cell.center());
     },
     [](VideodataWindow&, TfVideodata& w) {
       auto* menu = w.findChild<QMenu*>("pupGrid");
       EXPECT_TRUE(waitFor([&] { return menu->isVisible(); }));
       EXPECT_TRUE(menu->actions().at(1)->isEnabled());  // two files to watch
       menu->hide();
     }},
    {"OnAGroupRowNoActionActsOnTheFileFocusedBefore",
     [](VideodataWindow& t, TfVideodata& w) {
       t.focus(w, t.waiting_);
       t.clickGroupRow(w);
       w.findChild<QToolButton*>("btCancel")->click();
     },
     [](VideodataWindow& t, TfVideodata& w) {
       for (const char* name : {"actCancel", "actWatch", "actWatchAll"})
         EXPECT_FALSE(w.findChild<QAction*>(name)->isEnabled()) << name;
       EXPECT_EQ(t.status(t.waiting_), 1);
     }},
    {"WatchAllIsOfferedOnAMissingFileOfAnAlarmWithTwoAvailable",
     [](VideodataWindow& t, TfVideodata& w) {
       t.focus(w, t.gone_);
       EXPECT_FALSE(w.findChild<QAction*>("actWatch")->isEnabled());
       w.findChild<QAction*>("actWatchAll")->trigger();
     },
     [](VideodataWindow& t, TfVideodata&) {
       EXPECT_TRUE(waitForRecord("picshow", "started [C:\\Export\\second.jpg]", 10000));
       EXPECT_EQ(t.status(t.present_), TVideodataLogic::kWatched);
       EXPECT_EQ(t.status(t.second_), TVideodataLogic::kWatched);
       EXPECT_EQ(t.status(t.gone_), TVideodataLogic::kMissing);
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, VideodataActions, ::testing::ValuesIn(kVideoActions),
                         [](const ::testing::TestParamInfo<TVideoAction>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(VideodataWindow, TheJournalsDoubleClickOnAnAlarmWithFilesOpensThem) {
  TfAlarm j(dm_);
  j.setWindowFlag(Qt::Window);
  j.resize(900, 400);
  ASSERT_TRUE(j.SetupForObject(1, at(-60), "c_id=16"));
  j.show();
  ASSERT_TRUE(waitFor([&] { return j.isVisible(); }));
  const QRect cell = j.gv()->visualRect(j.gv()->currentIndex());
  doubleClick(j.gv()->viewport(), cell.center());
  EXPECT_TRUE(waitForRecord("picshow", "started [C:\\Export\\present.jpg]", 10000));
  EXPECT_EQ(status(present_), TVideodataLogic::kWatched);
  EXPECT_EQ(status(second_), TVideodataLogic::kWatched);
  // The row no longer has files to watch.
  EXPECT_EQ(j.logic().qRef().originalValue(j.logic().qRef().current(), "hasToWatch").toInt(), 0);
}

}  // namespace
