// The search on several threads: stopping it, and the memory budget.
// Run under ThreadSanitizer as well (ctest label "tsan").

#include <memory>

#include "SearchTestSupport.h"

namespace wayfind::testing {
namespace {

PreparedWorld& SampleWorld() {
  static PreparedWorld* world = [] {
    auto* w = new PreparedWorld;
    w->Load(WAYFIND_SAMPLE_WORLD);
    return w;
  }();
  return *world;
}

SearchRequest AllRoutes(double cutoff, unsigned threads) {
  SearchRequest r;
  r.m_source = PlaceChoice::Picked(0);
  r.m_destination = PlaceChoice::Picked(1);
  r.m_options.m_bQuickSearch = false;
  r.m_options.m_dfCutOff = cutoff;
  r.m_options.m_nThreads = threads;
  r.m_options.m_nSplitAfterNodes = threads > 1 ? 1 : 0;
  return r;
}

// Presses Stop as soon as the count shows routes found by the enumeration.
class StoppingHost : public RecordingHost {
 public:
  explicit StoppingHost(std::atomic<bool>& cancel) : m_cancel(cancel) {}
  void SetCountText(const std::string& text) override {
    RecordingHost::SetCountText(text);
    if (text != "1 Route Found") m_cancel.store(true);
  }

