// Hand-checkable worlds for the route search: the set-up messages, the
// cutoff edge, result order, recalls, progress and very deep routes.

#include <cmath>
#include <limits>

#include "catalogue/CText.h"
#include "catalogue/Place.h"
#include "SearchTestSupport.h"

namespace wayfind::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();


SearchRun Search(const PreparedWorld& world, const SearchRequest& request) {
  return RunSearch(FindRoutes, world.m_catalogue, request);
}

SearchRequest Between(LocIdx from, LocIdx to, double cutoff, bool quick = false) {
  SearchRequest r;
  r.m_source = PlaceChoice::Picked(from);
  r.m_destination = PlaceChoice::Picked(to);
  r.m_options.m_dfCutOff = cutoff;
  r.m_options.m_bQuickSearch = quick;
  return r;
}

// Routes in display order: route 1 first.
std::vector<std::vector<LocIdx>> Display(const CRouteOrder& routes) {
  std::vector<std::vector<LocIdx>> all = StopsOf(routes);
  return {all.rbegin(), all.rend()};
}

TEST(SearchSetUp, EmptyCatalogueDoesNothing) {
  PreparedWorld world;
  world.LoadFromBytes("Name,Type,Lat,Lon\n");
  const SearchRun o = Search(world, Between(0, 1, 30));
  EXPECT_TRUE(o.m_result.m_aRoutes.empty());
  EXPECT_TRUE(o.m_host.m_aMessages.empty());
  EXPECT_EQ(o.m_host.m_nProgressCalls, 0u);
}

TEST(SearchSetUp, SameLocationIsOneStopAndAMessage) {
  PreparedWorld world;
  world.LoadFromBytes(kGates);
  const SearchRun o = Search(world, Between(2, 2, 30));
  EXPECT_EQ(Display(o.m_result.m_aRoutes), (std::vector<std::vector<LocIdx>>{{2}}));
  EXPECT_EQ(o.m_result.m_aRoutes.Distance(0), 0.0);
  EXPECT_EQ(o.m_result.m_dfOrigDistance, 0.0);
  EXPECT_EQ(o.m_host.m_aMessages, std::vector<std::string>{kSameLocationMessage});
  EXPECT_EQ(o.m_host.m_szCount, "1 Route Found");
  EXPECT_FALSE(o.m_result.m_bStoppedByMessage);
}

TEST(SearchSetUp, MissingDirectionsStopWithTheirMessage) {
  PreparedWorld world;
  world.LoadFromBytes(kGates);
  PlaceChoice typed;
  typed.m_szLat = "12.3";
  typed.m_szLon = "45.6";
  typed.m_nLatDir = 0;
  typed.m_nLonDir = 1;
  PlaceChoice noLatDir = typed;
  noLatDir.m_nLatDir.reset();
  struct Case {
    PlaceChoice m_from, m_to;
    const char* m_szMessage;
    std::vector<std::string> m_aTemp;
  };
  const Case cases[] = {
      {noLatDir, PlaceChoice::Picked(1), kSourceDirectionsMessage, {}},
      {PlaceChoice::Picked(0), noLatDir, kDestDirectionsMessage, {}},
      // The source entry made before the destination failed stays.
      {typed, noLatDir, kDestDirectionsMessage, {"Source Coordinates||12.3N|45.6W|||||-"}},
  };
  for (const Case& c : cases) {
    SearchRequest r = Between(0, 1, 30);
    r.m_source = c.m_from;
    r.m_destination = c.m_to;
    const SearchRun o = Search(world, r);
    EXPECT_TRUE(o.m_result.m_aRoutes.empty());
    EXPECT_TRUE(o.m_result.m_bStoppedByMessage);
    EXPECT_EQ(o.m_host.m_aMessages, std::vector<std::string>{c.m_szMessage});
    EXPECT_EQ(TempTexts(o.m_result.m_aTemp), c.m_aTemp);
  }
}

