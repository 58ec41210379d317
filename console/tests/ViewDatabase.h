#pragma once
// Test fixture for the monitoring views: one console database for the suite,
// emptied of objects and failures before each test, the data module open on
// it, and helpers that write the rows the outside loader would. Times are
// minutes from the load time kLoad. Below it the fixture of the
// reference-list rules over a database of their own.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

#include "ScratchDatabase.h"
#include "ado/Connection.h"
#include "uBase.h"
#include "uClock.h"
#include "uGlobal.h"
#include "uPrompter.h"
#include "ui18n.h"

class ViewDatabase : public ::testing::Test {
 public:
  static inline const QDateTime kLoad{QDate(2026, 6, 30), QTime(12, 0)};
  static constexpr int kOpen = 1'000'000;

  static void SetUpTestSuite() {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
    database_ = std::make_unique<TScratchDatabase>("views");
  }
  static void TearDownTestSuite() {
    database_.reset();
    setI18n(nullptr);
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(database_->ok());
    ASSERT_TRUE(dir_.isValid());
    Glb::InitGlobals(dir_.filePath("camrelay_m.exe"));
    setConsoleClock(&clock_);
    QString error;
    ASSERT_TRUE(dm_.Open(database_->connectionString(), &error)) << error.toStdString();
    exec(
        "delete from fail_data; delete from fail_atm_alarm; delete from fail_device;"
        "delete from fail_cause; delete from fail_atm; delete from atm_list;"
        "delete from atm_ignore; delete from atm_request; delete from compound_conditions;"
        "delete from compound_filter; update sys_constant set lastload=" +
        ts(0));
  }
  void TearDown() override {
    dm_.Close();
    setConsoleClock(nullptr);
  }

  static QString ts(double minutes) {
    if (minutes >= kOpen) return "'30000101'";
    return "'" +
           kLoad.addMSecs(static_cast<qint64>(minutes * 60000)).toString("yyyyMMdd hh:mm:ss") + "'";
  }
  QDateTime at(double minutes) const {
    return kLoad.addMSecs(static_cast<qint64>(minutes * 60000));
  }

  void exec(const QString& sql) {
    QSqlQuery q(dm_.cBase().database());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  }
  QVariant scalar(const QString& sql) {
    QSqlQuery q(dm_.cBase().database());
    if (!q.exec(sql) || !q.next()) {
      ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
      return {};
    }
    return q.value(0);
  }

  void atm(int ac, const QString& name) {
    exec(QString("insert into atm_list (ac_id, name) values (%1, %2)")
             .arg(ac)
             .arg(Glb::QuotedSQL(name)));
  }
  // Object ac listed twice: `other` first, then `own` with an id below every
  // id there. `own` is the object's row by the lowest id although it is
  // neither the first row listed nor, with an `other` that sorts first, the
  // first by name.
  void listedTwice(int ac, const QString& own, const QString& other,
                   const QString& ownTerminal = {}, const QString& otherTerminal = {}) {
    exec(QString("insert into atm_list (ac_id, name, terminal_id) values (%1, %2, %3)")
             .arg(ac)
             .arg(Glb::QuotedSQL(other), Glb::QuotedSQL(otherTerminal)));
    exec(QString("insert into atm_list (id, ac_id, name, terminal_id)"
                 " select min(id) - 1, %1, %2, %3 from atm_list")
             .arg(ac)
             .arg(Glb::QuotedSQL(own), Glb::QuotedSQL(ownTerminal)));
  }
  int failure(int ac, double bd, double ed) {
    return scalar(
               QString("insert into fail_atm (ac_id, bd, ed) values (%1, %2, %3) returning fa_id")
                   .arg(ac)
                   .arg(ts(bd), ts(ed)))
        .toInt();
  }
  int cause(int fa, int ac, int c, double bd, double ed) {
    return scalar(QString("insert into fail_cause (fa_id, ac_id, c_id, bd, ed) values "
                          "(%1, %2, %3, %4, %5) returning fc_id")
                      .arg(fa)
                      .arg(ac)
                      .arg(c)
                      .arg(ts(bd), ts(ed)))
        .toInt();
  }
  // An alarm raised at `date`; accepted at `closed` unless that is kOpen.
  int alarm(int ac, int c, int fc, double date, double closed, int ht = 0) {
    return scalar(QString("insert into fail_atm_alarm (date, closedate, ac_id, c_id, ht_id, fc_id)"
                          " values (%1, %2, %3, %4, %5, %6) returning faa_id")
                      .arg(ts(date), closed >= kOpen ? QString("null") : ts(closed))
                      .arg(ac)
                      .arg(c)
                      .arg(ht)
                      .arg(fc))
        .toInt();
  }

  static inline std::unique_ptr<TScratchDatabase> database_;
  QTemporaryDir dir_;
  TFixedClock clock_{QDateTime(QDate(2026, 7, 1), QTime(9, 30))};
  TdmBase dm_;
};

// For the reference-list rules: English texts, a console database of the
// suite's own (named by Suite::kDatabase), a scripted prompter and the data
// module open on it; prepare() writes the rows the suite starts from.
template <class Suite>
class TRefDatabaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/en-US", true));
    database_ = std::make_unique<TScratchDatabase>(Suite::kDatabase);
  }
  static void TearDownTestSuite() {
    database_.reset();
    setI18n(nullptr);
  }
  void SetUp() override {
    ASSERT_TRUE(database_->ok());
    setPrompter(&prompter_);
    QString error;
    ASSERT_TRUE(dm_.Open(database_->connectionString(), &error)) << error.toStdString();
    prepare();
  }
  void TearDown() override { setPrompter(nullptr); }
  virtual void prepare() {}

  static inline std::unique_ptr<TScratchDatabase> database_;
  TScriptedPrompter prompter_;
  TdmBase dm_;
};
