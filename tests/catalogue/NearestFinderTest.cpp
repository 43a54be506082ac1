/*
 * Checks the finder against a plain linear scan that serves as the reference. Items and queries
 * come from a seeded generator; the finder is asked for the nearest item, then asked again with
 * that item excluded, and both times key and distance must equal what Scan returns. Distances are
 * compared exactly, so a tie settled for another key or a different rounding fails. A second test
 * pins the tie and limit rules on a few hand-placed points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "catalogue/CText.h"
#include "catalogue/NearestFinder.h"

namespace wayfind {
namespace {

struct Answer {
  std::uint32_t key;
  double distance;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << "key " << a.key << " at " << a.distance;
}

// The plain scan the finder must reproduce: items in key order, strict
// "less than", starting from the limit.
Answer Scan(const std::vector<NearestFinder::Item>& items, MapPoint query, double limit,
            std::uint32_t skip) {
  // When nothing is found the answer is kNone with the limit as its distance. An item exactly at
  // the limit is not found, because it must be strictly nearer.
  Answer best{NearestFinder::kNone, limit};
  for (const NearestFinder::Item& item : items) {
    if (item.key == skip) continue;
    const double d = PointDistance(query, item.point);
    if (d < best.distance) best = {item.key, d};
  }
  return best;
}

// Coordinates as the file gives them: one decimal, on a coarse grid so
// that duplicates and exact ties are common.
double GridValue(std::mt19937& rng, int span, double step) {
  // With step 0.1 a pick of 3 gives 0.30000000000000004, which is printed as "0.3N" and parsed
  // back, so the value is the one that text gives in a file.
  std::uniform_int_distribution<int> pick(-span, span);
  return ParseCoord(CFormat("%.1fN", pick(rng) * step), Axis::NorthSouth);
}

// The spans count steps either way from zero, not map units: span 20 at step 5.0 reaches 100.
struct Scenario {
  const char* what;
  int count;
  int span;
  int lonSpan;
  double step;
  bool addOddPoints;
};

TEST(NearestFinder, MatchesALinearScanIncludingTies) {
  const Scenario scenarios[] = {
      {"tiny grid, many duplicates", 40, 3, 3, 1.0, false},
      {"one-decimal grid", 500, 50, 50, 0.1, false},
      {"coarse grid, large set", 3000, 20, 20, 5.0, false},
      {"wide map", 2000, 1000, 1000, 0.1, true},
      {"single point", 1, 0, 0, 1.0, false},
      {"one point many times", 300, 0, 0, 1.0, true},
      {"a north-south line", 500, 30, 0, 0.1, false},
  };
  for (const Scenario& s : scenarios) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      std::mt19937 rng(seed);
      std::vector<NearestFinder::Item> items;
      for (int i = 0; i < s.count; ++i) {
        items.push_back({{GridValue(rng, s.span, s.step), GridValue(rng, s.lonSpan, s.step)},
                         static_cast<std::uint32_t>(i)});
      }
      if (s.addOddPoints) {
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const std::uint32_t n = static_cast<std::uint32_t>(items.size());
        items.push_back({{nan, 0.0}, n});
        items.push_back({{inf, 1.0}, n + 1});
        items.push_back({{1e300, -1e300}, n + 2});
        items.push_back({items[0].point, n + 3});
      }
      const NearestFinder finder(items);
      std::vector<MapPoint> queries;
      // Half a step puts queries between grid points: at step 1.0 the query (0.5, 0.5) is equally
      // far from four of them.
      for (int q = 0; q < 300; ++q) {
        queries.push_back({GridValue(rng, s.span + 2, s.step / 2), GridValue(rng, s.span + 2, s.step / 2)});
      }
      for (int q = 0; q < 50 && q < s.count; ++q) queries.push_back(items[q].point);
      queries.push_back({1e18, 0.0});
      queries.push_back({std::numeric_limits<double>::quiet_NaN(), 0.0});
      for (const MapPoint query : queries) {
        // 1e17 is in effect no limit, while 0.0 admits nothing, not even an item at the query
        // itself.
        for (const double limit : {1e17, 1.0, 0.0}) {
          double distance = -1;
          const std::uint32_t key = finder.Find(query, limit, distance);
          ASSERT_EQ((Answer{key, distance}), Scan(items, query, limit, NearestFinder::kNone))
              << s.what << " seed " << seed << " query " << query.lat << "," << query.lon << " limit "
              << limit;
          // Skipping the winner forces the runner-up out. If there was no winner, key 0 is skipped
          // and the answer must still be none.
          const std::uint32_t skip = key == NearestFinder::kNone ? 0 : key;
          const std::uint32_t other = finder.FindExcept(query, limit, skip, distance);
          ASSERT_EQ((Answer{other, distance}), Scan(items, query, limit, skip))
              << s.what << " seed " << seed << " skipping " << skip;
        }
      }
    }
  }
}

TEST(NearestFinder, EquidistantRingKeepsTheLowestKey) {
  // Four points at distance 1 around the query, listed in an order that
  // does not follow the grid cells.
  const std::vector<NearestFinder::Item> items = {
      {{0.0, 1.0}, 0}, {{1.0, 0.0}, 1}, {{-1.0, 0.0}, 2}, {{0.0, -1.0}, 3}, {{5.0, 5.0}, 4}};
  const NearestFinder finder(items);
  double distance = 0;
  EXPECT_EQ(finder.Find({0.0, 0.0}, 1e17, distance), 0u);
  EXPECT_EQ(distance, 1.0);
  EXPECT_EQ(finder.FindExcept({0.0, 0.0}, 1e17, 0, distance), 1u);
  // The ring lies exactly at the limit, so nothing qualifies and the limit comes back as the
  // distance.
  EXPECT_EQ(finder.Find({0.0, 0.0}, 1.0, distance), NearestFinder::kNone);
  EXPECT_EQ(distance, 1.0);
  EXPECT_EQ(NearestFinder({}).Find({0.0, 0.0}, 1e17, distance), NearestFinder::kNone);
  EXPECT_EQ(distance, 1e17);
}

}  // namespace
}  // namespace wayfind
