// Nearest by travel: the forward search against the plain all-pairs
// algorithm (values to the bit, ties included) and against every path on
// tiny worlds, and the answers of whole worlds.

#include <algorithm>
#include <functional>
#include <limits>
#include <random>

#include "search/Nearest.h"
#include "search/TravelSearch.h"
#include "SearchTestSupport.h"

namespace wayfind::testing {
namespace {

using engine::kNoPos;
using engine::NearestOutcome;
using engine::Pos;
using engine::TravelGraph;
using engine::TravelTarget;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The plain algorithm: all pairs, the smallest unsettled value next (the
// lowest position on ties), strictly smaller values only; then every
// target's best waypoint by a scan in position order.
NearestOutcome PlainNearest(const TravelGraph& g, Pos source, const std::vector<TravelTarget>& targets,
                            std::size_t count) {
  const Pos n = g.Size();
  std::vector<double> dist(n, kInf);
  std::vector<Pos> prev(n, kNoPos);
  std::vector<bool> done(n, false);
  dist[source] = 0.0;
  for (Pos round = 0; round < n; ++round) {
    Pos u = kNoPos;
    for (Pos i = 0; i < n; ++i) {
      if (!done[i] && (u == kNoPos || dist[i] < dist[u])) u = i;
    }
    done[u] = true;
    for (Pos j = 0; j < n; ++j) {
      const double w = dist[u] + (g.Leg(u, g.m_aOwn[j]) + g.m_aPenalty[u]);
      if (!done[j] && w < dist[j]) {
        dist[j] = w;
        prev[j] = u;
      }
    }
  }
  std::vector<engine::NearestPick> all;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    engine::NearestPick pick{t, kNoPos, kInf};
    for (Pos w = 0; w < n; ++w) {
      if (g.m_aNodeIdx[w] == targets[t].m_nEntry) continue;
      const double v = dist[w] + (g.Leg(w, targets[t].m_own) + g.m_aPenalty[w]);
      if (v < pick.m_dfValue) pick = {t, w, v};
    }
    if (pick.m_nVia != kNoPos) all.push_back(pick);
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return a.m_dfValue < b.m_dfValue; });
  if (all.size() > count) all.resize(count);
  return {all, prev};
}

// A seeded world on a coarse grid (many equal legs and values), portals
// with exits, some points shared by a waypoint and a target; penalties 0
// or whole numbers.
struct RandomCase {
  TravelGraph graph;
  std::vector<TravelTarget> targets;
};

RandomCase MakeCase(unsigned seed, Pos waypoints, std::size_t targetCount, bool penalties) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> grid(-6, 6), coin(0, 2);
  auto point = [&] { return MapPoint{grid(rng) * 1.0, grid(rng) * 1.0}; };
  RandomCase c;
  for (Pos p = 0; p < waypoints; ++p) {
    const MapPoint own = point();
    const bool portal = coin(rng) != 0;
    c.graph.m_aNodeIdx.push_back(100 + p);
    c.graph.m_aOwn.push_back(own);
    c.graph.m_aDeparture.push_back(portal ? point() : own);
    c.graph.m_aPenalty.push_back(penalties && portal ? coin(rng) * 1.5 : 0.0);
  }
  for (std::size_t t = 0; t < targetCount; ++t) {
    // A third of the targets are waypoints themselves.
    if (coin(rng) == 0) {
      const Pos p = rng() % waypoints;
      c.targets.push_back({c.graph.m_aNodeIdx[p], c.graph.m_aOwn[p]});
    } else {
      c.targets.push_back({static_cast<LocIdx>(t), point()});
    }
  }
  std::sort(c.targets.begin(), c.targets.end(), [](auto& a, auto& b) { return a.m_nEntry < b.m_nEntry; });
  c.targets.erase(std::unique(c.targets.begin(), c.targets.end(),
                              [](auto& a, auto& b) { return a.m_nEntry == b.m_nEntry; }),
                  c.targets.end());
  return c;
}

