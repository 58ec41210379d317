#include "CameraListLogic.h"

namespace relaycfg {

bool CameraListLogic::takeDays() {
  const size_t first = daysText.find_first_not_of('0');
  daysText = first == std::string::npos ? std::string() : daysText.substr(first);
  return !daysText.empty();
}

std::set<size_t> CameraListLogic::moveRight(const std::set<size_t>& selectedLeft) {
  if (!takeDays()) return selectedLeft;
  std::set<size_t> left = selectedLeft;
  while (!left.empty() && device_.size() < kMaxDeviceCameras) {
    const size_t row = *left.begin();
    left.erase(left.begin());
    if (row >= free_.size()) continue;
    device_.push_back({free_[row].number, free_[row].name, daysText, captions});
    free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(row));
    // Rows below the deleted one move up by one.
    std::set<size_t> shifted;
    for (size_t r : left) shifted.insert(r > row ? r - 1 : r);
    left = std::move(shifted);
  }
  return left;
}

void CameraListLogic::moveLeft(const std::set<size_t>& selectedRight) {
  // From the last selected row up, so the indices of the rest stay valid;
  // the left list still receives them first selected first.
  std::vector<FreeCamera> moved;
  for (auto it = selectedRight.rbegin(); it != selectedRight.rend(); ++it) {
    if (*it >= device_.size()) continue;
    moved.insert(moved.begin(), {device_[*it].number, device_[*it].name});
    device_.erase(device_.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  free_.insert(free_.end(), moved.begin(), moved.end());
}

void CameraListLogic::applyToSelected(const std::set<size_t>& selectedRight) {
  if (!takeDays()) return;
  for (size_t row : selectedRight) {
    if (row >= device_.size()) continue;
    device_[row].days = daysText;
    device_[row].captions = captions;
  }
}

}  // namespace relaycfg
