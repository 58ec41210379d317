#pragma once
// The pause before the next try after a failed open or read: 50 ms,
// doubling up to 5 s, back to 50 ms after a success. Plain value.
// Thread: owner.

#include <algorithm>

namespace rs232 {

class Backoff {
 public:
  static constexpr int kFirstMs = 50;
  static constexpr int kLongestMs = 5000;

  int next() {
    const int pause = pause_;
    pause_ = std::min(pause_ * 2, kLongestMs);
    return pause;
  }
  void reset() { pause_ = kFirstMs; }

 private:
  int pause_ = kFirstMs;
};

}  // namespace rs232
