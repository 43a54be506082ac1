// Progress of the enumeration: the estimate of what is left of the search
// tree, and the gauge that turns it into the bar and the time left.
// Run under ThreadSanitizer as well (ctest label "tsan").

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/CText.h"
#include "catalogue/PreparedWorld.h"
#include "search/Enumerate.h"
#include "search/ProgressGauge.h"
#include "search/SearchSetup.h"
#include "search/TreeEstimate.h"
#include "search/WaypointGraph.h"

namespace wayfind::testing {
namespace {

using engine::Pos;

// Home (#0) and Goal (#1) ten apart. Forty light gates by Home lead
// next to Goal, where nothing else is within reach; the last gate, the
// Deep Gate, leads to a ring of eight towns close together far beyond
// Goal, every order of which stays within the cutoff. Below the root, the
// forty light subtrees are a few nodes each and the Deep Gate's holds
// nearly the whole tree, and it is searched last: a share of the tree
// per sibling would show 40 of 50 root shares done before the real work
// begins.
std::string HeavyWorld() {
  std::string csv = "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n";
  csv += "Home,TownA,0.0N,0.0E,,,,\nGoal,TownG,0.0N,10.0E,,,,\n";
  for (int i = 0; i < 40; ++i) csv += CFormat("Light %d,Far%d,0.1N,0.1E,0.1N,10.1E,,\n", i, i);
  csv += "Deep Gate,Ring,0.2S,0.1E,0.0N,20.0E,,\n";
  for (int i = 0; i < 8; ++i) {
    const double angle = 2 * 3.14159265 * i / 8;
    csv += CFormat("Ring %d,TownS,%.1fN,%.1fE,,,,\n", i, 0.2 * std::sin(angle) + 1.0, 0.2 * std::cos(angle) + 20.0);
  }
  return csv;
}

// A world small enough to count: Source Town to Dest Town through a few
// gates and towns.
constexpr const char* kSmall = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Source Town,TownA,0.0N,0.0E,,,,
Dest Town,TownG,0.0N,10.0E,,,,
Gate One,Far1,0.0N,3.0E,0.0N,9.0E,,
Gate Two,Far2,4.0N,0.0E,4.0N,10.0E,,
Mid Town,TownS,1.0N,5.0E,,,,
Side Town,TownA,1.0S,4.0E,,,,
)";

struct Graph {
  PreparedWorld m_world;
  std::optional<engine::WaypointGraph> m_graph;

  Graph(const std::string& csv, double cutoff) {
    m_world.LoadFromBytes(csv);
    const CCatalogue& c = m_world.m_catalogue;
    const std::vector<LocIdx> nodes = WaypointSet(c, c.m_aPortalIdx, true, {0, 1});
    m_graph.emplace(CLocationView(c), nodes, 0, 1, cutoff, true);
  }
};

// Every report the enumeration makes, asked for at every look.
class Reports final : public engine::IProgressSink {
 public:
  bool Due() override { return true; }
  void Report(std::uint64_t nodes, double remaining, std::uint64_t) override {
    m_aNodes.push_back(static_cast<double>(nodes));
    m_aRemaining.push_back(remaining);
  }
  std::vector<double> m_aNodes;
  std::vector<double> m_aRemaining;
};

engine::EngineOutcome Enumerate(const engine::WaypointGraph& g, unsigned threads, engine::EstimateOptions estimate,
                                Reports& reports, std::uint64_t maxRoutes = 0) {
  engine::EngineOptions options;
  options.m_nMaxRoutes = maxRoutes;
  options.m_nThreads = threads;
  options.m_nSplitAfterNodes = threads > 1 ? 64 : 0;
  options.m_nPieceNodes = threads > 1 ? 512 : 0;
  options.m_nMaxRouteBytes = std::size_t{1} << 30;
  options.m_estimate = estimate;
  const std::atomic<bool> cancel{false};
  return engine::Enumerate(g, options, reports, cancel);
}

double RootEstimate(const engine::WaypointGraph& g, engine::EstimateOptions options) {
  engine::SubtreeEstimator estimator(g, options);
  const engine::OpenStop root{g.Source(), 1, 0.0, g.BarredBy(g.Source())};
  return estimator.Below(std::span<const engine::OpenStop>(&root, 1), g.PruneLimit(), 1, 0);
}

// Counted exactly, the tree below the source is what the search visits,
// and at every report of the search, on one thread or split over several,
// what it has visited and what is left add up to that.
TEST(TreeEstimate, ExactOnTreesSmallEnoughToCount) {
  struct Case {
    const char* m_szName;
    std::string m_szCsv;
    double m_dfCutOff;
  };
  const Case cases[] = {{"small world", kSmall, 30.0}, {"one heavy subtree", HeavyWorld(), 12.0}};
  engine::EstimateOptions exact;
  exact.m_nExactNodes = std::uint64_t{1} << 40;
  exact.m_nNodesPerStep = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_szName);
    const Graph g(c.m_szCsv, c.m_dfCutOff);
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(threads);
      Reports reports;
      const engine::EngineOutcome out = Enumerate(*g.m_graph, threads, exact, reports);
      EXPECT_EQ(RootEstimate(*g.m_graph, exact), static_cast<double>(out.m_nNodes));
      for (std::size_t i = 0; i < reports.m_aNodes.size(); ++i) {
        EXPECT_EQ(reports.m_aNodes[i] + reports.m_aRemaining[i], static_cast<double>(out.m_nNodes)) << i;
      }
    }
  }
}

