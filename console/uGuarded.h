#pragma once
// A window operation's failure: text 190 with the routine's name and the
// message, logged and shown in an error box. GUI thread.

#include <exception>

#include "uFormat.h"
#include "uGlobal.h"
#include "ui18n.h"

// Runs f; true when it ended without an error.
template <typename F>
bool RunGuarded(const char* routine, F&& f) {
  try {
    f();
    return true;
  } catch (const EConsoleError& e) {
    LogAndShowError(FormatText(Txt(190), {routine, e.message()}));
  } catch (const std::exception& e) {
    LogAndShowError(FormatText(Txt(190), {routine, QString::fromUtf8(e.what())}));
  }
  return false;
}
