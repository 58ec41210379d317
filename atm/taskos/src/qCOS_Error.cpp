/*
 * Captures the last error code on construction and turns it into text for a buffer or a message
 * box, so the object must be made before another call can replace that code.
 */
#include "quelmar_os/qCOS_Error.h"

#include <string>

#include "dialogs/Dialogs.h"
#include "lasterror/LastError.h"
#include "quelmar_data/qCDATA_Text.h"

qCOS_Error::qCOS_Error() : code_(platform::lasterror::getLastError()) {}

int qCOS_Error::qCOS_Error_Text(char* buffer, int size) const {
  try {
    auto text = platform::lasterror::formatMessage(code_);
    if (!text) return -1;
    while (!text->empty() && static_cast<unsigned char>(text->back()) <= 0x20) text->pop_back();
    qCDATA_Copy(text->c_str(), buffer, size);
  } catch (...) {
    // The buffer stays as it was.
  }
  return -1;
}

int qCOS_Error::qCOS_Error_View() const {
  try {
    // Starts empty because qCOS_Error_Text leaves the buffer untouched when the code has no text.
    char text[512] = "";
    qCOS_Error_Text(text, sizeof text);
    platform::dialogs::messageBox(text, "Error", platform::dialogs::kMbIconInformation);
  } catch (...) {
    // Nothing to report: the box is the report.
  }
  return 0;
}
