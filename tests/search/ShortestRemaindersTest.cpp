// The shortest-remainder search over the complete waypoint graph against the
// plain quadratic loop it replaces, on seeded worlds with many equal legs,
// NaN and infinite coordinates and penalties: every remainder to the bit and
// every next waypoint the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <set>

#include "search/Directions.h"
#include "search/ImprovableTree.h"
#include "search/PositionHeap.h"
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
// now and then a coordinate that is NaN or infinite. A nudged world is
// mostly towns, each coordinate a unit or two in the last place off the
// grid: many towns almost in a line, where a step through one shortens the
// next only by rounding. A crowded world has all its places on four points.
enum class Kind { Grid, Nudged, Crowded };
std::string World(std::mt19937_64& rng, int rows, Kind kind) {
  const bool nudged = kind == Kind::Nudged;
  const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
  const auto coord = [&](bool lat) {
    const int odd = below(200);
    if (odd == 0) return std::string(lat ? "nanN" : "nanE");
    if (odd == 1) return std::string(lat ? "1e400N" : "1e400W");
    const int v = kind == Kind::Crowded ? 0 : below(41) - 20;
    const char letter = lat ? (v < 0 ? 'S' : 'N') : (v < 0 ? 'W' : 'E');
    const bool half = below(4) == 0;
    const std::string grid = std::to_string(std::abs(v)) + (half ? ".5" : ".0");
    if (!nudged || v == 0) return grid + letter;
    double value = std::abs(v) + (half ? 0.5 : 0.0);
    for (int step = below(5) - 2; step != 0; step += step < 0 ? 1 : -1) value = std::nextafter(value, step < 0 ? 0.0 : kInf);
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr) + letter;
  };
  std::string csv = "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n";
  for (int r = 0; r < rows; ++r) {
    if (nudged ? below(5) != 0 : below(5) == 0) {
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

// Stopped once `from` is settled: its remainder and the waypoints on from it.
void ExpectSameFrom(const Remainders& got, const Remainders& want, Pos from, Pos to, const std::string& what) {
  ASSERT_EQ(std::bit_cast<std::uint64_t>(got.m_aDist[from]), std::bit_cast<std::uint64_t>(want.m_aDist[from])) << what;
  for (std::size_t steps = 0; from != to && steps < want.m_aNext.size(); ++steps) {
    ASSERT_EQ(got.m_aNext[from], want.m_aNext[from]) << what << " position " << from;
    from = want.m_aNext[from];
  }
}

TEST(ShortestRemainders, SameAsTheQuadraticLoop) {
  std::mt19937_64 rng(20261222);
  for (int world = 0; world < 84; ++world) {
    const int rows = world < 10 ? world : 50 + static_cast<int>(rng() % 600);
    CCatalogue catalogue;
    catalogue.LoadLocationsFromBytes(World(rng, rows, world < 60 ? Kind::Grid : world < 80 ? Kind::Nudged : Kind::Crowded));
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
      const Remainders want = ReferenceRemainders(graph, start, settled, pen);
      ExpectSame(ShortestRemainders(graph, start, settled, pen), want, what + (pen.empty() ? "" : " with penalties"));
      const Pos s = graph.Source();
      ExpectSameFrom(ShortestRemainders(graph, start, settled, pen, s), want, s, t, what + " until the source");
    }
  }
}


// The search's heap against an ordered set of (value, rank): values from a
// handful (ties everywhere, infinities too), lowered again and again while
// they wait, and positions waiting anew after they left. Every other round
// the positions are ranked in a shuffled order instead of their own.
TEST(PositionHeap, PopsTheSmallestValueThenTheLowestRank) {
  std::mt19937_64 rng(15);
  const double values[] = {-kInf, -1.0, 0.0, 0.5, 0.5, 2.0, 7.25};
  for (int round = 0; round < 80; ++round) {
    const Pos n = 1 + static_cast<Pos>(rng() % 60);
    std::vector<Pos> rank;
    if (round % 2 == 1) {
      rank.resize(n);
      std::iota(rank.begin(), rank.end(), Pos{0});
      std::shuffle(rank.begin(), rank.end(), rng);
    }
    const auto rankOf = [&](Pos p) { return rank.empty() ? p : rank[p]; };
    PositionHeap heap(n, rank);
    // The (value, rank) of each waiting position; `byRank` gives it back.
    std::set<std::pair<double, Pos>> want;
    std::vector<Pos> byRank(n);
    for (Pos p = 0; p < n; ++p) byRank[rankOf(p)] = p;
    std::vector<double> waiting(n, kInf);
    const auto value = [&] { return values[rng() % std::size(values)]; };
    for (Pos p = 0; p < n; ++p) {
      if (rng() % 2 == 0) continue;
      waiting[p] = value();
      heap.Add(p, waiting[p]);
      want.insert({waiting[p], rankOf(p)});
    }
    heap.Start();
    for (int step = 0; step < 400; ++step) {
      const Pos p = static_cast<Pos>(rng() % n);
      const double v = value();
      if (rng() % 3 != 0 && v < waiting[p]) {
        if (waiting[p] < kInf) want.erase({waiting[p], rankOf(p)});
        waiting[p] = v;
        heap.Lower(p, v);
        want.insert({v, rankOf(p)});
      } else if (!want.empty()) {
        ASSERT_FALSE(heap.Empty());
        ASSERT_EQ(heap.Top(), byRank[want.begin()->second]) << "round " << round << " step " << step;
        waiting[heap.Top()] = kInf;
        heap.Pop();
        want.erase(want.begin());
      }
      ASSERT_EQ(heap.Empty(), want.empty());
    }
  }
}

// Every direction within an angle of a centre direction falls in the
// buckets the window names, also where the window passes the point where
// the numbers turn from 2 back to -2 (pointing to negative x).
TEST(Directions, AWindowHoldsEveryDirectionWithinItsAngle) {
  constexpr double kPi = 3.141592653589793;
  std::mt19937_64 rng(4);
  const auto unit = [&] { return static_cast<double>(rng() % 1000001) / 1000000.0; };
  const double centres[] = {kPi, -kPi, kPi - 1e-7, -kPi + 1e-7, 0.0, kPi / 2, -kPi / 2, 2.5, -0.3};
  const double halves[] = {1e-7, 1e-3, 0.3, 0.9};
  for (const double centre : centres) {
    for (const double half : halves) {
      for (const std::uint32_t buckets : {4u, 9u, 1000u}) {
        std::vector<unsigned char> named(buckets, 0);
        ForEachBucketSpan(PseudoAngle(std::cos(centre), std::sin(centre)), half, buckets,
                          [&](std::uint32_t first, std::uint32_t last) {
                            for (std::uint32_t b = first; b <= last; ++b) {
                              EXPECT_FALSE(named[b]) << "bucket " << b << " named twice";
                              named[b] = 1;
                            }
                          });
        for (int i = 0; i < 200; ++i) {
          const double angle = centre + (2.0 * unit() - 1.0) * half * 0.999;
          const double length = i % 2 == 0 ? 1.0 : 1e-3 + unit() * 50.0;
          const std::uint32_t b = DirectionBucket(PseudoAngle(length * std::cos(angle), length * std::sin(angle)), buckets);
          ASSERT_TRUE(named[b]) << "centre " << centre << " half " << half << " angle " << angle << " of " << buckets;
        }
      }
    }
  }
}

// A step through a point only shortens, by rounding, what lies almost
// straight behind it as seen from where its value came: points on and
// beside lines through it (off by a few units in the last place and more),
// each at its own step from there. Every point the step strictly shortens
// is visited, and such points do occur.
TEST(ImprovableTree, TheWakeHoldsEveryPointAStepThroughMayShorten) {
  std::mt19937_64 rng(7);
  const auto unit = [&] { return static_cast<double>(rng() % 1000001) / 1000000.0; };
  int shortened = 0;
  for (int round = 0; round < 300; ++round) {
    const MapPoint from{std::round(unit() * 200 - 100) / 10, std::round(unit() * 200 - 100) / 10};
    const MapPoint at{std::round(unit() * 200 - 100) / 10, std::round(unit() * 200 - 100) / 10};
    if (from.lat == at.lat && from.lon == at.lon) continue;
    const double valueFrom = round % 3 == 0 ? 0.0 : std::round(unit() * 500) / 10;
    std::vector<MapPoint> points;
    for (int i = 0; i < 400; ++i) {
      const double along = std::round((unit() * 40 - 10)) / 4;
      MapPoint x{at.lat + (at.lat - from.lat) * along, at.lon + (at.lon - from.lon) * along};
      const int shift = static_cast<int>(rng() % 4);
      const double off = shift == 0 ? 0.0 : shift == 1 ? 1e-15 : shift == 2 ? 1e-9 : 1e-3;
      x.lat = std::nextafter(x.lat, x.lat + (rng() % 2 ? 1 : -1)) + off * (unit() - 0.5);
      if (rng() % 2) x.lon = std::nextafter(x.lon, kInf);
      points.push_back(x);
    }
    std::vector<double> key(points.size());
    for (std::size_t j = 0; j < points.size(); ++j) key[j] = PointDistance(points[j], from) + valueFrom;
    ImprovableTree tree(points, key, {});
    const double valueAt = PointDistance(at, from) + valueFrom;
    const std::optional<ImprovableTree::Wake> wake = tree.WakeOf(at, from, valueAt, valueFrom);
    ASSERT_TRUE(wake.has_value());
    std::vector<unsigned char> seen(points.size(), 0);
    tree.ForEachCandidate(at, valueAt, [&](Pos j) { seen[j] = 1; }, &*wake);
    for (std::size_t j = 0; j < points.size(); ++j) {
      if (!(PointDistance(points[j], at) + valueAt < key[j])) continue;
      ++shortened;
      ASSERT_TRUE(seen[j]) << "round " << round << " point " << j;
    }
  }
  EXPECT_GT(shortened, 20);
}

}  // namespace
}  // namespace wayfind::engine