std::vector<Pos> PathOf(const NearestOutcome& o, Pos source, std::size_t pick) {
  return engine::PathTo(o.m_aPrev, source, o.m_aPicks[pick].m_nVia);
}

TEST(NearestByTravel, MatchesThePlainAlgorithmToTheBit) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const Pos waypoints = 2 + seed % 60;
    const RandomCase c = MakeCase(seed, waypoints, 1 + seed % 40, seed % 3 == 0);
    const Pos source = seed % waypoints;
    const std::size_t count = 1 + seed % 7;
    const NearestOutcome want = PlainNearest(c.graph, source, c.targets, count);
    const NearestOutcome got = engine::NearestByTravel(c.graph, source, c.targets, count);
    ASSERT_EQ(got.m_aPicks.size(), want.m_aPicks.size()) << "seed " << seed;
    for (std::size_t i = 0; i < want.m_aPicks.size(); ++i) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " answer " + std::to_string(i));
      EXPECT_EQ(got.m_aPicks[i].m_nTarget, want.m_aPicks[i].m_nTarget);
      EXPECT_EQ(got.m_aPicks[i].m_nVia, want.m_aPicks[i].m_nVia);
      EXPECT_EQ(Bits(got.m_aPicks[i].m_dfValue), Bits(want.m_aPicks[i].m_dfValue));
      EXPECT_EQ(PathOf(got, source, i), PathOf(want, source, i));
    }
  }
}

TEST(NearestByTravel, ValueIsTheLeastOverEveryPath) {
  // Tiny worlds: every path through distinct waypoints, values summed forward.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    const Pos waypoints = 2 + seed % 5;
    const RandomCase c = MakeCase(seed * 7919, waypoints, 4, seed % 2 == 0);
    const Pos source = 0;
    const NearestOutcome got = engine::NearestByTravel(c.graph, source, c.targets, c.targets.size());
    for (const engine::NearestPick& pick : got.m_aPicks) {
      const TravelTarget& x = c.targets[pick.m_nTarget];
      double best = kInf;
      std::vector<bool> used(waypoints, false);
      std::function<void(Pos, double)> walk = [&](Pos at, double value) {
        used[at] = true;
        if (c.graph.m_aNodeIdx[at] != x.m_nEntry) {
          best = std::min(best, value + (c.graph.Leg(at, x.m_own) + c.graph.m_aPenalty[at]));
        }
        for (Pos next = 0; next < waypoints; ++next) {
          if (!used[next]) walk(next, value + (c.graph.Leg(at, c.graph.m_aOwn[next]) + c.graph.m_aPenalty[at]));
        }
        used[at] = false;
      };
      walk(source, 0.0);
      EXPECT_EQ(Bits(pick.m_dfValue), Bits(best)) << "seed " << seed;
    }
  }
}

std::vector<std::vector<LocIdx>> NearestRoutes(const PreparedWorld& world, const SearchRequest& request,
                                               const std::vector<LocIdx>& candidates, std::size_t count,
                                               RecordingHost& host, SearchResult* keep = nullptr) {
  SearchResult result = FindNearest(world.m_catalogue, request, candidates, count, host);
  std::vector<std::vector<LocIdx>> routes;
  for (long long n = 1; n <= static_cast<long long>(result.m_aRoutes.size()); ++n) {
    routes.push_back(result.m_aRoutes.Stops(result.m_aRoutes.ElementOf(n)));
  }
  if (keep) *keep = std::move(result);
  return routes;
}

