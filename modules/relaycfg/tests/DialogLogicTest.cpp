// The rules of the module's dialogs, without a display: each table names a
// case, the values the operator leaves, and what OK decides.

#include <gtest/gtest.h>

#include <functional>

#include "CameraListLogic.h"
#include "SensorDialogLogic.h"
#include "SyncDialogLogic.h"

namespace relaycfg {
namespace {

// Checks the rules of the link, synchronisation, sensor and camera list dialogs by driving their
// logic objects directly, with no widget involved. The accept suites build an object that OK would
// close, apply one case's change, call accept() and compare the verdict: whether to close, which
// control gets the focus, and which message text to show, with 0 for none. The camera list tests
// instead look at the two vectors that the logic changes in place. This function turns each case's
// name into part of the test's name, so names within one suite must be unique and use only
// letters, digits and underscores.
template <class Case>
std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// --- link settings ---------------------------------------------------------------

struct AddressCase {
  std::string name, text;
  // Empty when the text must be refused, which keeps a refusal distinct from the valid address
  // 0.0.0.0.
  std::optional<std::array<int, 4>> bytes;
};
// GoogleTest finds this overload through the argument's namespace, so it must stay beside the
// type. A failure then shows the case name instead of raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }
class AddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, ReadsFourBytesOrRefuses) {
  // Compares whole optionals, so a refused case fails if any address comes back, even 0.0.0.0.
  EXPECT_EQ(readAddress(GetParam().text), GetParam().bytes);
}

using B = std::array<int, 4>;
// With fewer than four parts, the last part goes to the last byte and the others fill from the
// front. "1.2" gives 1, 0, 0, 2, and "7" gives 0, 0, 0, 7.
INSTANTIATE_TEST_SUITE_P(
    Link, AddressTest,
    ::testing::Values(AddressCase{"four_parts", "10.1.2.3", B{10, 1, 2, 3}},
                      AddressCase{"zeros", "0.0.0.0", B{0, 0, 0, 0}},
                      AddressCase{"two_parts_fill_the_last_byte", "1.2", B{1, 0, 0, 2}},
                      AddressCase{"one_part", "7", B{0, 0, 0, 7}},
                      AddressCase{"highest", "255.255.255.255", B{255, 255, 255, 255}},
                      AddressCase{"part_above_255_refused", "10.0.0.256", std::nullopt},
                      AddressCase{"part_of_four_digits", "1000.0.0.1", std::nullopt},
                      AddressCase{"letters_refused", "10.a.0.1", std::nullopt},
                      AddressCase{"sign_refused", "10.-1.0.1", std::nullopt},
                      AddressCase{"five_parts", "1.2.3.4.5", std::nullopt},
                      AddressCase{"empty_part", "1..3.4", std::nullopt},
                      AddressCase{"empty", "", std::nullopt}),
    nameOf<AddressCase>);

struct LinkCase {
  std::string name;
  // Runs after the common setup and before accept(), so a case states just what differs from it.
  std::function<void(LinkDialogLogic&)> edit;
  DialogVerdict verdict;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
class LinkAcceptTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkAcceptTest, OkClosesOrFocusesTheField) {
  LinkDialogLogic d;
  d.addressText = "0.0.0.0";
  // Turns the text into the four bytes of address. It must run before the edit, because a case may
  // set those bytes directly and loading afterwards would overwrite them.
  ASSERT_TRUE(d.loadAddress());
  d.pollText = "120";
  d.formatCOM = "8N1";
  GetParam().edit(d);
  const DialogVerdict v = d.accept();
  EXPECT_EQ(v.close, GetParam().verdict.close);
  EXPECT_EQ(v.focus, GetParam().verdict.focus);
  EXPECT_EQ(v.textId, 0);  // the dialog itself shows no box
}

// A zero address passes in mode 0 and is refused in mode 1, unless transport is 1, where the
// address is not checked. The poll limit lies between 9 and 10 and goes by value, so "009" fails
// and "010" passes although both have three digits. The format must be filled in only when
// transport is 1.
INSTANTIATE_TEST_SUITE_P(
    Link, LinkAcceptTest,
    ::testing::Values(
        LinkCase{"server_with_zero_address", [](LinkDialogLogic&) {}, {true, 0, 0}},
        LinkCase{"client_with_zero_address", [](LinkDialogLogic& d) { d.mode = 1; },
                 {false, kLinkAddress, 0}},
        LinkCase{"client_with_address",
                 [](LinkDialogLogic& d) {
                   d.mode = 1;
                   d.address = {10, 0, 0, 1};
                 },
                 {true, 0, 0}},
        LinkCase{"serial_client_skips_the_address",
                 [](LinkDialogLogic& d) {
                   d.mode = 1;
                   d.transport = 1;
                 },
                 {true, 0, 0}},
        LinkCase{"poll_009", [](LinkDialogLogic& d) { d.pollText = "009"; },
                 {false, kLinkPollEdit, 0}},
        LinkCase{"poll_010", [](LinkDialogLogic& d) { d.pollText = "010"; }, {true, 0, 0}},
        LinkCase{"poll_empty", [](LinkDialogLogic& d) { d.pollText = ""; },
                 {false, kLinkPollEdit, 0}},
        LinkCase{"serial_without_format",
                 [](LinkDialogLogic& d) {
                   d.transport = 1;
                   d.formatCOM.clear();
                 },
                 {false, kLinkFormatEdit, 0}},
        LinkCase{"tcp_without_format", [](LinkDialogLogic& d) { d.formatCOM.clear(); },
                 {true, 0, 0}}),
    nameOf<LinkCase>);

TEST(LinkDialog, ClientAddressIsWrittenBackAsText) {
  LinkDialogLogic d;
  d.addressText = "1.2";
  ASSERT_TRUE(d.loadAddress());
  d.mode = 1;
  d.pollText = "30";
  ASSERT_TRUE(d.accept().close);
  EXPECT_EQ(d.addressText, "1.0.0.2");
  EXPECT_EQ(d.pollPeriod(), 30);
}

// One text field serves both modes, so setMode() has to replace its content with the stored port
// of the mode being entered. Going to 1 and back to 0 shows 9000 and then 7777 again, so neither
// stored port is lost.
TEST(LinkDialog, ModeSwitchShowsThatModesPort) {
  LinkDialogLogic d;
  d.serverPort = 7777;
  d.clientPort = 9000;
  d.portText = "7777";
  d.setMode(1);
  EXPECT_EQ(d.portText, "9000");
  EXPECT_TRUE(d.enabling().address);
  d.setMode(0);
  EXPECT_EQ(d.portText, "7777");
  EXPECT_FALSE(d.enabling().address);
  EXPECT_FALSE(d.enabling().poll);
}

// --- synchronisation ------------------------------------------------------------

struct SyncCase {
  std::string name;
  std::string threshold;
  // An index into the device list. -1 means that nothing is selected, and -2 is this table's own
  // mark for leaving the selection as setDevices() made it.
  int select;
  DialogVerdict verdict;
  int source;  // idSrcObj afterwards
};
void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }
class SyncAcceptTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SyncAcceptTest, ThresholdAndSourceById) {
  SyncDialogLogic d;
  // Has to be set before setDevices(), which picks the selected entry by this id. 31 is the second
  // entry, hence index 1 below.
  d.idSrcObj = 31;
  // Two devices share a name: only the id tells them apart.
  d.setDevices({{30, "ATM"}, {31, "ATM"}, {32, "Other"}});
  ASSERT_EQ(d.selected(), 1);
  d.thresholdText = GetParam().threshold;
  // Only -2 is held back. -1 goes through to select() and clears the selection.
  if (GetParam().select != -2) d.select(GetParam().select);
  const DialogVerdict v = d.accept();
  EXPECT_EQ(v.close, GetParam().verdict.close);
  EXPECT_EQ(v.focus, GetParam().verdict.focus);
  EXPECT_EQ(v.textId, GetParam().verdict.textId);
  // Checked for refused cases as well: the stored id must still be 31 when OK does not close.
  EXPECT_EQ(d.idSrcObj, GetParam().source);
}

