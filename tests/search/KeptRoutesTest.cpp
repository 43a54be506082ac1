// The exact cut at the end of a search under limits: of routes in found
// order, exactly the first ones of the ranking (distance, then found
// order) are kept, in found order, however the limits fall among ties.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

#include "search/RouteBudget.h"

namespace wayfind::engine {
namespace {

struct Found {
  double m_dfDistance;
  LocIdx m_nTag;  //!< the route's one stop: its place in found order
};

// Routes of one stop each, in lists of `perList`; every route is charged alike.
std::vector<CRouteList> MakeLists(const std::vector<double>& distances, std::size_t perList) {
  std::vector<CRouteList> lists;
  for (std::size_t r = 0; r < distances.size(); ++r) {
    if (r % perList == 0) lists.emplace_back();
    const LocIdx tag = static_cast<LocIdx>(r);
    lists.back().Add(distances[r], std::span<const LocIdx>(&tag, 1));
  }
  return lists;
}

// The tags of the first `keep` routes of the ranking, in found order.
std::vector<LocIdx> FirstRanked(const std::vector<double>& distances, std::size_t keep) {
  std::vector<Found> all;
  for (std::size_t r = 0; r < distances.size(); ++r) all.push_back({distances[r], static_cast<LocIdx>(r)});
  std::stable_sort(all.begin(), all.end(), [](const Found& a, const Found& b) { return a.m_dfDistance < b.m_dfDistance; });
  all.resize(std::min(keep, all.size()));
  std::vector<LocIdx> tags;
  for (const Found& f : all) tags.push_back(f.m_nTag);
  std::sort(tags.begin(), tags.end());
  return tags;
}

TEST(KeptRoutes, TheFirstOfTheRankingAreKeptHoweverTheLimitsFallAmongTies) {
  constexpr std::size_t kCharge = RouteCharge(1, false);
  std::mt19937_64 rng(3);
  std::vector<double> spread(15000), tied(6000, 5.0);
  for (double& d : spread) d = static_cast<double>(rng() % 500) / 8.0;
  for (std::size_t r = 0; r < tied.size(); r += 7) tied[r] = 4.0;
  struct Case {
    const char* name;
    const std::vector<double>& distances;
    KeepLimits limits;
    std::size_t kept;
    CutReasons why;
  };
  const Case cases[] = {
      {"routes, distances spread", spread, {SIZE_MAX, 7000}, 7000, {false, true}},
      {"bytes, distances spread", spread, {4000 * kCharge + kCharge / 2, 0}, 4000, {true, false}},
      // Thousands of routes at the distance where the limit falls.
      {"bytes, in a long tie", tied, {2500 * kCharge, 0}, 2500, {true, false}},
      {"routes, in a long tie", tied, {SIZE_MAX, 4321}, 4321, {false, true}},
      {"both at once", tied, {3000 * kCharge, 3000}, 3000, {true, true}},
      {"route 1 whatever the limits", spread, {1, 0}, 1, {true, false}},
      {"everything fits", spread, {SIZE_MAX, 15000}, 15000, {false, false}},
  };
  const std::atomic<bool> cancel{false};
  for (const Case& c : cases) {
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      std::vector<CRouteList> lists = MakeLists(c.distances, 1000);
      const CutReasons why = KeepShortest(lists, c.limits, cancel, threads);
      EXPECT_EQ(why.m_bBytes, c.why.m_bBytes);
      EXPECT_EQ(why.m_bRoutes, c.why.m_bRoutes);
      std::vector<LocIdx> tags;
      for (const CRouteList& list : lists) {
        for (std::size_t r = 0; r < list.size(); ++r) {
          tags.push_back(list.Stops(r).front());
          EXPECT_EQ(list.Distance(r), c.distances[tags.back()]);
        }
      }
      EXPECT_EQ(tags, FirstRanked(c.distances, c.kept));
    }
  }
}

}  // namespace
}  // namespace wayfind::engine
