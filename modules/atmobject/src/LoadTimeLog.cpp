#include "LoadTimeLog.h"

#include "clientlib/Debug.h"

namespace atmobject {

namespace {

// Built when the module is loaded, as the older library does.
KavrelLog::LoadTimeLog loadTimeLog;

}  // namespace

KavrelLog::CDebug& ModuleLog() { return loadTimeLog.log(); }

}  // namespace atmobject
