/*
 * Checks the arithmetic of map coordinates: reading them from text, distances, headings, compass
 * words and writing them back as text. North and east count as positive, south and west as
 * negative. Many expectations are exact doubles or bit patterns, because a comparison with a
 * cutoff can turn on the last bit. The reference values come from strtod, from arithmetic forced
 * through volatile doubles, and from a search for exact angles.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <limits>
#include <random>

#include "catalogue/Geometry.h"

namespace wayfind {
namespace {

struct ParseCase {
  const char* text;
  Axis axis;
  double value;
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
  return os << "\"" << c.text << "\" " << (c.axis == Axis::NorthSouth ? "N/S" : "E/W");
}

class ParseCoordTest : public ::testing::TestWithParam<ParseCase> {};

// The last byte is taken off as the letter and the rest is read as a number. N or E, in either
// case, keeps the sign on its own axis and other letters negate it, so "-5.0S" is -5.0 negated,
// 5.0. Text with no number in it gives 0.0.
TEST_P(ParseCoordTest, LastByteIsTheLetter) {
  const ParseCase& c = GetParam();
  const double got = ParseCoord(c.text, c.axis);
  // NaN is unequal even to itself, so EXPECT_EQ could not confirm it.
  if (std::isnan(c.value)) {
    EXPECT_TRUE(std::isnan(got)) << got;
  } else {
    EXPECT_EQ(got, c.value);
  }
}

constexpr Axis NS = Axis::NorthSouth;
constexpr Axis EW = Axis::EastWest;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Quirks, ParseCoordTest,
    ::testing::Values(ParseCase{"12.3N", NS, 12.3}, ParseCase{"12.3S", NS, -12.3},
                      ParseCase{"45.6e", EW, 45.6}, ParseCase{"45.6W", EW, -45.6},
                      ParseCase{"12.3n", NS, 12.3},
                      ParseCase{"12.3N ", NS, -12.3},  // the blank is the letter
                      ParseCase{"12.3", NS, -12.0},    // the 3 is the letter
                      ParseCase{"45.6N", EW, -45.6},   // only E is east
                      ParseCase{"-5.0S", NS, 5.0}, ParseCase{"+3.5E", EW, 3.5},
                      ParseCase{"", NS, 0.0}, ParseCase{"N", NS, 0.0},
                      ParseCase{"  \t7.5N", NS, 7.5}, ParseCase{"7.5xN", NS, 7.5},
                      ParseCase{"1e1N", NS, 10.0}, ParseCase{"0x10E", EW, 16.0},
                      ParseCase{"abcN", NS, 0.0}, ParseCase{"infN", NS, kInf},
                      ParseCase{"-infE", EW, -kInf}, ParseCase{"nanE", EW, kNaN},
                      ParseCase{"1e400S", NS, -kInf}));

// Plain decimals take a quicker way than strtod: the same double, bit for
// bit, for every length of digits and place of the point around where the
// quick way stops (15 digits), signs, zeros, and forms it leaves to strtod.
TEST(Geometry, CoordinatesParseToTheDoubleStrtodGives) {
  // The fixed seed, used with % rather than a library distribution, gives the same texts on each
  // run and with each standard library.
  std::mt19937_64 rng(1222);
  std::vector<std::string> texts = {"0", "-0", "0.0", "-0.0", "5.", ".5", "-.5", "-", ".", "1e5", " 1", "+1", "1.2.3",
                                    "999999999999999", "9999999999999999", "0.000000000000001", "123456789012345.6",
                                    "0.1", "2.675", "100.05", "1.7976931348623157", "4.9406564584124654"};
  for (int i = 0; i < 4000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 18);
    std::string text = rng() % 3 == 0 ? "-" : "";
    // A point of 0 or of `digits` is never written by the loop below, so the sample holds whole
    // numbers too.
    const int point = static_cast<int>(rng() % static_cast<std::uint64_t>(digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) text += '.';
      text += static_cast<char>('0' + rng() % 10);
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const double want = std::strtod(text.c_str(), nullptr);
    // The N is the letter that ParseCoord takes off; north keeps the sign, so the result is the
    // number itself.
    const double got = ParseCoord(text + "N", NS);
    // Compared as bits because == takes -0.0 and 0.0 as equal.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << text;
  }
}

TEST(Geometry, CoordDistance) {
  EXPECT_EQ(CoordDistance("3.0N", "4.0E", "0.0N", "0.0E"), 5.0);
  EXPECT_EQ(CoordDistance("3.0S", "4.0W", "0.0N", "0.0E"), 5.0);
  EXPECT_EQ(CoordDistance("1.5N", "1.5E", "1.5N", "1.5E"), 0.0);
  EXPECT_TRUE(std::isnan(CoordDistance("nanN", "0.0E", "0.0N", "0.0E")));
  // Decimal 6 exactly, but not in doubles: the last bit counts.
  EXPECT_GT(CoordDistance("3.6N", "4.9E", "0.0N", "0.1E"), 6.0);
  EXPECT_EQ(CoordDistance("3.6N", "4.8E", "0.0N", "0.0E"), 6.0);
}

TEST(Geometry, DistanceRoundsEachProductSeparately) {
  // Each square is rounded before the sum: a fused multiply-add would
  // change the last bit of some distances, and with it exact ties and
  // cutoffs.
  std::mt19937 rng(7);
  // Whole tenths from -200.0 to 200.0: most tenths have no exact double, so their squares and sums
  // do get rounded.
  std::uniform_int_distribution<int> tenths(-2000, 2000);
  int differing = 0;
  for (int i = 0; i < 2000; ++i) {
    const MapPoint a{tenths(rng) / 10.0, tenths(rng) / 10.0}, b{tenths(rng) / 10.0, tenths(rng) / 10.0};
    // Volatile makes each intermediate result a stored double and keeps the compiler from joining
    // a product and the sum into one fused operation.
    volatile double dlat = a.lat - b.lat, dlon = a.lon - b.lon;
    volatile double lat2 = dlat * dlat, lon2 = dlon * dlon;
    volatile double sum = lat2 + lon2;
    const double expected = std::sqrt(sum);
    ASSERT_EQ(PointDistance(a, b), expected) << a.lat << "," << a.lon << " " << b.lat << "," << b.lon;
    if (std::fma(dlat, dlat, lon2) != sum) ++differing;
  }
  EXPECT_GT(differing, 0);  // the sample can tell the two apart
}

TEST(Geometry, DistanceAndHeadingFromTheExit) {
  CLocation portal;
  portal.m_szLat = "0.0N";
  portal.m_szLon = "0.0E";
  portal.m_szExitLat = "10.0N";
  portal.m_szExitLon = "10.0E";
  portal.m_szType = "Somewhere";
  CLocation town;
  town.m_szLat = "13.0N";
  town.m_szLon = "14.0E";
  town.m_szExitLat = "99.0S";  // never used for the far end
  town.m_szExitLon = "99.0W";
  // With true the way starts at the portal's exit: from (10, 10) to (13, 14) is 3 north and 4
  // east, so 5. With false it starts at the entrance (0, 0).
  EXPECT_EQ(Distance(portal, town, true), 5.0);
  EXPECT_EQ(Distance(portal, town, false), std::sqrt(13.0 * 13.0 + 14.0 * 14.0));
  EXPECT_EQ(Heading(portal, town, true), "NE");
  EXPECT_EQ(Heading(town, portal, false), "SW");
  // The difference is the second coordinate minus the first: 2.5 - (-10.0) = 12.5.
  EXPECT_EQ(CoordDelta("10.0S", "2.5N", NS), 12.5);
  EXPECT_EQ(CoordDelta("2.5E", "10.0W", EW), -12.5);
}

struct CompassCase {
  // East/west difference first, then north/south, positive to the east and to the north.
  double dx, dy;
  const char* word;
};

// Sixteen sectors of 22.5 degrees are centred on the multiples of 22.5, so E reaches 11.25 degrees
// to either side; (2, 1) lies at about 26.6 degrees and is ENE. No movement reads as E, also for
// two negative zeros, for which atan2 gives minus pi, the direction west.
TEST(Geometry, CompassWords) {
  const double t1125 = std::tan(11.25 * M_PI / 180);
  const CompassCase cases[] = {
      {1, 0, "E"},    {0, 1, "N"},    {-1, 0, "W"},   {0, -1, "S"},      {1, 1, "NE"},
      {0, 0, "E"},    {-1, -1, "SW"}, {1, -1, "SE"},  {-1, 1, "NW"},     {2, 1, "ENE"},
      {1, 2, "NNE"},  {-1, 2, "NNW"}, {-2, 1, "WNW"}, {-2, -1, "WSW"},   {-1, -2, "SSW"},
      {1, -2, "SSE"}, {2, -1, "ESE"}, {-0.0, -0.0, "E"},
      // Near the sector edge of 348.75 degrees.
      {1, -std::tan(11.24 * M_PI / 180), "E"}, {1, -std::tan(11.26 * M_PI / 180), "ESE"},
      {1, std::tan(11.24 * M_PI / 180), "E"},  {1, std::tan(11.26 * M_PI / 180), "ENE"},
      {-1, t1125 * 0.999, "W"}};
  for (const CompassCase& c : cases) EXPECT_EQ(CompassWord(c.dx, c.dy), c.word) << c.dx << ", " << c.dy;
}

// A north/south difference for which theta is exactly `degrees` with an
// east/west difference of 1 (searched near the tangent, ulp by ulp).
double ExactDy(double degrees) {
  // The computed tangent need not convert back to exactly `degrees`, so neighbouring doubles are
  // tried until one does.
  const double start = std::tan(degrees * M_PI / 180);
  double up = start, down = start;
  for (int i = 0; i < 4000; ++i) {
    if (std::atan2(up, 1.0) * 57.29577951308232 == degrees) return up;
    if (std::atan2(down, 1.0) * 57.29577951308232 == degrees) return down;
    up = std::nextafter(up, 2.0);
    down = std::nextafter(down, 0.0);
  }
  // NaN says that no such double was found; the caller must test for it.
  return kNaN;
}

TEST(Geometry, BoundaryAnglesBelongToTheSectorBelow) {
  const double d1125 = ExactDy(11.25), d3375 = ExactDy(33.75), d7875 = ExactDy(78.75);
  // Stops here if the search failed, so that CompassWord is not blamed for a bad input.
  ASSERT_FALSE(std::isnan(d1125));
  ASSERT_FALSE(std::isnan(d3375));
  ASSERT_FALSE(std::isnan(d7875));
  // An angle on an edge goes to the sector that ends there. Negating the north/south difference
  // turns 11.25 into -11.25, which is 348.75, the upper end of ESE and not the start of E.
  const CompassCase cases[] = {
      {1, d1125, "E"},      // exactly 11.25
      {1, -d1125, "ESE"},   // exactly 348.75
      {-1, d1125, "WNW"},   // exactly 168.75
      {-1, -d1125, "W"},    // exactly 191.25
      {1, d3375, "ENE"},    // exactly 33.75
      {1, -d3375, "SE"},    // exactly 326.25
      {1, d7875, "NNE"},    // exactly 78.75
      {1, -d7875, "S"},     // exactly 281.25
  };
  for (const CompassCase& c : cases) EXPECT_EQ(CompassWord(c.dx, c.dy), c.word) << c.dx << ", " << c.dy;
}

struct FormatCase {
  const char* number;
  // 0 picks N or E and 1 picks S or W; the case with 2 also gives S.
  int choice;
  Axis axis;
  const char* text;
};

// Rounding to one decimal works on the stored double: 0.25 is an exact tie and goes to the even
// 0.2, 0.35 is stored slightly below and gives 0.3, and 0.05 slightly above gives 0.1. A minus
// sign stays in the text and does not change the letter, as "-0.0N" shows.
TEST(Geometry, FormatCoord) {
  const FormatCase cases[] = {
      {"5", 1, NS, "5.0S"},      {"7.89", 0, EW, "7.9E"},     {"abc", 0, NS, "0.0N"},
      {"", 1, EW, "0.0W"},       {"12.34", 0, NS, "12.3N"},   {"0.25", 0, NS, "0.2N"},
      {"0.35", 0, NS, "0.3N"},   {"0.05", 0, EW, "0.1E"},     {"-0.04", 0, NS, "-0.0N"},
      {" +1e1x", 2, NS, "10.0S"}, {"0x1p3", 0, EW, "8.0E"},   {"1e400", 0, NS, "infN"},
      {"nan", 1, EW, "nanW"},    {"123456.78", 0, EW, "123456.8E"}};
  for (const FormatCase& c : cases) EXPECT_EQ(FormatCoord(c.number, c.choice, c.axis), c.text) << c.number;
}

}  // namespace
}  // namespace wayfind
