/*
 * Turns a frame into one packet and back by copying the header as it lies in memory, so both ends
 * must share its layout and byte order. Decoding checks the header before it takes any data, and
 * the resulting frame owns a copy of its bytes.
 */
#include "windowbus/Frame.h"

#include <cstring>

#include "windowbus/WindowBus.h"

namespace platform::windowbus::detail {

std::vector<unsigned char> encodeFrame(const Frame& frame) {
  FrameHeader h{};
  h.magic = kFrameMagic;
  h.version = kFrameVersion;
  h.kind = static_cast<std::uint16_t>(frame.kind);
  h.code = frame.code;
  h.dataLength = static_cast<std::uint32_t>(frame.data.size());
  h.wParam = frame.wParam;
  h.lParam = frame.lParam;
  h.dwData = frame.dwData;
  h.result = frame.result;
  std::vector<unsigned char> out(sizeof h + frame.data.size());
  std::memcpy(out.data(), &h, sizeof h);
  if (!frame.data.empty()) std::memcpy(out.data() + sizeof h, frame.data.data(), frame.data.size());
  return out;
}

std::optional<Frame> decodeFrame(const unsigned char* packet, std::size_t size,
                                 std::size_t maxData) {
  FrameHeader h{};
  // Comes first because the copy reads a whole header and the subtraction below would wrap on a
  // shorter packet.
  if (size < sizeof h) return std::nullopt;
  std::memcpy(&h, packet, sizeof h);
  if (h.magic != kFrameMagic || h.version != kFrameVersion) return std::nullopt;
  if (h.kind < 1 || h.kind > 3) return std::nullopt;
  // The length must match exactly: with the 48-byte header, a 53-byte packet passes only with a
  // length of 5.
  if (h.dataLength > maxData || h.dataLength != size - sizeof h) return std::nullopt;
  if (h.dataLength > 0 && h.code != kWmCopyData) return std::nullopt;
  Frame f;
  f.kind = static_cast<FrameKind>(h.kind);
  f.code = h.code;
  f.wParam = h.wParam;
  f.lParam = h.lParam;
  f.dwData = h.dwData;
  f.result = h.result;
  f.data.assign(reinterpret_cast<const char*>(packet) + sizeof h, h.dataLength);
  return f;
}

}  // namespace platform::windowbus::detail
