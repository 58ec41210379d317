// The thin Qt dialogs over their rules, offscreen: what the operator leaves
// in the controls reaches the rules, and OK closes only when they say so.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "CameraListDialog.h"
#include "LinkDialog.h"
#include "SensorDialog.h"
#include "SyncDialog.h"
#include "testing/TempRoot.h"

namespace relaycfg {
namespace {

// Drives the real dialogs through their controls and then reads the logic objects they were built
// on. Each test prepares the logic first, constructs the dialog over it, changes controls, and
// mostly calls accept() directly instead of pressing OK. A refused dialog stays usable, so some
// tests correct the input and accept again. Controls are found by object name, "c" followed by the
// id; an unknown id yields a null pointer, which most callers dereference at once.
template <class W>
W* child(QWidget& dialog, int id) {
  return dialog.findChild<W*>(QStringLiteral("c%1").arg(id));
}

class DialogWidgetTest : public ::testing::Test {
 protected:
  platform::testing::TempRoot root_;
};

// The zero address is harmless until the mode changes to client, so the first accept() must be
// refused and the second, after one byte is set, must pass.
TEST_F(DialogWidgetTest, LinkDialogKeepsAClientWithoutAddressOpen) {
  LinkDialogLogic logic;
  logic.addressText = "0.0.0.0";
  ASSERT_TRUE(logic.loadAddress());
  logic.pollText = "120";
  logic.serverPort = 7777;
  logic.clientPort = 7000;
  logic.portText = "7777";
  LinkDialog d(logic);
  // Setting the index emits the combo box's change signal, so the port field has to show the
  // client port at once, before any accept().
  child<QComboBox>(d, kLinkModeCombo)->setCurrentIndex(1);
  EXPECT_EQ(child<QLineEdit>(d, kLinkPortEdit)->text(), "7000");
  EXPECT_TRUE(child<QWidget>(d, kLinkAddress)->isEnabled());
  d.accept();
  // A new QDialog's result is already Rejected, so this shows only that the dialog was not
  // accepted.
  EXPECT_NE(d.result(), QDialog::Accepted);
  child<QWidget>(d, kLinkAddress)->findChildren<QSpinBox*>()[0]->setValue(10);
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(logic.addressText, "10.0.0.0");
  EXPECT_EQ(logic.mode, 1);
}

// Both entries read "ATM", so a lookup by text could not tell id 30 from 31.
TEST_F(DialogWidgetTest, SyncDialogTakesTheSourceByItsEntrysId) {
  SyncDialogLogic logic;
  logic.idSrcObj = 30;
  logic.thresholdText = "5";
  logic.setDevices({{30, "ATM"}, {31, "ATM"}});
  SyncDialog d(logic);
  auto* source = child<QComboBox>(d, kSyncSourceCombo);
  EXPECT_EQ(source->currentIndex(), 0);
  EXPECT_FALSE(source->isEnabled());  // synchronisation is off
  child<QCheckBox>(d, kSyncCheck)->setChecked(true);
  EXPECT_TRUE(source->isEnabled());
  source->setCurrentIndex(1);
  child<QLineEdit>(d, kSyncThresholdEdit)->setText("101");
  d.accept();
  EXPECT_NE(d.result(), QDialog::Accepted);
  child<QLineEdit>(d, kSyncThresholdEdit)->setText("100");
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(logic.idSrcObj, 31);
}

TEST_F(DialogWidgetTest, SensorDialogEntriesKeepTheirObjects) {
  SensorDialogInput in;
  // Every slot needs a title because an empty name is refused by accept().
  for (int n = 0; n < kSensorSlots; ++n) in.slots[static_cast<size_t>(n)].strTitle = "S";
  in.sensors = {{"9", "Zeta"}, {"5", "Alpha"}};
  in.cameras = {{"12", "Cam [x]", true}, {"3", "Another", true}};
  in.ownCameras = {"12", "3"};
  SensorDialogLogic logic(std::move(in));
  SensorDialog d(logic);
  auto* sensors = child<QComboBox>(d, kSensorCombo);
  ASSERT_EQ(sensors->count(), 2);
  // Sorting puts the second input sensor in row 0. If the row were used as an index into the
  // input, sensor 9 would be stored instead of 5.
  EXPECT_EQ(sensors->itemText(0), "Alpha [5]");  // sorted by text
  sensors->setCurrentIndex(0);
  auto* cameras = child<QComboBox>(d, kSensorCameraCombo);
  // The name itself contains brackets, so the id cannot be taken from the first bracketed part.
  cameras->setCurrentIndex(cameras->findText("Cam [x] [12]"));
  d.accept();
  ASSERT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(logic.slot(logic.chosenSlot()).idRay, 5);
  EXPECT_EQ(logic.slot(logic.chosenSlot()).idCamForAlrm, 12);
}

TEST_F(DialogWidgetTest, SensorDialogSwapsFramesAndClip) {
  SensorDialogInput in;
  in.sensors = {{"5", "A"}};
  SensorDialogLogic logic(std::move(in));
  SensorDialog d(logic);
  child<QCheckBox>(d, 7097)->click();
  EXPECT_FALSE(child<QCheckBox>(d, 7092)->isChecked());
  // The dialog is never shown, so isVisible() would be false for every control. isHidden() reports
  // the control's own state.
  EXPECT_TRUE(child<QComboBox>(d, 7095)->isHidden());
  EXPECT_FALSE(child<QComboBox>(d, 7102)->isHidden());
}

TEST_F(DialogWidgetTest, CameraListMovesTheSelectedRows) {
  std::vector<FreeCamera> free = {{"1", "One"}, {"2", "Two"}, {"3", "Three"}};
  std::vector<DeviceCamera> device;
  CameraListLogic logic(free, device);
  CameraListDialog d(logic);
  auto* left = child<QTableWidget>(d, 7142);
  // The Rows flag widens the single cell to its whole row.
  left->selectionModel()->select(left->model()->index(2, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // The stripped value must reach both the stored camera and the field, which then reads "7".
  child<QLineEdit>(d, 7146)->setText("007");
  for (QPushButton* b : d.findChildren<QPushButton*>())
    if (b->text() == "->") b->click();
  ASSERT_EQ(device.size(), 1u);
  EXPECT_EQ(device[0].number, "3");
  EXPECT_EQ(device[0].days, "7");
  EXPECT_EQ(child<QLineEdit>(d, 7146)->text(), "7");
  EXPECT_EQ(child<QTableWidget>(d, 7143)->rowCount(), 1);
  EXPECT_EQ(left->rowCount(), 2);
}

}  // namespace
}  // namespace relaycfg

// A QApplication must exist before any widget, so this program has its own main. The platform
// variable is read when the application is constructed and must be set earlier; a value already
// present is kept.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
