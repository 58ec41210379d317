/*
 * Checks the installed PostgreSQL schema from outside: the catalogs for relations, column types
 * and keys, and live statements for seed rows, views, the archive cube function and text
 * comparison. tables() and views() hold the expected names, columnsOf and kindOf read the actual
 * ones, and the first test compares the two. Tests that need data insert it themselves and read it
 * back on the fixture's connection. They delete nothing for the sake of cleaning up, because the
 * fixture's rollback does that, so their statements must stay inside its transaction.
 */
#include <QDateTime>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "SchemaFixture.h"

namespace {

// The columns are a required subset: the test looks up those listed here, so a further column in
// the database goes unnoticed.
struct Relation {
  const char* name;
  QStringList columns;
};

// Both ends are included: ("cam", 11, 20) gives the ten names cam11 to cam20. When from is greater
// than to, the list is empty.
QStringList numbered(const QString& prefix, int from, int to) {
  QStringList out;
  for (int i = from; i <= to; ++i) out << prefix + QString::number(i);
  return out;
}

QStringList atmListColumns() {
  QStringList c = {"id",      "ac_id",    "Name",      "Terminal_id", "Location", "Bind",
                   "Dead",    "am_id",    "al_id_lv",  "al_id_pdv",   "alo_id",   "ao_id",
                   "af_id",   "at_id",    "as_id",     "ast_id",      "act_id",   "asc_id",
                   "isMayDel", "al_Object", "aal_id",   "aed_id",      "adt_id",   "CamCnt",
                   "ArcMax",  "HddCnt",   "VerSoft"};
  // The ranges have gaps: 11 to 20 and 41 to 62 for cam and camid, 21 to 30 and 71 to 92 for arc.
  // Each prefix adds 10 + 22 = 32 names, so with the 27 fixed ones the list has 123.
  c << numbered("cam", 11, 20) << numbered("cam", 41, 62) << numbered("camid", 11, 20)
    << numbered("camid", 41, 62) << numbered("arc", 21, 30) << numbered("arc", 71, 92);
  return c;
}

// The list is built at the first call and lives until the program ends, which lets the test keep
// its address. For tables listed with ac_id alone, that is the one column checked.
const QList<Relation>& tables() {
  static const QList<Relation> list = {
      {"sys_constant",
       {"BaseState", "FirstLoad", "LastLoad", "LastRequest", "ClientVersion", "isTermo",
        "LogErase", "isStat", "StatLast", "StatDay", "isCenterLoader"}},
      {"atm_list", atmListColumns()},
      {"atm_model", {"am_id", "Name"}},
      {"atm_link", {"al_id", "Name"}},
      {"atm_link_operator", {"alo_id", "Name"}},
      {"atm_owner", {"ao_id", "Name", "Person", "Phone", "Mail"}},
      {"atm_form", {"af_id", "Name"}},
      {"atm_type", {"at_id", "Name"}},
      {"atm_status", {"as_id", "Name"}},
      {"atm_service_type", {"ast_id", "Name", "Arrival", "Recovery"}},
      {"atm_cash_type", {"act_id", "Name"}},
      {"atm_service_company", {"asc_id", "Name", "Phone", "Address", "Person"}},
      {"fail_type", {"ft_id", "FailName"}},
      {"operator_action", {"oa_id", "ActionName", "isLook"}},
      {"atm_access_level", {"aal_id", "aal_Name"}},
      {"atm_ext_desc", {"aed_id", "aed_Name"}},
      {"atm_decis_type", {"adt_id", "adt_Name"}},
      {"atm_ignore", {"ai_ac_id"}},
      {"atm_ray_name", {"ac_id", "ht_id", "RayName"}},
      {"atm_request",
       {"ar_id", "ac_id", "fa_id", "InDate", "OutDate", "isNoFail", "Status", "RecvDate",
        "Receiver"}},
      {"operator_log", {"fa_id", "oa_id", "ActionDate", "Comment", "UserLogin"}},
      {"fail_atm",
       {"fa_id", "ac_id", "bd", "ed", "isAction", "SolveTime", "ft_id", "oa_id", "Comment"}},
      {"fail_cause", {"fc_id", "fa_id", "ac_id", "c_id", "bd", "ed"}},
      {"fail_device", {"fc_id", "ac_id", "ht_id", "bd", "ed"}},
      {"fail_close", {"fca_id", "fa_id"}},
      {"fail_atm_alarm",
       {"faa_id", "date", "CloseDate", "ac_id", "c_id", "ht_id", "fc_id", "Comment", "UserName"}},
      {"fail_data",
       {"fd_id", "faa_id", "ac_id", "cam_id", "cam_time", "data_type", "path", "watched",
        "ds_id"}},
      {"data_status", {"ds_id", "name"}},
      {"causes", {"c_id", "CauseName", "OrdIdx"}},
      {"hardware_type", {"ht_id", "Name"}},
      {"msg_type", {"ht_id", "Name", "ICODE", "Device", "CODE", "NDX"}},
      {"classes_fail", {"bidx", "eidx", "c_id", "ht_id", "isAlarm"}},
      {"compound_filter", {"cf_id", "FilterName", "FilterDelta", "Comment"}},
      {"compound_conditions",
       {"cc_id", "cf_id", "c_id", "DownDuration", "DownCount", "SumDuration"}},
      {"log_event", {"ac_id"}},
      {"log_arc_ref", {"ac_id", "date", "ht_id", "ref"}},
      {"log_data", {"ac_id"}},
      {"log_input", {"ac_id"}},
      {"log_input_alr", {"ac_id"}},
      {"fail_device_slice", {"ac_id"}},
      {"fail_sift", {"ac_id"}},
      {"fail_cause_slice", {"ac_id"}},
      {"fail_atm_slice", {"ac_id"}},
  };
  return list;
}

const QList<Relation>& views() {
  static const QList<Relation> list = {
      {"vFailData",
       {"fd_id", "fail_date", "cause_name", "device_name", "status_id", "status_name", "watched",
        "ac_id"}},
      {"vFailData2Watch", {"ac_id", "hasToWatch"}},
      {"vFailData2WatchPerFail", {"faa_id", "hasToWatch"}},
  };
  return list;
}

// Returns the names in lower case, so callers must lower theirs before looking them up. A failed
// query gives an empty set, just as an unknown relation does; the caller then reports each
// expected column as absent.
QSet<QString> columnsOf(QSqlDatabase db, const QString& relation) {
  QSqlQuery q(db);
  q.prepare(
      "select column_name from information_schema.columns "
      "where table_schema = 'public' and lower(table_name) = lower(:t)");
  q.bindValue(":t", relation);
  QSet<QString> out;
  if (q.exec())
    while (q.next()) out.insert(q.value(0).toString().toLower());
  return out;
}

// Gives the catalog's own word, "BASE TABLE" or "VIEW" for the relations listed above, and a null
// string when the relation does not exist. That matches neither word, so an absent relation fails
// the comparison.
QString kindOf(QSqlDatabase db, const QString& relation) {
  QSqlQuery q(db);
  q.prepare(
      "select table_type from information_schema.tables "
      "where table_schema = 'public' and lower(table_name) = lower(:t)");
  q.bindValue(":t", relation);
  return q.exec() && q.next() ? q.value(0).toString() : QString();
}

TEST_F(SchemaTest, EveryTableAndViewHasItsColumns) {
  // Pairs each list with the table_type its relations must have, so a view installed as a table
  // fails even when its columns are right.
  for (const auto& [list, kind] :
       {std::pair{&tables(), QString("BASE TABLE")}, std::pair{&views(), QString("VIEW")}}) {
    for (const Relation& r : *list) {
      EXPECT_EQ(kindOf(db(), r.name), kind) << r.name;
      const QSet<QString> have = columnsOf(db(), r.name);
      for (const QString& c : r.columns)
        EXPECT_TRUE(have.contains(c.toLower())) << r.name << "." << c.toStdString();
    }
  }
  // The names as the console writes them work unquoted, in any case.
  exec("select BaseState, ClientVersion, isCenterLoader from SYS_CONSTANT");
  // The catalogs store unquoted names folded to lower case, and these comparisons are exact, so
  // the index, table and function names must be written in lower case here.
  EXPECT_EQ(scalar("select count(*) from pg_indexes where indexname = 'k_fa' "
                   "and tablename = 'fail_cause'").toInt(), 1);
  EXPECT_EQ(scalar("select count(*) from pg_proc where proname = 'getarclogrefcube'").toInt(), 1);
}

// Reads the type and the identity flag of sample columns from the catalog: generated integer keys,
// flags as smallint, times without a zone and names of a type that is not built in.
TEST_F(SchemaTest, ConventionsOfKeysFlagsAndTexts) {
  struct Column {
    const char* table;
    const char* column;
    const char* type;
    bool identity;
  };
  const Column cases[] = {
      {"atm_list", "id", "integer", true},       {"fail_atm", "fa_id", "integer", true},
      {"fail_cause", "fc_id", "integer", true},  {"fail_atm_alarm", "faa_id", "integer", true},
      {"atm_request", "ar_id", "integer", true}, {"compound_filter", "cf_id", "integer", true},
      {"atm_access_level", "aal_id", "integer", true},
      {"atm_model", "am_id", "integer", false},  // entered by the operator
      {"atm_list", "ismaydel", "smallint", false}, {"fail_atm", "isaction", "smallint", false},
      {"operator_action", "islook", "smallint", false},
      {"sys_constant", "istermo", "smallint", false},
      {"fail_atm", "bd", "timestamp without time zone", false},
      {"atm_list", "name", "USER-DEFINED", false},
  };
  for (const Column& c : cases) {
    QSqlQuery q(db());
    // Unlike columnsOf, this query does not lower the names, so the cases must spell them as the
    // catalog does: "ismaydel", not "isMayDel".
    q.prepare("select data_type, is_identity from information_schema.columns "
              "where table_name = :t and column_name = :c");
    q.bindValue(":t", c.table);
    q.bindValue(":c", c.column);
    // Stops the test at an unknown column, because the values read below need a current row.
    ASSERT_TRUE(q.exec() && q.next()) << c.table << "." << c.column;
    EXPECT_EQ(q.value(0).toString().toStdString(), c.type) << c.table << "." << c.column;
    EXPECT_EQ(q.value(1).toString() == "YES", c.identity) << c.table << "." << c.column;
  }
  // Gives two columns only, so it also shows that the rest of atm_list can be left out of an
  // insert.
  exec("insert into atm_list (ac_id, name) values (1, 'x')");
  EXPECT_EQ(scalar("select ismaydel from atm_list where ac_id = 1").toInt(), 0);
}

TEST_F(SchemaTest, SeedRows) {
  EXPECT_EQ(scalar("select count(*) from sys_constant").toInt(), 1);
  EXPECT_EQ(scalar("select ClientVersion from sys_constant").toString(), "1.1.5");
  EXPECT_EQ(scalar("select BaseState from sys_constant").toInt(), 1);
  EXPECT_EQ(scalar("select count(*) from causes where c_id between 1 and 21").toInt(), 21);
  EXPECT_EQ(scalar("select CauseName from causes where c_id = 13").toString(),
            "Штатный перезапуск компьютера");
  EXPECT_EQ(scalar("select CauseName from causes where c_id = 14").toString(),
            "Не штатный перезапуск компьютера");
  EXPECT_EQ(scalar("select count(*) from hardware_type where ht_id between 263 and 268").toInt(), 6);
  EXPECT_EQ(scalar("select Name from hardware_type where ht_id = 3").toString(), "Велтрейн – ядро");
  EXPECT_EQ(scalar("select count(*) from msg_type where ht_id between 263 and 268").toInt(), 6);
  EXPECT_EQ(scalar("select CODE from msg_type where ht_id = 268").toString(), "DVC_PCREST_FAIL");
  EXPECT_EQ(scalar("select count(*) from classes_fail where c_id = 3").toInt(), 4);
  EXPECT_EQ(scalar("select isAlarm from classes_fail where ht_id = 267").toInt(), 2);
  // string_agg joins the rows in id order into one text, so a single comparison covers the number
  // of rows, their names and their order. A third row would add another "|" part and fail.
  EXPECT_EQ(scalar("select string_agg(aal_Name, '|' order by aal_id) from atm_access_level").toString(),
            "филиал СЗ ЗКБН|сторонняя организация");
  EXPECT_EQ(scalar("select string_agg(aed_Name, '|' order by aed_id) from atm_ext_desc").toString(),
            "СКС|Не СКС");
  EXPECT_EQ(scalar("select string_agg(adt_Name, '|' order by adt_id) from atm_decis_type").toString(),
            "Со шляпой|Без шляпы");
  // The second row of sys_constant is refused.
  QSqlQuery q(db());
  // PostgreSQL refuses further statements in a transaction after an error. The savepoint confines
  // the expected failure; without the rollback to it, the hardware_type insert below would fail as
  // well.
  exec("savepoint s");
  EXPECT_FALSE(q.exec("insert into sys_constant (BaseState) values (1)"));
  exec("rollback to savepoint s");
  // A new hardware type gets an id after the seeded ones.
  EXPECT_GT(scalar("insert into hardware_type (Name) values ('x') returning ht_id").toInt(), 268);
}

// Reads the foreign keys from the catalog instead of trying deletes table by table, so a key added
// later is checked too. The inserts and deletes at the end then exercise the rules on real rows.
TEST_F(SchemaTest, ObjectListReferencesEveryReferenceTableAndNothingBlocksObjectRemoval) {
  QSqlQuery q(db());
  ASSERT_TRUE(q.exec(
      "select c.conrelid::regclass::text, c.confrelid::regclass::text, c.confdeltype "
      "from pg_constraint c where c.contype = 'f'"));
  QSet<QString> referenced;
  while (q.next()) {
    const QString from = q.value(0).toString();
    const QString to = q.value(1).toString();
    // Keys that start at the object list are collected by target, and two keys to the same table
    // count once. The delete rule is checked just for keys of the other tables, where "c" is the
    // catalog's code for cascade.
    if (from == "atm_list") {
      referenced.insert(to);
    } else {
      EXPECT_EQ(q.value(2).toString(), "c") << from.toStdString() << " -> " << to.toStdString()
                                            << " must cascade";
    }
    EXPECT_NE(to, "atm_list") << "no key may refer to the object list";
  }
  const QSet<QString> expected = {"atm_model",        "atm_link",         "atm_link_operator",
                                  "atm_owner",        "atm_form",         "atm_type",
                                  "atm_status",       "atm_service_type", "atm_cash_type",
                                  "atm_service_company", "atm_access_level", "atm_ext_desc",
                                  "atm_decis_type"};
  // Set equality works both ways: a lost reference and an additional one both fail.
  EXPECT_EQ(referenced, expected);

  // An object with rows everywhere can be removed table by table in any order.
  exec("insert into atm_list (ac_id, name, aal_id) values (7, 'o', 1)");
  exec("insert into fail_atm (ac_id, bd, ed) values (7, '20260101 10:00:00', '30000101')");
  // The fa_id was generated by the insert before, so it is selected by ac_id rather than written
  // as a number. The following inserts pick up fc_id, faa_id and fa_id in the same way.
  exec("insert into fail_cause (fa_id, ac_id, c_id, bd, ed) "
       "select fa_id, 7, 2, bd, ed from fail_atm where ac_id = 7");
  exec("insert into fail_atm_alarm (date, ac_id, c_id, ht_id, fc_id) "
       "select bd, 7, 2, 2, fc_id from fail_cause where ac_id = 7");
  exec("insert into fail_data (faa_id, ac_id, ds_id) select faa_id, 7, 2 from fail_atm_alarm "
       "where ac_id = 7");
  exec("insert into atm_request (ac_id, fa_id) select 7, fa_id from fail_atm where ac_id = 7");
  // The object goes first, while its failures still exist, and fail_atm goes before the fail_cause
  // rows made from it. A key that blocked one of these deletes would surface as an error in exec.
  exec("delete from atm_list where ac_id = 7");
  exec("delete from fail_atm where ac_id = 7");
  exec("delete from fail_cause where ac_id = 7");
}

// Object 101 has two alarms with files, 102 has no alarm, and 103 has one alarm whose file has
// status 7. Together they separate "nothing to watch" from "no row at all".
TEST_F(SchemaTest, WatchViewsCountAvailableFilesPerObjectAndPerAlarm) {
  exec("insert into atm_list (ac_id, name) values (101, 'a'), (102, 'b'), (103, 'c')");
  exec("insert into fail_atm_alarm (faa_id, date, ac_id, c_id, ht_id) values "
       "(9001, '20261201 10:00:00', 101, 2, 2), (9002, '20261201 11:00:00', 101, 15, 20), "
       "(9003, '20261201 12:00:00', 103, 16, 40)");
  // Names device type 2 of object 101. The view must show this text as device_name for alarm 9001,
  // while alarm 9002 with type 20 has no such row and shows "Диспенсер".
  exec("insert into atm_ray_name (ac_id, ht_id, RayName) values (101, 2, '10.0.0.1')");
  // Two files have status 2, the one shown as available; the others have 5, 6 and 7. So 101 must
  // count 2 although it has four files, and 103 must count 0 although it has one.
  exec("insert into fail_data (faa_id, ac_id, cam_id, data_type, ds_id) values "
       "(9001, 101, 1, 0, 2), (9001, 101, 2, 0, 2), (9001, 101, 3, 1, 5), "
       "(9002, 101, 1, 0, 6), (9003, 103, 1, 1, 7)");
  struct Expect {
    int acId;
    int hasToWatch;
  };
  for (const Expect& e : {Expect{101, 2}, Expect{102, 0}, Expect{103, 0}}) {
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(QString("select hasToWatch from vFailData2Watch where ac_id = %1").arg(e.acId)));
    ASSERT_TRUE(q.next()) << "every object has a row: " << e.acId;
    EXPECT_EQ(q.value(0).toInt(), e.hasToWatch) << e.acId;
    EXPECT_FALSE(q.next()) << "one row per object";
  }
  // Compares with the table's own count rather than with 3, so the check does not depend on
  // atm_list being empty beforehand.
  EXPECT_EQ(scalar("select count(*) from vFailData2Watch").toInt(),
            scalar("select count(distinct ac_id) from atm_list").toInt());
  EXPECT_EQ(scalar("select hasToWatch from vFailData2WatchPerFail where faa_id = 9001").toInt(), 2);
  EXPECT_EQ(scalar("select hasToWatch from vFailData2WatchPerFail where faa_id = 9002").toInt(), 0);

