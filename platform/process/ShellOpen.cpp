#include "process/ShellOpen.h"

#include <cstdlib>
#include <mutex>

namespace platform::process {

SpawnResult openDocument(const std::filesystem::path& file) {
  static std::mutex mutex;
  static StartedChildren started;  // guarded by mutex
  const char* opener = std::getenv(kOpenerVariable);
  const std::string program = (opener != nullptr && *opener != '\0') ? opener : "xdg-open";
  SpawnResult r = spawn({program, file.string()});
  std::scoped_lock lock(mutex);
  started.reapEnded();
  if (r.ok) started.add(r.pid);
  return r;
}

}  // namespace platform::process
