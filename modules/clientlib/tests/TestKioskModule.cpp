// A module built as the ATM-object module is: its older debug log is built
// when the module is loaded and goes when it is unloaded.

#include "clientlib/Debug.h"

namespace {
KavrelLog::LoadTimeLog loadTimeLog;
}
