// The receive framing, byte by byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Rs232Framer.h"

namespace {

// One row of the table: the bytes fed in, the frames that must come out in order, and how many
// bytes must be answered with kUnexpected.
struct FrameCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> frames;
  int unexpected;
};

// Lets gtest print the case name in a failure instead of the struct's raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class Framing : public ::testing::TestWithParam<FrameCase> {};

// Feeds one byte at a time and sorts the answers: a finished frame is copied out at once, an
// unexpected byte is only counted, and a taken byte leaves no trace. Comparing both the list and
// the count catches a byte that is dropped without being reported.
TEST_P(Framing, DeliversTheFrames) {
  rs232::Rs232Framer framer;
  std::vector<std::string> frames;
  int unexpected = 0;
  for (char c : GetParam().bytes) {
    switch (framer.feed(static_cast<std::uint8_t>(c))) {
      case rs232::Rs232Framer::Result::kFrame: {
        const auto f = framer.frame();
        frames.emplace_back(reinterpret_cast<const char*>(f.data()), f.size());
        break;
      }
      case rs232::Rs232Framer::Result::kUnexpected:
        ++unexpected;
        break;
      case rs232::Rs232Framer::Result::kTaken:
        break;
    }
  }
  EXPECT_EQ(frames, GetParam().frames);
  EXPECT_EQ(unexpected, GetParam().unexpected);
}

const std::string kData3000(3000, 'x');
// The longest frame that loses nothing: the start byte and 2015 data bytes make 2016, and the
// closing 0x04 is still delivered on top, 2017 in all.
const std::string kFull = "\x01" + std::string(2015, 'x') + "\x04";

// The literals are split because a hex escape swallows every hex digit after it: "\x01" followed
// directly by 15 or A would be read as one larger number. The NUL case gives its length, 4, since
// the string would otherwise end at the first zero byte. In the long case 2015 of the 3000 data
// bytes are kept, so 985 are reported as unexpected, yet the end byte still closes the frame. An
// end byte outside a frame is not counted, unlike other stray bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Framing,
    ::testing::Values(FrameCase{"OneFrame",
                                "\x01"
                                "15\x04",
                                {"\x01"
                                 "15\x04"},
                                0},
                      FrameCase{"SohRestartsTheFrame",
                                "\x01"
                                "A\x01"
                                "B\x04",
                                {"\x01"
                                 "B\x04"},
                                0},
                      FrameCase{"DleKeepsTheNextByteAsData",
                                std::string("\x01"
                                            "A\x11\x04"
                                            "C\x04"),
                                {std::string("\x01"
                                             "A\x11\x04"
                                             "C\x04")},
                                0},
                      FrameCase{"DleBeforeSohMakesItData",
                                std::string("\x01\x11\x01"
                                            "B\x04"),
                                {std::string("\x01\x11\x01"
                                             "B\x04")},
                                0},
                      FrameCase{"BytesBeforeTheFirstSohAreDropped",
                                "ab\x01"
                                "Z\x04",
                                {"\x01"
                                 "Z\x04"},
                                2},
                      FrameCase{"EotOutsideAFrameIsIgnoredQuietly",
                                "\x04\x01"
                                "Z\x04\x04",
                                {"\x01"
                                 "Z\x04"},
                                0},
                      FrameCase{"BytesBetweenFramesAreDropped",
                                "\x01"
                                "A\x04"
                                "xy\x01"
                                "B\x04",
                                {"\x01"
                                 "A\x04",
                                 "\x01"
                                 "B\x04"},
                                2},
                      FrameCase{"SohAloneThenEotIsAFrame", "\x01\x04", {"\x01\x04"}, 0},
                      FrameCase{"LongFrameKeeps2016Bytes",
                                "\x01" + kData3000 + "\x04",
                                {"\x01" + std::string(2015, 'x') + "\x04"},
                                3000 - 2015},
                      FrameCase{"FullFrameExactly", kFull, {kFull}, 0},
                      FrameCase{"NulBytesAreData",
                                std::string("\x01\0\0\x04", 4),
                                {std::string("\x01\0\0\x04", 4)},
                                0}),
    [](const auto& p) { return std::string(p.param.name); });

// A start byte and two data bytes leave a frame open, which the reset must forget.
TEST(Framing, ResetDropsTheUnfinishedFrame) {
  rs232::Rs232Framer framer;
  for (char c : std::string("\x01"
                            "AB"))
    framer.feed(static_cast<std::uint8_t>(c));
  framer.reset();
  // With the frame still open this byte would complete it and give kFrame; outside a frame it is
  // taken quietly.
  EXPECT_EQ(framer.feed(0x04), rs232::Rs232Framer::Result::kTaken);
  // An ordinary byte is refused again until a new start byte comes, which shows that the framer is
  // back in its waiting state.
  EXPECT_EQ(framer.feed('C'), rs232::Rs232Framer::Result::kUnexpected);
}

}  // namespace
