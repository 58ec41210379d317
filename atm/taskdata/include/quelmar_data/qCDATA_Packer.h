#pragma once
// qCDATA_Packer: hex digits to bytes and back, for log dumps and header
// settings. No state; Thread: any.

#include <cstdint>

class qCDATA_Packer {
 public:
  // 0..15 for a hex digit (either case), else -1.
  static int qCDATA_Packer_Char2Bin(char c);
  // Writes the first n bytes of input as upper-case hex pairs, each followed
  // by a blank when spacing is not 0; no terminator (room: 2n or 3n). 1.
  static int qCDATA_Packer_Unpack(char* output, const std::uint8_t* input, int n, int spacing);
  // Reads n bytes from hex pairs, skipping one character after each pair
  // when spacing is not 0 (never the terminator). 1 when n bytes are written
  // (at once for n below 1); 0 at the first character of a pair that is not a
  // hex digit, the bytes before it written.
  static int qCDATA_Packer_Pack(std::uint8_t* output, const char* input, int n, int spacing);
};