TEST(SearchSetUp, TypedPointsAreEntriesBehindTheLoadedRecords) {
  PreparedWorld world;
  world.LoadFromBytes(kGates);
  SearchRequest r = Between(0, 1, 30);
  r.m_source.m_nPicked = kNoLocation;
  r.m_source.m_szLat = "0";
  r.m_source.m_szLon = "0";
  r.m_source.m_nLatDir = 0;
  r.m_source.m_nLonDir = 0;
  const SearchRun o = Search(world, r);
  EXPECT_EQ(TempTexts(o.m_result.m_aTemp), std::vector<std::string>{"Source Coordinates||0.0N|0.0E|||||-"});
  // Route 1 starts at the typed point, entry 6, and goes through Gate One.
  EXPECT_EQ(Display(o.m_result.m_aRoutes)[0], (std::vector<LocIdx>{6, 2, 1}));
}

struct OrderCase {
  double m_dfCutOff;
  bool m_bQuick;
  std::vector<std::vector<LocIdx>> m_aDisplay;
};

class ResultOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ResultOrder, RoutesComeShortestFirstFoundFirstAmongEqual) {
  PreparedWorld world;
  world.LoadFromBytes(kGates);
  const OrderCase& c = GetParam();
  const SearchRun o = Search(world, Between(0, 1, c.m_dfCutOff, c.m_bQuick));
  EXPECT_EQ(Display(o.m_result.m_aRoutes), c.m_aDisplay);
  EXPECT_EQ(o.m_result.m_dfOrigDistance, 10.0);
  const std::size_t n = c.m_aDisplay.size();
  EXPECT_EQ(o.m_host.m_szCount, CFormat("%zu Route%s Found", n, n > 1 ? "s" : ""));
  EXPECT_EQ(o.m_host.m_nProgress, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Gates, ResultOrder,
    ::testing::Values(
        // Equal totals: Gate One before Gate Four, the direct route before Gate Five.
        OrderCase{10.0, false, {{0, 2, 1}, {0, 4, 1}, {0, 3, 1}, {0, 1}, {0, 5, 1}}},
        // A route of exactly the cutoff is kept; just below it, not.
        OrderCase{8.0, false, {{0, 2, 1}, {0, 4, 1}, {0, 3, 1}, {0, 1}}},
        OrderCase{std::nextafter(8.0, 0.0), false, {{0, 2, 1}, {0, 4, 1}, {0, 1}}},
        // Nothing within the cutoff (or no cutoff to be within): the
        // shortest route joins the direct one, ties to the lower position.
        OrderCase{2.0, false, {{0, 2, 1}, {0, 1}}}, OrderCase{kNaN, false, {{0, 2, 1}, {0, 1}}},
        OrderCase{-1.0, false, {{0, 2, 1}, {0, 1}}},
        // Every candidate may follow every other: 65 routes in all.
        // Shortest route only.
        OrderCase{30.0, true, {{0, 2, 1}, {0, 1}}}));

TEST(ResultOrder, InfiniteCutoffTakesEveryOrdering) {
  PreparedWorld world;
  world.LoadFromBytes(kGates);
  // The direct route and 4 + 12 + 24 + 24 orderings of the four gates.
  EXPECT_EQ(Search(world, Between(0, 1, kInf)).m_result.m_aRoutes.size(), 65u);
}

TEST(ResultOrder, NanCutoffEnumeratesNothing) {
  PreparedWorld world;
  world.LoadFromBytes(kGates);
  EXPECT_EQ(Search(world, Between(0, 1, kNaN)).m_result.m_nNodes, 0u);
}

TEST(ResultOrder, OnlySourceAndDestinationGiveTheDirectRoute) {
  PreparedWorld world;
  world.LoadFromBytes("Name,Type,Lat,Lon\nA,TownA,0.0N,0.0E\nB,TownS,3.0N,4.0E\n");
  for (const bool quick : {false, true}) {
    const SearchRun o = Search(world, Between(0, 1, 30, quick));
    EXPECT_EQ(Display(o.m_result.m_aRoutes), (std::vector<std::vector<LocIdx>>{{0, 1}}));
    EXPECT_EQ(o.m_result.m_aRoutes.Distance(0), 5.0);
    EXPECT_EQ(o.m_host.m_szCount, "1 Route Found");
    EXPECT_EQ(o.m_host.m_nProgress, 100);
  }
}

// A budget too small even for the search tables: only the shortest route
// is looked for, and the user is told.
TEST(SearchLimits, TablesBeyondTheBudgetLeaveTheShortestRoute) {
  PreparedWorld world;
  world.LoadFromBytes(kGates);
  SearchRequest r = Between(0, 1, 30);
  r.m_options.m_nMaxRouteBytes = 100;
  const SearchRun o = Search(world, r);
  EXPECT_EQ(Display(o.m_result.m_aRoutes), (std::vector<std::vector<LocIdx>>{{0, 2, 1}, {0, 1}}));
  EXPECT_TRUE(o.m_result.m_bMemoryLimited);
  EXPECT_EQ(o.m_result.m_nNodes, 0u);
  EXPECT_EQ(o.m_host.m_aMessages, std::vector<std::string>{kMemoryBudgetMessage});
}

// Stopped before it starts: the direct route only, no shortest-route fallback.
TEST(SearchLimits, StopBeforeTheStartEnumeratesNothing) {
  PreparedWorld world;
  world.LoadFromBytes(kGates);
  RecordingHost host;
  const std::atomic<bool> cancel{true};
  const SearchResult result = FindRoutes(world.m_catalogue, Between(0, 1, 30), host, cancel);
  EXPECT_EQ(Display(result.m_aRoutes), (std::vector<std::vector<LocIdx>>{{0, 1}}));
  EXPECT_TRUE(result.m_bCancelled);
  EXPECT_EQ(host.m_nProgress, 100);
}

// A portal back to the source's name is never taken; of two portals to
// one destination a route takes at most one.
TEST(Revisit, PortalsBackOrToAReachedDestinationAreBarred) {
  PreparedWorld world;
  world.LoadFromBytes(R"(Name,Type,Lat,Lon,ExitLat,ExitLon
Home,TownA,0.0N,0.0E,,
Away,TownG,0.0N,20.0E,,
Back Gate,Home,0.0N,1.0E,0.0N,19.0E
Gate A,Mid,0.0N,2.0E,0.0N,10.0E
Gate B,Mid,0.0N,10.0E,0.0N,18.0E
)");
  const SearchRun o = Search(world, Between(0, 1, kInf));
  EXPECT_EQ(Display(o.m_result.m_aRoutes),
            (std::vector<std::vector<LocIdx>>{{0, 3, 1}, {0, 4, 1}, {0, 1}}));
}

// The lifestone's label begins with "Town", yet its recall is a portal
// that departs from the lifestone; the portal recall leaves from the tied
// portal's exit. Without a tied entry a recall is skipped.
TEST(Recalls, RecallEntriesArePortalsLeavingFromTheirTiedEntries) {
  PreparedWorld world;
  world.LoadFromBytes(R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Camp,,0.0N,0.0E,,,,
Townsend,TownA,0.0N,48.0E,,,,
Farholm,TownS,0.0N,52.0E,,,,
Lifestone,,0.0N,49.0E,,,,
Gate,Farholm,10.0N,10.0E,,,Lvl 5,
)");
  SearchRequest r = Between(0, 2, 30);
  r.m_options.m_bUseTiedLifestone = true;
  r.m_options.m_bUseTiedPortal = true;
  r.m_nTiedLifestone = 3;
  r.m_nTiedPortal = 4;
  const SearchRun o = Search(world, r);
  EXPECT_EQ(TempTexts(o.m_result.m_aTemp),
            (std::vector<std::string>{"Lifestone Recall|Townsend Lifestone|0.0N|0.0E|0.0N|49.0E|||recall",
                                      "Portal Recall|Farholm|0.0N|0.0E|0.0N|52.0E|Lvl 5||recall"}));
  EXPECT_EQ(Display(o.m_result.m_aRoutes),
            (std::vector<std::vector<LocIdx>>{{0, 6, 2}, {0, 5, 2}, {0, 4, 2}, {0, 2}}));
  EXPECT_EQ(o.m_result.m_aRoutes.Distance(2), 3.0);

  r.m_nTiedLifestone = kNoLocation;
  r.m_nTiedPortal = kNoLocation;
  const SearchRun none = Search(world, r);
  EXPECT_TRUE(none.m_result.m_aTemp.empty());
  EXPECT_EQ(Display(none.m_result.m_aRoutes), (std::vector<std::vector<LocIdx>>{{0, 4, 2}, {0, 2}}));
}

// N portals in a line, each exit a tenth before the next entrance: one
// route through all of them, far deeper than any call stack would hold.
std::string Chain(int portals) {
  std::string csv = "Name,Type,Lat,Lon,ExitLat,ExitLon\nStart,,0.0N,0.0E,,\n";
  for (int i = 0; i < portals; ++i) {
    csv += CFormat("Link %d,Far %d,0.0N,%d.1E,0.0N,%d.0E\n", i, i, 1000 * i, 1000 * (i + 1));
  }
  return csv + CFormat("End,,0.0N,%d.1E,,\n", 1000 * portals);
}

TEST(DeepRoutes, ThousandsOfStopsNeedNoCallStack) {
  constexpr int kPortals = 2000;
  PreparedWorld world;
  world.LoadFromBytes(Chain(kPortals));
  for (const unsigned threads : {1u, 4u}) {
    SearchRequest r = Between(0, kPortals + 1, 0.1 * (kPortals + 1) + 0.05);
    r.m_options.m_nThreads = threads;
    r.m_options.m_nSplitAfterNodes = 1;
    const SearchRun o = Search(world, r);
    ASSERT_EQ(o.m_result.m_aRoutes.size(), 2u);
    const auto stops = o.m_result.m_aRoutes.Stops(1);
    ASSERT_EQ(stops.size(), static_cast<std::size_t>(kPortals + 2));
    for (int i = 0; i < kPortals + 2; ++i) EXPECT_EQ(stops[i], static_cast<LocIdx>(i));
  }
}

// With more than 170 waypoints N! is no double; the bar still ends full
// and never leaves 0..100 on the way.
class ProgressHost : public RecordingHost {
 public:
  void SetProgress(int position) override {
    RecordingHost::SetProgress(position);
    m_aPositions.push_back(position);
  }
  std::vector<int> m_aPositions;
};

TEST(Progress, ManyWaypointsEndFullAndStayInRange) {
  std::string csv = "Name,Type,Lat,Lon,ExitLat,ExitLon\nA,,0.0N,0.0E,,\nB,,0.0N,5.0E,,\n";
  for (int i = 0; i < 200; ++i) csv += CFormat("P%d,D%d,%d.0N,1.0E,0.0N,%d.0E\n", i, i, 50 + i, i % 5);
  for (int i = 0; i < 3; ++i) csv += CFormat("Q%d,E%d,0.0N,%d.0E,0.0N,4.0E\n", i, i, i);
  PreparedWorld world;
  world.LoadFromBytes(csv);
  ProgressHost host;
  const std::atomic<bool> cancel{false};
  const SearchResult result = FindRoutes(world.m_catalogue, Between(0, 1, 9), host, cancel);
  EXPECT_GT(result.m_aRoutes.size(), 3u);
  ASSERT_FALSE(host.m_aPositions.empty());
  EXPECT_EQ(host.m_aPositions.back(), 100);
  for (std::size_t i = 0; i < host.m_aPositions.size(); ++i) {
    EXPECT_GE(host.m_aPositions[i], i == 0 ? 0 : host.m_aPositions[i - 1]);
    EXPECT_LE(host.m_aPositions[i], 100);
  }
  EXPECT_EQ(host.m_szCount, CFormat("%zu Routes Found", result.m_aRoutes.size()));
}

}  // namespace
}  // namespace wayfind::testing
