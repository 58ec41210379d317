#pragma once
// Fixtures for the list windows where the operator uses them: a main window
// over a scratch console database, and the reference windows opened from
// its menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <functional>
#include <memory>

#include "ScratchDatabase.h"
#include "TestForms.h"
#include "uRef.h"

// A main window (not shown) over a console database of the suite's own,
// named by Suite::kDatabase, the data module open on it. prepare() writes
// the rows the suite starts from and shows the main window where the
// suite's windows open from its menu.
template <class Suite>
class TDbWindowTest : public TMainWindowTest {
 protected:
  static void SetUpTestSuite() {
    TMainWindowTest::SetUpTestSuite();
    database_ = std::make_unique<TScratchDatabase>(Suite::kDatabase);
  }
  static void TearDownTestSuite() {
    database_.reset();
    TMainWindowTest::TearDownTestSuite();
  }
  void SetUp() override {
    ASSERT_TRUE(database_->ok());
    TMainWindowTest::SetUp();
    QString error;
    ASSERT_TRUE(dm_.Open(database_->connectionString(), &error)) << error.toStdString();
    prepare();
  }
  void TearDown() override {
    uForms::FreeForms();
    TMainWindowTest::TearDown();
    dm_.Close();
  }
  virtual void prepare() {}

  // The main window started and shown, as the operator sees it.
  void showMain(int width = 900) {
    fMain_->setStartFailed(false);
    fMain_->resize(width, 700);
    fMain_->show();
  }
  // The window the menu item opens: the first Form, named form unless that
  // is null; nullptr when none opened.
  template <class Form>
  Form* openFromMenu(const char* item, const char* form = nullptr) {
    auto* action = fMain_->findChild<QAction*>(item);
    EXPECT_NE(action, nullptr) << item;
    if (action == nullptr) return nullptr;
    action->trigger();
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::allWidgets())
      if (form == nullptr || w->objectName() == form)
        if (auto* found = dynamic_cast<Form*>(w)) return found;
    return nullptr;
  }

  // A row of a walk through a window: what the operator does, what follows.
  struct TWalkStep {
    const char* action;
    std::function<void()> act;
    std::function<void()> check;
  };
  // Row by row up to the first fatal failure; a whole walk shows no message.
  template <class Steps>
  void walk(const Steps& steps) {
    for (const TWalkStep& s : steps) {
      SCOPED_TRACE(s.action);
      s.act();
      s.check();
      if (HasFatalFailure()) return;
    }
    EXPECT_EQ(prompter_.messageTexts(), QStringList{});
  }

  static inline std::unique_ptr<TScratchDatabase> database_;
};

// The reference windows over three models and an object of the second.
class TRefDbWindowTest : public TDbWindowTest<TRefDbWindowTest> {
 public:
  static constexpr const char* kDatabase = "refwindows";

 protected:
  void registerForms() override { RegisterReferenceForms(dm_); }
  void prepare() override {
    dm_.Exec(
        "delete from atm_list; delete from atm_model;"
        "insert into atm_model (am_id, name) values (1, 'Alpha'), (2, 'Beta'), (3, 'Gamma');"
        "insert into atm_list (ac_id, name, am_id) values (100, 'first', 2)");
    showMain();
  }
  // The model list, opened from the main window's menu.
  TfRef* models() { return openFromMenu<TfRef>("miAtmModel", "atm_model"); }
};
