#pragma once
// CWnd as the modules see a setup page: a window with child controls found by
// id, whose text, check state, visibility and enabled state the module reads
// and sets. The window itself belongs to the platform, which implements the
// operations; a module only borrows it for the duration of a call.
// Thread: the platform's calling thread.

#include "mfc/String.h"

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr int LB_ERR = -1;

class CWnd {
 public:
  // The child control with this id, or null.
  virtual CWnd* GetDlgItem(int id) const = 0;
  virtual void GetWindowText(CString& text) const = 0;
  virtual void SetWindowText(const char* text) = 0;
  // Returns whether the window was visible before.
  virtual BOOL ShowWindow(int command) = 0;
  // Returns whether the window was disabled before.
  virtual BOOL EnableWindow(BOOL enable) = 0;
  virtual BOOL IsWindowVisible() const = 0;
  virtual BOOL IsWindowEnabled() const = 0;
  // Check state of a button (BST_*).
  virtual UINT GetCheck() const = 0;
  virtual void SetCheck(UINT state) = 0;
  // Lines of a list box or combo box (CListBox, CComboBox) with one
  // selection; LB_ERR for no selection or an index out of range.
  virtual int AddString(const char* text) = 0;
  virtual int DeleteString(int index) = 0;
  virtual void ResetContent() = 0;
  virtual int GetCount() const = 0;
  virtual int GetCurSel() const = 0;
  virtual int SetCurSel(int index) = 0;
  virtual int GetText(int index, CString& text) const = 0;

  // Dialog helpers over GetDlgItem; a missing control reads as empty and
  // unchecked and takes nothing.
  void SetDlgItemText(int id, const char* text);
  int GetDlgItemText(int id, CString& text) const;
  void CheckDlgButton(int id, UINT state);
  UINT IsDlgButtonChecked(int id) const;

 protected:
  CWnd() = default;
  ~CWnd() = default;
  CWnd(const CWnd&) = default;
  CWnd& operator=(const CWnd&) = default;
};
