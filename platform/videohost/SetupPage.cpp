/*
 * Keeps the state of a setup page and its controls in memory, so what a module sets through the
 * window calls is what a test reads back. The page finds a control by id, and the control answers
 * from its own fields. The page owns its controls and never drops one, so a pointer handed out
 * stays good until the page is destroyed.
 */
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

int SetupControl::AddString(const char* text) {
  lines_.emplace_back(text != nullptr ? text : "");
  return GetCount() - 1;
}

int SetupControl::DeleteString(int index) {
  if (index < 0 || index >= GetCount()) return LB_ERR;
  lines_.erase(lines_.begin() + index);
  if (selection_ == index) selection_ = LB_ERR;
  else if (selection_ > index) --selection_;
  return GetCount();
}

void SetupControl::ResetContent() {
  lines_.clear();
  selection_ = LB_ERR;
}

int SetupControl::SetCurSel(int index) {
  selection_ = index >= 0 && index < GetCount() ? index : LB_ERR;
  return selection_;
}

int SetupControl::GetText(int index, CString& text) const {
  text.Empty();
  if (index < 0 || index >= GetCount()) return LB_ERR;
  text = lines_[static_cast<size_t>(index)].c_str();
  return text.GetLength();
}

SetupPage::SetupPage(const std::vector<int>& ids) : fixed_(true) {
  for (int id : ids) controls_[id] = std::make_unique<SetupControl>(id);
}

SetupControl* SetupPage::control(int id) const {
  auto it = controls_.find(id);
  if (it != controls_.end()) return it->second.get();
  if (fixed_) return nullptr;
  // The map is mutable, so this const lookup can still add a control.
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