// The threshold may run from 1 to 100 inclusive. A number outside that range brings text 117,
// while an empty text or "5x" just moves the focus. Selecting index 0 stores id 30 although both
// entries read "ATM". With no source selected the dialog stays open with neither focus nor text.
INSTANTIATE_TEST_SUITE_P(
    Sync, SyncAcceptTest,
    ::testing::Values(SyncCase{"threshold_1", "1", -2, {true, 0, 0}, 31},
                      SyncCase{"threshold_100", "100", -2, {true, 0, 0}, 31},
                      SyncCase{"threshold_0", "0", -2, {false, kSyncThresholdEdit, 117}, 31},
                      SyncCase{"threshold_101", "101", -2, {false, kSyncThresholdEdit, 117}, 31},
                      SyncCase{"threshold_empty", "", -2, {false, kSyncThresholdEdit, 0}, 31},
                      SyncCase{"threshold_not_a_number", "5x", -2, {false, kSyncThresholdEdit, 0},
                               31},
                      SyncCase{"same_name_other_device", "5", 0, {true, 0, 0}, 30},
                      SyncCase{"no_source_selected", "5", -1, {false, 0, 0}, 31}),
    nameOf<SyncCase>);

// Id 99 is not among the devices, so the selection falls back to index 0 instead of staying empty.
TEST(SyncDialog, DeletedSourceSelectsTheFirstDevice) {
  SyncDialogLogic d;
  d.idSrcObj = 99;
  d.setDevices({{30, "A"}, {31, "B"}});
  EXPECT_EQ(d.selected(), 0);
  // The two switches are set to opposite values to show that restart can be enabled while
  // synchronisation, and with it the threshold, is off.
  d.syncOn = false;
  d.linkControlOn = true;
  EXPECT_FALSE(d.enabling().threshold);
  EXPECT_TRUE(d.enabling().restart);
}

