#include "LoadTimeLog.h"

namespace atmobject {

bool buildLoadTimeLog() {
  // PENDING(debug log): the client library's debug log is not there yet.
  // Once it is, build its load-time form here (settings under the platform
  // key, no writer thread); until then the module loads without a log.
  return false;
}

namespace {

// Runs when the module is loaded, as the older library does.
[[maybe_unused]] const bool kLogBuilt = buildLoadTimeLog();

}  // namespace

}  // namespace atmobject
