#pragma once
// The frames that the system task builds and recognises, and the layout of
// the NDC event record. Pure functions over caller-owned buffers; each
// builder answers the frame's length, 0 when the buffer is too small.
// Thread: any.

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace zelservice {

inline constexpr std::uint8_t kSOH = 0x01;
inline constexpr std::uint8_t kEOT = 0x04;
inline constexpr std::uint8_t kFS = 0x1C;

inline constexpr std::uint8_t kVideoPollFrame[4] = {kSOH, '1', '5', kEOT};
inline constexpr std::size_t kFrameBufferSize = 1024;
inline constexpr std::size_t kStatusBufferSize = 64;
// Answers whose length lies outside these bounds are forwarded unconverted.
inline constexpr std::size_t kMinConvertLength = 4;
inline constexpr std::size_t kMaxConvertLength = 1007;

// The NDC event record; bytes beyond a record's length read as zero.
struct NdcEventLayout {
  static constexpr std::size_t kSize = 177;
  static constexpr std::size_t kCode = 0;
  static constexpr std::size_t kValue = 1;  // 4 bytes, only zero or not
  static constexpr std::size_t kText1 = 5, kText1Size = 19;
  static constexpr std::size_t kText2 = 25, kText2Size = 12;
  static constexpr std::size_t kText3 = 57, kText3Size = 16;
  static constexpr std::size_t kData = 77, kDataSize = 100;
};
static_assert(NdcEventLayout::kData + NdcEventLayout::kDataSize == NdcEventLayout::kSize);

// The hello record carries the terminal id in bytes 1 to 10.
inline constexpr std::size_t kHelloIdSize = 10;

// "12" status: SOH "12" FS terminal FS "6" FS state "01" EOT.
std::size_t LinkStatusFrame(std::uint8_t* out, std::size_t size, const char* terminal, char state);

// "13" transaction record from an NDC event record; `sequence` is 0 to 7.
std::size_t VideoRecordFrame(std::uint8_t* out, std::size_t size, const std::uint8_t* record,
                             std::size_t length, const char* terminal, int sequence,
                             const std::tm& local);

// "12" forward of a video answer: SOH "12" FS terminal, then answer[3..].
std::size_t HostForwardFrame(std::uint8_t* out, std::size_t size, const char* terminal,
                             const std::uint8_t* answer, std::size_t length);

// Bytes 1 and 2 are `a` and `b`.
bool hasKind(const std::uint8_t* frame, std::size_t length, char a, char b);
// A "23" answer longer than 4 bytes.
bool isVideoAnswer(const std::uint8_t* frame, std::size_t length);

// The terminal id of a hello record (bytes 1 to 10, up to a zero byte).
void helloTerminal(const std::uint8_t* record, std::size_t length, char* out, std::size_t size);

}  // namespace zelservice
