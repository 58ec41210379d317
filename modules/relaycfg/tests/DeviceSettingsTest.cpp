// The device's value rules: ids and ports as typed, parameter lists, the
// platform version.

#include <gtest/gtest.h>

#include "DeviceSettings.h"

namespace relaycfg {
namespace {

// Checks plain functions that turn typed and stored texts into device values: version comparison,
// cleaning of ids and ports, camera tables, and the search for a free port or system id. The tests
// call them with no platform object or file behind them, so a failure points straight at the rule.
struct VersionCase {
  std::string name, text;
  bool isNew;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }
class VersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTest, ComparedNumberByNumber) {
  EXPECT_EQ(isNewPlatformVersion(GetParam().text), GetParam().isNew);
}

// 4.10.1 would sort below 4.8.3 as text but is newer as numbers. 4.8 lacks the third number and
// counts as older, while 4.9 is settled by its second.
INSTANTIATE_TEST_SUITE_P(
    Device, VersionTest,
    ::testing::Values(VersionCase{"same", "4.8.3", true}, VersionCase{"older_third", "4.8.2", false},
                      VersionCase{"older_second", "4.7.9", false},
                      VersionCase{"two_digit_second", "4.10.1", true},
                      VersionCase{"two_part_newer", "4.9", true},
                      VersionCase{"two_part_same_minor", "4.8", false},
                      VersionCase{"next_major", "5.0.0", true},
                      VersionCase{"build_part_ignored", "4.8.3.1200", true},
                      VersionCase{"empty", "", false}, VersionCase{"not_a_number", "4.x.9", false}),
    [](const auto& tc) { return tc.param.name; });

struct TypedCase {
  std::string name, typed;
  std::optional<std::string> systemId;
  std::optional<int> port;
};
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }
class TypedTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedTest, SystemIdAndPortAsTyped) {
  EXPECT_EQ(cleanSystemId(GetParam().typed), GetParam().systemId);
  EXPECT_EQ(cleanPort(GetParam().typed), GetParam().port);
}

// The same text may pass one rule and fail the other: blanks are dropped from an id but spoil a
// port, and 000 is a valid id but no port. An id keeps its zeros and may have nine digits; a port
// is judged by its value, up to 60000.
INSTANTIATE_TEST_SUITE_P(
    Device, TypedTest,
    ::testing::Values(TypedCase{"digits", "386", "386", 386},
                      TypedCase{"blanks", " 3 86 ", "386", std::nullopt},
                      TypedCase{"leading_zeros", "000386", "000386", 386},
                      TypedCase{"nine_digits", "123456789", "123456789", std::nullopt},
                      TypedCase{"ten_digits", "1234567890", std::nullopt, std::nullopt},
                      TypedCase{"dot", "3.8", std::nullopt, std::nullopt},
                      TypedCase{"slash", "3/8", std::nullopt, std::nullopt},
                      TypedCase{"zeros_only", "000", "000", std::nullopt},
                      TypedCase{"empty", "", std::nullopt, std::nullopt},
                      TypedCase{"highest_port", "060000", "060000", 60000},
                      TypedCase{"above_highest_port", "60001", "60001", std::nullopt}),
    [](const auto& tc) { return tc.param.name; });

TEST(DeviceCameras, AsManyAsThereAreCaptionFlags) {
  const std::vector<Camera> cameras = camerasFrom("1,2,3", "10,20,30", "1,0");
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[1].number, "2");
  EXPECT_EQ(cameras[1].days, 20);
  EXPECT_FALSE(cameras[1].captions);
}

// The 40 flags are cut to kMaxCameras, and cameras past the end of the shorter lists get an empty
// number and 0 days.
TEST(DeviceCameras, TableFromParametersIsBounded) {
  std::vector<std::string> many(40, "1");
  const std::vector<Camera> cameras = camerasFrom("1234567", "5", joinList(many));
  ASSERT_EQ(cameras.size(), static_cast<size_t>(kMaxCameras));
  EXPECT_EQ(cameras[0].number, "1234567");  // kept whole
  EXPECT_EQ(cameras[1].number, "");
  EXPECT_EQ(cameras[1].days, 0);
}

// A single pass would end at 7778, because 7778 is compared before 7777 pushes the candidate up to
// it. Starting over finds 7778 and 7779 taken too and gives 7780.
TEST(DevicePorts, EachCandidateIsComparedWithEveryUsedPortAgain) {
  EXPECT_EQ(firstFreePort(7777, {"7779", "7778", "7777", "8888"}), 7780);
  EXPECT_EQ(firstFreePort(7777, {}), 7777);
}

TEST(DeviceSystemIds, AllUsedGivesTheLast) {
  std::vector<std::string> used;
  for (int id = kFirstSystemId; id <= kLastSystemId; ++id) used.push_back(std::to_string(id));
  EXPECT_EQ(firstFreeSystemId(used), "1385");
  // Index 5 counted from the first id, 386, is 391, now the only gap.
  used.erase(used.begin() + 5);
  EXPECT_EQ(firstFreeSystemId(used), "391");
}

}  // namespace
}  // namespace relaycfg
