#pragma once
// Where named kernel objects live on the stand-in machine: one file per
// object in <run folder>/locks. Names are case-sensitive, as Windows object
// names are. The machine has one session, so "Global\" and "Local\" name the
// same object as the bare name. Thread: any.

#include <filesystem>
#include <string>

namespace platform::locks {

// <run folder>/locks, created on demand.
std::filesystem::path lockFolder();

// The file name (no folder) for an object of a kind ("mutex", "semaphore"):
// <kind>-<name> with every byte outside [A-Za-z0-9_.-] written %XX, so no
// name climbs out of the folder or hides behind "." and "..". A very long
// name is cut and ends in a hash of the whole.
std::string lockFileName(const std::string& kind, const std::string& objectName);

// lockFolder() / lockFileName(kind, objectName).
std::filesystem::path lockFilePath(const std::string& kind, const std::string& objectName);

}  // namespace platform::locks
