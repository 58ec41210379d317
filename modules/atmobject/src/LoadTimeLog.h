#pragma once
// The older client library of this module builds its debug log when the
// module is loaded, with its settings read directly under the platform key
// and no writer thread; the log goes when the module is unloaded.
// Thread: the loader's (static initialisation).

namespace KavrelLog {
class CDebug;
}

namespace atmobject {

// The module's load-time log.
KavrelLog::CDebug& ModuleLog();

}  // namespace atmobject
