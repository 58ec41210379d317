#pragma once
// The rules of the sensor dialog (RayDlg): which platform sensor object a
// slot of the device holds, its kind, caption and what the relay program
// sends when it fires. Every sensor and camera entry keeps its id as data;
// ids are never parsed back out of display text. Owned by the device's add
// and change commands; Thread: the platform's calling thread.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "DeviceSettings.h"
#include "LinkDialogLogic.h"

namespace relaycfg {

inline constexpr int kSensorNameEdit = 7000, kSensorDelayEdit = 7093, kSensorRewindEdit = 7094,
                     kSensorIntervalEdit = 7096, kSensorCombo = 7114, kSensorCameraCombo = 7115;

struct PlatformEntry {
  std::string id, name;
  bool hasCaptioner = false;  // cameras: some CAM_TITLE object serves it
};

// What the add and change commands hand in.
struct SensorDialogInput {
  std::array<SensorSlot, kSensorSlots> slots{};
  std::vector<PlatformEntry> sensors, cameras;
  std::vector<std::string> ownSensorIds;  // idRay of the slots in use, in slot order
  std::vector<std::string> otherSensorIds;
  std::vector<std::string> ownCameras, otherCameras;
  std::optional<int> editedSlot;  // none when adding
  int editedLine = -1;
  std::string currentSensorId, currentCameraId;
  bool newPlatform = false;
};

struct SensorEnabling {
  bool camera, delay, frameCount, interval, clipLength, speed, captionTime;
  bool frameControlsShown;  // 7095 and 7096 shown, else 7101 and 7102
};

class SensorDialogLogic {
 public:
  explicit SensorDialogLogic(SensorDialogInput input);

  // The kind entries: slot numbers, with their names.
  const std::vector<int>& kinds() const { return kinds_; }
  void chooseKind(size_t index);
  void setFrames(bool on);
  void setClip(bool on);

  int sensorIndex = -1, cameraIndex = -1;
  std::string name, delay, rewind, interval;
  bool frames = false, clip = false, captions = false;
  int countPic = 0, lengthAVI = 0, speedAVI = 0, sleepTitle = 0;

  SensorEnabling enabling() const;
  const SensorDialogInput& input() const { return in_; }
  // OK; on close the chosen slot holds the dialog's values.
  DialogVerdict accept();
  int chosenSlot() const { return kinds_.empty() ? -1 : kinds_[kind_]; }
  const SensorSlot& slot(int n) const { return in_.slots[static_cast<size_t>(n)]; }

 private:
  int checkCamera(const PlatformEntry& camera) const;

  SensorDialogInput in_;
  std::vector<int> kinds_;
  size_t kind_ = 0;
};

// Digits only, as the number edits keep them.
std::string digitsOnly(const std::string& typed);

}  // namespace relaycfg
