#include "videohost/SetupPage.h"

namespace platform::videohost {

BOOL SetupControl::ShowWindow(int command) {
  const BOOL was = visible_;
  visible_ = command != SW_HIDE;
  return was;
}

BOOL SetupControl::EnableWindow(BOOL enable) {
  const BOOL wasDisabled = !enabled_;
  enabled_ = enable != FALSE;
  return wasDisabled;
}

SetupPage::SetupPage(const std::vector<int>& ids) : fixed_(true) {
  for (int id : ids) controls_[id] = std::make_unique<SetupControl>(id);
}

SetupControl* SetupPage::control(int id) const {
  auto it = controls_.find(id);
  if (it != controls_.end()) return it->second.get();
  if (fixed_) return nullptr;
  auto& made = controls_[id];
  made = std::make_unique<SetupControl>(id);
  return made.get();
}

std::vector<int> SetupPage::ids() const {
  std::vector<int> out;
  for (const auto& [id, control] : controls_) out.push_back(id);
  return out;
}

}  // namespace platform::videohost
