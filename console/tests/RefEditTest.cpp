// What the operator types into a list window is stored, and what is acted
// on is the row in sight: a new record typed field by field under a filter,
// the record editor ended by Enter or Down, the window closed over a cell
// still being typed, Delete after a refresh that follows another
// connection's change, Delete over an insert the filter hides, a posted
// record placed where the grid shows it, the row an insert given up goes
// back to, a text typed and not entered as the record's change (Post, each
// answer to the close's question), cells passed through, and a new record
// left untouched.
#include <gtest/gtest.h>

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

#include "ListHand.h"
#include "OperatorHand.h"
#include "ado/Connection.h"
#include "grid/Messages.h"
#include "RefDbWindow.h"
#include "uGridTexts.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

class RefEditTest : public TDbWindowTest<RefEditTest> {
 public:
  static constexpr const char* kDatabase = "refedit";

 protected:
  void registerForms() override { RegisterReferenceForms(dm_); }
  void prepare() override {
    dm_.Exec(
        "delete from atm_list; delete from atm_model; delete from atm_owner;"
        "insert into atm_owner (ao_id, name) overriding system value values (1, 'Acme'), "
        "(2, 'Bravo');"
        "select setval(pg_get_serial_sequence('atm_owner', 'ao_id'), 2);"
        "insert into atm_model (am_id, name) values (1, 'Alpha'), (2, 'Alps'), (3, 'Alto'), "
        "(4, 'Beta')");
    showMain();
  }
  void TearDown() override {
    if (TfRefRcd* editor = RecordEditorIfMade()) editor->hide();
    TDbWindowTest::TearDown();
  }
  TListHand owners() { return {openFromMenu<TfRef>("miAtmOwner", "atm_owner")}; }
  TListHand models() { return {openFromMenu<TfRef>("miAtmModel", "atm_model")}; }
  std::string storedOwners() {
    return tableRows(dm_.cBase().database(),
                     "select name, person, phone, mail from atm_owner order by ao_id")
        .join(" ")
        .toStdString();
  }
  std::string storedModels() {
    return tableRows(dm_.cBase().database(), "select am_id, name from atm_model order by am_id")
        .join(" ")
        .toStdString();
  }
  std::string boxes() const { return prompter_.messageTexts().join(" | ").toStdString(); }
  // Another console's statement on the same database.
  void secondConsole(const QString& sql) {
    platform::ado::Connection second;
    QString error;
    ASSERT_TRUE(second.open(database_->connectionString(), &error)) << error.toStdString();
    ASSERT_TRUE(second.execute(sql, &error)) << error.toStdString();
  }
  // The rows in sight: group rows as "[value count]", data rows by name.
  static std::string shown(const TListHand& list) {
    const pg::BandedModel& m = list.model();
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
      const pg::BandedModel::Row& row = m.row(r);
      if (row.kind == pg::BandedModel::Row::Group)
        out << QString("[%1 %2]").arg(row.groupText).arg(row.count);
      else if (row.kind == pg::BandedModel::Row::Data)
        out << m.displayText(row.record, list.column("name"));
    }
    return out.join(" ").toStdString();
  }
  static std::string focusedName(const TListHand& list) {
    const int r = list.model().focusedRecord();
    return r < 0 ? "none" : list.model().displayText(r, list.column("name")).toStdString();
  }
};

struct TInsertCase {
  const char* name;
  bool modelList;     // the models (every field required), else the owners
  const char* filter;  // typed into the name column's filter box; "" none
  bool recordEditor;  // typed there, else in the inspector
  bool post;          // posted, else cancelled
};

void PrintTo(const TInsertCase& c, std::ostream* os) { *os << c.name; }

class RefInsertTest : public RefEditTest, public ::testing::WithParamInterface<TInsertCase> {};

