// Lookup columns and the rows a modal pick returns, against a console
// database: what a lookup cell shows for its key, which fields its list
// holds, and which rows and values a pick hands back.
#include <gtest/gtest.h>

#include <memory>

#include "ViewDatabase.h"
#include "grid/Band.h"
#include "uBase.h"
#include "uGlobal.h"
#include "uPrompter.h"
#include "uRefLogic.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

class RefLookUp : public TRefDatabaseTest<RefLookUp> {
 public:
  static constexpr const char* kDatabase = "reflookup";

 protected:
  void prepare() override {
    dm_.Exec(
        "delete from atm_list; delete from atm_model;"
        "insert into atm_model (am_id, name) values (1, 'Alpha'), (2, 'beta'), (3, 'Gamma');"
        "insert into atm_list (ac_id, name, am_id) values (100, 'first', 2), (101, 'second', 3),"
        " (102, 'third', null), (103, 'Fourth', 1)");
  }

  // The object list with its model shown through a lookup.
  std::unique_ptr<TRefLogic> objects(const QString& lookUp, const QString& column) {
    auto l = std::make_unique<TRefLogic>(dm_, "atm_list", "Objects", false);
    l->Select = "select ac_id, name, am_id from atm_list";
    l->OrderBy = "order by ac_id";
    l->AddLookUpSpecifier(lookUp);
    l->AddColSpecifier("ac_id,Id,0");
    l->AddColSpecifier("name,Name");
    l->AddColSpecifier(column);
    QString openError, lookUpError;
    EXPECT_TRUE(l->Init(&openError, &lookUpError)) << lookUpError.toStdString();
    EXPECT_TRUE(openError.isEmpty()) << openError.toStdString();
    return l;
  }
};

struct DisplayCase {
  const char* name;
  const char* lookUp;
  const char* column;
  QStringList shown;      // the lookup column's text, row by row
  int listedFields;       // fields the drop-down lists
  bool headers;           // the list shows captions
};

