#pragma once
// The one way a window's handler reports its failure: text 190 with the
// routine's name and the message, logged and shown. GUI thread.

#include <exception>

#include "uFormat.h"
#include "uGlobal.h"
#include "ui18n.h"

template <typename F>
void guarded(const char* routine, F&& f) {
  try {
    f();
  } catch (const EConsoleError& e) {
    LogAndShowError(FormatText(Txt(190), {routine, e.message()}));
  } catch (const std::exception& e) {
    LogAndShowError(FormatText(Txt(190), {routine, QString::fromUtf8(e.what())}));
  }
}
