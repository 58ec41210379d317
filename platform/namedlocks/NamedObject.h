#pragma once
// What the named locks share: the Windows codes they report and the outcome
// of a wait. Thread: any.

#include <cstdint>

namespace platform::locks {

inline constexpr std::uint32_t INFINITE = 0xFFFFFFFF;

// GetLastError() values, as Windows numbers them.
inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_INVALID_NAME = 123;
inline constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr std::uint32_t ERROR_NOT_OWNER = 288;
inline constexpr std::uint32_t ERROR_TOO_MANY_POSTS = 298;

enum class WaitResult {
  acquired,   // WAIT_OBJECT_0
  abandoned,  // WAIT_ABANDONED: a mutex now owned, whose previous owner died holding it
  timedOut,   // WAIT_TIMEOUT
  failed,     // WAIT_FAILED; lastError() and errorText() tell why
};

}  // namespace platform::locks