 private:
  std::atomic<bool>& m_cancel;
};

void ExpectWellFormed(const CRouteOrder& routes, double cutoff) {
  for (std::size_t e = 0; e < routes.size(); ++e) {
    const auto stops = routes.Stops(e);
    ASSERT_GE(stops.size(), 2u);
    EXPECT_EQ(stops.front(), 0u);
    EXPECT_EQ(stops.back(), 1u);
    if (stops.size() > 2) {
      EXPECT_LE(routes.Distance(e), cutoff);
    }
    if (e > 0) {
      EXPECT_GE(routes.Distance(e - 1), routes.Distance(e));
    }
  }
}

class Parallel : public ::testing::TestWithParam<unsigned> {};

TEST_P(Parallel, StopKeepsTheRoutesFoundSoFarInResultOrder) {
  // Tens of millions of routes: far too many to finish before Stop.
  constexpr double kCutoff = 45;
  std::atomic<bool> cancel{false};
  StoppingHost host(cancel);
  const SearchResult result = FindRoutes(SampleWorld().m_catalogue, AllRoutes(kCutoff, GetParam()), host, cancel);
  EXPECT_TRUE(result.m_bCancelled);
  EXPECT_GT(result.m_aRoutes.size(), 1u);
  EXPECT_LT(result.m_aRoutes.size(), 20'000'000u);
  EXPECT_EQ(host.m_nProgress, 100);
  EXPECT_EQ(host.m_szCount, std::to_string(result.m_aRoutes.size()) + " Routes Found");
  ExpectWellFormed(result.m_aRoutes, kCutoff);
}

// The routes in display order (route 1 first): distance bits and stops.
std::vector<std::pair<std::uint64_t, std::vector<LocIdx>>> InDisplayOrder(const CRouteOrder& routes) {
  std::vector<std::pair<std::uint64_t, std::vector<LocIdx>>> all;
  for (std::size_t n = 1; n <= routes.size(); ++n) {
    all.emplace_back(Bits(routes.Distance(routes.size() - n)), routes.Stops(routes.size() - n));
  }
  return all;
}

// A memory budget or a route limit keeps exactly the first routes of the
// unlimited result, as many on any number of threads, and the texts say
// how many were found and how many kept.
TEST_P(Parallel, LimitsKeepExactlyTheShortestRoutes) {
  constexpr double kCutoff = 30;
  const std::atomic<bool> cancel{false};
  RecordingHost fullHost;
  const SearchResult full = FindRoutes(SampleWorld().m_catalogue, AllRoutes(kCutoff, GetParam()), fullHost, cancel);
  const auto all = InDisplayOrder(full.m_aRoutes);
  ASSERT_GT(all.size(), 40'000u);
  EXPECT_FALSE(full.m_bMemoryLimited || full.m_bCountLimited);
  struct Case {
    std::size_t bytes;     // 0: the default budget
    std::uint64_t routes;  // 0: no route limit
    bool wide = false;     // stops in two words, as with 65,536 waypoints or more
  };
  const Case cases[] = {
      // Room for the search tables (about 1.2 MB here) and tens of
      // thousands of routes, not all.
      {1280 * 1024, 0},
      {1280 * 1024, 0, true},
      {0, 1},
      {0, all.size() / 3},
      {1536 * 1024, 1000},
      {0, all.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, " + std::to_string(c.routes) + " routes" + (c.wide ? ", wide" : ""));
    SearchRequest request = AllRoutes(kCutoff, GetParam());
    request.m_options.m_nMaxRouteBytes = c.bytes;
    request.m_options.m_nMaxRoutes = c.routes;
    request.m_options.m_bWideStops = c.wide;
    RecordingHost host;
    const SearchResult kept = FindRoutes(SampleWorld().m_catalogue, request, host, cancel);
    const auto got = InDisplayOrder(kept.m_aRoutes);
    ASSERT_LE(got.size(), all.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
    if (c.routes != 0) {
      EXPECT_EQ(got.size(), std::min<std::size_t>(c.routes, all.size()));
    }
    // One thread keeps as many.
    if (GetParam() != 1) {
      request.m_options.m_nThreads = 1;
      RecordingHost oneHost;
      EXPECT_EQ(FindRoutes(SampleWorld().m_catalogue, request, oneHost, cancel).m_aRoutes.size(), got.size());
    }

    const bool limited = got.size() < all.size();
    EXPECT_EQ(kept.m_bMemoryLimited, c.bytes != 0 && (c.routes == 0 || got.size() < c.routes));
    EXPECT_EQ(kept.m_bCountLimited, limited && c.routes == got.size());
    const std::string found = std::to_string(kept.m_nFound) + " Routes Found";
    EXPECT_EQ(host.m_szCount, limited ? found + ", " + std::to_string(got.size()) + " Kept" : found);
    EXPECT_EQ(host.m_aMessages, kept.m_bMemoryLimited ? std::vector<std::string>{MemoryBudgetMessage(got.size(), kept.m_nFound)}
                                                      : std::vector<std::string>{});
    if (!limited) {
      EXPECT_EQ(kept.m_nFound, all.size());
    }
  }
}

// The first element at which two results differ, or their size.
std::size_t FirstDifference(const CRouteOrder& a, const CRouteOrder& b) {
  std::size_t e = 0;
  while (e < a.size() && e < b.size() && Bits(a.Distance(e)) == Bits(b.Distance(e)) && a.Stops(e) == b.Stops(e)) ++e;
  return e;
}

// Half a million routes, enough for the search to be split by default and
// ordered on several threads: the result is exactly what one thread gives.
// Then the one-thread result is dropped and its memory serves the next
// search, which gives the same again.
TEST(ParallelLarge, SplitSearchGivesTheSameRoutesAsOneThread) {
  const std::atomic<bool> cancel{false};
  RecordingHost oneHost, allHost, againHost;
  auto one = std::make_unique<SearchResult>(FindRoutes(SampleWorld().m_catalogue, AllRoutes(34.6, 1), oneHost, cancel));
  SearchRequest all = AllRoutes(34.6, 15);
  all.m_options.m_nSplitAfterNodes = 0;
  const SearchResult many = FindRoutes(SampleWorld().m_catalogue, all, allHost, cancel);
  ASSERT_GT(one->m_aRoutes.size(), 400'000u);
  ASSERT_EQ(one->m_aRoutes.size(), many.m_aRoutes.size());
  EXPECT_EQ(FirstDifference(one->m_aRoutes, many.m_aRoutes), many.m_aRoutes.size());
  EXPECT_EQ(oneHost.m_szCount, allHost.m_szCount);

  one.reset();
  const SearchResult again = FindRoutes(SampleWorld().m_catalogue, AllRoutes(34.6, 1), againHost, cancel);
  ASSERT_EQ(again.m_aRoutes.size(), many.m_aRoutes.size());
  EXPECT_EQ(FirstDifference(again.m_aRoutes, many.m_aRoutes), many.m_aRoutes.size());
}

INSTANTIATE_TEST_SUITE_P(Threads, Parallel, ::testing::Values(1u, 4u, 15u));

}  // namespace
}  // namespace wayfind::testing