// --- sensors ---------------------------------------------------------------------

SensorDialogInput sensorInput() {
  // The common starting point, which OK accepts unchanged. Cases pick list entries by index, so
  // the order below matters.
  SensorDialogInput in;
  for (int n = 0; n < kSensorSlots; ++n) {
    in.slots[static_cast<size_t>(n)].idRay = n + 1;
    in.slots[static_cast<size_t>(n)].strTitle = "S" + std::to_string(n);
  }
  // Slot 0 is the one occupied slot set up here. It holds sensor 5 with camera 3.
  in.slots[0].inUse = 1;
  in.slots[0].idRay = 5;
  in.slots[0].idCamForAlrm = 3;
  // Index 0 is sensor 5, already on this device; index 1 is sensor 6, free; index 2 is sensor 7,
  // on another device.
  in.sensors = {{"5", "Door"}, {"6", "Shock"}, {"7", "Heat"}};
  // The flag tells whether the camera has a captioner. Cameras 3 and 4 belong to this device and 9
  // to another. Camera 9 has a captioner, so selecting it breaks only the ownership rule.
  in.cameras = {{"3", "Cam 3", true}, {"4", "Cam 4", false}, {"9", "Cam 9", true}};
  in.ownSensorIds = {"5"};
  in.otherSensorIds = {"7"};
  in.ownCameras = {"3", "4"};
  in.otherCameras = {"9"};
  in.currentSensorId = "6";
  in.currentCameraId = "3";
  return in;
}

struct SensorCase {
  std::string name;
  // Changes the input before the logic is constructed from it, as needed for the edited slot or
  // the device's camera list. The edit below acts on the finished object, like an operator would.
  std::function<void(SensorDialogInput&)> prepare;
  std::function<void(SensorDialogLogic&)> edit;
  DialogVerdict verdict;
};
void PrintTo(const SensorCase& c, std::ostream* os) { *os << c.name; }
class SensorAcceptTest : public ::testing::TestWithParam<SensorCase> {};

TEST_P(SensorAcceptTest, OkChecksInOrder) {
  SensorDialogInput in = sensorInput();
  GetParam().prepare(in);
  SensorDialogLogic d(std::move(in));
  GetParam().edit(d);
  const DialogVerdict v = d.accept();
  EXPECT_EQ(v.close, GetParam().verdict.close);
  EXPECT_EQ(v.focus, GetParam().verdict.focus);
  EXPECT_EQ(v.textId, GetParam().verdict.textId);
}