  QSqlQuery q(db());
  ASSERT_TRUE(q.exec("select fail_date, cause_name, device_name, status_id, status_name "
                     "from vFailData where ac_id = 101 order by fd_id"));
  QStringList rows;
  while (q.next())
    rows << QString("%1|%2|%3|%4|%5")
                .arg(q.value(0).toDateTime().toString("yyyyMMdd hh:mm"), q.value(1).toString(),
                     q.value(2).toString(), q.value(3).toString(), q.value(4).toString());
  EXPECT_EQ(rows, (QStringList{
                      "20261201 10:00|Нет связи с АТМ|10.0.0.1|2|Доступен",
                      "20261201 10:00|Нет связи с АТМ|10.0.0.1|2|Доступен",
                      "20261201 10:00|Нет связи с АТМ|10.0.0.1|5|Просмотрен",
                      "20261201 11:00|Неисправность оборудования|Диспенсер|6|Файл отсутствует",
                  }));
}

// Object 55 has rows on days 1, 2, 3 and 10, and the call asks for days 1 to 3. Day 10 must stay
// out, and the row of object 56 must not add a column for its type 4.
TEST_F(SchemaTest, ArchiveCubeHasADateRowPerDayAndAColumnPerDeviceType) {
  exec("insert into log_arc_ref (ac_id, date, ht_id, ref) values "
       "(55, '20261201 00:00:00', 5, 30), (55, '20261201 00:00:00', 200, 1), "
       "(55, '20261202 00:00:00', 5, 29), "
       "(55, '20261203 00:00:00', 5, 28), (55, '20261203 00:00:00', 200, 0), "
       "(55, '20261210 00:00:00', 5, 10), (56, '20261202 00:00:00', 4, 99)");
  QSqlQuery q(db());
  // The function returns the names of two open cursors, not the data. Such cursors last until the
  // transaction ends, so the fetches below rely on the one the fixture opened.
  ASSERT_TRUE(q.exec("select * from GetArcLogRefCube(55, '20261201', '20261203')"))
      << q.lastError().text().toStdString();
  QStringList cursors;
  while (q.next()) cursors << q.value(0).toString();
  ASSERT_EQ(cursors.size(), 2);

  QSqlQuery cube(db());
  // The cursor name needs double quotes, since a name generated by PostgreSQL can contain spaces
  // and characters that an unquoted identifier may not have.
  ASSERT_TRUE(cube.exec("fetch all from \"" + cursors[0] + "\""))
      << cube.lastError().text().toStdString();
  const QSqlRecord rec = cube.record();
  ASSERT_EQ(rec.count(), 3);
  EXPECT_EQ(rec.fieldName(0), "date");
  // The device columns follow the numeric order of the ids, 5 before 200; sorted as text, 200
  // would come first.
  EXPECT_EQ(rec.fieldName(1), "ht_id5");
  EXPECT_EQ(rec.fieldName(2), "ht_id200");
  QStringList rows;
  // Keeps a missing value apart from a stored zero: type 200 has no row on day 2 and gives "null",
  // while its row on day 3 holds 0 and gives "0".
  while (cube.next())
    rows << cube.value(0).toDate().toString("yyyyMMdd") + "|" + cube.value(1).toString() + "|" +
                (cube.value(2).isNull() ? "null" : cube.value(2).toString());
  EXPECT_EQ(rows, (QStringList{"20261201|30|1", "20261202|29|null", "20261203|28|0"}));

  QSqlQuery names(db());
  ASSERT_TRUE(names.exec("fetch all from \"" + cursors[1] + "\""));
  QStringList pairs;
  while (names.next()) pairs << names.value(0).toString() + "=" + names.value(1).toString();
  EXPECT_EQ(pairs, (QStringList{"5=Жёсткий диск", "200=ИБП"}));

  // No rows in the range: only the date column, no device types.
  ASSERT_TRUE(q.exec("select * from GetArcLogRefCube(55, '18991231', '18991230')"));
  // The second call returns its own pair of cursors, so the names from the first must be dropped.
  // Its start lies one day after its end, so no date can match, yet both cursors are still
  // expected.
  cursors.clear();
  while (q.next()) cursors << q.value(0).toString();
  ASSERT_EQ(cursors.size(), 2);
  ASSERT_TRUE(cube.exec("fetch all from \"" + cursors[0] + "\""));
  EXPECT_EQ(cube.record().count(), 1);
  EXPECT_FALSE(cube.next());
}

