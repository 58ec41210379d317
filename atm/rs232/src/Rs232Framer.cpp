/*
 * Cuts a byte stream into frames, one byte a call, with the state kept between calls.
 */
#include "Rs232Framer.h"

namespace rs232 {

namespace {
constexpr std::uint8_t kSoh = 0x01;
constexpr std::uint8_t kEot = 0x04;
constexpr std::uint8_t kDle = 0x11;
}  // namespace

bool Rs232Framer::store(std::uint8_t byte) {
  if (position_ < 0 || position_ >= kMaxData) return false;
  buffer_[position_++] = byte;
  return true;
}

Rs232Framer::Result Rs232Framer::feed(std::uint8_t byte) {
  if (escape_) {
    escape_ = false;
    store(byte);
    return Result::kTaken;
  }
  switch (byte) {
    case kSoh:
      buffer_[0] = kSoh;
      position_ = 1;
      return Result::kTaken;
    case kEot:
      if (position_ <= 0) return Result::kTaken;
      // The buffer has one place beyond kMaxData, so the EOT fits even after 2016 bytes.
      buffer_[position_] = kEot;
      frameLength_ = static_cast<std::size_t>(position_) + 1;
      position_ = -1;
      return Result::kFrame;
    case kDle:
      // With 01 41 11 04 04 the first 04 is data and the second ends a frame of five bytes.
      escape_ = true;
      return store(byte) ? Result::kTaken : Result::kUnexpected;
    default:
      return store(byte) ? Result::kTaken : Result::kUnexpected;
  }
}

void Rs232Framer::reset() {
  position_ = -1;
  escape_ = false;
}

}  // namespace rs232
