#pragma once
// The calling thread's last error (GetLastError, SetLastError) and the
// system texts of the error codes that the stand-ins produce
// (FormatMessage from the system table, default language, no inserts).
// Codes have the values of winerror.h. Thread: any (the error is per thread).

#include <cstdint>
#include <optional>
#include <string>

namespace platform::lasterror {

inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorInvalidData = 13;
inline constexpr std::uint32_t kErrorWriteFault = 29;
inline constexpr std::uint32_t kErrorReadFault = 30;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorHandleEof = 38;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorDirNotEmpty = 145;
inline constexpr std::uint32_t kErrorBusy = 170;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorFilenameTooLong = 206;
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorDirectory = 267;
inline constexpr std::uint32_t kErrorOperationAborted = 995;
inline constexpr std::uint32_t kErrorIoPending = 997;
inline constexpr std::uint32_t kErrorRegistryCorrupt = 1015;
inline constexpr std::uint32_t kErrorRegistryIoFailed = 1016;
inline constexpr std::uint32_t kErrorClassAlreadyExists = 1410;
inline constexpr std::uint32_t kErrorClassDoesNotExist = 1411;
inline constexpr std::uint32_t kErrorTimeout = 1460;

std::uint32_t getLastError() noexcept;
void setLastError(std::uint32_t code) noexcept;

// The Windows code for a C errno value (ENOENT -> 2 and so on); a value
// without a counterpart gives ERROR_GEN_FAILURE (31).
std::uint32_t fromErrno(int errnoValue) noexcept;
// setLastError(fromErrno(errno)).
void setLastErrorFromErrno() noexcept;

// The system text of a code as FormatMessage gives it (ending in ".\r\n"),
// or nothing when the system has no text for the code.
std::optional<std::string> formatMessage(std::uint32_t code);

}  // namespace platform::lasterror
