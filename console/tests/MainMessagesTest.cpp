/*
 * Feeds handcrafted display-settings (Apply48) and rights (Apply49) messages to TMainMessages and
 * checks both places where the effect lands: the returned result and the shared Globals(). Texts
 * are built by displayFields and displayText, altered in single fields where a case needs it, and
 * passed either as text or as raw bytes, which are decoded and cut first. The object itself
 * remembers the last display id, while everything else persistent sits in Globals(), so the
 * fixture resets those around each test. Tables of cases run in loops, with a trace naming the
 * failing case.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "uGlobal.h"
#include "uMainMessages.h"

namespace {

const QSize kFullHd(1920, 1080);

// The globals as at start; the tests read and change only these.
class MainMessagesTest : public ::testing::Test {
 protected:
  // Some loops call this directly, because gtest runs it once per test and not once per case.
  // Without the extra call a value set by one case, such as CommentRequired, would still be there
  // when the next case expects it unset.
  void SetUp() override {
    Globals() = TConsoleGlobals{};
    // Slots 0 to 3 begin visible at positions 1 to 4. The category flags drive slots 4 to 9, so
    // the grid sizes expected below count these four icons as well.
    for (int i = 0; i < 4; ++i) Globals().IconSlots[i] = TIconSlot{true, i + 1, 1, i + 1};
  }
  void TearDown() override { Globals() = TConsoleGlobals{}; }

  TMainMessages messages_;
};

// A valid display-settings text: display 7, comments required, control
// panel shown at 10/20 % sized 30/40 %, history panel shown at 50/60 %
// sized 25/35 %, categories 1, 3 and 6, then frame rate 12 and warning on
// as far as count allows.
QStringList displayFields(int count) {
  // Holds 21 fields, one more than a message may have, so that count 21 gives a text that is too
  // long. The trailing "9" serves only that case.
  QStringList f{"7",  "1", "1", "10", "20", "30", "40", "1",  "50", "60", "25",
                "35", "1", "0", "1",  "0",  "0",  "1",  "12", "1",  "9"};
  return f.mid(0, count);
}

QString displayText(int count) { return displayFields(count).join(';'); }

TEST_F(MainMessagesTest, FieldCountsOutside18To20AreIgnored) {
  struct Case {
    int count;
    bool handled;
  };
  for (const Case c : std::vector<Case>{
           {0, false}, {1, false}, {17, false}, {18, true}, {19, true}, {20, true}, {21, false}}) {
    SCOPED_TRACE(c.count);
    // Paired with a new TMainMessages, since the display id lives in the object and the rest in
    // the globals; both must start fresh for "ignored" to be provable.
    SetUp();
    TMainMessages m;
    const TDisplaySettings r = m.Apply48(displayText(c.count), kFullHd);
    EXPECT_EQ(r.handled, c.handled);
    // A wrong count is dropped silently: handled is false and no error text is given, unlike a
    // field that fails to convert.
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(m.DisplayId(), c.handled ? 7 : 0);
    EXPECT_EQ(Globals().CommentRequired, c.handled);
    // Three categories are on in the default text, so with the four fixed icons there are seven,
    // which take two rows. An ignored message leaves the single starting row.
    EXPECT_EQ(Globals().IconRows, c.handled ? 2 : 1);
    EXPECT_EQ(r.controlPanel.visible.has_value(), c.handled);
    EXPECT_EQ(r.historyPanel.visible.has_value(), c.handled);
  }
}

TEST_F(MainMessagesTest, ValidSettingsSetGlobalsAndPanels) {
  const TDisplaySettings r = messages_.Apply48(displayText(20), kFullHd);
  ASSERT_TRUE(r.handled);
  EXPECT_TRUE(r.error.isEmpty());
  EXPECT_EQ(messages_.DisplayId(), 7);
  EXPECT_TRUE(Globals().CommentRequired);
  // Left and width are percentages of the screen width, top and height of its height: 10 % of 1920
  // is 192, 20 % of 1080 is 216, 30 % of 1920 is 576 and 40 % of 1080 is 432.
  EXPECT_EQ(r.controlPanel.left, 192);
  EXPECT_EQ(r.controlPanel.top, 216);
  EXPECT_EQ(r.controlPanel.width, 576);
  EXPECT_EQ(r.controlPanel.height, 432);
  EXPECT_EQ(r.controlPanel.visible, true);
  EXPECT_TRUE(r.relayoutControlPanel);
  EXPECT_EQ(r.historyPanel.left, 960);
  EXPECT_EQ(r.historyPanel.top, 648);
  EXPECT_EQ(r.historyPanel.width, 480);
  EXPECT_EQ(r.historyPanel.height, 378);
  EXPECT_EQ(r.historyPanel.visible, true);
  EXPECT_TRUE(r.refreshHistoryPanel);
  // The order is history left, history top, control left, control top, although the message
  // carries the control panel first.
  EXPECT_EQ(Globals().PanelPositions, (std::array<int, 4>{960, 648, 192, 216}));
  EXPECT_EQ(r.frameRate, 12);
  EXPECT_EQ(r.warnLive, true);
}

TEST_F(MainMessagesTest, FrameRateAndWarningOnlyWhenPresent) {
  struct Case {
    QStringList fields;
    std::optional<int> frameRate;
    std::optional<bool> warnLive;
  };
  const QStringList f18 = displayFields(18);
  // An absent field leaves its optional empty, which differs from a sent zero or false. The
  // warning is on for 3 and off for 0 and -1, so it is not compared with "1" as the other flags
  // are.
  const std::vector<Case> cases{
      {f18, std::nullopt, std::nullopt},        {f18 + QStringList{"25"}, 25, std::nullopt},
      {f18 + QStringList{"5", "0"}, 5, false},  {f18 + QStringList{"5", "3"}, 5, true},
      {f18 + QStringList{"5", "-1"}, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.join(';').toStdString());
    const TDisplaySettings r = messages_.Apply48(c.fields.join(';'), kFullHd);
    ASSERT_TRUE(r.handled);
    EXPECT_EQ(r.frameRate, c.frameRate);
    EXPECT_EQ(r.warnLive, c.warnLive);
  }
}

TEST_F(MainMessagesTest, PercentToPixelsIsTruncated) {
  struct Case {
    QSize screen;
    QString left, top, width, height;
    int x, y, w, h;
  };
  // The fraction is dropped towards zero, also below zero: 33 % of 1920 is 633.6 and gives 633,
  // while -1 % is -19.2 and gives -19, where rounding down would give -20. Values under 0 or over
  // 100 are not clamped, so 150 % of 1920 gives 2880.
  const std::vector<Case> cases{
      {kFullHd, "33", "33", "99", "99", 633, 356, 1900, 1069},
      {kFullHd, "0", "100", "1", "1", 0, 1080, 19, 10},
      {kFullHd, "-1", "-33", "150", "0", -19, -356, 2880, 0},
      {QSize(1366, 768), "50", "50", "50", "50", 683, 384, 683, 384},
      {QSize(1024, 768), "33", "33", "33", "33", 337, 253, 337, 253},
  };
  for (const Case& c : cases) {
    // Both panels get the same percentages, control in fields 3 to 6 and history in 8 to 11, so
    // one expected rectangle checks both conversions.
    QStringList f = displayFields(18);
    f[3] = c.left;
    f[4] = c.top;
    f[5] = c.width;
    f[6] = c.height;
    f[8] = c.left;
    f[9] = c.top;
    f[10] = c.width;
    f[11] = c.height;
    SCOPED_TRACE(f.join(';').toStdString());
    const TDisplaySettings r = messages_.Apply48(f.join(';'), c.screen);
    ASSERT_TRUE(r.handled);
    for (const TPanelPlacement* p : {&r.controlPanel, &r.historyPanel}) {
      EXPECT_EQ(p->left, c.x);
      EXPECT_EQ(p->top, c.y);
      EXPECT_EQ(p->width, c.w);
      EXPECT_EQ(p->height, c.h);
    }
    EXPECT_EQ(Globals().PanelPositions, (std::array<int, 4>{c.x, c.y, c.x, c.y}));
  }
}

TEST_F(MainMessagesTest, CategoryFlagsPlaceIconSlots) {
  struct Case {
    QStringList flags;
    int columns, rows;
  };
  // The grid follows the number of visible icons, the four fixed ones included: none added gives 4
  // by 1, one to four added fit in 4 by 2, and five or six need 5 by 2. Only "1" switches a
  // category on; "2", "-1" and "11" count as off.
  const std::vector<Case> cases{
      {{"0", "0", "0", "0", "0", "0"}, 4, 1}, {{"2", "-1", "0", "11", "0", "0"}, 4, 1},
      {{"0", "0", "0", "0", "0", "1"}, 4, 2}, {{"1", "1", "0", "1", "1", "0"}, 4, 2},
      {{"1", "1", "1", "0", "1", "1"}, 5, 2}, {{"1", "1", "1", "1", "1", "1"}, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags.join(',').toStdString());
    SetUp();
    // Slot 6 belongs to the third category. It gets a place other than the default so that the
    // loop below can tell a reset column and row from ones never touched.
    Globals().IconSlots[6] = TIconSlot{true, 3, 2, 8};
    QStringList f = displayFields(18);
    for (int j = 0; j < 6; ++j) f[12 + j] = c.flags[j];
    ASSERT_TRUE(messages_.Apply48(f.join(';'), kFullHd).handled);
    EXPECT_EQ(Globals().IconColumns, c.columns);
    EXPECT_EQ(Globals().IconRows, c.rows);
    for (int j = 0; j < 6; ++j) {
      const TIconSlot& slot = Globals().IconSlots[4 + j];
      EXPECT_EQ(slot.visible, c.flags[j] == "1") << "slot " << 4 + j;
      EXPECT_EQ(slot.column, 1);
      EXPECT_EQ(slot.row, 1);
    }
    EXPECT_EQ(Globals().IconSlots[6].position, 8);  // positions are not the message's
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Globals().IconSlots[i].visible);
  }
}

// Each field is converted where its step uses it: the steps before a field
// that is not a number stay in effect, the rest are skipped.
TEST_F(MainMessagesTest, FieldThatIsNotANumberStopsTheRest) {
  // bad is the index of the spoiled field, and the flags after count say which effects must still
  // have happened.
  struct Case {
    int bad;
    int count;
    bool idSet, commentSet, controlLeft, controlPlaced, slotsSet, frameRateSet, controlShown,
        historyLeft, historyPlaced;
  };
  // The rows follow the order in which fields are used, not their order in the text: id, comment
  // flag, control placement, categories, frame rate, then control visibility (field 2), history
  // placement and last history visibility (field 7). Each row therefore has at least as many
  // effects as the one before it.
  const std::vector<Case> cases{
      {0, 18, false, false, false, false, false, false, false, false, false},
      {1, 18, true, false, false, false, false, false, false, false, false},
      {5, 18, true, true, true, false, false, false, false, false, false},
      {14, 18, true, true, true, true, false, false, false, false, false},
      {18, 19, true, true, true, true, true, false, false, false, false},
      {2, 19, true, true, true, true, true, true, false, false, false},
      {10, 19, true, true, true, true, true, true, true, true, false},
      {7, 19, true, true, true, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    // A fraction, an empty field and a leading space are refused just like a letter.
    for (const QString& bad : {QString("x"), QString("1.5"), QString(""), QString(" 1")}) {
      QStringList f = displayFields(c.count);
      f[c.bad] = bad;
      SCOPED_TRACE(f.join(';').toStdString());
      SetUp();
      TMainMessages m;
      const TDisplaySettings r = m.Apply48(f.join(';'), kFullHd);
      // A conversion error still counts as handled; the error text, which quotes the offending
      // value, is what tells it from full success.
      EXPECT_TRUE(r.handled);
      EXPECT_TRUE(r.error.contains(QStringLiteral("'%1'").arg(bad))) << r.error.toStdString();
      EXPECT_EQ(m.DisplayId(), c.idSet ? 7 : 0);
      EXPECT_EQ(Globals().CommentRequired, c.commentSet);
      EXPECT_EQ(r.controlPanel.left.has_value(), c.controlLeft);
      EXPECT_EQ(r.controlPanel.height.has_value(), c.controlPlaced);
      // The shared positions are written only after all four numbers of a panel convert. With
      // width (field 5) bad, left is already in the result but the stored position stays 0.
      EXPECT_EQ(Globals().PanelPositions[2], c.controlPlaced ? 192 : 0);
      EXPECT_EQ(Globals().IconRows, c.slotsSet ? 2 : 1);
      EXPECT_EQ(r.relayoutControlPanel, c.slotsSet);
      EXPECT_EQ(r.frameRate.has_value(), c.frameRateSet);
      EXPECT_EQ(r.controlPanel.visible.has_value(), c.controlShown);
      EXPECT_EQ(r.historyPanel.left.has_value(), c.historyLeft);
      EXPECT_EQ(Globals().PanelPositions[0], c.historyPlaced ? 960 : 0);
      EXPECT_FALSE(r.historyPanel.visible.has_value());
      EXPECT_FALSE(r.refreshHistoryPanel);
    }
  }
}

TEST_F(MainMessagesTest, FlagsOtherThanOneMeanOff) {
  QStringList f = displayFields(18);
  f[1] = "2";
  f[2] = "0";
  f[7] = "-1";
  const TDisplaySettings r = messages_.Apply48(f.join(';'), kFullHd);
  ASSERT_TRUE(r.handled);
  EXPECT_FALSE(Globals().CommentRequired);
  EXPECT_EQ(r.controlPanel.visible, false);
  // Hiding the control panel does not cancel its new layout, whereas the refresh of the history
  // panel is asked for only when that panel is shown.
  EXPECT_TRUE(r.relayoutControlPanel);
  EXPECT_EQ(r.historyPanel.visible, false);
  EXPECT_FALSE(r.refreshHistoryPanel);
}

TEST_F(MainMessagesTest, DecodeTextEndsAtZeroAndCutsAt260) {
  struct Case {
    QByteArray data;
    QString text;
  };
  const QString e = QString::fromUtf8("\xC3\xA9");
  // The limit of 260 counts UTF-16 units after decoding, not bytes: the two-byte letter followed
  // by 259 z is kept whole. In the last case a surrogate pair would straddle the limit, and it is
  // dropped entirely instead of leaving half a character.
  const std::vector<Case> cases{
      {QByteArray(), QString()},
      {QByteArray("1;Ann"), "1;Ann"},
      {QByteArray("1;Ann\0junk", 10), "1;Ann"},
      {QByteArray(300, 'a'), QString(260, 'a')},
      {QByteArray(260, 'a'), QString(260, 'a')},
      {QByteArray(259, 'a') + QByteArray(5, 'b'), QString(259, 'a') + "b"},
      {QByteArray("\xC3\xA9") + QByteArray(270, 'z'), e + QString(259, 'z')},
      {QByteArray(259, 'a') + QByteArray("\xF0\x9F\x98\x80"), QString(259, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.left(20).toStdString());
    EXPECT_EQ(TMainMessages::DecodeText(c.data), c.text);
  }
}

TEST_F(MainMessagesTest, CutAt260ShortensTheLastField) {
  QStringList f = displayFields(19);
  f[18] = "2599";
  // Zeros in front of the id pad the text to 262 characters without changing its value. The cut at
  // 260 then removes the final "99", so 2599 is read as 25 and no error shows that anything was
  // lost.
  const int pad = 262 - int(f.join(';').size());
  f[0] = QString(pad, '0') + f[0];
  QByteArray data = f.join(';').toUtf8();
  ASSERT_EQ(data.size(), 262);
  const TDisplaySettings r = messages_.Apply48(data, kFullHd);
  ASSERT_TRUE(r.handled);
  EXPECT_EQ(messages_.DisplayId(), 7);
  EXPECT_EQ(r.frameRate, 25);
}

TEST_F(MainMessagesTest, CutAt260CanLeaveTooFewFields) {
  QString text = displayText(18);
  // The 270 zeros push every semicolon past the limit. What remains is a single field, so the
  // message is ignored and the id stays 0.
  text.prepend(QString(270, '0'));
  EXPECT_FALSE(messages_.Apply48(text.toUtf8(), kFullHd).handled);
  EXPECT_EQ(messages_.DisplayId(), 0);
}

TEST_F(MainMessagesTest, PayloadEndsAtZeroByte) {
  // The explicit length keeps the zero byte, at which a plain C string would end. The two fields
  // behind it must not be taken for a frame rate and a warning.
  QByteArray data = displayText(18).toUtf8() + QByteArray("\0;5;6", 5);
  const TDisplaySettings r = messages_.Apply48(data, kFullHd);
  ASSERT_TRUE(r.handled);
  EXPECT_FALSE(r.frameRate.has_value());
}

TEST_F(MainMessagesTest, PanelsHiddenOnlyForTheLastDisplayId) {
  // Before any message the remembered id is 0, so 0 matches at first and stops matching once 7 has
  // been received.
  EXPECT_TRUE(messages_.HidesPanels(0));
  EXPECT_FALSE(messages_.HidesPanels(7));
  ASSERT_TRUE(messages_.Apply48(displayText(18), kFullHd).handled);
  EXPECT_TRUE(messages_.HidesPanels(7));
  EXPECT_FALSE(messages_.HidesPanels(0));
}

TEST_F(MainMessagesTest, RightsSplitAtTheFirstSemicolon) {
  struct Case {
    QString text;
    bool handled;
    bool error;
    bool forbidden;
    QString person;
  };
  // Text without a semicolon is ignored, and a first part that is not a number is handled with an
  // error; both leave the name at its default "Admin". Later semicolons belong to the name, and an
  // empty name is accepted. Only the number 1 forbids the archive.
  const std::vector<Case> cases{
      {"1;Ivan Petrov", true, false, true, "Ivan Petrov"},
      {"0;Ann;more;text", true, false, false, "Ann;more;text"},
      {"2;Bob", true, false, false, "Bob"},
      {"1;", true, false, true, ""},
      {"1", false, false, false, "Admin"},
      {"", false, false, false, "Admin"},
      {"Ivan", false, false, false, "Admin"},
      {"x;Bob", true, true, false, "Admin"},
      {";Bob", true, true, false, "Admin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    SetUp();
    const TRights r = TMainMessages::Apply49(c.text);
    EXPECT_EQ(r.handled, c.handled);
    EXPECT_EQ(!r.error.isEmpty(), c.error);
    EXPECT_EQ(Globals().ArchiveForbidden, c.forbidden);
    EXPECT_EQ(Globals().PersonName, c.person);
  }
}

TEST_F(MainMessagesTest, RightsFromBytes) {
  // Length 10 covers the embedded zero and the ";x" behind it, which must not reach the name. The
  // two-byte letter shows that the bytes are decoded as UTF-8.
  const QByteArray data = QByteArray("1;J\xC3\xB6rg\0;x", 10);
  ASSERT_TRUE(TMainMessages::Apply49(data).handled);
  EXPECT_TRUE(Globals().ArchiveForbidden);
  EXPECT_EQ(Globals().PersonName, QString::fromUtf8("J\xC3\xB6rg"));
}

}  // namespace
