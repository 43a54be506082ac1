// Result order of found routes: descending distance, NaN as the longest,
// the later-found first among equal distances; route 1 (the shortest, the
// earliest found among equals) at hand while the sort still runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <ostream>
#include <random>

#include <sys/mman.h>

#include "search/RouteBudget.h"
#include "search/RouteList.h"
#include "search/RouteOrder.h"
#include "search/Spares.h"

namespace wayfind {
namespace {

struct Found {
  double m_dfDistance;
  LocIdx m_nTag;  //!< the route's one stop: its place in found order
};

enum class Spread {
  Ties,     //!< few distinct distances, so many exact ties, now and then a NaN
  Extreme,  //!< an infinite and a huge distance beside neighbouring doubles and both zeros
};

double MakeDistance(std::mt19937_64& rng, Spread spread) {
  if (spread == Spread::Ties) return rng() % 997 == 0 ? std::nan("") : static_cast<double>(rng() % 500) / 8.0;
  switch (rng() % 1000) {
    case 0: return std::numeric_limits<double>::infinity();
    case 1: return 1e300;
    case 2: return -0.0;
    case 3: return 0.0;
    default: {
      // Doubles a few units of the last place apart, and a wider band.
      double d = 75.0;
      for (std::uint64_t steps = rng() % 40; steps > 0; --steps) d = std::nextafter(d, 100.0);
      return rng() % 2 == 0 ? d : 40.0 + static_cast<double>(rng() % 100000) / 1000.0;
    }
  }
}

// `count` routes in blocks of random sizes.
std::vector<Found> MakeFound(std::size_t count, std::uint64_t seed, std::vector<CRouteList>& blocks,
                             Spread spread = Spread::Ties) {
  std::mt19937_64 rng(seed);
  std::vector<Found> found;
  blocks.clear();
  while (found.size() < count) {
    CRouteList& block = blocks.emplace_back();
    const std::size_t size = std::min<std::size_t>(count - found.size(), 1 + rng() % 70000);
    for (std::size_t i = 0; i < size; ++i) {
      const double d = MakeDistance(rng, spread);
      const LocIdx tag = static_cast<LocIdx>(found.size());
      block.Add(d, std::span<const LocIdx>(&tag, 1));
      found.push_back({d, tag});
    }
  }
  return found;
}

// The order by its definition: stable ascending (NaN last), read backwards.
std::vector<LocIdx> Expected(std::vector<Found> found) {
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (std::isnan(a.m_dfDistance) || std::isnan(b.m_dfDistance)) {
      return !std::isnan(a.m_dfDistance) && std::isnan(b.m_dfDistance);
    }
    return a.m_dfDistance < b.m_dfDistance;
  });
  std::vector<LocIdx> tags;
  for (auto it = found.rbegin(); it != found.rend(); ++it) tags.push_back(it->m_nTag);
  return tags;
}

class RouteOrderSizes : public ::testing::TestWithParam<std::tuple<std::size_t, unsigned, Spread>> {};

TEST_P(RouteOrderSizes, MatchesTheDefinition) {
  const auto [count, threads, spread] = GetParam();
  std::vector<CRouteList> blocks;
  const std::vector<Found> found = MakeFound(count, count * 31 + threads, blocks, spread);
  const std::vector<LocIdx> expected = Expected(found);
  const CRouteOrder order = CRouteOrder::Sort(std::move(blocks), threads);
  ASSERT_EQ(order.size(), count);
  // Route 1 first, as the window asks for it before anything else.
  EXPECT_EQ(order.Stops(count - 1)[0], expected[count - 1]);
  std::vector<LocIdx> got;
  for (std::size_t e = 0; e < count; ++e) got.push_back(order.Stops(e)[0]);
  EXPECT_TRUE(got == expected);
  EXPECT_EQ(order.ElementOf(1), count - 1);
  EXPECT_EQ(order.ElementOf(0), SIZE_MAX);
}

