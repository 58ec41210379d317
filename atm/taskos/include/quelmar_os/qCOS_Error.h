#pragma once
// qCOS_Error: a Windows error code and its system text. Plain value; Thread:
// any (the calling thread's last error is per thread).

#include <cstdint>

class qCOS_Error {
 public:
  explicit qCOS_Error(std::uint32_t code) : code_(code) {}
  // The calling thread's last error.
  qCOS_Error();

  void qCOS_Error_Attach(std::uint32_t code) { code_ = code; }
  std::uint32_t qCOS_Error_Code() const { return code_; }

  // Copies the system text of the code, without trailing blanks and line
  // ends, into buffer (at most size - 1 characters); the buffer stays as it
  // was when the system has no text for the code. Answers -1 in every case.
  int qCOS_Error_Text(char* buffer, int size) const;
  // Shows the text in a message box captioned "Error"; answers 0.
  int qCOS_Error_View() const;

 private:
  std::uint32_t code_;
};
