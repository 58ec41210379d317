/*
 * Holds the working values of the sensor dialog and decides whether OK may close it. The
 * constructor collects the slots on offer and fills the fields from the first one or from
 * defaults; the setters then change them while the dialog is open. accept() runs its checks in a
 * fixed order and writes to the chosen slot only after the last has passed, so a refused OK leaves
 * the slots as they were.
 */
#include "SensorDialogLogic.h"

#include <cstdlib>

#include "machine/CaseFold.h"

namespace relaycfg {
namespace {

bool containsNoCase(const std::vector<std::string>& list, const std::string& value) {
  for (const std::string& s : list)
    if (platform::equalsNoCase(s, value)) return true;
  return false;
}

// Without a match the first entry is chosen, and -1 is returned only for an empty list. Compared
// as numbers, "07" and "7" are the same id.
template <class Entries>
int indexOf(const Entries& entries, const std::string& id, bool asNumber) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool same = asNumber ? std::atoi(entries[i].id.c_str()) == std::atoi(id.c_str())
                               : entries[i].id == id;
    if (same) return static_cast<int>(i);
  }
  return entries.empty() ? -1 : 0;
}

}  // namespace

// A sign is dropped as well: "-1a2" becomes "12". The result can be empty, which accept() checks
// for.
std::string digitsOnly(const std::string& typed) {
  std::string out;
  for (char c : typed)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// An edit offers just its own slot, a new entry each slot not in use. With none free the fields
// keep their initial values and accept() refuses to close.
SensorDialogLogic::SensorDialogLogic(SensorDialogInput input) : in_(std::move(input)) {
  if (in_.editedSlot) {
    kinds_.push_back(*in_.editedSlot);
  } else {
    for (int n = 0; n < kSensorSlots; ++n)
      if (in_.slots[static_cast<size_t>(n)].inUse == 0) kinds_.push_back(n);
  }
  sensorIndex = indexOf(in_.sensors, in_.currentSensorId, true);
  cameraIndex = indexOf(in_.cameras, in_.currentCameraId, false);
  if (kinds_.empty()) return;
  const SensorSlot& s = slot(kinds_[0]);
  name = s.strTitle;
  if (!in_.editedSlot) {
    // The starting values for a new entry pass the number checks of accept(): a delay of 20 is
    // above 5 and an interval of 1 is not 0.
    frames = true;
    delay = "20";
    rewind = "0";
    interval = "1";
    lengthAVI = 2;
    speedAVI = 11;
    captions = true;
    sleepTitle = 4;
  } else {
    // Reverses the coding in accept(): 1 is frames, 2 is a clip, and other values leave both off.
    frames = s.enSendFile == 1;
    clip = s.enSendFile == 2;
    delay = s.waitShorox;
    rewind = s.rewndTime;
    interval = s.intervTime;
    countPic = s.countPic;
    lengthAVI = s.lengthAVI;
    speedAVI = s.speedAVI;
    captions = s.canTitle != 0;
    sleepTitle = s.sleepTitle;
  }
  if (in_.newPlatform) lengthAVI = 0;
}

// The index counts the offered slots, not all of them: with slots 1 and 3 free, index 1 means slot
// 3. Only the name follows the choice; the other fields keep what was entered.
void SensorDialogLogic::chooseKind(size_t index) {
  if (index >= kinds_.size()) return;
  kind_ = index;
  name = slot(kinds_[index]).strTitle;
}

// Switching one on turns the other off, but switching it off leaves the other alone, so both can
// be off.
void SensorDialogLogic::setFrames(bool on) {
  frames = on;
  if (on) clip = false;
}

void SensorDialogLogic::setClip(bool on) {
  clip = on;
  if (on) frames = false;
}

SensorEnabling SensorDialogLogic::enabling() const {
  // The values are matched to the fields of SensorEnabling by position, so their order must follow
  // its declaration.
  return {frames || clip || captions, frames || clip,       frames,   frames && countPic != 0,
          clip && !in_.newPlatform,   clip,                 captions, frames || !clip};
}

// Returns the message number of the first check that fails, or 0. The empty list is tested first
// because otherwise it would be reported as 80, like an unlisted camera.
int SensorDialogLogic::checkCamera(const PlatformEntry& camera) const {
  if (in_.ownCameras.empty()) return 84;
  if (!containsNoCase(in_.ownCameras, camera.id)) return 80;
  if (containsNoCase(in_.otherCameras, camera.id)) return 82;
  if (captions && !camera.hasCaptioner) return 74;
  return 0;
}

DialogVerdict SensorDialogLogic::accept() {
  // An empty verdict keeps the dialog open with no message and no change of focus.
  if (kinds_.empty() || sensorIndex < 0 || sensorIndex >= static_cast<int>(in_.sensors.size()))
    return {};
  if (name.empty()) return {false, kSensorNameEdit, 0};
  if (delay.empty()) return {false, kSensorDelayEdit, 0};
  // A delay of "5" is refused with message 66, and "6" is the smallest accepted.
  if (std::atoi(delay.c_str()) <= 5) return {false, kSensorDelayEdit, 66};
  if (rewind.empty()) return {false, kSensorRewindEdit, 0};
  if (interval.empty()) return {false, kSensorIntervalEdit, 0};
  if (std::atoi(interval.c_str()) == 0) return {false, kSensorIntervalEdit, 67};
  const PlatformEntry& sensor = in_.sensors[static_cast<size_t>(sensorIndex)];
  // The line being edited is left out, or saving it with its sensor unchanged would count as a
  // duplicate.
  for (size_t i = 0; i < in_.ownSensorIds.size(); ++i)
    if (static_cast<int>(i) != in_.editedLine &&
        platform::equalsNoCase(in_.ownSensorIds[i], sensor.id))
      return {false, kSensorCombo, 68};
  if (containsNoCase(in_.otherSensorIds, sensor.id)) return {false, kSensorCombo, 70};
  // A clip needs a camera as much as frames do: the one chosen is kept.
  int cameraId = -1;
  if (frames || clip || captions) {
    if (cameraIndex < 0 || cameraIndex >= static_cast<int>(in_.cameras.size())) return {};
    const PlatformEntry& camera = in_.cameras[static_cast<size_t>(cameraIndex)];
    if (const int error = checkCamera(camera)) return {false, kSensorCameraCombo, error};
    cameraId = std::atoi(camera.id.c_str());
  }
  SensorSlot& s = in_.slots[static_cast<size_t>(chosenSlot())];
  s.strTitle = name;
  s.idRay = std::atoi(sensor.id.c_str());
  // With frames, clip and captions all off, cameraId is still -1 and the slot keeps its stored
  // camera.
  if (cameraId >= 0) s.idCamForAlrm = cameraId;
  // Frames win should both flags be set.
  s.enSendFile = frames ? 1 : clip ? 2 : 0;
  s.waitShorox = delay;
  s.rewndTime = rewind;
  s.intervTime = interval;
  s.countPic = countPic;
  s.lengthAVI = in_.newPlatform ? 0 : lengthAVI;
  s.speedAVI = speedAVI;
  s.canTitle = captions ? 1 : 0;
  s.sleepTitle = sleepTitle;
  return {true, 0, 0};
}

}  // namespace relaycfg