class RefLookUpDisplay : public RefLookUp, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(RefLookUpDisplay, TheCellShowsTheListTextOfItsKey) {
  const DisplayCase& c = GetParam();
  auto l = objects(c.lookUp, c.column);
  const int col = l->gv().columnIndex("am_id");
  ASSERT_GE(col, 0);
  const pg::Column& column = l->gv().column(col);
  ASSERT_NE(column.lookup, nullptr);
  EXPECT_EQ(column.editor, pg::EditorKind::LookupCombo);
  QStringList shown;
  for (int r = 0; r < l->qRef().recordCount(); ++r) shown << l->gv().displayText(r, col);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(int(column.lookup->listFields.size()), c.listedFields);
  EXPECT_EQ(column.lookup->headers, c.headers);
  // The inspector shows what the grid shows.
  TRefLogic::BuildInspector(l->gv(), l->vg(), true);
  l->qRef().setCurrent(0);
  int row = -1;
  for (int i = 0; i < l->vg().rowCount(); ++i)
    if (l->vg().row(i).fieldName == "am_id") row = i;
  ASSERT_GE(row, 0);
  EXPECT_EQ(l->vg().displayText(row), c.shown.front());
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, RefLookUpDisplay,
    ::testing::Values(
        // No captions: the first caption is empty, so the key is not listed.
        DisplayCase{"NoCaptionsListsTheNameOnly", "lpModel~select am_id, name from atm_model",
                    "am_id,Model,1,1,lpModel", {"beta", "Gamma", "", "Alpha"}, 1, false},
        // The named field is matched without regard to case.
        DisplayCase{"LookUpFieldInAnotherCase",
                    "lpModel~select am_id, name from atm_model~~Number,Model",
                    "am_id,Model,1,1,lpModel,NAME", {"beta", "Gamma", "", "Alpha"}, 2, true},
        // No field named: the first listed one, here the key itself.
        DisplayCase{"ListedKeyShownWhenNoFieldIsNamed",
                    "lpModel~select am_id, name from atm_model~~Number,Model",
                    "am_id,Model,1,1,lpModel", {"2", "3", "", "1"}, 2, true},
        // A lookup with an editor form has no captions, so its key is hidden.
        DisplayCase{"EditorFormLookUpHasNoCaptions",
                    "lpModel~select am_id, name from atm_model~atm_model~Number,Model",
                    "am_id,Model,1,1,lpModel,name", {"beta", "Gamma", "", "Alpha"}, 1, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RefLookUp, TwoColumnsOfOneLookUpShowTheSameListAndARefreshReadsItFirst) {
  auto l = std::make_unique<TRefLogic>(dm_, "atm_list", "Objects", false);
  l->Select = "select ac_id, am_id, am_id as am_id2 from atm_list";
  l->OrderBy = "order by ac_id";
  l->AddLookUpSpecifier("lpModel~select am_id, name from atm_model");
  l->AddColSpecifier("ac_id,Id,0");
  l->AddColSpecifier("am_id,Model,1,1,lpModel");
  l->AddColSpecifier("am_id2,Model 2,1,0,lpModel");
  QString openError, lookUpError;
  ASSERT_TRUE(l->Init(&openError, &lookUpError));
  EXPECT_EQ(l->gv().displayText(0, 1), "beta");
  EXPECT_EQ(l->gv().displayText(0, 2), "beta");
  ASSERT_TRUE(l->qRef().setCurrent(1));
  dm_.Exec("update atm_model set name = 'Beta II' where am_id = 2");
  QString error;
  ASSERT_TRUE(l->RefreshAll(&error)) << error.toStdString();
  EXPECT_EQ(l->gv().displayText(0, 1), "Beta II");
  EXPECT_EQ(l->gv().displayText(0, 2), "Beta II");
  EXPECT_EQ(l->qRef().current(), 1) << "the refresh keeps the row";
  EXPECT_THROW(l->RefreshLookUps(nullptr, {"lpNone"}), EConsoleError);
  EXPECT_THROW(l->LookUpDataSource("lpNone"), EConsoleError);
}

struct PickCase {
  const char* name;
  QVariant key;
  const char* field;     // the field the key is looked for in
  bool found;
  std::vector<int> alsoSelected;  // rows the operator adds to the pick
  bool ok;                        // closed with OK
  QVariantList keys;              // what the pick returns
  QList<QVariantList> fields;     // for (name, "", "nosuch")
};

class RefLookUpPick : public RefLookUp, public ::testing::WithParamInterface<PickCase> {};

TEST_P(RefLookUpPick, ThePickReturnsTheChosenRows) {
  const PickCase& c = GetParam();
  auto l = objects("lpModel~select am_id, name from atm_model", "am_id,Model,1,1,lpModel");
  EXPECT_EQ(l->Locate(c.key, c.field), c.found);
  for (int r : c.alsoSelected) l->gv().select(r);
  EXPECT_EQ(l->GetSelectedKeys(c.ok), c.keys);
  const QList<QVariantList> fields = l->GetSelectedFields(c.ok, {"NAME", "", "nosuch"});
  ASSERT_EQ(fields.size(), c.fields.size());
  for (qsizetype i = 0; i < fields.size(); ++i) {
    ASSERT_EQ(fields[i].size(), 3);
    EXPECT_EQ(fields[i][0], c.fields[i][0]);
    EXPECT_EQ(fields[i][1].toInt(), c.fields[i][1].toInt());
    EXPECT_FALSE(fields[i][2].isValid()) << "a field without a column keeps its place";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Picks, RefLookUpPick,
    ::testing::Values(
        PickCase{"ByKey", 101, "", true, {}, true, {101}, {{"second", 101, {}}}},
        PickCase{"ByFieldWithoutCase", "FOURTH", "name", true, {}, true, {103}, {{"Fourth", 103, {}}}},
        PickCase{"SelectionInTheOrderMade", 102, "", true, {0}, true, {102, 100},
                 {{"third", 102, {}}, {"first", 100, {}}}},
        // Key 0 stands on nothing new: the row in focus is the pick.
        PickCase{"NoKeyPicksTheFocusedRow", 0, "", false, {}, true, {100}, {{"first", 100, {}}}},
        PickCase{"UnknownFieldFindsNothing", 101, "nosuch", false, {}, true, {100},
                 {{"first", 100, {}}}},
        PickCase{"CancelReturnsNothing", 101, "", true, {}, false, {}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