// Two separate fillers are needed because the two hooks take different argument types.
const auto kNone = [](SensorDialogInput&) {};
const auto kAsIs = [](SensorDialogLogic&) {};
// Empty fields only move the focus, while filled but unacceptable values also bring a text: a
// delay of "5" gives 66 and "6" passes. A sensor in use gives 68 on this device and 70 on another.
INSTANTIATE_TEST_SUITE_P(
    Sensor, SensorAcceptTest,
    ::testing::Values(
        SensorCase{"defaults_accepted", kNone, kAsIs, {true, 0, 0}},
        SensorCase{"empty_name", kNone, [](SensorDialogLogic& d) { d.name.clear(); },
                   {false, kSensorNameEdit, 0}},
        SensorCase{"empty_delay", kNone, [](SensorDialogLogic& d) { d.delay.clear(); },
                   {false, kSensorDelayEdit, 0}},
        SensorCase{"delay_5", kNone, [](SensorDialogLogic& d) { d.delay = "5"; },
                   {false, kSensorDelayEdit, 66}},
        SensorCase{"delay_6", kNone, [](SensorDialogLogic& d) { d.delay = "6"; }, {true, 0, 0}},
        SensorCase{"empty_rewind", kNone, [](SensorDialogLogic& d) { d.rewind.clear(); },
                   {false, kSensorRewindEdit, 0}},
        SensorCase{"interval_0_with_one_frame", kNone,
                   [](SensorDialogLogic& d) { d.interval = "0"; },
                   {false, kSensorIntervalEdit, 67}},
        SensorCase{"sensor_of_this_device", kNone, [](SensorDialogLogic& d) { d.sensorIndex = 0; },
                   {false, kSensorCombo, 68}},
        SensorCase{"sensor_of_another_device", kNone,
                   [](SensorDialogLogic& d) { d.sensorIndex = 2; }, {false, kSensorCombo, 70}},
        SensorCase{"own_line_is_skipped_when_changing",
                   [](SensorDialogInput& in) {
                     // Sensor 5 is already listed for this device and would be refused with 68, as
                     // in sensor_of_this_device. Naming the edited slot and line exempts the entry
                     // being changed from that check.
                     in.editedSlot = 0;
                     in.editedLine = 0;
                     in.currentSensorId = "5";
                   },
                   kAsIs, {true, 0, 0}},
        SensorCase{"no_sensor_selected", kNone, [](SensorDialogLogic& d) { d.sensorIndex = -1; },
                   {false, 0, 0}},
        SensorCase{"device_without_cameras", [](SensorDialogInput& in) { in.ownCameras.clear(); },
                   kAsIs, {false, kSensorCameraCombo, 84}},
        SensorCase{"camera_of_another_device", kNone,
                   [](SensorDialogLogic& d) { d.cameraIndex = 2; },
                   {false, kSensorCameraCombo, 80}},
        SensorCase{"camera_without_captioner", kNone,
                   [](SensorDialogLogic& d) { d.cameraIndex = 1; },
                   {false, kSensorCameraCombo, 74}},
        SensorCase{"camera_without_captioner_no_captions", kNone,
                   [](SensorDialogLogic& d) {
                     // Camera 4 has no captioner, which matters only while captions are on.
                     d.cameraIndex = 1;
                     d.captions = false;
                   },
                   {true, 0, 0}},
        SensorCase{"clip_checks_its_camera_too", kNone,
                   [](SensorDialogLogic& d) {
                     // Choosing the clip turns frames off, and captions are off too, yet camera 9
                     // must still be refused as another device's.
                     d.setClip(true);
                     d.captions = false;
                     d.cameraIndex = 2;
                   },
                   {false, kSensorCameraCombo, 80}}),
    nameOf<SensorCase>);

// With frames and captions both off, accept() must still store the selected camera in the slot.
// Camera 4 also proves that the preselected camera 3 was replaced.
TEST(SensorDialog, ClipOnlySensorKeepsTheChosenCamera) {
  SensorDialogLogic d(sensorInput());
  d.setClip(true);
  d.captions = false;
  d.cameraIndex = 1;  // camera 4
  ASSERT_TRUE(d.accept().close);
  const SensorSlot& s = d.slot(d.chosenSlot());
  EXPECT_EQ(s.idCamForAlrm, 4);
  EXPECT_EQ(s.enSendFile, 2);
  EXPECT_EQ(s.idRay, 6);
}

// Slot 0 is in use, so the offered kinds start at slot 1. Position 3 in that list is therefore
// slot 4, and choosing it loads the name "S4".
TEST(SensorDialog, AddingListsFreeSlotsAndStartsWithTheirDefaults) {
  SensorDialogLogic d(sensorInput());
  ASSERT_EQ(d.kinds().size(), 15u);
  EXPECT_EQ(d.kinds().front(), 1);
  EXPECT_EQ(d.name, "S1");
  EXPECT_TRUE(d.frames);
  EXPECT_EQ(d.sleepTitle, 4);
  EXPECT_EQ(d.lengthAVI, 2);
  EXPECT_EQ(d.sensorIndex, 1);  // sensor 6
  d.chooseKind(3);
  EXPECT_EQ(d.name, "S4");
}

