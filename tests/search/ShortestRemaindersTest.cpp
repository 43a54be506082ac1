// The shortest-remainder search over the complete waypoint graph against the
// plain quadratic loop it replaces, on seeded worlds with many equal legs,
// NaN and infinite coordinates and penalties: every remainder to the bit and
// every next waypoint the same.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "search/WaypointGraph.h"

namespace wayfind::engine {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The quadratic loop: scan for the smallest finite unsettled remainder
// (the lowest position on ties), then try every unsettled waypoint through it.
Remainders ReferenceRemainders(const WaypointGraph& graph, std::vector<double> dist,
                               std::vector<unsigned char> settled, const std::vector<double>& penalty) {
  const std::size_t n = graph.Size();
  std::vector<Pos> next(n, graph.Destination());
  for (;;) {
    std::size_t p = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (!settled[i] && dist[i] < kInf && (p == n || dist[i] < dist[p])) p = i;
    }
    if (p == n) break;
    settled[p] = 1;
    for (Pos j = 0; j < n; ++j) {
      if (settled[j]) continue;
      const double leg = graph.AnyLeg(j, static_cast<Pos>(p));
      const double w = penalty.empty() ? leg + dist[p] : (leg + penalty[j]) + dist[p];
      if (w < dist[j]) {
        dist[j] = w;
        next[j] = static_cast<Pos>(p);
      }
    }
  }
  return {std::move(dist), std::move(next)};
}

// Portals and towns on a coarse grid (equal legs and equal sums are common),
// now and then a coordinate that is NaN or infinite.
std::string World(std::mt19937_64& rng, int rows) {
  const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
  const auto coord = [&](bool lat) {
    const int odd = below(200);
    if (odd == 0) return std::string(lat ? "nanN" : "nanE");
    if (odd == 1) return std::string(lat ? "1e400N" : "1e400W");
    const int v = below(41) - 20;
    const char letter = lat ? (v < 0 ? 'S' : 'N') : (v < 0 ? 'W' : 'E');
    return std::to_string(std::abs(v)) + (below(4) == 0 ? ".5" : ".0") + letter;
  };
  std::string csv = "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n";
  for (int r = 0; r < rows; ++r) {
    if (below(5) == 0) {
      csv += "Town" + std::to_string(r) + ",TownA," + coord(true) + "," + coord(false) + ",,,,\n";
    } else {
      csv += "Gate" + std::to_string(r) + ",Far," + coord(true) + "," + coord(false) + "," + coord(true) + "," +
             coord(false) + ",,\n";
    }
  }
  return csv;
}

void ExpectSame(const Remainders& got, const Remainders& want, const std::string& what) {
  ASSERT_EQ(got.m_aDist.size(), want.m_aDist.size()) << what;
  for (std::size_t i = 0; i < want.m_aDist.size(); ++i) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got.m_aDist[i]), std::bit_cast<std::uint64_t>(want.m_aDist[i]))
        << what << " position " << i << ": " << got.m_aDist[i] << " against " << want.m_aDist[i];
    ASSERT_EQ(got.m_aNext[i], want.m_aNext[i]) << what << " position " << i;
  }
}

TEST(ShortestRemainders, SameAsTheQuadraticLoop) {
  std::mt19937_64 rng(20261222);
  for (int world = 0; world < 60; ++world) {
    const int rows = world < 10 ? world : 50 + static_cast<int>(rng() % 600);
    CCatalogue catalogue;
    catalogue.LoadLocationsFromBytes(World(rng, rows));
    catalogue.DeriveLocations();
    const std::size_t n = catalogue.m_nTotal;
    if (n == 0) continue;
    std::vector<LocIdx> nodes(n);
    std::iota(nodes.begin(), nodes.end(), LocIdx{0});
    const LocIdx source = static_cast<LocIdx>(rng() % n), destination = static_cast<LocIdx>(rng() % n);
    const WaypointGraph graph(CLocationView(catalogue), nodes, source, destination, 30.0, false);
    const Pos t = graph.Destination();
    std::vector<double> penalty(n);
    for (double& p : penalty) p = (rng() % 3 == 0) ? static_cast<double>(rng() % 4) * 0.5 : 0.0;
    const std::string what = "world " + std::to_string(world) + " of " + std::to_string(n);

    // As the pruning bounds start: the destination at 0, the rest unknown.
    std::vector<double> bound(n, kInf);
    bound[t] = 0.0;
    const std::vector<unsigned char> none(n, 0);
    ExpectSame(ShortestRemainders(graph, bound, none, {}), ReferenceRemainders(graph, bound, none, {}), what);

    // As the shortest route starts: each its own leg, the destination settled;
    // without penalties, with zero ones, with some.
    std::vector<unsigned char> settled(n, 0);
    settled[t] = 1;
    for (const std::vector<double>& pen : {std::vector<double>{}, std::vector<double>(n, 0.0), penalty}) {
      std::vector<double> start(n);
      for (Pos i = 0; i < n; ++i) start[i] = pen.empty() ? graph.AnyLeg(i, t) : graph.AnyLeg(i, t) + pen[i];
      ExpectSame(ShortestRemainders(graph, start, settled, pen), ReferenceRemainders(graph, start, settled, pen),
                 what + (pen.empty() ? "" : " with penalties"));
    }
  }
}

}  // namespace
}  // namespace wayfind::engine
