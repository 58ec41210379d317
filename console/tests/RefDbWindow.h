#pragma once
// A main window over a scratch console database whose reference windows
// open from its menu, for the tests of list windows where the operator
// uses them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include "ScratchDatabase.h"
#include "TestForms.h"
#include "uRef.h"

class TRefDbWindowTest : public TMainWindowTest {
 protected:
  static void SetUpTestSuite() {
    TMainWindowTest::SetUpTestSuite();
    database_ = std::make_unique<TScratchDatabase>("refwindows");
  }
  static void TearDownTestSuite() {
    database_.reset();
    TMainWindowTest::TearDownTestSuite();
  }
  void registerForms() override { RegisterReferenceForms(dm_); }
  void SetUp() override {
    ASSERT_TRUE(database_->ok());
    TMainWindowTest::SetUp();
    QString error;
    ASSERT_TRUE(dm_.Open(database_->connectionString(), &error)) << error.toStdString();
    dm_.Exec(
        "delete from atm_list; delete from atm_model;"
        "insert into atm_model (am_id, name) values (1, 'Alpha'), (2, 'Beta'), (3, 'Gamma');"
        "insert into atm_list (ac_id, name, am_id) values (100, 'first', 2)");
    fMain_->setStartFailed(false);
    fMain_->resize(900, 700);
    fMain_->show();
  }
  void TearDown() override {
    uForms::FreeForms();
    TMainWindowTest::TearDown();
    dm_.Close();
  }
  // The model list, opened from the main window's menu.
  TfRef* models() {
    auto* action = fMain_->findChild<QAction*>("miAtmModel");
    if (action == nullptr) return nullptr;
    action->trigger();
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == "atm_model")
        if (auto* ref = dynamic_cast<TfRef*>(w)) return ref;
    return nullptr;
  }

  static inline std::unique_ptr<TScratchDatabase> database_;
};
