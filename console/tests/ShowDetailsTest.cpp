// The object card where the operator uses it: shown modally over a full
// atm_list row, each step a table row of action and effect.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <functional>

#include "RefDbWindow.h"
#include "grid/BandedView.h"
#include "grid/Navigator.h"
#include "grid/VerticalGrid.h"
#include "registry/RegKey.h"
#include "uGridMenuLogic.h"
#include "uRefRcd.h"
#include "uShowDetails.h"

namespace pg = platform::grid;

namespace {

class ShowDetailsTest : public TDbWindowTest<ShowDetailsTest> {
 public:
  static constexpr const char* kDatabase = "objectcard";

 protected:
  // The main window stays hidden: the card opens over it modally.
  void prepare() override {
    dm_.Exec(
        "delete from atm_list; delete from atm_model where am_id=9001;"
        "insert into atm_model values (9001, 'NCR 6625');"
        "insert into atm_link (al_id, name) values (9001, 'GPRS'), (9002, 'ADSL')"
        " on conflict do nothing;"
        "insert into atm_link_operator (alo_id, name) values (9001, 'Telecom') on conflict do nothing;"
        "insert into atm_owner (ao_id, name) values (9001, 'Bank') on conflict do nothing;"
        "insert into atm_form (af_id, name) values (9001, 'Wall') on conflict do nothing;"
        "insert into atm_type (at_id, name) values (9001, 'Cash out') on conflict do nothing;"
        "insert into atm_status (as_id, name) values (9001, 'Working') on conflict do nothing;"
        "insert into atm_service_type (ast_id, name) values (9001, 'Gold') on conflict do nothing;"
        "insert into atm_cash_type (act_id, name) values (9001, 'Cassettes') on conflict do nothing;"
        "insert into atm_service_company (asc_id, name) values (9001, 'Service Ltd')"
        " on conflict do nothing;"
        "insert into atm_access_level (aal_id, aal_name) values (9001, 'High') on conflict do nothing;"
        "insert into atm_ext_desc (aed_id, aed_name) values (9001, 'Mall') on conflict do nothing;"
        "insert into atm_decis_type (adt_id, adt_name) values (9001, 'Repair') on conflict do nothing;"
        "insert into atm_list (id, ac_id, name, terminal_id) values (501, 11, 'First', 'T11');"
        "insert into atm_list (id, ac_id, name, terminal_id, location, al_object, bind, dead,"
        " am_id, al_id_lv, al_id_pdv, alo_id, ao_id, af_id, at_id, as_id, ast_id, act_id, asc_id,"
        " aal_id, aed_id, adt_id, camcnt, arcmax, hddcnt, versoft, cam11, cam62, arc21, arc92)"
        " values (502, 22, 'Second', 'T22', 'Main street 1', 'Branch 7', '20240101 00:00:00',"
        " '20300101 00:00:00', 9001, 9001, 9002, 9001, 9001, 9001, 9001, 9001, 9001, 9001, 9001,"
        " 9001, 9001, 9001, 2, 30, 1, '3.0.1', 1, 0, 14, 7)");
    platform::registry::RegKey key;
    if (key.open(platform::registry::Hive::CurrentUser, "Software\\ZelSoft\\MonitorTrelm") ==
        platform::registry::kErrorSuccess)
      key.deleteSubKey("fShowDetails");
  }
  // Opens the card for objectId; look runs while it is shown, then it closes.
  void withCard(int objectId, const std::function<void(TfShowDetails&)>& look) {
    bool looked = false;
    QTimer::singleShot(0, [&] {
      TfShowDetails* card = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = dynamic_cast<TfShowDetails*>(w); c && c->isVisible()) card = c;
      if (card == nullptr) return;
      look(*card);
      looked = true;
      card->close();
    });
    TfShowDetails::ShowCard(dm_, fMain_.get(), objectId);
    ASSERT_TRUE(looked) << "the card was not shown";
  }
  static QString shown(TfShowDetails& card, const char* field) {
    const pg::BandedModel& m = card.logic().gv();
    return m.displayText(m.focusedRecord(), m.columnIndex(field));
  }
  static bool bandVisible(TfShowDetails& card, int band) {
    return card.logic().gv().band(band)->visible;
  }
  static QListWidgetItem* tick(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }

};

