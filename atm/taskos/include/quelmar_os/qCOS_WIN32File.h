#pragma once
// qCOS_WIN32File: one open file (Windows path on the stand-in machine) with
// open modes, byte and line reading and writing. The wrapper owns its file
// descriptor and closes it when destroyed; not copyable. Thread: owner (one
// thread at a time). Failures answer 0 and leave the reason as the calling
// thread's last error; nothing throws.

#include <cstdint>

class qCOS_WIN32File {
 public:
  qCOS_WIN32File() = default;
  ~qCOS_WIN32File();
  qCOS_WIN32File(const qCOS_WIN32File&) = delete;
  qCOS_WIN32File& operator=(const qCOS_WIN32File&) = delete;

  // Each open closes an open file first and answers 1 when open.
  // An existing file, for reading.
  int qCOS_File_OpenRead(const char* name);
  // Created or emptied, for reading and writing.
  int qCOS_File_OpenRewrite(const char* name);
  // Created when missing, for reading and writing, positioned at its end.
  int qCOS_File_OpenAppend(const char* name);
  // 0 when no file is open; 1 when closed cleanly. The descriptor is
  // released either way.
  int qCOS_File_Close();

  // 1 when exactly n bytes were read.
  int qCOS_File_Read(void* buffer, std::uint32_t n);
  // Reads one line: `length` is the buffer's size on the way in and the
  // line's length on the way out. The text stops at LF (and at a CR before
  // it) and is terminated; a line longer than the buffer comes in pieces of
  // length - 1 bytes with the end-of-line flag 0. 0 at the end of the file.
  int qCOS_File_Readln(char* buffer, std::uint32_t& length);
  // 1 when exactly n bytes were written.
  int qCOS_File_Write(const void* buffer, std::uint32_t n);
  // CR LF.
  int qCOS_File_Writeln();
  int qCOS_File_WriteCh(char c);
  // "%d".
  int qCOS_File_WriteDec(int number);
  // "%08X".
  int qCOS_File_WriteHex(std::uint32_t number);

  // The low 32 bits of the size (0 when no file is open); the high 32 bits
  // through `high` when not null.
  std::uint32_t qCOS_File_Length(std::uint32_t* high);
  // Moves to `position` bytes from the start; 1 unless the move failed.
  int qCOS_File_Move(std::uint32_t position);
  // Moves back n bytes, or n + 2 after a line that ended at a line end. 1.
  int qCOS_File_Popln(std::uint32_t n);

  int qCOS_File_IsOpened() const { return fd_ >= 0 ? 1 : 0; }
  int qCOS_File_IsEOL() const { return eol_; }

  // Work on names, not on the open file; 1 on success. A rename onto an
  // existing name fails.
  static int qCOS_File_Delete(const char* name);
  static int qCOS_File_Rename(const char* oldName, const char* newName);

 private:
  int open(const char* name, int flags);

  int fd_ = -1;
  int eol_ = 0;
};