// A cut keeps the first routes of the order, whether the order is sorted
// at once or when asked, and whether the routes it leaves out are dropped
// from their blocks or stay there; route 1 is at hand before either.
TEST(RouteOrder, ACutKeepsTheFirstRoutes) {
  constexpr std::size_t kCount = 300000;
  struct Case {
    const char* name;
    std::size_t kept;
    bool whole;
    bool dropped;
  };
  const Case cases[] = {
      {"sorted at once, dropped", 120000, true, true},
      {"sorted when asked, dropped", 120000, false, true},
      {"sorted at once, left in the blocks", 70001, true, false},
      {"route 1 alone", 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CRouteList> blocks;
    const std::vector<Found> found = MakeFound(kCount, 17, blocks);
    const std::vector<LocIdx> expected = Expected(found);
    // The first route left out: route number kept + 1.
    const LocIdx out = expected[kCount - 1 - c.kept];
    auto cut = std::make_shared<CRouteOrder::Cut>();
    cut->m_nKey = CRouteList::SortKey(found[out].m_dfDistance);
    for (std::size_t b = 0, first = 0;; first += blocks[b++].size()) {
      if (out < first + blocks[b].size()) {
        cut->m_nBlock = b;
        cut->m_nRoute = out - first;
        break;
      }
    }
    cut->m_nKept = c.kept;
    if (c.dropped) cut->m_compact = [&](std::vector<CRouteList>& lists) { engine::DropLeftOut(lists, *cut, 4); };
    const CRouteOrder order = CRouteOrder::Sort(std::move(blocks), 4, c.whole, cut);
    ASSERT_EQ(order.size(), c.kept);
    EXPECT_EQ(order.Stops(c.kept - 1)[0], expected[kCount - 1]);
    std::vector<LocIdx> got;
    for (std::size_t e = 0; e < c.kept; ++e) got.push_back(order.Stops(e)[0]);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.end() - static_cast<std::ptrdiff_t>(c.kept)));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RouteOrderSizes,
                         ::testing::Values(std::make_tuple(std::size_t{1}, 1u, Spread::Ties),
                                           std::make_tuple(std::size_t{3000}, 1u, Spread::Ties),
                                           std::make_tuple(std::size_t{200000}, 1u, Spread::Ties),
                                           std::make_tuple(std::size_t{300000}, 7u, Spread::Ties),
                                           std::make_tuple(std::size_t{5000}, 1u, Spread::Extreme),
                                           std::make_tuple(std::size_t{300000}, 7u, Spread::Extreme)));

// Routes are stored as the stops they share with the one before and the
// rest: every route reads back whole, across the routes stored whole
// every so often, with counts beyond a byte, and after routes that share
// nothing, all of them or more than the next one has; with stops as
// catalogue indexes, and as positions in a table in one word or in two
// (for a table too large for one, or when asked for), every route ending
// at the one stop the table's coding leaves unwritten.
struct CodingCase {
  const char* m_szName;
  std::size_t m_nTable;  //!< entries of the table; 0: none
  bool m_bWide;
  bool m_bNarrow;  //!< what the list should use
};

void PrintTo(const CodingCase& c, std::ostream* out) { *out << c.m_szName; }

class RouteListCodings : public ::testing::TestWithParam<CodingCase> {};