// Sampled, the heavy subtree is seen from the first report on: the bar
// follows the work done instead of filling with the light siblings, and it
// never goes back. Keeping only the shortest routes, the search prunes
// more and more of the heavy subtree as the kept set fills: the bar
// follows the work all the same, instead of crawling while the estimate
// is of the tree under the cutoff.
TEST(TreeEstimate, OneHeavySubtreeKeepsTheBarWithTheWork) {
  const Graph g(HeavyWorld(), 14.0);
  for (const std::uint64_t kept : {std::uint64_t{0}, std::uint64_t{200}}) {
    SCOPED_TRACE(kept);
    Reports reports;
    const engine::EngineOutcome out = Enumerate(*g.m_graph, 1, {}, reports, kept);
    const double total = static_cast<double>(out.m_nNodes);
    ASSERT_GT(total, 20000.0);
    ASSERT_GT(reports.m_aNodes.size(), 20u);
    CProgressGauge gauge;
    double before = 0.0;
    for (std::size_t i = 0; i < reports.m_aNodes.size(); ++i) {
      gauge.Update(reports.m_aNodes[i], reports.m_aRemaining[i], reports.m_aNodes[i] / 1e5);
      const double done = reports.m_aNodes[i] / total;
      EXPECT_GE(gauge.Fraction(), before) << i;
      EXPECT_NEAR(gauge.Fraction(), done, 0.25) << i << " at " << done;
      before = gauge.Fraction();
    }
  }
}

// The gauge: the fraction of an estimate that holds, one that never goes
// back when the estimate grows, and the time left only once it means
// something.
TEST(ProgressGauge, FollowsTheEstimateForwardOnly) {
  struct Step {
    double m_dfDone, m_dfRemaining, m_dfSeconds;
    int m_nPosition;
    double m_dfSecondsLeft;  // < 0: none
  };
  struct Case {
    const char* m_szName;
    std::vector<Step> m_aSteps;
  };
  const Case cases[] = {
      {"an estimate that holds",
       {{0, 100, 0.0, 0, -1}, {25, 75, 0.5, 25, -1}, {50, 50, 1.0, 50, 1.0}, {90, 10, 1.8, 90, 0.2}}},
      {"an estimate that grows holds the bar, which goes on at the new pace",
       {{50, 50, 0.1, 50, -1}, {55, 945, 0.2, 50, -1}, {100, 900, 0.3, 52, -1}}},
      {"the largest of the last four estimates holds the bar until it is four reports old",
       {{10, 190, 0.1, 5, -1}, {20, 30, 0.2, 10, -1}, {30, 20, 0.3, 15, -1}, {40, 10, 0.4, 20, -1},
        {45, 5, 0.5, 90, -1}}},
      {"the time left goes by the mean of the recent estimates, the bar by the largest",
       {{0, 100, 0.0, 0, -1}, {10, 90, 0.5, 10, -1}, {20, 380, 1.0, 12, 9.0}}},
      {"one estimate ten times the others holds the bar, not the time left",
       {{0, 100, 0.0, 0, -1}, {10, 90, 0.25, 10, -1}, {20, 80, 0.5, 20, -1}, {30, 70, 0.75, 30, -1},
        {40, 960, 1.0, 30, 1.5}, {50, 50, 1.25, 31, 1.25}}},
      {"a report without an estimate leaves the time left as it was",
       {{0, 100, 0.0, 0, -1}, {50, 150, 1.0, 25, 2.0}, {160, NAN, 1.5, 80, 2.0}}},
      {"all work done by the estimate still shows below full",
       {{50, 50, 0.1, 50, -1}, {100, 0, 0.2, 99, -1}}},
      {"no new estimate goes on by the last ones",
       {{30, 70, 0.1, 30, -1}, {40, NAN, 0.2, 40, -1}, {50, INFINITY, 0.3, 50, -1}, {100, NAN, 0.4, 50, -1}}},
      {"no work, no bar", {{0, 0, 0.0, 0, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_szName);
    CProgressGauge gauge;
    for (const Step& s : c.m_aSteps) {
      gauge.Update(s.m_dfDone, s.m_dfRemaining, s.m_dfSeconds);
      EXPECT_EQ(gauge.Position(), s.m_nPosition) << s.m_dfDone;
      if (s.m_dfSecondsLeft < 0) {
        EXPECT_FALSE(gauge.SecondsLeft().has_value()) << s.m_dfDone;
      } else {
        ASSERT_TRUE(gauge.SecondsLeft().has_value()) << s.m_dfDone;
        EXPECT_NEAR(*gauge.SecondsLeft(), s.m_dfSecondsLeft, 1e-9) << s.m_dfDone;
      }
    }
  }
}

TEST(ProgressGauge, TimeLeftTexts) {
  const std::pair<std::optional<double>, const char*> cases[] = {
      {std::nullopt, ""},        {NAN, ""},
      {0.0, "a few seconds left"}, {9.9, "a few seconds left"},
      {12.0, "about 10 s left"},   {44.0, "about 40 s left"},
      {56.0, "about 1 min left"},  {150.0, "about 3 min left"},
      {3500.0, "about 58 min left"}, {5400.0, "about 2 h left"},
      {INFINITY, ""},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(TimeLeftText(seconds), text) << seconds.value_or(-1);
}

}  // namespace
}  // namespace wayfind::testing