TEST_F(SchemaTest, ApostrophesAndCyrillicNamesSurviveAndCompareWithoutCase) {
  const QString name = "Банкомат O'Брайен \"Центр\"";
  // The doubled-apostrophe literal form and a bound value store the same text.
  QString literal = name;
  // Doubling is needed just for text placed inside an SQL literal. The bound value below is passed
  // as it is; doubled there, it would be stored with two apostrophes.
  literal.replace("'", "''");
  exec("insert into atm_list (ac_id, name) values (201, '" + literal + "')");
  QSqlQuery ins(db());
  ins.prepare("insert into atm_list (ac_id, name) values (202, :n)");
  ins.bindValue(":n", name);
  ASSERT_TRUE(ins.exec()) << ins.lastError().text().toStdString();
  EXPECT_EQ(scalar("select name from atm_list where ac_id = 201").toString(), name);
  EXPECT_EQ(scalar("select name from atm_list where ac_id = 202").toString(), name);

  // The literal differs from the stored name in the case of both its Latin and its Cyrillic
  // letters, and must match the two rows, 201 and 202.
  EXPECT_EQ(scalar("select count(*) from atm_list where name = 'БАНКОМАТ o''брайен \"ЦЕНТР\"'").toInt(), 2);
  EXPECT_EQ(scalar("select count(*) from atm_list where name like '%о''БРАЙЕН%'").toInt(), 0)
      << "a Cyrillic о is not a Latin O";
  // The same pattern with a Latin o finds both rows, which shows that the zero above comes from
  // the letter and not from the apostrophe or from LIKE.
  EXPECT_EQ(scalar("select count(*) from atm_list where name like '%o''БРАЙЕН%'").toInt(), 2);
  EXPECT_EQ(scalar("select count(*) from causes where CauseName = 'ШТАТНЫЙ ПЕРЕЗАПУСК КОМПЬЮТЕРА'").toInt(), 1);
  EXPECT_EQ(scalar("select count(*) from hardware_type where Name like 'жёсткий%'").toInt(), 1);
}

TEST_F(SchemaTest, OpenEndDateComparesLaterThanRealDates) {
  // '30000101' is midnight of 1 January 3000, the value an unfinished failure has as its end.
  exec("insert into fail_atm (ac_id, bd, ed) values (301, '20261214 23:59:59', '30000101')");
  EXPECT_EQ(scalar("select count(*) from fail_atm where ac_id = 301 and ed = '30000101'").toInt(), 1);
  // The column has no time zone, hence localtimestamp. The upper bound is one day later, so the
  // stored value must lie in the future and before '30000102'.
  EXPECT_EQ(scalar("select count(*) from fail_atm where ac_id = 301 and ed > localtimestamp "
                   "and ed < '30000102'").toInt(), 1);
}

}  // namespace
