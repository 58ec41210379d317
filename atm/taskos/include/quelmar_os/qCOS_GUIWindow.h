#pragma once
// Window-class registration (qCOS_GUIWindow) and the debugger break. The
// class table is per process; Thread: any.

class qCOS_GUIWindow {
 public:
  // 1 when the class is already registered for the instance; otherwise
  // registers it and answers the registration's result (0 on failure).
  int qCOS_GUIWindow_Class(const void* instance, const char* className);
  // 1 when the class was registered and is now gone.
  int qCOS_GUIWindow_Unclass(const void* instance, const char* className);
};

// Stops in the debugger when one is attached; without a debugger it does
// nothing (a library never ends its process).
void qCOS_Breakpoint();
