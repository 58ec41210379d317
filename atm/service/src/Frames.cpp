/*
 * Builds and recognises frames split by control characters, in memory the caller owns. Each
 * builder drives a FrameWriter, which counts every byte it is asked for but stores only those that
 * fit, so the closing length() can tell a complete frame from an overflowing one. VideoRecordFrame
 * first copies the event record into a zeroed local array, so a short or null record can be read
 * at fixed offsets. No state is kept between calls.
 */
#include "Frames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace zelservice {

namespace {

// Appends to a bounded buffer; once full, every later append fails.
class FrameWriter {
 public:
  FrameWriter(std::uint8_t* out, std::size_t size) : out_(out), size_(size) {}
  void byte(std::uint8_t b) {
    if (used_ < size_) out_[used_] = b;
    // Counts even when nothing was stored: used_ passing size_ is how length() learns of the
    // overflow.
    ++used_;
  }
  void bytes(const void* data, std::size_t n) {
    if (n > 0 && used_ < size_) std::memcpy(out_ + used_, data, std::min(n, size_ - used_));
    used_ += n;
  }
  void text(std::string_view s) { bytes(s.data(), s.size()); }
  void fill(char c, std::size_t n) {
    if (n > 0 && used_ < size_) std::memset(out_ + used_, c, std::min(n, size_ - used_));
    used_ += n;
  }
  // As "%0*d" writes it: the sign, then the digits filled with '0' on the
  // left to `width` characters in all.
  void number(int value, std::size_t width) {
    char digits[16];
    std::size_t n = 0;
    const bool negative = value < 0;
    // Negating as unsigned also works for the smallest int, whose magnitude does not fit in an
    // int. The digits come out lowest first and are written back to front.
    auto magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) byte('-');
    const std::size_t sign = negative ? 1 : 0;
    // At width 4, -5 has one digit and a sign, so two zeros make -005; -3 at width 2 gets none.
    if (n + sign < width) fill('0', width - n - sign);
    while (n > 0) byte(static_cast<std::uint8_t>(digits[--n]));
  }
  // An exact fit counts as success. After an overflow the answer is 0, though the buffer already
  // holds the start of the frame.
  std::size_t length() const { return used_ <= size_ ? used_ : 0; }

 private:
  std::uint8_t* out_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// "yyyy/mm/dd hh:nn:ss", as "%04d/%02d/%02d %02d:%02d:%02d" writes it.
void dateTime(FrameWriter& w, const std::tm& t) {
  w.number(t.tm_year + 1900, 4);
  w.byte('/');
  w.number(t.tm_mon + 1, 2);
  w.byte('/');
  w.number(t.tm_mday, 2);
  w.byte(' ');
  w.number(t.tm_hour, 2);
  w.byte(':');
  w.number(t.tm_min, 2);
  w.byte(':');
  w.number(t.tm_sec, 2);
}

std::string_view boundedText(const std::uint8_t* from, std::size_t max) {
  const auto* p = reinterpret_cast<const char*>(from);
  // A field filled to its last byte needs no zero byte. The view points into the caller's array
  // and must not outlive it.
  return {p, strnlen(p, max)};
}

}  // namespace

std::size_t LinkStatusFrame(std::uint8_t* out, std::size_t size, const char* terminal, char state) {
  FrameWriter w(out, size);
  w.byte(kSOH);
  w.text("12");
  w.byte(kFS);
  w.text(terminal);
  w.byte(kFS);
  w.text("6");
  w.byte(kFS);
  w.byte(static_cast<std::uint8_t>(state));
  w.text("01");
  w.byte(kEOT);
  return w.length();
}

std::size_t VideoRecordFrame(std::uint8_t* out, std::size_t size, const std::uint8_t* record,
                             std::size_t length, const char* terminal, int sequence,
                             const std::tm& local) {
  using L = NdcEventLayout;
  std::uint8_t r[L::kSize] = {};
  if (record != nullptr) std::memcpy(r, record, std::min(length, L::kSize));

  const bool value =
      r[L::kValue] != 0 || r[L::kValue + 1] != 0 || r[L::kValue + 2] != 0 || r[L::kValue + 3] != 0;
  const std::string_view text1 = boundedText(r + L::kText1, L::kText1Size);
  const std::string_view text2 = boundedText(r + L::kText2, L::kText2Size);
  const std::string_view text3 = boundedText(r + L::kText3, L::kText3Size);

  FrameWriter w(out, size);
  w.byte(kSOH);
  w.text("13");
  w.byte(kFS);
  w.text(terminal);
  w.byte(kFS);
  // Sequence 0 to 7 becomes the single character 1 to 8.
  w.byte(static_cast<std::uint8_t>('1' + sequence));
  w.byte(kFS);
  dateTime(w, local);
  w.byte(kFS);
  w.byte(r[L::kCode]);
  w.byte(kFS);
  w.text("000");
  w.byte(kFS);
  w.text(text1);
  w.byte(kFS);
  // Filled on the left, so 12345 gets seven zeros in front; text3 is filled on the right. Neither
  // subtraction can wrap, because boundedText caps the size.
  w.fill('0', L::kText2Size - text2.size());
  w.text(text2);
  w.byte(kFS);
  w.byte(value ? '1' : '0');
  w.byte(kFS);
  w.text(text3);
  w.fill('0', L::kText3Size - text3.size());
  w.byte(kFS);
  w.text("1234");
  w.bytes(r + L::kData, L::kDataSize);
  w.byte(kEOT);
  return w.length();
}

std::size_t HostForwardFrame(std::uint8_t* out, std::size_t size, const char* terminal,
                             const std::uint8_t* answer, std::size_t length) {
  FrameWriter w(out, size);
  w.byte(kSOH);
  w.text("12");
  w.byte(kFS);
  w.text(terminal);
  // Drops the answer's lead byte and two kind characters, which the new header replaces. The rest
  // is copied as it stands, so no kEOT is added here.
  if (length > 3) w.bytes(answer + 3, length - 3);
  return w.length();
}

bool hasKind(const std::uint8_t* frame, std::size_t length, char a, char b) {
  return frame != nullptr && length >= 3 && frame[1] == static_cast<std::uint8_t>(a) &&
         frame[2] == static_cast<std::uint8_t>(b);
}

bool isVideoAnswer(const std::uint8_t* frame, std::size_t length) {
  return length > 4 && hasKind(frame, length, '2', '3');
}

void helloTerminal(const std::uint8_t* record, std::size_t length, char* out, std::size_t size) {
  if (size == 0) return;
  // The extra byte stays zero and ends the text even when all ten id bytes are used.
  std::uint8_t id[kHelloIdSize + 1] = {};
  if (record != nullptr && length > 1)
    std::memcpy(id, record + 1, std::min(length - 1, kHelloIdSize));
  std::snprintf(out, size, "%s", reinterpret_cast<const char*>(id));
}

}  // namespace zelservice
