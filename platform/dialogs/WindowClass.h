#pragma once
// Window classes of the stand-in machine (RegisterClass, GetClassInfo,
// UnregisterClass): a process-wide table of class names per module instance,
// compared without regard to case. Nothing is drawn. Thread: any.

#include <cstdint>
#include <string_view>

namespace platform::dialogs {

// The class's atom (above 0), or 0 with the last error set to
// ERROR_CLASS_ALREADY_EXISTS (or ERROR_INVALID_PARAMETER for an empty name).
std::uint16_t registerWindowClass(const void* instance, std::string_view name);
bool isWindowClassRegistered(const void* instance, std::string_view name);
// False with the last error ERROR_CLASS_DOES_NOT_EXIST when it was not registered.
bool unregisterWindowClass(const void* instance, std::string_view name);

}  // namespace platform::dialogs