TEST_P(RouteListCodings, GivesBackEveryRoute) {
  const CodingCase c = GetParam();
  // A table that maps every position somewhere else, so that reading
  // through it shows.
  std::vector<LocIdx> table(c.m_nTable);
  for (std::size_t p = 0; p < table.size(); ++p) table[p] = static_cast<LocIdx>(p * 7 + 3);
  constexpr LocIdx kLast = 5;
  const StopCoding coding = c.m_nTable == 0 ? StopCoding() : StopCoding(table, kLast, c.m_bWide);
  EXPECT_EQ(coding.Narrow(), c.m_bNarrow);
  const std::size_t codes = c.m_nTable == 0 ? 70000 : c.m_nTable;

  std::mt19937_64 rng(11);
  std::vector<std::vector<LocIdx>> routes = {{}, {4}, {4}, {4, 5, 6}, {4, 5}, {9, 5, 6}};
  for (LocIdx i = 0; routes.size() < 17; ++i) routes.push_back({i % 7, i % 3});
  std::vector<LocIdx> longRoute(70000);
  for (std::size_t i = 0; i < longRoute.size(); ++i) longRoute[i] = static_cast<LocIdx>((i * 13 + 1) % codes);
  routes.push_back(longRoute);
  longRoute.back() = 3;
  routes.push_back(longRoute);  // route 18, sharing 69,999 stops
  routes.push_back({0, 1});
  // A depth-first walk: each route keeps a random prefix of the last.
  for (int i = 0; i < 200; ++i) {
    std::vector<LocIdx> next = routes.back();
    next.resize(rng() % (next.size() + 1) % 12);
    for (std::uint64_t k = 1 + rng() % 5; k > 0; --k) next.push_back(static_cast<LocIdx>(rng() % 50));
    routes.push_back(next);
  }
  if (c.m_nTable != 0) {
    for (std::vector<LocIdx>& route : routes) route.push_back(kLast);
  }
  CRouteList list(coding), told(coding);
  for (std::size_t r = 0; r < routes.size(); ++r) {
    list.Add(static_cast<double>(r), routes[r]);
    std::size_t shared = 0;
    while (r > 0 && shared < routes[r].size() && shared < routes[r - 1].size() && routes[r][shared] == routes[r - 1][shared]) ++shared;
    told.AddAfter(static_cast<double>(r), routes[r], shared);
  }
  ASSERT_EQ(list.size(), routes.size());
  for (std::size_t r = 0; r < routes.size(); ++r) {
    std::vector<LocIdx> stops = routes[r];
    for (LocIdx& stop : stops) stop = c.m_nTable == 0 ? stop : table[stop];
    EXPECT_EQ(list.Stops(r), stops) << "route " << r;
    EXPECT_EQ(told.Stops(r), stops) << "route " << r;
    EXPECT_EQ(list.Distance(r), static_cast<double>(r));
  }
  std::size_t visited = 0;
  list.ForEach([&](std::size_t r, std::span<const CRouteList::Code> stops) {
    EXPECT_TRUE(std::equal(stops.begin(), stops.end(), routes[r].begin(), routes[r].end())) << "route " << r;
    ++visited;
  });
  EXPECT_EQ(visited, routes.size());
  std::size_t lengths = 0;
  list.ForEachLength([&](std::size_t r, std::size_t stops) {
    EXPECT_EQ(stops, routes[r].size()) << "route " << r;
    ++lengths;
  });
  EXPECT_EQ(lengths, routes.size());
  // Shared stops are stored once: the two long routes take one's words.
  const std::size_t width = c.m_bNarrow ? 1 : 2;
  EXPECT_LT(list.m_aWords.size(), width * (longRoute.size() + longRoute.size() / 4));

  // A rewrite keeps the routes asked for, in order, whichever are
  // dropped around them; the second long route lands where a route is
  // stored whole when the first two go, so the kept take more room than
  // all did.
  struct Keeping {
    const char* name;
    std::function<bool(std::size_t)> keep;
  };
  std::mt19937_64 coin(5);
  std::vector<bool> half(routes.size());
  for (std::size_t r = 0; r < half.size(); ++r) half[r] = coin() % 2 == 0;
  const Keeping keepings[] = {
      {"all", [](std::size_t) { return true; }},
      {"none", [](std::size_t) { return false; }},
      {"every third", [](std::size_t r) { return r % 3 == 1; }},
      {"a random half", [&](std::size_t r) { return half[r]; }},
      {"all but the first two", [](std::size_t r) { return r >= 2; }},
  };
  CRouteList::Scratch scratch;
  for (const Keeping& k : keepings) {
    SCOPED_TRACE(k.name);
    CRouteList kept = list, expected(coding);
    std::vector<std::size_t> from;
    for (std::size_t r = 0; r < routes.size(); ++r) {
      if (!k.keep(r)) continue;
      expected.Add(list.Distance(r), routes[r]);
      from.push_back(r);
    }
    std::size_t asked = 0;
    const auto keep = [&](std::size_t r) {
      EXPECT_EQ(r, asked++);
      return k.keep(r);
    };
    ASSERT_TRUE(kept.Retain(keep, scratch));
    EXPECT_EQ(asked, routes.size());
    ASSERT_EQ(kept.size(), from.size());
    for (std::size_t r = 0; r < from.size(); ++r) {
      EXPECT_EQ(kept.Stops(r), expected.Stops(r)) << "route " << r;
      EXPECT_EQ(kept.Distance(r), list.Distance(from[r]));
    }
    EXPECT_EQ(kept.m_nMinKey, expected.m_nMinKey);
    EXPECT_EQ(kept.m_nMaxKey, expected.m_nMaxKey);
    EXPECT_EQ(kept.m_nShortest, expected.m_nShortest);
    std::size_t lengths = 0;
    kept.ForEachLength([&](std::size_t, std::size_t) { ++lengths; });
    EXPECT_EQ(lengths, from.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Codings, RouteListCodings,
                         ::testing::Values(CodingCase{"CatalogueIndexes", 0, false, false},
                                           CodingCase{"OneWord", 60000, false, true},
                                           CodingCase{"OneWordLargestTable", 65535, false, true},
                                           CodingCase{"TwoWordsAskedFor", 60000, true, false},
                                           CodingCase{"TwoWordsForALargeTable", 65536, false, false}),
                         [](const auto& info) { return std::string(info.param.m_szName); });

TEST(RouteOrder, AnOrderedListKeepsItsOrder) {
  CRouteList list;
  const LocIdx a[] = {0, 1, 2}, b[] = {0, 2};
  list.Add(20.0, a);
  list.Add(10.0, b);
  const CRouteOrder order{std::move(list)};
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order.Distance(order.ElementOf(1)), 10.0);
  EXPECT_EQ(order.Stops(0).size(), 3u);
}

// A result dropped while its sort still runs waits for it: nothing is left
// writing into freed memory (ThreadSanitizer and ASan watch this).
TEST(RouteOrder, DroppedWhileSorting) {
  std::vector<CRouteList> blocks;
  MakeFound(250000, 5, blocks);
  { const CRouteOrder order = CRouteOrder::Sort(std::move(blocks), 4); }
  SUCCEED();
}

// Dropped arrays are kept for reuse only when large; a taker gets the
// smallest that holds what it asks for, and a release frees them all.
TEST(Spares, KeepLargeArraysForTheNextTaker) {
  using Array = std::vector<double>;
  constexpr std::size_t kLarge = Spares<Array>::kFromBytes / sizeof(double);
  Spares<Array>::Release();
  Array small(16), large(2 * kLarge), larger(4 * kLarge);
  const double* largeData = large.data();
  const double* largerData = larger.data();
  Spares<Array>::Give(small);
  Spares<Array>::Give(larger);
  Spares<Array>::Give(large);
  EXPECT_TRUE(large.empty());

  Array taken;
  ASSERT_TRUE(Spares<Array>::Take(taken, kLarge));
  EXPECT_EQ(taken.data(), largeData);
  EXPECT_TRUE(taken.empty());
  EXPECT_GE(taken.capacity(), 2 * kLarge);
  Array none;
  EXPECT_FALSE(Spares<Array>::Take(none, 5 * kLarge));
  ASSERT_TRUE(Spares<Array>::Take(none, 3 * kLarge));
  EXPECT_EQ(none.data(), largerData);
  EXPECT_FALSE(Spares<Array>::Take(none, 1)) << "the small array was not kept";

  Spares<Array>::Give(taken);
  Spares<Array>::Release();
  EXPECT_FALSE(Spares<Array>::Take(none, 1));
}

// Whether the page at `data` is mapped in this process.
bool Mapped(const void* data) {
  unsigned char resident = 0;
  return mincore(const_cast<void*>(data), 1, &resident) == 0;
}

// A freed large array of a size class's size stays mapped, its pages in
// place, for the next of that size; on a release it leaves the process.
// One of another size leaves at once: rounded up to a class, it would
// take up to twice its address space.
TEST(LargePool, KeepsFreedArraysOfAClassUntilReleased) {
  struct Case {
    std::size_t bytes;
    bool release;
    bool kept;
  };
  const Case cases[] = {{4 * kLargeBytes, false, true}, {4 * kLargeBytes, true, false}, {3 * kLargeBytes, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bytes << " bytes" << (c.release ? ", released" : ""));
    ReleaseLargePool();
    auto* data = static_cast<unsigned char*>(MapLarge(c.bytes));
    std::fill(data, data + c.bytes, 0x5A);
    UnmapLarge(data, c.bytes);
    if (c.release) ReleaseLargePool();
    EXPECT_EQ(Mapped(data), c.kept);
    if (c.kept) {
      auto* again = static_cast<unsigned char*>(MapLarge(c.bytes));
      ASSERT_EQ(again, data) << "an array of the same size takes the freed one";
      EXPECT_EQ(again[c.bytes - 1], 0x5A);
      UnmapLarge(again, c.bytes);
    }
  }
  ReleaseLargePool();
}

}  // namespace
}  // namespace wayfind
