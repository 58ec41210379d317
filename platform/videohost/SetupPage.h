#pragma once
// A setup page as the stand-in platform shows it to a module: a window with
// child controls by id, each with a text, a check state, and visible and
// enabled flags that the module sets and a test reads and writes. A page
// made with a list of ids has only those controls; a page made without one
// grows a control for any id asked for. Owned by the host or the test;
// Thread: the platform's thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mfc/Wnd.h"

namespace platform::videohost {

class SetupControl final : public CWnd {
 public:
  explicit SetupControl(int id) : id_(id) {}
  virtual ~SetupControl() = default;

  int id() const { return id_; }
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  bool checked() const { return check_ == BST_CHECKED; }
  void setChecked(bool on) { check_ = on ? BST_CHECKED : BST_UNCHECKED; }
  bool visible() const { return visible_; }
  bool enabled() const { return enabled_; }

  CWnd* GetDlgItem(int) const override { return nullptr; }
  void GetWindowText(CString& text) const override { text = text_; }
  void SetWindowText(const char* text) override { text_ = text != nullptr ? text : ""; }
  BOOL ShowWindow(int command) override;
  BOOL EnableWindow(BOOL enable) override;
  BOOL IsWindowVisible() const override { return visible_; }
  BOOL IsWindowEnabled() const override { return enabled_; }
  UINT GetCheck() const override { return check_; }
  void SetCheck(UINT state) override { check_ = state; }
  const std::vector<std::string>& lines() const { return lines_; }
  int AddString(const char* text) override;
  int DeleteString(int index) override;
  void ResetContent() override;
  int GetCount() const override { return static_cast<int>(lines_.size()); }
  int GetCurSel() const override { return selection_; }
  int SetCurSel(int index) override;
  int GetText(int index, CString& text) const override;

 private:
  int id_;
  std::vector<std::string> lines_;
  int selection_ = LB_ERR;
  std::string text_;
  UINT check_ = BST_UNCHECKED;
  bool visible_ = true;
  bool enabled_ = true;
};

class SetupPage final : public CWnd {
 public:
  SetupPage() = default;
  explicit SetupPage(const std::vector<int>& ids);
  virtual ~SetupPage() = default;
  SetupPage(const SetupPage&) = delete;
  SetupPage& operator=(const SetupPage&) = delete;

  // The control with this id (made on demand on a page without a list),
  // or null.
  SetupControl* control(int id) const;
  std::vector<int> ids() const;

  CWnd* GetDlgItem(int id) const override { return control(id); }
  void GetWindowText(CString& text) const override { text.Empty(); }
  void SetWindowText(const char*) override {}
  BOOL ShowWindow(int) override { return TRUE; }
  BOOL EnableWindow(BOOL) override { return FALSE; }
  BOOL IsWindowVisible() const override { return TRUE; }
  BOOL IsWindowEnabled() const override { return TRUE; }
  UINT GetCheck() const override { return BST_UNCHECKED; }
  void SetCheck(UINT) override {}
  int AddString(const char*) override { return LB_ERR; }
  int DeleteString(int) override { return LB_ERR; }
  void ResetContent() override {}
  int GetCount() const override { return 0; }
  int GetCurSel() const override { return LB_ERR; }
  int SetCurSel(int) override { return LB_ERR; }
  int GetText(int, CString& text) const override {
    text.Empty();
    return LB_ERR;
  }

 private:
  bool fixed_ = false;
  mutable std::map<int, std::unique_ptr<SetupControl>> controls_;
};

}  // namespace platform::videohost
