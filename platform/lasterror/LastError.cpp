/*
 * Keeps a last-error code for each thread and turns errno values into such codes. A failing call's
 * errno passes through fromErrno into the thread's slot, where getLastError finds it until the
 * same thread stores another code. formatMessage stands apart from that slot: it looks up the code
 * it is handed in a fixed table. Each code that fromErrno can return has a row there, so a new
 * mapping needs a text as well.
 */
#include "lasterror/LastError.h"

#include <cerrno>

namespace platform::lasterror {

namespace {

// Each thread starts with success and sees only its own code, so no lock is needed.
thread_local std::uint32_t tLastError = kErrorSuccess;

// The fallback of fromErrno. The name is local to this file, but callers can receive the value
// through getLastError.
constexpr std::uint32_t kErrorGenFailure = 31;

// The text points to a string literal and carries no line ending; formatMessage adds it.
struct Text {
  std::uint32_t code;
  const char* text;
};

// The wordings of the Windows message table for the codes we produce.
constexpr Text kTexts[] = {
    {kErrorSuccess, "The operation completed successfully."},
    {kErrorFileNotFound, "The system cannot find the file specified."},
    {kErrorPathNotFound, "The system cannot find the path specified."},
    {kErrorTooManyOpenFiles, "The system cannot open the file."},
    {kErrorAccessDenied, "Access is denied."},
    {kErrorInvalidHandle, "The handle is invalid."},
    {kErrorNotEnoughMemory, "Not enough memory resources are available to process this command."},
    {kErrorInvalidData, "The data is invalid."},
    {kErrorWriteFault, "The system cannot write to the specified device."},
    {kErrorReadFault, "The system cannot read from the specified device."},
    {kErrorGenFailure, "A device attached to the system is not functioning."},
    {kErrorSharingViolation,
     "The process cannot access the file because it is being used by another process."},
    {kErrorHandleEof, "Reached the end of the file."},
    {kErrorFileExists, "The file exists."},
    {kErrorInvalidParameter, "The parameter is incorrect."},
    {kErrorDiskFull, "There is not enough space on the disk."},
    {kErrorInvalidName, "The filename, directory name, or volume label syntax is incorrect."},
    {kErrorDirNotEmpty, "The directory is not empty."},
    {kErrorBusy, "The requested resource is in use."},
    {kErrorAlreadyExists, "Cannot create a file when that file already exists."},
    {kErrorFilenameTooLong, "The filename or extension is too long."},
    {kErrorMoreData, "More data is available."},
    {kErrorNoMoreItems, "No more data is available."},
    {kErrorDirectory, "The directory name is invalid."},
    {kErrorOperationAborted,
     "The I/O operation has been aborted because of either a thread exit or an application "
     "request."},
    {kErrorIoPending, "Overlapped I/O operation is in progress."},
    {kErrorRegistryCorrupt,
     "The structure of one of the files containing registry data is corrupted, or the system's "
     "memory image of the file is corrupted, or the file could not be recovered because the "
     "alternate copy or log was absent or corrupted."},
    {kErrorRegistryIoFailed,
     "An I/O operation initiated by the registry failed unrecoverably. The registry could not "
     "read in, or write out, or flush, one of the files that contain the system's image of the "
     "registry."},
    {kErrorClassAlreadyExists, "Class already exists."},
    {kErrorClassDoesNotExist, "Class does not exist."},
    {kErrorTimeout, "This operation returned because the timeout period expired."},
};

}  // namespace

// Reading does not reset the code, so an old failure stays visible until something is stored over
// it.
std::uint32_t getLastError() noexcept { return tLastError; }

// Takes any value, including codes without a row in the table.
void setLastError(std::uint32_t code) noexcept { tLastError = code; }

// Several errno values share one code, so the original errno cannot be recovered from the result.
std::uint32_t fromErrno(int errnoValue) noexcept {
  switch (errnoValue) {
    case 0:
      return kErrorSuccess;
    // A missing parent directory also reports ENOENT and so ends here; the path code comes only
    // from ENOTDIR.
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case EEXIST:
      // The table also has kErrorFileExists, but no errno value maps to it.
      return kErrorAlreadyExists;
    case EINVAL:
      return kErrorInvalidParameter;
    case ENOSPC:
      return kErrorDiskFull;
    case ENAMETOOLONG:
      return kErrorFilenameTooLong;
    case ENOTEMPTY:
      return kErrorDirNotEmpty;
    case EBUSY:
      return kErrorBusy;
    case EISDIR:
      return kErrorAccessDenied;
    case ETIMEDOUT:
      return kErrorTimeout;
    case EIO:
      return kErrorGenFailure;
    // An unlisted errno still counts as a failure: ELOOP, for example, becomes 31, never success.
    default:
      return kErrorGenFailure;
  }
}

// Call it directly after the failing call, since any library call in between may change errno.
// With errno at 0 it stores success over the earlier code.
void setLastErrorFromErrno() noexcept { setLastError(fromErrno(errno)); }

// Scans the table from the top and returns a new string ending in CR LF. An unknown code gives
// nullopt rather than an empty text, so callers must check before using the result.
std::optional<std::string> formatMessage(std::uint32_t code) {
  for (const Text& t : kTexts) {
    if (t.code == code) return std::string(t.text) + "\r\n";
  }
  return std::nullopt;
}

}  // namespace platform::lasterror
