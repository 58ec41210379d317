// The reference-list rules: the definition's specifiers and the SQL text as
// tables, then against a console database the start-up, the delete check
// over several selected rows, the required-field check and the search.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

#include "ScratchDatabase.h"
#include "uBase.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uPrompter.h"
#include "uRefLogic.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

class RefLogicTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/en-US", true));
  }
  static void TearDownTestSuite() { setI18n(nullptr); }
  void SetUp() override { setPrompter(&prompter_); }
  void TearDown() override { setPrompter(nullptr); }

  TScriptedPrompter prompter_;
  TdmBase dm_;
  TRefLogic logic_{dm_, "atm_model", "Models", false};
};

struct ColCase {
  const char* name;
  const char* specifier;
  const char* field;
  const char* caption;
  bool hidden;
  bool editable;
  const char* lookUp;
  const char* lookUpField;
};

class ColSpecifier : public RefLogicTest, public ::testing::WithParamInterface<ColCase> {};

TEST_P(ColSpecifier, Parses) {
  logic_.AddLookUpSpecifier("lpModel~select am_id, Name from atm_model");
  logic_.AddColSpecifier(GetParam().specifier);
  ASSERT_EQ(logic_.ColSpecifiers().size(), 1u);
  const TColSpecifier& c = logic_.ColSpecifiers().front();
  EXPECT_EQ(c.FieldName, GetParam().field);
  EXPECT_EQ(c.Caption, GetParam().caption);
  EXPECT_EQ(c.Hidden, GetParam().hidden);
  EXPECT_EQ(c.Editable, GetParam().editable);
  EXPECT_EQ(c.LookUp, GetParam().lookUp);
  EXPECT_EQ(c.LookUpField, GetParam().lookUpField);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColSpecifier,
    ::testing::Values(
        ColCase{"FieldAlone", "asc_id", "asc_id", "asc_id", true, true, "", ""},
        ColCase{"ShownRequired", "am_id,Number,0", "am_id", "Number", false, true, "", ""},
        ColCase{"ShownOptional", "Phone,Phone no.", "Phone", "Phone no.", true, true, "", ""},
        ColCase{"NotEditable", "Name,Name,0,0", "Name", "Name", false, false, "", ""},
        ColCase{"AnyOtherFlagIsNotZero", "Name,N,1,x", "Name", "N", true, true, "", ""},
        ColCase{"Trimmed", "  Name,N,0  ", "Name", "N", false, true, "", ""},
        ColCase{"EmptyCaptionIsTheField", "Name,,0", "Name", "Name", false, true, "", ""},
        ColCase{"WithLookUp", "am_id,Model,0,1,LPMODEL,name", "am_id", "Model", false, true,
                "LPMODEL", "name"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RefLogicTest, DefinitionErrorsAreRaised) {
  logic_.AddColSpecifier("");
  EXPECT_TRUE(logic_.ColSpecifiers().empty());
  struct Case {
    const char* name;
    std::function<void()> step;
    QString text;
  } cases[] = {
      {"unknown lookup", [this] { logic_.AddColSpecifier("am_id,Model,0,1,lpNone"); },
       FormatText(Txt(794), {"Model", "lpNone"})},
      {"lookup without SQL", [this] { logic_.AddLookUpSpecifier("lpA"); },
       FormatText(Txt(791), {"TfRef.AddLookUpSpecifier"}) + "\n" + FormatText(Txt(792), {"lpA"})},
      {"lookup name twice in other case",
       [this] {
         logic_.AddLookUpSpecifier("lpA~select 1");
         logic_.AddLookUpSpecifier("LPA~select 2");
       },
       FormatText(Txt(791), {"TfRef.AddLookUpSpecifier"}) + "\n" +
           FormatText(Txt(793), {"LookUpData", "LPA~select 2"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.step();
      ADD_FAILURE() << "no error";
    } catch (const EConsoleError& e) {
      EXPECT_EQ(e.message(), c.text);
    }
  }
}

TEST_F(RefLogicTest, ALookUpWithAnEditorFormHasNoCaptions) {
  logic_.AddLookUpSpecifier("lpModel~Select am_id,Name from atm_model order by Name", "atm_model");
  logic_.AddLookUpSpecifier("lpOwner~Select ao_id,Name from atm_owner~~Id,Owner");
  logic_.AddLookUpSpecifier("lpForm~Select af_id,Name from atm_form~fForms~Id,Form");
  const auto& l = logic_.LookUps();
  EXPECT_EQ(l[0].EditorForm, "atm_model");
  EXPECT_EQ(l[0].Captions, "");
  EXPECT_EQ(l[1].EditorForm, "");
  EXPECT_EQ(l[1].Captions, "Id,Owner");
  EXPECT_EQ(l[2].EditorForm, "fForms");
  EXPECT_EQ(l[2].Captions, "");
  EXPECT_EQ(logic_.IndexOfLookUp("LPOWNER"), 1);
  EXPECT_EQ(logic_.IndexOfLookUp("lpNone"), -1);
}

TEST_F(RefLogicTest, NextTokenCutsAtTheFirstSeparator) {
  QString text = " a ,b,";
  EXPECT_EQ(TRefLogic::NextToken(text, ','), " a ");
  EXPECT_EQ(TRefLogic::NextToken(text, ','), "b");
  EXPECT_EQ(text, "");
  EXPECT_EQ(TRefLogic::NextToken(text, ','), "");
  text = "whole";
  EXPECT_EQ(TRefLogic::NextToken(text, '~'), "whole");
  EXPECT_TRUE(text.isEmpty());
}

struct SqlCase {
  const char* name;
  const char* select;
  const char* where;
  const char* orderBy;
  const char* extra;
  const char* sql;
};

class GetSql : public RefLogicTest, public ::testing::WithParamInterface<SqlCase> {};

TEST_P(GetSql, JoinsThePartsWithSingleBlanks) {
  logic_.Select = GetParam().select;
  logic_.Where = GetParam().where;
  logic_.OrderBy = GetParam().orderBy;
  const QString extra = GetParam().extra;
  logic_.GetExtWhere = [extra] { return extra; };
  logic_.qRef().setSql("select 'own text'");
  EXPECT_EQ(logic_.GetSQL(), GetParam().sql);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetSql,
    ::testing::Values(
        SqlCase{"WhereOnly", "select oa_id,ActionName from operator_action", "where isLook=1",
                "Order by ActionName", "",
                "select oa_id,ActionName from operator_action where isLook=1  Order by ActionName"},
        SqlCase{"ExtraWithoutWhere", "select a from t", "", "Order by a", " x=1 ",
                "select a from t  where x=1 Order by a"},
        SqlCase{"ExtraWithWhere", "select a from t", "where y=2", "Order by a", "x=1",
                "select a from t where y=2  and x=1 Order by a"},
        SqlCase{"NoPartsKeepsTheQuerysText", "", "", "", "x=1", "select 'own text'"}),
    [](const auto& p) { return std::string(p.param.name); });

struct SearchCase {
  const char* name;
  int focused;
  const char* text;
  int found;
};

class SearchOrder : public RefLogicTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchOrder, StartsAfterTheFocusedRowAndWrapsOnce) {
  pg::MemoryRecords records({"name", "other"});
  for (const char* n : {"ab", "xy", "ABC", "q", "r", "s", "abcd", "t", "u", "v"})
    records.append({n, "zz"});
  pg::BandedModel view;
  view.addBand("Main");
  for (const char* f : {"name", "other"}) {
    pg::Column c;
    c.fieldName = c.caption = f;
    view.addColumn(c);
  }
  view.setSource(&records);
  view.setFocusedRow(GetParam().focused);
  EXPECT_EQ(TRefLogic::FindRow(view, 0, GetParam().text), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchOrder,
                         ::testing::Values(SearchCase{"FromTheNextRow", 0, "abc", 2},
                                           SearchCase{"LowerFindsUpperInsideLonger", 2, "bc", 6},
                                           SearchCase{"LastRowStartsAtTheFirst", 9, "ab", 0},
                                           SearchCase{"WrapsToAnEarlierRow", 4, "xy", 1},
                                           SearchCase{"FocusedRowItselfComesLast", 1, "xy", 1},
                                           SearchCase{"OnlyTheFocusedColumn", 3, "zz", -1}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RefLogicTest, SearchAsksTellsAndSelectsWhatItFound) {
  pg::MemoryRecords records({"name"});
  for (const char* n : {"alpha", "beta", "gamma"}) records.append({n});
  pg::BandedModel& view = logic_.gv();
  pg::Column c;
  c.fieldName = "name";
  c.caption = "Name";
  view.addColumn(c);
  view.setSource(&records);
  view.select(0);

  EXPECT_FALSE(logic_.Search(view, -1, false));
  prompter_.answerInput(QString("GAM"));
  EXPECT_TRUE(logic_.Search(view, 0, false));
  EXPECT_EQ(view.focusedRow(), 2);
  EXPECT_EQ(view.selectedRecords(), std::vector<int>{2});
  // Again without asking: wraps back to the same row.
  EXPECT_TRUE(logic_.Search(view, 0, false));
  prompter_.answerInput(QString(" delta "));
  EXPECT_FALSE(logic_.Search(view, 0, true));
  EXPECT_EQ(logic_.SearchText, "delta");
  EXPECT_EQ(prompter_.messageTexts(),
            (QStringList{Txt(784), FormatText(Txt(787), {"delta", "Name"})}));
}

}  // namespace
