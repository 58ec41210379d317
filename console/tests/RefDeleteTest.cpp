// The model list's delete where the operator meets it: after a filter, a
// sort or a shut group the Delete key takes the row the grid shows focused
// (and the selected rows still in sight), or nothing when none is focused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <functional>

#include "OperatorHand.h"
#include "RefDbWindow.h"
#include "grid/BandedView.h"
#include "uGlobal.h"
#include "uGridTexts.h"
#include "uRef.h"

namespace pg = platform::grid;

namespace {

// The operator's hand on the model list.
struct TModelList {
  TfRef* ref;

  pg::BandedModel& model() const { return ref->logic().gv(); }
  int column(const char* field) const { return model().columnIndex(field); }
  void clickRow(int row, Qt::KeyboardModifiers mods) const {
    const QRect cell = ref->gv()->visualRect(ref->gv()->model()->index(row, 0));
    QTest::mouseClick(ref->gv()->viewport(), Qt::LeftButton, mods, cell.center());
  }
  // A click on the row of a model.
  void click(int amId, Qt::KeyboardModifiers mods = {}) const {
    const int row = model().rowOfRecord(ref->logic().qRef().locate({amId}));
    ASSERT_GE(row, 0) << amId;
    clickRow(row, mods);
  }
  // A click on a group row (which opens or shuts it).
  void clickGroup(const QString& text) const {
    for (int r = 0; r < model().rowCount(); ++r)
      if (model().row(r).kind == pg::BandedModel::Row::Group && model().row(r).groupText == text)
        return clickRow(r, {});
    ADD_FAILURE() << "no group " << text.toStdString();
  }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) const {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QCoreApplication::sendEvent(ref->gv(), &press);
  }
  // The header's filter drop-down, its value picked.
  void pickValue(const char* field, const QString& value) const {
    const QStringList list = ref->gv()->filterDropDown(column(field));
    ASSERT_TRUE(list.contains(value)) << value.toStdString();
    ref->gv()->pickFilterEntry(column(field), list, int(list.indexOf(value)));
  }
  void typeFilter(const char* field, const QString& text) const {
    ref->gv()->setFilterRowVisible(true);
    QLineEdit* edit = ref->gv()->filterEdit(column(field));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, text);
  }
  void groupByName() const { ref->gv()->groupByColumn(column("name")); }
};

struct TDeleteCase {
  const char* name;
  const char* rows;  // the models before it
  bool alphaUsed;    // an object uses model 1
  std::function<void(const TModelList&)> act;
  QStringList left;  // atm_model after it and a Delete answered Yes
  int asked;         // "Delete record?" boxes shown, and no other box
};

void PrintTo(const TDeleteCase& c, std::ostream* os) { *os << c.name; }

class RefDeleteTest : public TDbWindowTest<RefDeleteTest>,
                      public ::testing::WithParamInterface<TDeleteCase> {
 public:
  static constexpr const char* kDatabase = "refdelete";

 protected:
  void registerForms() override { RegisterReferenceForms(dm_); }
  void prepare() override { showMain(); }

  QStringList stored() {
    QSqlQuery q(dm_.cBase().database());
    EXPECT_TRUE(q.exec("select am_id || ':' || name from atm_model order by am_id"));
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
  }
};

TEST_P(RefDeleteTest, TakesTheRowInSightOrNothing) {
  const TDeleteCase& c = GetParam();
  dm_.Exec(QString("delete from atm_list; delete from atm_model;"
                   "insert into atm_model (am_id, name) values %1")
               .arg(c.rows));
  if (c.alphaUsed) dm_.Exec("insert into atm_list (ac_id, name, am_id) values (100, 'first', 1)");
  const TModelList list{openFromMenu<TfRef>("miAtmModel", "atm_model")};
  ASSERT_NE(list.ref, nullptr);
  prompter_.answerMessage(TModalResult::Yes);
  prompter_.answerMessage(TModalResult::Yes);
  c.act(list);
  list.key(Qt::Key_Delete);
  QCoreApplication::processEvents();
  EXPECT_EQ(stored().join(" ").toStdString(), c.left.join(" ").toStdString());
  EXPECT_EQ(
      prompter_.messageTexts().join(" | ").toStdString(),
      QStringList(c.asked, GridText(TGridText::GridDeleteQuestion)).join(" | ").toStdString());
}

constexpr const char* kThree = "(1, 'Alpha'), (2, 'Beta'), (3, 'Gamma')";

const TDeleteCase kDeleteCases[] = {
    {"TheHeadersValueFilterAfterAClickOnAnotherRow",
     kThree,
     false,
     [](const TModelList& l) {
       l.click(1);
       l.pickValue("name", "Gamma");
     },
     {"1:Alpha", "2:Beta"},
     1},
    {"TheFilterRowAfterAClickOnAnotherRow",
     kThree,
     false,
     [](const TModelList& l) {
       l.click(1);
       l.typeFilter("name", "gam");
     },
     {"1:Alpha", "2:Beta"},
     1},
    {"AFilterNoRowPasses",
     kThree,
     false,
     [](const TModelList& l) {
       l.click(1);
       l.typeFilter("name", "zz");
     },
     {"1:Alpha", "2:Beta", "3:Gamma"},
     0},
    {"AFilterHidingTheClickedRowThatAnObjectUses",
     kThree,
     true,
     [](const TModelList& l) {
       l.click(1);
       l.pickValue("name", "Gamma");
     },
     {"1:Alpha", "2:Beta"},
     1},
    {"AFilterKeepsTheSelectedRowsInSight",
     kThree,
     false,
     [](const TModelList& l) {
       l.click(3);
       l.click(1, Qt::ControlModifier);
       l.pickValue("name", "Gamma");
     },
     {"1:Alpha", "2:Beta"},
     1},
    {"ASortWhileAGroupRowIsFocused",
     kThree,
     false,
     [](const TModelList& l) {
       l.groupByName();
       l.click(1);
       l.key(Qt::Key_Up);
       clickHeader(*l.ref->gv(), l.column("am_id"));
     },
     {"1:Alpha", "2:Beta", "3:Gamma"},
     0},
    {"AGroupShutWithAClick",
     kThree,
     false,
     [](const TModelList& l) {
       l.groupByName();
       l.click(1);
       l.clickGroup("Alpha");
     },
     {"1:Alpha", "2:Beta", "3:Gamma"},
     0},
    {"AGroupShutWithTheKeyboardOverItsSelectedRows",
     "(1, 'Alpha'), (2, 'Beta'), (3, 'Beta')",
     false,
     [](const TModelList& l) {
       l.groupByName();
       l.click(2);
       l.click(3, Qt::ControlModifier);
       for (int up = 0; up < 3 && l.model().focusedRecord() >= 0; ++up)
         l.key(Qt::Key_Up, Qt::ControlModifier);
       l.key(Qt::Key_Left);
     },
     {"1:Alpha", "2:Beta", "3:Beta"},
     0},
    {"TheNextDeleteInAFilteredList",
     "(1, 'Alpha'), (2, 'Beta'), (3, 'Delta'), (4, 'Gamma')",
     false,
     [](const TModelList& l) {
       l.typeFilter("name", "l");
       l.click(1);
       l.key(Qt::Key_Delete);
     },
     {"2:Beta", "4:Gamma"},
     2},
};

INSTANTIATE_TEST_SUITE_P(Rows, RefDeleteTest, ::testing::ValuesIn(kDeleteCases),
                         [](const ::testing::TestParamInfo<TDeleteCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
