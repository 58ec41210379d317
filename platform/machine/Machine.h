#pragma once
// The stand-in machine: one root folder, named by the environment variable
// STANDIN_ROOT, holds the drives, the registry, the event log and the run
// folder of every stand-in, so that tests never touch the real system and
// several machines can run side by side. Thread: any.

#include <filesystem>
#include <string>

namespace platform {

inline constexpr const char* kRootVariable = "STANDIN_ROOT";

// The root folder: STANDIN_ROOT, else "$HOME/.standin-root". Created on demand.
std::filesystem::path machineRoot();

// <root>/<name>, created on demand (mode 0700 for run and registry folders is
// up to the caller).
std::filesystem::path machineFolder(const std::string& name);

// The folder for named locks and the window bus.
std::filesystem::path runFolder();

// The user name the stand-ins use for HKCU and for "the Windows user":
// STANDIN_USER when set, else the login name of the process's user, else "".
std::string machineUserName();

// The computer name: STANDIN_COMPUTERNAME when set, else the host name.
std::string machineComputerName();

}  // namespace platform
