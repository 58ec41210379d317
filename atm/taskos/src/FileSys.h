#pragma once
// The raw file-system calls of quelmar_os in one place: Windows paths made
// native through the stand-in machine, EINTR retried, and every failure
// stored as the calling thread's last error (a Windows code). Thread: any.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace taskos::sys {

// open(2) of a Windows path; -1 on failure.
int openFile(const char* windowsPath, int flags, mode_t mode);
// A new file readable and writable by its owner only, replacing one that
// exists (the old one is unlinked first, so no reader of it sees the new
// bytes); -1 on failure.
int createOwnerOnly(const char* windowsPath);
bool closeFile(int fd);
// Reads until n bytes came or the file ended; the count, or -1.
long readUpTo(int fd, void* buffer, std::size_t n);
// Writes all n bytes unless the file refuses; the count written.
std::size_t writeAll(int fd, const void* buffer, std::size_t n);
long readAt(int fd, void* buffer, std::size_t n, std::int64_t offset);
std::size_t writeAt(int fd, const void* buffer, std::size_t n, std::int64_t offset);
// lseek(2); -1 on failure.
std::int64_t seek(int fd, std::int64_t offset, int whence);
// -1 on failure.
std::int64_t fileSize(int fd);
bool isRegularFile(int fd);

// True when the Windows path names an existing file or folder.
bool exists(const std::string& windowsPath);
bool makeFolder(const std::string& windowsPath);
bool removeFile(const char* windowsPath);
// Fails when the new name exists, as MoveFile does.
bool renameFile(const char* oldWindowsPath, const char* newWindowsPath);

}  // namespace taskos::sys
