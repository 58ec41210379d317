#pragma once
// The receive framing of a serial link: a frame starts at SOH (0x01; a SOH
// inside a frame starts it again), ends at EOT (0x04) after at least one
// byte and holds at most kMaxData bytes before its EOT; a DLE (0x11) stays
// in the frame and makes the next byte data, whatever it is; bytes outside a
// frame are dropped. Plain state machine owned by the receiving thread.
// Thread: owner.

#include <cstdint>
#include <span>

namespace rs232 {

class Rs232Framer {
 public:
  static constexpr int kMaxData = 2016;

  enum class Result {
    kTaken,       // stored, or ignored without a word (an EOT outside a frame)
    kFrame,       // a frame is complete: frame() holds it
    kUnexpected,  // dropped: outside a frame, or the frame is full
  };

  Result feed(std::uint8_t byte);
  // The frame just completed, from its SOH to its EOT.
  std::span<const std::uint8_t> frame() const { return {buffer_, frameLength_}; }
  // Drops the frame being received (after a read error or time-out).
  void reset();

 private:
  bool store(std::uint8_t byte);

  std::uint8_t buffer_[kMaxData + 1] = {};
  int position_ = -1;  // -1 outside a frame
  bool escape_ = false;
  std::size_t frameLength_ = 0;
};

}  // namespace rs232
