/*
 * Registers and removes window classes, with exceptions turned into 0, and stops in a debugger
 * when one is attached.
 */
#include "quelmar_os/qCOS_GUIWindow.h"

#include <csignal>
#include <fstream>
#include <string>

#include "dialogs/WindowClass.h"

namespace {

bool debuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Linux gives the tracer's process id here, or 0 for none; substr(10) drops "TracerPid:" and
    // stol skips the white space after it.
    if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
  }
  return false;
}

}  // namespace

int qCOS_GUIWindow::qCOS_GUIWindow_Class(const void* instance, const char* className) {
  if (className == nullptr) return 0;
  try {
    // A class that is already registered counts as success, so the call may be repeated.
    if (platform::dialogs::isWindowClassRegistered(instance, className)) return 1;
    return platform::dialogs::registerWindowClass(instance, className);
  } catch (...) {
    return 0;
  }
}

int qCOS_GUIWindow::qCOS_GUIWindow_Unclass(const void* instance, const char* className) {
  if (className == nullptr) return 0;
  try {
    return platform::dialogs::unregisterWindowClass(instance, className) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void qCOS_Breakpoint() {
  try {
    // Without a debugger SIGTRAP would by default end the process.
    if (debuggerAttached()) std::raise(SIGTRAP);
  } catch (...) {
    // No debugger to stop in.
  }
}
