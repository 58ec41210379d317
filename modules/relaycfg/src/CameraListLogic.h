#pragma once
// The rules of the camera list dialog (AddCamList): moves cameras between
// the free cameras of the computer (left) and the device's cameras (right),
// with the days their archive is kept and whether captions go onto them.
// Works in place on the caller's two lists; rows are addressed by index and
// each row keeps its camera number as data, never read back from display
// text. Borrowed lists; Thread: the platform's calling thread.

#include <set>
#include <string>
#include <vector>

namespace relaycfg {

inline constexpr size_t kMaxDeviceCameras = 32;

struct FreeCamera {  // CCamListSrcDataItem
  std::string number, name;
};
struct DeviceCamera {  // CCamListDestDataItem
  std::string number, name, days;
  bool captions = false;
};

class CameraListLogic {
 public:
  CameraListLogic(std::vector<FreeCamera>& freeCameras, std::vector<DeviceCamera>& deviceCameras)
      : free_(freeCameras), device_(deviceCameras) {}

  std::string daysText = "60";
  bool captions = true;

  // "->": the selected left rows (indices) go right while there is room;
  // returns the left rows still selected afterwards.
  std::set<size_t> moveRight(const std::set<size_t>& selectedLeft);
  // "<-": the selected right rows go to the end of the left list.
  void moveLeft(const std::set<size_t>& selectedRight);
  // Days and captions for the selected right rows.
  void applyToSelected(const std::set<size_t>& selectedRight);

  const std::vector<FreeCamera>& freeCameras() const { return free_; }
  const std::vector<DeviceCamera>& deviceCameras() const { return device_; }

 private:
  // Leading zeros dropped; false when no days are left.
  bool takeDays();

  std::vector<FreeCamera>& free_;
  std::vector<DeviceCamera>& device_;
};

}  // namespace relaycfg