// What the card shows of the object it is opened on.
TEST_F(ShowDetailsTest, OpensOnTheObjectAskedFor) {
  const struct {
    const char* name;
    int objectId;
    const char* terminal;
  } cases[] = {{"none", -1, "T11"}, {"zero", 0, "T11"}, {"second", 502, "T22"},
               {"unknown", 999, "T11"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    withCard(c.objectId, [&](TfShowDetails& card) {
      EXPECT_TRUE(card.isModal());
      EXPECT_EQ(card.windowTitle(), Txt(872));
      auto* title = card.findChild<QLabel*>("lbRefTitle");
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(title->text(), Txt(872));
      EXPECT_EQ(shown(card, "Terminal_Id"), c.terminal);
      EXPECT_EQ(card.pcVslFlds()->currentIndex(), 0);
    });
  }
}

// Every field of a full atm_list row reaches its column.
TEST_F(ShowDetailsTest, ShowsAFullRow) {
  withCard(502, [&](TfShowDetails& card) {
    const pg::DataSet& q = card.logic().qRef();
    const struct {
      const char* field;
      QVariant value;
    } fields[] = {
        {"ac_id", 22},         {"Name", "Second"},      {"Location", "Main street 1"},
        {"al_Object", "Branch 7"}, {"am_id", 9001},     {"al_id_pdv", 9002},
        {"adt_id", 9001},      {"CamCnt", 2},           {"ArcMax", 30},
        {"HddCnt", 1},         {"VerSoft", "3.0.1"},    {"cam11", 1},
        {"cam62", 0},          {"arc21", 14},           {"arc92", 7},
    };
    for (const auto& f : fields) {
      SCOPED_TRACE(f.field);
      EXPECT_GE(card.logic().gv().columnIndex(f.field), 0);
      EXPECT_EQ(q.fieldValue(f.field).toString(), f.value.toString());
    }
    EXPECT_EQ(q.fieldValue("Bind").toDateTime(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    // The reference columns show their lists' names.
    const struct {
      const char* field;
      const char* text;
    } names[] = {{"am_id", "NCR 6625"},      {"al_id_lv", "GPRS"},     {"al_id_pdv", "ADSL"},
                 {"alo_id", "Telecom"},      {"ao_id", "Bank"},        {"af_id", "Wall"},
                 {"at_id", "Cash out"},      {"as_id", "Working"},     {"ast_id", "Gold"},
                 {"act_id", "Cassettes"},    {"asc_id", "Service Ltd"}, {"aal_id", "High"},
                 {"aed_id", "Mall"},         {"adt_id", "Repair"}};
    for (const auto& n : names) {
      SCOPED_TRACE(n.field);
      EXPECT_EQ(shown(card, n.field), n.text);
    }
    // One column per field of the select, the key hidden from the chooser.
    EXPECT_EQ(card.logic().gv().columnCount(), 1 + 25 + 32 + 32);
    EXPECT_FALSE(card.logic().gv().column(card.logic().gv().columnIndex("id")).inChooser);
  });
}

// The tick lists and what the bands do.
TEST_F(ShowDetailsTest, TickListsChooseTheColumns) {
  withCard(502, [&](TfShowDetails& card) {
    const TShowDetailsLogic::TBands& b = card.Bands();
    EXPECT_EQ(card.cbVslFlds()->count(), 25);
    EXPECT_EQ(card.cbVslArc()->count(), 32);
    EXPECT_EQ(card.cbVslCam()->count(), 32);
    EXPECT_TRUE(bandVisible(card, b.general));
    EXPECT_FALSE(bandVisible(card, b.cameras));
    EXPECT_FALSE(bandVisible(card, b.fixed));
    const struct {
      const char* name;
      QListWidget* list;
      int text;
      bool on;
      int band;
      bool bandShown;
    } steps[] = {
        {"camera 1 on", card.cbVslCam(), 268, true, b.cameras, true},
        {"camera 32 on", card.cbVslCam(), 299, true, b.cameras, true},
        {"camera 1 off", card.cbVslCam(), 268, false, b.cameras, true},
        {"last camera off", card.cbVslCam(), 299, false, b.cameras, false},
        {"archive 5 on", card.cbVslArc(), 304, true, b.archives, true},
        {"archive 5 off", card.cbVslArc(), 304, false, b.archives, false},
        {"model off", card.cbVslFlds(), 249, false, b.general, true},
    };
    for (const auto& s : steps) {
      SCOPED_TRACE(s.name);
      QListWidgetItem* item = tick(s.list, Txt(s.text));
      ASSERT_NE(item, nullptr);
      item->setCheckState(s.on ? Qt::Checked : Qt::Unchecked);
      const pg::BandedModel& m = card.logic().gv();
      bool columnShown = false;
      for (int i : m.bandColumns(s.band))
        if (m.column(i).caption == Txt(s.text)) columnShown = m.column(i).visible;
      EXPECT_EQ(columnShown, s.on);
      EXPECT_EQ(bandVisible(card, s.band), s.bandShown);
      // The inspector follows the grid.
      bool inInspector = false;
      const pg::VerticalGridModel& vg = card.logic().vg();
      for (int r : vg.visibleRows()) inInspector = inInspector || vg.row(r).caption == Txt(s.text);
      EXPECT_EQ(inInspector, s.on);
    }
  });
}

// The camera columns are tick boxes; a camera without a value shows
// neither ticked nor unticked, in the grid and in the inspector alike.
TEST_F(ShowDetailsTest, CameraTickBoxesShowANullApart) {
  dm_.Exec("update atm_list set cam12=null where id=502");
  withCard(502, [&](TfShowDetails& card) {
    const struct {
      int text;  // the camera's caption
      Qt::CheckState state;
    } cameras[] = {{268, Qt::Checked}, {269, Qt::PartiallyChecked}, {299, Qt::Unchecked}};
    for (const auto& c : cameras) tick(card.cbVslCam(), Txt(c.text))->setCheckState(Qt::Checked);
    const pg::BandedModel& m = card.logic().gv();
    QAbstractItemModel* grid = card.gv()->model();
    pg::VerticalGrid* inspector = card.vg();
    for (const auto& c : cameras) {
      SCOPED_TRACE(c.text);
      int column = -1;
      for (int i : m.bandColumns(card.Bands().cameras))
        if (m.column(i).caption == Txt(c.text)) column = card.gv()->viewColumn(i);
      ASSERT_GE(column, 0);
      EXPECT_EQ(grid->data(grid->index(m.focusedRow(), column), Qt::CheckStateRole).toInt(),
                c.state);
      int row = -1;
      for (int i = 0; i < inspector->model()->rowCount(); ++i)
        if (inspector->modelRow(i) >= 0 &&
            inspector->gridModel()->row(inspector->modelRow(i)).caption == Txt(c.text))
          row = i;
      ASSERT_GE(row, 0);
      EXPECT_EQ(inspector->model()->data(inspector->model()->index(row, 0), Qt::CheckStateRole)
                    .toInt(),
                c.state);
    }
  });
}

// Every way of editing is refused; the navigator offers none.
TEST_F(ShowDetailsTest, RefusesEveryEdit) {
  withCard(502, [&](TfShowDetails& card) {
    pg::DataSet& q = card.logic().qRef();
    QString error;
    EXPECT_FALSE(q.edit(&error));
    EXPECT_FALSE(q.insert(&error));
    EXPECT_FALSE(q.remove(&error));
    for (auto b : {pg::Navigator::Insert, pg::Navigator::Delete, pg::Navigator::Edit})
      EXPECT_FALSE(card.nvRef()->buttonVisible(b));
    EXPECT_TRUE(q.isBrowse());
    // Its header menu offers neither grouping nor the column dialog.
    EXPECT_EQ(card.MenuFlags() & (gmGroupTree | gmVslCols), 0);
    EXPECT_NE(card.MenuFlags() & gmExport, 0);
    // Nor does the column dialog open: the tick lists choose the columns.
    QKeyEvent f5(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(&card, &f5);
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->objectName() == "fVslCol" && w->isVisible());
  });
  QSqlQuery check(dm_.cBase().database());
  ASSERT_TRUE(check.exec("select count(*) from atm_list"));
  ASSERT_TRUE(check.next());
  EXPECT_EQ(check.value(0).toInt(), 2);
}

// The card comes back with its size, position and columns.
TEST_F(ShowDetailsTest, ReopensAsItWasClosed) {
  withCard(502, [&](TfShowDetails& card) {
    card.setGeometry(40, 50, 777, 555);
    tick(card.cbVslCam(), Txt(270))->setCheckState(Qt::Checked);
    tick(card.cbVslFlds(), Txt(242))->setCheckState(Qt::Unchecked);
  });
  withCard(502, [&](TfShowDetails& card) {
    EXPECT_EQ(card.geometry().size(), QSize(777, 555));
    EXPECT_EQ(card.geometry().topLeft(), QPoint(40, 50));
    EXPECT_EQ(tick(card.cbVslCam(), Txt(270))->checkState(), Qt::Checked);
    EXPECT_EQ(tick(card.cbVslFlds(), Txt(242))->checkState(), Qt::Unchecked);
    EXPECT_TRUE(bandVisible(card, card.Bands().cameras));
  });
}

// A double click opens the shared record editor, 600 pixels high.
TEST_F(ShowDetailsTest, DoubleClickOpensTheRecordEditor) {
  withCard(502, [&](TfShowDetails& card) {
    card.StdEventViewDblClick(card.gv());
    TfRefRcd* editor = RecordEditorIfMade();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->height(), 600);
    EXPECT_EQ(editor->Opener(), &card);
    editor->close();
  });
}

}  // namespace
