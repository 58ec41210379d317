#pragma once
// Finding running processes by image name through /proc (the stand-in for
// Toolhelp snapshots and szExeFile). Thread: any.

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::process {

// True when a process name matches an image name as Windows would: base
// names compared without regard to case, a ".exe" ending optional on either
// side. `name` may be a path (either separator); so may `imageName`.
bool imageNameMatches(const std::string& name, const std::string& imageName);

// The pids of live processes (zombies left out) whose executable
// (/proc/<pid>/exe), argv[0] (/proc/<pid>/cmdline) or kernel name
// (/proc/<pid>/comm) matches imageName. The kernel cuts comm to 15 bytes; a
// cut comm is compared with the start of imageName only when neither exe nor
// argv[0] can be read.
// Includes the calling process when it matches. Ascending order.
std::vector<pid_t> findByImageName(const std::string& imageName);

// Those of findByImageName() that run on this stand-in machine: their
// STANDIN_ROOT is the caller's (both unset counts as the same). Processes
// whose environment cannot be read are left out.
std::vector<pid_t> findOnThisMachine(const std::string& imageName);

}  // namespace platform::process
