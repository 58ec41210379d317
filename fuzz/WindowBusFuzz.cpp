// The window bus: a packet as it arrives on a window's socket, and a window
// record as it is read from the run folder. The first byte picks which.

#include <cstddef>
#include <cstdint>
#include <string>

#include "windowbus/Frame.h"
#include "windowbus/WindowRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    if (auto frame = platform::windowbus::detail::decodeFrame(data + 1, size - 1, 65536))
      platform::windowbus::detail::encodeFrame(*frame);
  } else {
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (auto window = platform::windowbus::detail::parseRecord(text))
      platform::windowbus::detail::recordText(*window);
  }
  return 0;
}
