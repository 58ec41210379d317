#pragma once
// The older client library of this module builds its debug log when the
// module is loaded, with its settings read directly under the platform key
// and no writer thread. Thread: the loader's (static initialisation).

namespace atmobject {

// Builds the load-time log; false while the client library offers no debug
// log to build (nothing is written then).
bool buildLoadTimeLog();

}  // namespace atmobject