TEST(NearestByTravel, APortalBringsAFarLifestoneFirst) {
  const PreparedWorld world = PreparedWorld::FromBytes(kHome);
  const std::vector<LocIdx> lifestones = world.m_catalogue.m_aLifestoneIdx;
  RecordingHost host;
  SearchRequest request;
  request.m_source = PlaceChoice::Picked(0);
  SearchResult result;
  using Routes = std::vector<std::vector<LocIdx>>;
  EXPECT_EQ(NearestRoutes(world, request, lifestones, 5, host, &result), (Routes{{0, 2, 4}, {0, 1}, {0, 5}}));
  const CLocationView locations(world.m_catalogue, result.m_aTemp);
  EXPECT_EQ(result.m_aRoutes.Distance(result.m_aRoutes.ElementOf(1)), 1.5);
  EXPECT_DOUBLE_EQ(result.m_dfOrigDistance, 40.5);
  // Cut to the count asked for.
  EXPECT_EQ(NearestRoutes(world, request, lifestones, 1, host), (Routes{{0, 2, 4}}));
  // A jump costing 2 puts the gate's 1.5 behind walking 3; the distance
  // stays the legs'.
  request.m_travel.m_dfJumpCost = 2.0;
  EXPECT_EQ(NearestRoutes(world, request, lifestones, 5, host, &result), (Routes{{0, 1}, {0, 2, 4}, {0, 5}}));
  EXPECT_EQ(result.m_aRoutes.Distance(result.m_aRoutes.ElementOf(2)), 1.5);
  request.m_travel.m_dfJumpCost = 0.0;
  // At level 10 the gate is left out: walking order.
  request.m_travel.m_nMyLevel = 10;
  EXPECT_EQ(NearestRoutes(world, request, lifestones, 5, host, &result), (Routes{{0, 1}, {0, 5}, {0, 4}}));
  EXPECT_EQ(result.m_nLeftOut, 1u);
  // The nearest portals are those the player can use; the source is no target.
  EXPECT_EQ(NearestRoutes(world, request, world.m_catalogue.m_aPortalIdx, 5, host), (Routes{{0, 6}}));
  request.m_source = PlaceChoice::Picked(6);
  EXPECT_EQ(NearestRoutes(world, request, world.m_catalogue.m_aPortalIdx, 5, host), (Routes{}));
  EXPECT_TRUE(host.m_aMessages.empty());
}

TEST(NearestByTravel, RecallsAndTypedSources) {
  const PreparedWorld world = PreparedWorld::FromBytes(kHome);
  const std::vector<LocIdx> lifestones = world.m_catalogue.m_aLifestoneIdx;
  RecordingHost host;
  SearchRequest request;
  request.m_source.m_szLat = "0.0";
  request.m_source.m_szLon = "7.0";
  request.m_source.m_nLatDir = 0;
  request.m_source.m_nLonDir = 1;  // 7.0W: C is 1 away
  request.m_travel.m_nMyLevel = 10;
  SearchResult result;
  using Routes = std::vector<std::vector<LocIdx>>;
  const LocIdx typed = static_cast<LocIdx>(world.m_catalogue.m_nTotal);
  EXPECT_EQ(NearestRoutes(world, request, lifestones, 1, host, &result), (Routes{{typed, 5}}));
  ASSERT_EQ(result.m_aTemp.size(), 1u);
  EXPECT_EQ(result.m_aTemp[0].m_szName, kSourceCoordsName);
  // Tied to B, the recall cast where the player stands reaches it at once.
  request.m_options.m_bUseTiedLifestone = true;
  request.m_nTiedLifestone = 4;
  EXPECT_EQ(NearestRoutes(world, request, lifestones, 2, host, &result),
            (Routes{{typed, typed + 1, 4}, {typed, 5}}));
  EXPECT_EQ(result.m_aTemp[1].m_szName, kLifestoneRecallName);
  EXPECT_TRUE(host.m_aMessages.empty());
  // Without a direction the source message stops it.
  request.m_source.m_nLonDir.reset();
  EXPECT_EQ(NearestRoutes(world, request, lifestones, 2, host, &result), (Routes{}));
  EXPECT_EQ(host.m_aMessages, std::vector<std::string>{kSourceDirectionsMessage});
  EXPECT_TRUE(result.m_bStoppedByMessage);
}

}  // namespace
}  // namespace wayfind::testing