// On the new platform the clip length cannot be edited and is stored as 0, not as the 2 an added
// sensor otherwise starts with.
TEST(SensorDialog, NewPlatformKeepsTheFirstClipLength) {
  SensorDialogInput in = sensorInput();
  in.newPlatform = true;
  SensorDialogLogic d(std::move(in));
  d.setClip(true);
  EXPECT_FALSE(d.enabling().clipLength);
  EXPECT_TRUE(d.enabling().speed);
  EXPECT_FALSE(d.frames);
  ASSERT_TRUE(d.accept().close);
  EXPECT_EQ(d.slot(d.chosenSlot()).lengthAVI, 0);
}

// --- camera lists ------------------------------------------------------------------

class CameraListTest : public ::testing::Test {
 protected:
  std::vector<FreeCamera> left_;
  std::vector<DeviceCamera> right_;
  // Works on the two vectors above rather than on copies, so tests may fill them after
  // construction. They must stay declared before it, since members are initialised in declaration
  // order.
  CameraListLogic logic_{left_, right_};
};

// The device list holds 32 cameras. With 30 present, the first two of the 40 selected move, and 38
// stay selected.
TEST_F(CameraListTest, MovesWhileThereIsRoom) {
  for (int i = 0; i < 40; ++i) left_.push_back({std::to_string(100 + i), "Cam"});
  for (int i = 0; i < 30; ++i) right_.push_back({std::to_string(i), "Cam", "60", true});
  std::set<size_t> all;
  for (size_t i = 0; i < 40; ++i) all.insert(i);
  const std::set<size_t> stillSelected = logic_.moveRight(all);
  EXPECT_EQ(right_.size(), 32u);
  EXPECT_EQ(right_[30].number, "100");
  EXPECT_EQ(right_[31].number, "101");
  EXPECT_EQ(stillSelected.size(), 38u);
  // The returned indexes refer to the shortened list: with 100 and 101 gone, the first one points
  // to 102.
  EXPECT_EQ(left_[*stillSelected.begin()].number, "102");
}

struct DaysCase {
  std::string name, typed, shown;
  // The expected size of the device list, which starts empty.
  size_t moved;
};
void PrintTo(const DaysCase& c, std::ostream* os) { *os << c.name; }
// Adds only the parameter interface, because CameraListTest already brings the test base class and
// TestWithParam would bring a second one.
class CameraDaysTest : public CameraListTest, public ::testing::WithParamInterface<DaysCase> {};

// Leading zeros are stripped from the text even when nothing moves: "030" becomes "30", and "000"
// becomes empty, which blocks the move.
TEST_P(CameraDaysTest, DaysWithoutLeadingZeros) {
  left_ = {{"7", "Seven"}, {"3", "Three"}};
  logic_.daysText = GetParam().typed;
  logic_.moveRight({1});
  EXPECT_EQ(logic_.daysText, GetParam().shown);
  ASSERT_EQ(right_.size(), GetParam().moved);
  if (GetParam().moved == 1) {
    EXPECT_EQ(right_[0].number, "3");
    EXPECT_EQ(right_[0].days, GetParam().shown);
  }
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraDaysTest,
                         ::testing::Values(DaysCase{"plain", "60", "60", 1},
                                           DaysCase{"leading_zero", "030", "30", 1},
                                           DaysCase{"zero", "0", "", 0},
                                           DaysCase{"zeros", "000", "", 0},
                                           DaysCase{"empty", "", "", 0}),
                         nameOf<DaysCase>);

// Both indexes refer to the list before the move, so {0, 2} means 5 and 9. They are appended after
// camera 1.
TEST_F(CameraListTest, MovedBackCamerasGoToTheEndInSelectionOrder) {
  left_ = {{"1", "One"}};
  right_ = {{"5", "Five", "60", true}, {"2", "Two", "60", true}, {"9", "Nine", "60", true}};
  logic_.moveLeft({0, 2});
  ASSERT_EQ(left_.size(), 3u);
  EXPECT_EQ(left_[1].number, "5");
  EXPECT_EQ(left_[2].number, "9");
  ASSERT_EQ(right_.size(), 1u);
  EXPECT_EQ(right_[0].number, "2");
}

TEST_F(CameraListTest, SetForSelectedChangesOnlyThose) {
  right_ = {{"5", "Five", "60", true}, {"2", "Two", "60", true}};
  logic_.daysText = "7";
  logic_.captions = false;
  logic_.applyToSelected({1});
  EXPECT_EQ(right_[0].days, "60");
  EXPECT_EQ(right_[1].days, "7");
  EXPECT_FALSE(right_[1].captions);
  // An empty selection must change nothing, not stand for all rows.
  logic_.applyToSelected({});
  EXPECT_TRUE(right_[0].captions);
}

}  // namespace
}  // namespace relaycfg
