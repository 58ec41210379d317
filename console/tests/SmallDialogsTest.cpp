// The legend, the about box, the date-range dialog and the date-condition
// frame, as the operator uses them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "TestForms.h"
#include "ToolBarItems.h"
#include "ViewDatabase.h"
#include "uAbout.h"
#include "uDateDlgEx.h"
#include "uDateFilter.h"
#include "uDateTimeDlg.h"
#include "uClock.h"
#include "uFormat.h"
#include "uLegend.h"

namespace {

TEST(LegendTest, ItemsAndTheStatusCodes) {
  setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
  TfLegend legend;
  EXPECT_EQ(legend.windowTitle(), Txt(154));
  legend.AddItem("Связь", Qt::darkGreen);
  ASSERT_EQ(legend.lbClient()->count(), 1);
  EXPECT_EQ(legend.lbClient()->item(0)->data(Qt::BackgroundRole).value<QColor>(),
            QColor(Qt::darkGreen));
  ASSERT_EQ(legend.lvStatus()->topLevelItemCount(), 2);
  EXPECT_EQ(legend.lvStatus()->topLevelItem(0)->text(1), Txt(863));
  EXPECT_EQ(legend.lvStatus()->topLevelItem(1)->text(0), "-");
  const QColor window(10, 20, 30);
  EXPECT_EQ(TfLegend::StatusBackground("-", window), window);
  EXPECT_EQ(TfLegend::StatusBackground("?", window), QColor(Qt::red));
  EXPECT_FALSE(TfLegend::StatusBackground("x", window).has_value());
  setI18n(nullptr);
}

class AboutTest : public TMainWindowTest {};

// The help menu's item shows the about box modally, once made and kept.
TEST_F(AboutTest, TheHelpItemShowsTheAboutBox) {
  Globals().VersionText = "3.0.1.7";
  Globals().UserName = "operator";
  QStringList seen;
  auto closeIt = [&seen] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    seen << modal->objectName() << modal->findChild<QLabel*>("lbVersion")->text()
         << modal->findChild<QLabel*>("lbUser")->text();
    modal->findChild<QPushButton*>("btOk")->click();
  };
  for (int i = 0; i < 2; ++i) {
    QTimer::singleShot(0, closeIt);
    fMain_->findChild<QAction*>("miAbout")->trigger();
  }
  ASSERT_EQ(seen.size(), 6);
  EXPECT_EQ(seen[0], "fAbout");
  EXPECT_EQ(seen[1], "3.0.1.7 (" + Txt(404) + ")");
  EXPECT_EQ(seen[2], "operator");
  EXPECT_EQ(fMain_->findChildren<QDialog*>("fAbout").size(), 1) << "made once";
  EXPECT_TRUE(prompter_.asked().empty());
}

class DateDlgTest : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    setPrompter(&prompter_);
  }
  void TearDown() override {
    setPrompter(nullptr);
    ViewDatabase::TearDown();
  }
  TScriptedPrompter prompter_;
};

TEST_F(DateDlgTest, CausesYesterdayAndTheRangeCheck) {
  TfDateDlgEx dialog(dm_);
  QSqlQuery q(dm_.cBase().database());
  ASSERT_TRUE(q.exec("select count(*) from causes") && q.next());
  ASSERT_EQ(dialog.slCauses()->count(), q.value(0).toInt());
  for (int i = 0; i < dialog.slCauses()->count(); ++i)
    EXPECT_EQ(dialog.slCauses()->item(i)->checkState(), Qt::Checked);

  dialog.Caption = "Сбои за период";
  dialog.show();
  EXPECT_EQ(dialog.etBd()->text(), "30.06.2026");  // the day before the clock's
  EXPECT_EQ(dialog.etEd()->text(), "30.06.2026");
  EXPECT_EQ(dialog.plCpt()->text(), "Сбои за период");
  EXPECT_TRUE(dialog.Caption.isEmpty());

  struct Case {
    const char* from;
    const char* to;
    int error;  // 0: closes
  } cases[] = {
      {"32.01.2026", "01.02.2026", 425},
      {"01.02.2026", "..", 426},
      {"02.02.2026", "01.02.2026", 427},
      {"01.02.2026", "01.02.2026", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    dialog.show();
    prompter_.clear();
    dialog.etBd()->setText(c.from);
    dialog.etEd()->setText(c.to);
    dialog.btOk()->click();
    EXPECT_EQ(dialog.isVisible(), c.error != 0);
    EXPECT_EQ(prompter_.messageTexts(), c.error ? QStringList{Txt(c.error)} : QStringList{});
  }
  EXPECT_EQ(dialog.From(), QDate(2026, 2, 1));
  dialog.slCauses()->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(dialog.Causes()[0].ticked);
  // Shown again it keeps the last range; Cancel always closes.
  dialog.show();
  EXPECT_EQ(dialog.etBd()->text(), "01.02.2026");
  dialog.etBd()->setText("bad");
  dialog.btCancel()->click();
  EXPECT_FALSE(dialog.isVisible());
}

TEST(DateFilterFrame, TheListTheEditorsAndTheNotice) {
  setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
  TFixedClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 0)));
  setConsoleClock(&clock);
  TScriptedPrompter prompter;
  setPrompter(&prompter);
  {
    TfrDateFilter frame;
    int notices = 0;
    frame.OnDblClick = [&] { ++notices; };
    ASSERT_EQ(frame.etOp()->count(), 9);
    EXPECT_EQ(frame.etOp()->itemText(5), Txt(370));
    frame.show();

    frame.etOp()->setCurrentIndex(5);
    EXPECT_EQ(frame.etOp()->currentIndex(), 4);
    EXPECT_EQ(frame.etFrom()->text(), "14.03.2026");
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(frame.etTo()->isVisible());
    EXPECT_EQ(frame.GetWhere("bd"), " (bd>='20260314 00:00:00' and bd<'20260315 00:00:00') ");

    frame.etOp()->setCurrentIndex(3);
    EXPECT_TRUE(frame.etTo()->isVisible());
    frame.etFrom()->selectAll();
    QTest::keyClicks(frame.etFrom(), "99992026");
    QTest::keyClick(frame.etFrom(), Qt::Key_Return);
    EXPECT_NE(frame.etFrom()->styleSheet().indexOf("red"), -1);
    EXPECT_FALSE(frame.IsSet());

    const int before = notices;
    frame.SetInit("unknown", QDate(), QDate());
    EXPECT_EQ(prompter.messageTexts(),
              QStringList{FormatText(Txt(772), {QString("TfrDateFilter.SetInit"), QString("unknown")})});
    frame.SetInit(Txt(366), QDate(2026, 1, 5), QDate());
    EXPECT_EQ(notices, before);
    EXPECT_EQ(frame.etOp()->currentIndex(), 1);
    EXPECT_EQ(frame.etFrom()->text(), "05.01.2026");
    EXPECT_TRUE(frame.etFrom()->styleSheet().isEmpty());
  }
  setPrompter(nullptr);
  setConsoleClock(nullptr);
  setI18n(nullptr);
}