TEST_P(RefInsertTest, ANewRecordTypedFieldByFieldIsStoredWhenPostedAndOnlyThen) {
  const TInsertCase& c = GetParam();
  const TListHand list = c.modelList ? models() : owners();
  ASSERT_NE(list.ref, nullptr);
  const std::string before = c.modelList ? storedModels() : storedOwners();
  if (*c.filter) list.filter("name", c.filter);
  const std::vector<std::pair<QString, QString>> typed =
      c.modelList ? std::vector<std::pair<QString, QString>>{{"am_id", "7"}, {"name", "Acme"}}
                  : std::vector<std::pair<QString, QString>>{
                        {"name", "Acme Two"}, {"person", "Petrov"}, {"phone", "555"}};
  pg::VerticalGrid* vg = nullptr;
  TfRefRcd* editor = nullptr;
  if (c.recordEditor) {
    editor = list.openRecordEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->FormKeyDown(Qt::Key_Insert, Qt::NoModifier));
    vg = editor->vg();
  } else {
    list.openInspector();
    list.press(pg::Navigator::Insert);
    vg = list.ref->vg();
  }
  ASSERT_EQ(list.data().state(), pg::DataSet::State::Insert);
  for (size_t i = 0; i < typed.size(); ++i) {
    SCOPED_TRACE(typed[i].first.toStdString());
    // Enter goes on to the next field; the last is left with Tab.
    typeCell(vg, typed[i].first, typed[i].second,
             i + 1 < typed.size() ? Qt::Key_Return : Qt::Key_Tab);
    EXPECT_EQ(list.data().state(), pg::DataSet::State::Insert) << "still being typed";
    EXPECT_EQ(c.modelList ? storedModels() : storedOwners(), before) << "nothing written yet";
    EXPECT_EQ(boxes(), "");
  }
  if (c.post) {
    (editor != nullptr ? editor->nav() : list.ref->nvRef())->perform(pg::Navigator::Post);
  } else if (editor != nullptr) {
    editor->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
  } else {
    list.press(pg::Navigator::Cancel);
  }
  QCoreApplication::processEvents();
  std::string after = before;
  if (c.post) after += c.modelList ? " 7/Acme" : " Acme Two/Petrov/555/-";
  EXPECT_EQ(c.modelList ? storedModels() : storedOwners(), after);
  EXPECT_TRUE(list.data().isBrowse());
  EXPECT_EQ(boxes(), "");
}

const TInsertCase kInsertCases[] = {
    {"OwnersInspector", false, "", false, true},
    {"OwnersInspectorFiltered", false, "acm", false, true},
    {"OwnersInspectorFilteredCancelled", false, "acm", false, false},
    {"OwnersRecordEditorFiltered", false, "acm", true, true},
    {"OwnersRecordEditorFilteredCancelled", false, "acm", true, false},
    {"ModelsInspector", true, "", false, true},
    {"ModelsInspectorFiltered", true, "alp", false, true},
    {"ModelsInspectorFilteredCancelled", true, "alp", false, false},
    {"ModelsRecordEditorFiltered", true, "alp", true, true},
    {"ModelsRecordEditorCancelled", true, "", true, false},
};

