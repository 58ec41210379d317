/*
 * Looks up a child control by id through the virtual GetDlgItem and forwards the text or
 * check-state request to it, skipping the call when there is none.
 */
#include "mfc/Wnd.h"

void CWnd::SetDlgItemText(int id, const char* text) {
  if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  text.Empty();
  if (const CWnd* item = GetDlgItem(id)) item->GetWindowText(text);
  return text.GetLength();
}

void CWnd::CheckDlgButton(int id, UINT state) {
  if (CWnd* item = GetDlgItem(id)) item->SetCheck(state);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
  const CWnd* item = GetDlgItem(id);
  return item != nullptr ? item->GetCheck() : BST_UNCHECKED;
}