TEST(DateTimeDialog, OkNeedsADateCancelGivesNone) {
  setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
  TfDateTime dialog;
  EXPECT_EQ(dialog.btnOK()->text(), Txt(175));
  dialog.Prepare("Переход", "Дата и время:", QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7)));
  EXPECT_EQ(dialog.windowTitle(), "Переход");
  EXPECT_EQ(dialog.MainLabel()->text(), "Дата и время:");
  dialog.show();
  dialog.btnOK()->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Value(), QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7)));

  dialog.show();
  dialog.cxDateEdit()->clear();
  for (const char* entry : {"", "31.02.2026 10:00:00"}) {
    dialog.cxDateEdit()->setText(entry);
    dialog.btnOK()->click();
    EXPECT_TRUE(dialog.isVisible()) << "OK without a date stays: " << entry;
  }
  dialog.btnCancel()->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);

  // The editor's buttons put the clock's time or the start of its day.
  TFixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15)));
  setConsoleClock(&clock);
  const struct {
    const char* button;
    QDateTime value;
  } buttons[] = {{"btNow", QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))},
                 {"btToday", QDateTime(QDate(2026, 5, 4), QTime(0, 0))}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.button);
    dialog.cxDateEdit()->clear();
    auto* button = dialog.findChild<QToolButton*>(b.button);
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(dialog.Value(), b.value);
    EXPECT_FALSE(button->toolTip().isEmpty()) << "the button's hint";
  }
  // Both buttons show pictures the fonts here can draw, beside the editor.
  EXPECT_TRUE(ToolBarItemsApart(dialog));
  setConsoleClock(nullptr);
  setI18n(nullptr);
}

// What the operator leaves in a From editor of "from" (typed keys, then
// Return or a click elsewhere) -> whether the frame still filters, and on what.
struct DateTypingCase {
  const char* name;
  const char* keys;  // typed over the selected date; empty: the date is deleted
  bool byFocus;      // finished by leaving the editor, else by Return
  bool set;
  const char* where;
};
void PrintTo(const DateTypingCase& c, std::ostream* os) { *os << c.name; }

class DateFilterTyping : public ::testing::TestWithParam<DateTypingCase> {};

TEST_P(DateFilterTyping, CheckedWhenFinished) {
  setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
  TScriptedPrompter prompter;
  setPrompter(&prompter);
  {
    const DateTypingCase& c = GetParam();
    TfrDateFilter frame;
    int notices = 0;
    frame.OnDblClick = [&] { ++notices; };
    frame.SetInit(Txt(366), QDate(2026, 1, 5), QDate());
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QLineEdit* from = frame.etFrom();
    from->setFocus();
    from->selectAll();
    if (*c.keys == 0)
      QTest::keyClick(from, Qt::Key_Delete);
    else
      QTest::keyClicks(from, c.keys);
    if (c.byFocus)
      frame.etOp()->setFocus();
    else
      QTest::keyClick(from, Qt::Key_Return);
    EXPECT_EQ(frame.IsSet(), c.set);
    EXPECT_EQ(from->styleSheet().contains("red"), !c.set);
    EXPECT_EQ(frame.GetWhere("bd"), QString(c.where));
    EXPECT_EQ(notices, c.set ? 1 : 0);
  }
  setPrompter(nullptr);
  setI18n(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    DateFilterFrame, DateFilterTyping,
    ::testing::Values(
        DateTypingCase{"WholeDateByReturn", "07022026", false, true, " (bd>='20260207 00:00:00') "},
        DateTypingCase{"WholeDateByLeaving", "07022026", true, true, " (bd>='20260207 00:00:00') "},
        // The console reads two year digits as this century's year.
        DateTypingCase{"ShortYearByReturn", "120320", false, true, " (bd>='20200312 00:00:00') "},
        DateTypingCase{"ShortYearByLeaving", "120320", true, true, " (bd>='20200312 00:00:00') "},
        DateTypingCase{"DayOnlyByReturn", "12", false, false, ""},
        DateTypingCase{"DayOnlyByLeaving", "12", true, false, ""},
        DateTypingCase{"NoYearByLeaving", "1203", true, false, ""},
        DateTypingCase{"DeletedByReturn", "", false, false, ""},
        DateTypingCase{"DeletedByLeaving", "", true, false, ""}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