INSTANTIATE_TEST_SUITE_P(Lists, RefInsertTest, ::testing::ValuesIn(kInsertCases),
                         [](const ::testing::TestParamInfo<TInsertCase>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(RefEditTest, TheRecordEditorPostsTheValueTypedInItsLastRowWithEnterOrDown) {
  for (const char* filter : {"", "acm"})
    for (Qt::Key end : {Qt::Key_Return, Qt::Key_Down}) {
      SCOPED_TRACE(std::string(end == Qt::Key_Down ? "Down" : "Enter") + " filter '" + filter +
                   "'");
      dm_.Exec("update atm_owner set person = null, phone = null, mail = null");
      const TListHand list = owners();
      ASSERT_NE(list.ref, nullptr);
      ASSERT_TRUE(list.data().refresh());
      if (*filter) list.filter("name", filter);
      ASSERT_TRUE(list.click(1));
      TfRefRcd* editor = list.openRecordEditor();
      ASSERT_NE(editor, nullptr);
      typeCell(editor->vg(), "person", "Ivanov", Qt::Key_Return);
      typeCell(editor->vg(), "phone", "123", Qt::Key_Return);
      typeCell(editor->vg(), "mail", "a@b", end);
      EXPECT_EQ(storedOwners(), "Acme/Ivanov/123/a@b Bravo/-/-/-");
      EXPECT_TRUE(list.data().isBrowse());
      EXPECT_EQ(list.data().fieldValue("mail").toString(), "a@b");
      if (auto* cell = qobject_cast<QLineEdit*>(pg::openEditorOf(editor->vg()))) {
        EXPECT_EQ(cell->text(), "a@b") << "the open cell keeps what was typed";
      }
      EXPECT_EQ(boxes(), "");
      editor->close();
      if (*filter) list.filter("name", "");
    }
}

TEST_F(RefEditTest, ClosingTheListAsksAboutACellOfTheRecordEditorNotYetEntered) {
  for (TModalResult answer : {TModalResult::No, TModalResult::Yes}) {
    SCOPED_TRACE(answer == TModalResult::Yes ? "Yes" : "No");
    prompter_.clear();
    const TListHand list = owners();
    ASSERT_NE(list.ref, nullptr);
    ASSERT_TRUE(list.click(2));
    TfRefRcd* editor = list.openRecordEditor();
    ASSERT_NE(editor, nullptr);
    typeCell(editor->vg(), "mail", "x@y");
    prompter_.answerMessage(answer);
    list.ref->parentWidget()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter_.messageTexts(), QStringList{FormatText(Txt(805), {Txt(106)})});
    EXPECT_EQ(storedOwners(),
              answer == TModalResult::Yes ? "Acme/-/-/- Bravo/-/-/x@y" : "Acme/-/-/- Bravo/-/-/-");
    EXPECT_TRUE(list.data().isBrowse());
    EXPECT_FALSE(editor->isVisible());
  }
}

struct TRefreshCase {
  const char* name;
  const char* filter;
  int clicked;
  const char* change;  // by the second connection
  const char* left;    // after the refresh and Delete, Yes
};

void PrintTo(const TRefreshCase& c, std::ostream* os) { *os << c.name; }

class RefRefreshTest : public RefEditTest, public ::testing::WithParamInterface<TRefreshCase> {};

TEST_P(RefRefreshTest, DeleteAfterTheRefreshTakesTheRowTheGridShowsFocused) {
  const TRefreshCase& c = GetParam();
  const TListHand list = models();
  ASSERT_NE(list.ref, nullptr);
  if (*c.filter) list.filter("name", c.filter);
  ASSERT_TRUE(list.click(c.clicked));
  {
    platform::ado::Connection second;
    QString error;
    ASSERT_TRUE(second.open(database_->connectionString(), &error)) << error.toStdString();
    ASSERT_TRUE(second.execute(c.change, &error)) << error.toStdString();
  }
  list.press(pg::Navigator::Refresh);
  const int focused = list.model().focusedRecord();
  EXPECT_EQ(list.data().current(), focused) << "the data set stands on the row shown focused";
  prompter_.answerMessage(TModalResult::Yes);
  list.key(Qt::Key_Delete);
  QCoreApplication::processEvents();
  EXPECT_EQ(storedModels(), c.left);
}

const TRefreshCase kRefreshCases[] = {
    {"RenamedOutOfTheFilter", "al", 2, "update atm_model set name = 'Zulu' where am_id = 2",
     "2/Zulu 3/Alto 4/Beta"},
    {"DeletedUnderTheFilter", "al", 3, "delete from atm_model where am_id = 3",
     "2/Alps 4/Beta"},
    {"RenamedWithoutAFilter", "", 2, "update atm_model set name = 'Zulu' where am_id = 2",
     "1/Alpha 3/Alto 4/Beta"},
    {"RenamedWithinTheFilter", "al", 2, "update atm_model set name = 'Alpine' where am_id = 2",
     "1/Alpha 3/Alto 4/Beta"},
};

INSTANTIATE_TEST_SUITE_P(Changes, RefRefreshTest, ::testing::ValuesIn(kRefreshCases),
                         [](const ::testing::TestParamInfo<TRefreshCase>& p) {
                           return std::string(p.param.name);
                         });

// An insert a filter hides, then Ctrl+A and Delete over the rows in sight:
// the insert is asked about before the delete begins (805) and settled
// outside its transaction, so a delete that fails because another console
// took one of its rows takes back only the delete. An insert that is
// itself one of the rows going goes with them, unasked.
struct THiddenInsertCase {
  const char* name;
  const char* filter;
  TModalResult answer;  // to 805
  bool acornGone;       // another console deleted Acorn before the Delete
  const char* stored;
  bool asked;           // 805 is asked
  bool rowGone;         // the delete fails on Acorn
};

void PrintTo(const THiddenInsertCase& c, std::ostream* os) { *os << c.name; }

class RefHiddenInsertTest : public RefEditTest,
                            public ::testing::WithParamInterface<THiddenInsertCase> {};

TEST_P(RefHiddenInsertTest, DeleteSettlesAnInsertBeforeItBegins) {
  const THiddenInsertCase& c = GetParam();
  dm_.Exec(
      "insert into atm_owner (ao_id, name) overriding system value values (3, 'Acorn');"
      "select setval(pg_get_serial_sequence('atm_owner', 'ao_id'), 3)");
  const TListHand list = owners();
  ASSERT_NE(list.ref, nullptr);
  if (*c.filter) list.filter("name", c.filter);
  list.openInspector();
  list.press(pg::Navigator::Insert);
  typeCell(list.ref->vg(), "name", "Zeta", Qt::Key_Return);
  typeCell(list.ref->vg(), "person", "Sidorov", Qt::Key_Return);
  ASSERT_EQ(list.data().state(), pg::DataSet::State::Insert);
  list.key(Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(list.model().selectedRecords().size(), *c.filter ? 2u : 4u);
  if (c.acornGone) secondConsole("delete from atm_owner where ao_id = 3");
  prompter_.clear();
  prompter_.answerMessage(TModalResult::Yes);
  prompter_.answerMessage(c.answer);
  list.key(Qt::Key_Delete);
  QCoreApplication::processEvents();
  QStringList expected{GridText(TGridText::GridDeleteSelectedQuestion)};
  if (c.asked) expected << FormatText(Txt(805), {Txt(106)});
  if (c.rowGone) expected << pg::message(pg::Message::RowGone, "atm_owner");
  EXPECT_EQ(boxes(), expected.join(" | ").toStdString());
  EXPECT_EQ(storedOwners(), c.stored);
  EXPECT_EQ(list.data().isBrowse(), c.answer != TModalResult::Cancel);
  if (!list.data().isBrowse()) list.press(pg::Navigator::Cancel);
}

const THiddenInsertCase kHiddenInsertCases[] = {
    {"Yes", "ac", TModalResult::Yes, false, "Bravo/-/-/- Zeta/Sidorov/-/-", true, false},
    {"YesWhileAnotherConsoleDeletedARow", "ac", TModalResult::Yes, true,
     "Acme/-/-/- Bravo/-/-/- Zeta/Sidorov/-/-", true, true},
    {"No", "ac", TModalResult::No, false, "Bravo/-/-/-", true, false},
    {"NoWhileAnotherConsoleDeletedARow", "ac", TModalResult::No, true, "Acme/-/-/- Bravo/-/-/-",
     true, true},
    {"Cancel", "ac", TModalResult::Cancel, false, "Acme/-/-/- Bravo/-/-/- Acorn/-/-/-", true,
     false},
    {"TheInsertInSightGoesWithTheRows", "", TModalResult::None, false, "", false, false},
};

INSTANTIATE_TEST_SUITE_P(Answers, RefHiddenInsertTest, ::testing::ValuesIn(kHiddenInsertCases),
                         [](const ::testing::TestParamInfo<THiddenInsertCase>& p) {
                           return std::string(p.param.name);
                         });

// A name typed into the inspector and not entered, then Delete pressed on
// the grid (the focus not moved): the value becomes the record's change,
// which goes with the row on Yes and is held on No, to be posted; the
// refresh after a Yes never writes it into the row that took its place.
TEST_F(RefEditTest, DeleteTakesWhatIsTypedForTheRowFirst) {
  const TListHand list = owners();
  ASSERT_NE(list.ref, nullptr);
  const struct {
    TModalResult answer;
    const char* held;  // the name in the edit after the Delete, "" none
    const char* stored;  // after the post or refresh that follows
  } cases[] = {
      {TModalResult::Yes, "", "Bravo/-/-/-"},
      {TModalResult::No, "Typed", "Typed/-/-/- Bravo/-/-/-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer == TModalResult::Yes ? "Yes" : "No");
    dm_.Exec(
        "delete from atm_owner;"
        "insert into atm_owner (ao_id, name) overriding system value values (1, 'Acme'), "
        "(2, 'Bravo')");
    list.press(pg::Navigator::Refresh);
    ASSERT_TRUE(list.click(1));
    list.openInspector();
    typeCell(list.ref->vg(), "name", "Typed");
    ASSERT_EQ(list.data().state(), pg::DataSet::State::Edit) << "typed, not entered";
    prompter_.clear();
    prompter_.answerMessage(c.answer);
    list.key(Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes(), GridText(TGridText::GridDeleteQuestion).toStdString());
    EXPECT_EQ(list.data().isBrowse() ? std::string() : list.data().fieldValue("name").toString().toStdString(),
              c.held);
    // The edit held is posted; else the rows are read again.
    list.press(list.data().isBrowse() ? pg::Navigator::Refresh : pg::Navigator::Post);
    EXPECT_EQ(storedOwners(), c.stored);
    EXPECT_TRUE(list.data().isBrowse());
  }
}

// A record posted in a filtered, sorted or grouped list is placed where a
// re-read would show it: in its sort position and group, focused, or,
// where it does not show, the data set on the row shown focused. A click
// on another row that posts the edit keeps the clicked row focused.
struct TPlaceCase {
  const char* name;
  const char* filter;
  bool sortByName;
  bool groupByPerson;
  bool shutPetrov;
  const char* typedName;
  bool clickOnBravo;  // the edit of Acme ended so, else an insert posted
  const char* shown;  // afterwards
  const char* focused;
};

void PrintTo(const TPlaceCase& c, std::ostream* os) { *os << c.name; }

class RefPlaceTest : public RefEditTest, public ::testing::WithParamInterface<TPlaceCase> {};

TEST_P(RefPlaceTest, APostedRecordIsPlacedAsARereadWouldShowIt) {
  const TPlaceCase& c = GetParam();
  dm_.Exec(
      "update atm_owner set person = 'Petrov' where ao_id = 1;"
      "update atm_owner set person = 'Ivanov' where ao_id = 2;"
      "insert into atm_owner (ao_id, name, person) overriding system value values"
      " (3, 'Acorn', 'Petrov');"
      "select setval(pg_get_serial_sequence('atm_owner', 'ao_id'), 3)");
  const TListHand list = owners();
  ASSERT_NE(list.ref, nullptr);
  if (*c.filter) list.filter("name", c.filter);
  if (c.sortByName) clickHeader(*list.ref->gv(), list.column("name"));
  if (c.groupByPerson) list.ref->gv()->groupByColumn(list.column("person"));
  for (int r = 0; c.shutPetrov && r < list.model().rowCount(); ++r)
    if (list.model().row(r).kind == pg::BandedModel::Row::Group &&
        list.model().row(r).groupText == "Petrov")
      list.clickRow(r);
  list.openInspector();
  if (c.clickOnBravo) {
    ASSERT_TRUE(list.click(1));
    typeCell(list.ref->vg(), "name", c.typedName, Qt::Key_Return);
    ASSERT_EQ(list.data().state(), pg::DataSet::State::Edit);
    ASSERT_TRUE(list.click(2));
  } else {
    list.press(pg::Navigator::Insert);
    typeCell(list.ref->vg(), "name", c.typedName, Qt::Key_Return);
    typeCell(list.ref->vg(), "person", "Petrov", Qt::Key_Return);
    typeCell(list.ref->vg(), "phone", "777", Qt::Key_Tab);
    list.press(pg::Navigator::Post);
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(list.data().isBrowse());
  EXPECT_EQ(tableRows(dm_.cBase().database(), QString("select person from atm_owner where "
                                                      "name = '%1'").arg(c.typedName)),
            QStringList{"Petrov"});
  EXPECT_EQ(shown(list), c.shown);
  EXPECT_EQ(focusedName(list), c.focused);
  EXPECT_EQ(list.data().current(), list.model().focusedRecord())
      << "the data set stands on the row shown focused";
  EXPECT_EQ(boxes(), "");
}

const TPlaceCase kPlaceCases[] = {
    {"FilteredAndSorted", "ac", true, false, false, "Acne", false, "Acme Acne Acorn", "Acne"},
    {"FilteredOutOfSight", "ac", true, false, false, "Zeta", false, "Acme Acorn", "Acme"},
    {"GroupedAndSorted", "ac", true, true, false, "Acne", false, "[Petrov 3] Acme Acne Acorn",
     "Acne"},
    {"GroupedWithItsGroupShut", "ac", false, true, true, "Acute", false, "[Petrov 3]", "none"},
    {"AClickOnAnotherRowPostsTheEdit", "", true, false, false, "Zulu", true,
     "Acorn Bravo Zulu", "Bravo"},
};

INSTANTIATE_TEST_SUITE_P(Lists, RefPlaceTest, ::testing::ValuesIn(kPlaceCases),
                         [](const ::testing::TestParamInfo<TPlaceCase>& p) {
                           return std::string(p.param.name);
                         });

// Cancel or Escape of an insert begun on the second row: the grid's focus
// and the data set go back to that row, not to the last one read.
TEST_F(RefEditTest, AnInsertGivenUpGoesBackToTheRowItBeganOn) {
  dm_.Exec(
      "insert into atm_owner (ao_id, name) overriding system value values (3, 'Acorn');"
      "select setval(pg_get_serial_sequence('atm_owner', 'ao_id'), 3)");
  const struct {
    const char* name;
    bool recordEditor;  // typed there and given up with Escape, else the navigator's Cancel
  } cases[] = {{"TheNavigatorsCancel", false}, {"EscapeInTheRecordEditor", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TListHand list = owners();
    ASSERT_NE(list.ref, nullptr);
    list.clickRow(1);
    ASSERT_EQ(focusedName(list), "Acorn");
    const int acorn = list.data().current();
    ASSERT_EQ(list.model().focusedRecord(), acorn);
    if (c.recordEditor) {
      TfRefRcd* editor = list.openRecordEditor();
      ASSERT_NE(editor, nullptr);
      ASSERT_TRUE(editor->FormKeyDown(Qt::Key_Insert, Qt::NoModifier));
      typeCell(editor->vg(), "name", "Zeta", Qt::Key_Return);
      editor->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
      editor->close();
    } else {
      list.openInspector();
      list.press(pg::Navigator::Insert);
      typeCell(list.ref->vg(), "name", "Zeta", Qt::Key_Return);
      list.press(pg::Navigator::Cancel);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.data().isBrowse());
    EXPECT_EQ(list.data().current(), acorn);
    EXPECT_EQ(list.model().focusedRecord(), acorn);
    EXPECT_EQ(list.model().focusedRow(), 1);
    EXPECT_EQ(storedOwners(), "Acme/-/-/- Bravo/-/-/- Acorn/-/-/-");
    EXPECT_EQ(boxes(), "");
  }
}

// A person typed into Bravo's row and not entered, in the grid's cell
// (the keys to the grid, as the operator types over a focused cell) or in
// the inspector: the record is in edit from the first key, so the
// navigator's Post takes and stores it, and the window's close asks 805:
// Yes stores it, No gives it up, Cancel keeps the window with the text in
// its editor, where Enter and Post then store it.
enum class TTypedEnd { Post, CloseYes, CloseNo, CloseCancel };

struct TTypedCase {
  const char* name;
  bool inspector;
  TTypedEnd end;
};

void PrintTo(const TTypedCase& c, std::ostream* os) { *os << c.name; }

class RefTypedCellTest : public RefEditTest, public ::testing::WithParamInterface<TTypedCase> {
 protected:
  // The editor the keys went to, "Petrov" typed for Bravo and not entered.
  QLineEdit* typePerson(const TListHand& list, bool inspector) {
    return typeLeftOpen(list, 2, "person", "Petrov", inspector);
  }
  bool postEnabled(const TListHand& list) const {
    return list.ref->nvRef()->button(pg::Navigator::Post)->isEnabled() &&
           list.ref->nvRef()->button(pg::Navigator::Cancel)->isEnabled();
  }
};

TEST_P(RefTypedCellTest, ATypedTextIsTheRecordsChangeFromItsFirstKey) {
  const TTypedCase& c = GetParam();
  const TListHand list = owners();
  ASSERT_NE(list.ref, nullptr);
  ASSERT_FALSE(postEnabled(list));
  QPointer<QLineEdit> line = typePerson(list, c.inspector);
  ASSERT_FALSE(line.isNull());
  ASSERT_EQ(line->text(), "Petrov");
  EXPECT_EQ(list.data().state(), pg::DataSet::State::Edit);
  EXPECT_TRUE(postEnabled(list)) << "Post and Cancel live from the first key";
  EXPECT_TRUE(list.data().fieldValue("person").isNull()) << "not entered";
  const QString asked = FormatText(Txt(805), {Txt(106)});
  QWidget* frame = list.ref->parentWidget();
  auto close = [&](TModalResult answer) {
    prompter_.answerMessage(answer);
    frame->close();
    QCoreApplication::processEvents();
  };
  std::string stored = "Acme/-/-/- Bravo/Petrov/-/-";
  switch (c.end) {
    case TTypedEnd::Post:
      list.press(pg::Navigator::Post);
      EXPECT_EQ(boxes(), "");
      break;
    case TTypedEnd::CloseYes:
      close(TModalResult::Yes);
      EXPECT_EQ(boxes(), asked.toStdString());
      EXPECT_FALSE(frame->isVisible());
      break;
    case TTypedEnd::CloseNo:
      close(TModalResult::No);
      EXPECT_EQ(boxes(), asked.toStdString());
      EXPECT_FALSE(frame->isVisible());
      stored = "Acme/-/-/- Bravo/-/-/-";
      break;
    case TTypedEnd::CloseCancel:
      close(TModalResult::Cancel);
      EXPECT_EQ(boxes(), asked.toStdString());
      EXPECT_TRUE(frame->isVisible()) << "Cancel keeps the window";
      ASSERT_FALSE(line.isNull());
      EXPECT_TRUE(line->isVisible()) << "and the editor";
      EXPECT_EQ(line->text(), "Petrov");
      EXPECT_EQ(storedOwners(), "Acme/-/-/- Bravo/-/-/-");
      QTest::keyClick(line, Qt::Key_Return);
      QCoreApplication::processEvents();
      EXPECT_EQ(list.data().fieldValue("person").toString(), "Petrov");
      list.press(pg::Navigator::Post);
      break;
  }
  EXPECT_EQ(storedOwners(), stored);
  EXPECT_TRUE(list.data().isBrowse());
}

const TTypedCase kTypedCases[] = {
    {"GridPost", false, TTypedEnd::Post},
    {"GridCloseYes", false, TTypedEnd::CloseYes},
    {"GridCloseNo", false, TTypedEnd::CloseNo},
    {"GridCloseCancel", false, TTypedEnd::CloseCancel},
    {"InspectorPost", true, TTypedEnd::Post},
    {"InspectorCloseYes", true, TTypedEnd::CloseYes},
    {"InspectorCloseNo", true, TTypedEnd::CloseNo},
    {"InspectorCloseCancel", true, TTypedEnd::CloseCancel},
};

INSTANTIATE_TEST_SUITE_P(Ends, RefTypedCellTest, ::testing::ValuesIn(kTypedCases),
                         [](const ::testing::TestParamInfo<TTypedCase>& p) {
                           return std::string(p.param.name);
                         });

// Passing through cells opens their editors and types nothing: no edit
// starts, Post stays disabled, the close asks nothing and nothing is written.
TEST_F(RefEditTest, PassingThroughCellsStartsNoEdit) {
  const TListHand list = owners();
  ASSERT_NE(list.ref, nullptr);
  pg::BandedView* gv = list.ref->gv();
  pg::Navigator* nav = list.ref->nvRef();
  auto clickCell = [&](int row, const char* field) {
    const QModelIndex cell = gv->model()->index(row, gv->viewColumn(list.column(field)));
    QTest::mouseClick(gv->viewport(), Qt::LeftButton, {}, gv->visualRect(cell).center());
  };
  auto keys = [](std::initializer_list<Qt::Key> ks) {
    for (Qt::Key k : ks) {
      QWidget* focused = QApplication::focusWidget();
      ASSERT_NE(focused, nullptr);
      QTest::keyClick(focused, k);
    }
  };
  auto noEdit = [&] {
    EXPECT_TRUE(list.data().isBrowse());
    EXPECT_FALSE(nav->button(pg::Navigator::Post)->isEnabled());
    EXPECT_EQ(storedOwners(), "Acme/-/-/- Bravo/-/-/-");
  };
  const TWalkStep steps[] = {
      {"a cell's editor opened by F2, then Tab, Tab and Right",
       [&] {
         clickCell(0, "person");
         QTest::keyClick(gv, Qt::Key_F2);
         ASSERT_NE(pg::openEditorOf(gv), nullptr);
         keys({Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Right});
       },
       noEdit},
      {"Down and Up, a click on another row's cell",
       [&] {
         QTest::keyClick(gv, Qt::Key_Down);
         QTest::keyClick(gv, Qt::Key_Up);
         clickCell(1, "name");
         clickCell(1, "name");
       },
       noEdit},
      {"the inspector's rows, Enter and Tab through them, Up and Down",
       [&] {
         list.openInspector();
         typeCell(list.ref->vg(), "name", "");
         keys({Qt::Key_Return, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Up, Qt::Key_Down});
       },
       noEdit},
      {"the window closed", [&] { list.ref->parentWidget()->close(); },
       [&] {
         noEdit();
         EXPECT_FALSE(list.ref->parentWidget()->isVisible());
       }},
  };
  walk(steps);
}

// "+" and then, with nothing typed into the new row, what would post it:
// "+" again, a moving key, a click on another row, the refresh, the
// window's close. The new row is given up: nothing written, no box (not
// the required field's), the rows as before; the insert "+" began again
// stays open. In the owners (a required name) and the statuses (none).
enum class TLeave { InsertAgain, Up, Click, Refresh, Close };

struct TUntouchedCase {
  const char* name;
  bool statuses;  // the statuses' list, else the owners'
  TLeave leave;
};

void PrintTo(const TUntouchedCase& c, std::ostream* os) { *os << c.name; }

class RefUntouchedInsertTest : public RefEditTest,
                               public ::testing::WithParamInterface<TUntouchedCase> {};

TEST_P(RefUntouchedInsertTest, ANewRecordWithNothingTypedIsGivenUp) {
  const TUntouchedCase& c = GetParam();
  dm_.Exec(
      "delete from atm_status;"
      "insert into atm_status (as_id, name) values (1, 'Open'), (2, 'Shut')");
  const TListHand list{c.statuses ? openFromMenu<TfRef>("miAtmStatus", "atm_status")
                                  : openFromMenu<TfRef>("miAtmOwner", "atm_owner")};
  ASSERT_NE(list.ref, nullptr);
  const QString select = c.statuses ? "select as_id, name from atm_status order by as_id"
                                    : "select ao_id, name from atm_owner order by ao_id";
  const QStringList before = tableRows(dm_.cBase().database(), select);
  ASSERT_EQ(before.size(), 2);
  ASSERT_TRUE(list.click(2));
  list.press(pg::Navigator::Insert);
  ASSERT_EQ(list.data().state(), pg::DataSet::State::Insert);
  ASSERT_EQ(list.model().rowCount(), 3);
  QWidget* frame = list.ref->parentWidget();
  switch (c.leave) {
    case TLeave::InsertAgain:
      list.press(pg::Navigator::Insert);
      break;
    case TLeave::Up:
      list.key(Qt::Key_Up);
      break;
    case TLeave::Click:
      list.clickRow(0);
      break;
    case TLeave::Refresh:
      list.press(pg::Navigator::Refresh);
      break;
    case TLeave::Close:
      frame->close();
      break;
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes(), "");
  EXPECT_EQ(tableRows(dm_.cBase().database(), select), before);
  if (c.leave == TLeave::InsertAgain) {
    EXPECT_EQ(list.data().state(), pg::DataSet::State::Insert) << "the second insert is open";
    EXPECT_EQ(list.model().rowCount(), 3) << "one new row, not two";
    list.press(pg::Navigator::Cancel);
    QCoreApplication::processEvents();
    EXPECT_EQ(tableRows(dm_.cBase().database(), select), before);
  }
  EXPECT_TRUE(list.data().isBrowse());
  EXPECT_EQ(list.model().rowCount(), 2);
  EXPECT_EQ(list.data().current(), list.model().focusedRecord());
  EXPECT_EQ(frame->isVisible(), c.leave != TLeave::Close);
}

const TUntouchedCase kUntouchedCases[] = {
    {"OwnersInsertAgain", false, TLeave::InsertAgain},
    {"OwnersUp", false, TLeave::Up},
    {"OwnersClick", false, TLeave::Click},
    {"OwnersRefresh", false, TLeave::Refresh},
    {"OwnersClose", false, TLeave::Close},
    {"StatusesInsertAgain", true, TLeave::InsertAgain},
    {"StatusesUp", true, TLeave::Up},
    {"StatusesClick", true, TLeave::Click},
    {"StatusesRefresh", true, TLeave::Refresh},
    {"StatusesClose", true, TLeave::Close},
};

INSTANTIATE_TEST_SUITE_P(Leaves, RefUntouchedInsertTest, ::testing::ValuesIn(kUntouchedCases),
                         [](const ::testing::TestParamInfo<TUntouchedCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
