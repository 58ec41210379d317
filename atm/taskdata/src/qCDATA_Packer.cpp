/*
 * Converts between bytes and their hexadecimal text, with an optional separator after each byte.
 * Both directions work on a count of bytes, so the caller sizes the buffers: two characters a
 * byte, three with spacing.
 */
#include "quelmar_data/qCDATA_Packer.h"

int qCDATA_Packer::qCDATA_Packer_Char2Bin(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Output is upper case and gets no terminator. With spacing a blank follows the last byte too: 5A
// 0F takes six characters.
int qCDATA_Packer::qCDATA_Packer_Unpack(char* output, const std::uint8_t* input, int n,
                                        int spacing) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (output == nullptr || input == nullptr) return 1;
  for (int i = 0; i < n; ++i) {
    *output++ = kDigits[input[i] >> 4];
    *output++ = kDigits[input[i] & 0x0F];
    if (spacing != 0) *output++ = ' ';
  }
  return 1;
}

int qCDATA_Packer::qCDATA_Packer_Pack(std::uint8_t* output, const char* input, int n, int spacing) {
  if (n < 1) return 1;
  if (output == nullptr || input == nullptr) return 0;
  for (int i = 0; i < n; ++i) {
    const int high = qCDATA_Packer_Char2Bin(*input);
    if (high < 0) return 0;
    ++input;
    const int low = qCDATA_Packer_Char2Bin(*input);
    // A terminator is no hex digit either, so a short text ends here; bytes already converted stay
    // in output.
    if (low < 0) return 0;
    ++input;
    // "5A" gives 5 * 16 + 10 = 90.
    output[i] = static_cast<std::uint8_t>(high << 4 | low);
    // The separator is skipped whatever it is, but never the end of the text.
    if (spacing != 0 && *input != '\0') ++input;
  }
  return 1;
}
