#pragma once
// One window-bus frame: a fixed header with lengths, then the WM_COPYDATA
// bytes. A frame is one SOCK_SEQPACKET packet. Internal to
// platform_windowbus. Thread: any.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::windowbus::detail {

inline constexpr std::uint32_t kFrameMagic = 0x53554257;  // "WBUS"
inline constexpr std::uint16_t kFrameVersion = 1;

enum class FrameKind : std::uint16_t { post = 1, send = 2, reply = 3 };

struct FrameHeader {
  std::uint32_t magic;
  std::uint16_t version;
  std::uint16_t kind;
  std::uint32_t code;
  std::uint32_t dataLength;  // bytes after the header
  std::uint64_t wParam;
  std::uint64_t lParam;
  std::uint64_t dwData;
  std::int64_t result;  // the answer, in a reply
};
static_assert(sizeof(FrameHeader) == 48);
static_assert(offsetof(FrameHeader, wParam) == 16);
static_assert(offsetof(FrameHeader, result) == 40);

struct Frame {
  FrameKind kind = FrameKind::post;
  std::uint32_t code = 0;
  std::uint64_t wParam = 0;
  std::uint64_t lParam = 0;
  std::uint64_t dwData = 0;
  std::int64_t result = 0;
  std::string data;
};

std::vector<unsigned char> encodeFrame(const Frame& frame);

// Nullopt when the packet is not a well-formed frame: wrong magic or version,
// unknown kind, a length that disagrees with the packet, data over the bound
// or data on a message other than WM_COPYDATA.
std::optional<Frame> decodeFrame(const unsigned char* packet, std::size_t size,
                                 std::size_t maxData);

}  // namespace platform::windowbus::detail
