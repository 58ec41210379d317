#pragma once
// Posting a window message to every form of the application: the in-process
// stand-in for posting to each form the application owns. GUI thread.

#include <QtGlobal>

// Posts a TWinMessageEvent to every top-level widget of the application
// and to every form inside an MDI area (hidden ones too, as a hidden form
// still owns its settings). Returns how many were posted.
int PostToAllForms(int msg, quintptr wParam = 0, qintptr lParam = 0);
