// How well the progress of the exhaustive search tracks the work: runs a
// few searches on the sample world and compares, at each progress report,
// the bar's fraction with the fraction of the run's wall time gone (and of
// its nodes visited), and the time left with the time the run really
// had still to go.
//
//   wayfind_progress_trace [--runs N] [--trace] [--only NAME]
//
// Per run it prints one row: the run's time, the bar at 10, 25, 50, 75 and
// 90% of that time, the bar's largest lead on the clock and its mean
// distance from it (in points of 100), the same against the nodes, and
// the time left's mean error as a share of the run, over the reports that
// had one, with its ratio to the truth at a quarter and at half the run.
// --trace prints every report as well.
//
// The progress sink is the one the search's reporter is: a report every
// 40 ms at most, fed to CProgressGauge. Each search stays well under
// 3 GB (the budgeted one under a 1 GB budget).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/PreparedWorld.h"
#include "search/Enumerate.h"
#include "search/ProgressGauge.h"
#include "search/RouteList.h"
#include "search/SearchSetup.h"
#include "search/WaypointGraph.h"

namespace wayfind {
namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char* m_szName;
  double m_dfCutOff;
  bool m_bTowns;
  std::size_t m_nBudget;    // bytes; the default budget is far above what these take
  std::uint64_t m_nMaxRoutes;
};

// From #0 to #5 on the sample world.
constexpr Case kCases[] = {
    {"dense 24", 24.0, true, std::size_t{3} << 30, 0},
    {"dense 25", 25.0, true, std::size_t{3} << 30, 0},
    {"dense 26, 1 GB budget", 26.0, true, 1000000000, 0},
    {"dense 30, keep 1000000", 30.0, true, std::size_t{3} << 30, 1000000},
    {"dense 30, keep 10000000", 30.0, true, std::size_t{3} << 30, 10000000},
    {"dense 40, keep 1000000", 40.0, true, std::size_t{3} << 30, 1000000},
    {"sparse 38", 38.0, false, std::size_t{3} << 30, 0},
};

struct Row {
  double m_dfSeconds, m_dfNodes, m_dfRemaining, m_dfFraction;
  std::optional<double> m_dfLeft;
};

// The search's reporter as far as the gauge goes, recording each report.
class TraceSink final : public engine::IProgressSink {
 public:
  bool Due() override { return Clock::now() - m_last >= std::chrono::milliseconds(40); }
  void Report(std::uint64_t nodes, double remaining, std::uint64_t) override {
    m_last = Clock::now();
    const double seconds = std::chrono::duration<double>(m_last - m_start).count();
    m_gauge.Update(static_cast<double>(nodes), remaining, seconds);
    m_aRows.push_back({seconds, static_cast<double>(nodes), remaining, m_gauge.Fraction(), m_gauge.SecondsLeft()});
  }
  const Clock::time_point m_start = Clock::now();
  Clock::time_point m_last{};
  CProgressGauge m_gauge;
  std::vector<Row> m_aRows;
};

// The bar (0..100) at `share` of the run: the last report before it.
double BarAt(const std::vector<Row>& rows, double seconds) {
  double bar = 0.0;
  for (const Row& r : rows) {
    if (r.m_dfSeconds > seconds) break;
    bar = std::floor(r.m_dfFraction * 100.0);
  }
  return bar;
}

// The time left's ratio to the truth at the last report before `seconds`.
std::string LeftRatioAt(const std::vector<Row>& rows, double seconds, double total) {
  std::optional<double> ratio;
  for (const Row& r : rows) {
    if (r.m_dfSeconds > seconds) break;
    ratio.reset();
    if (r.m_dfLeft && total > r.m_dfSeconds) ratio = *r.m_dfLeft / (total - r.m_dfSeconds);
  }
  if (!ratio) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", *ratio);
  return text;
}

void RunCase(const PreparedWorld& world, const Case& c, bool trace) {
  const CCatalogue& catalogue = world.m_catalogue;
  std::size_t leftOut = 0;
  const LocIdx source = 0, dest = 5;
  const std::vector<LocIdx> nodes =
      WaypointSet(catalogue, UsablePortals(catalogue, {}, leftOut), c.m_bTowns, {source, dest});
  const engine::WaypointGraph graph(CLocationView(catalogue), nodes, source, dest, c.m_dfCutOff, true);
  engine::EngineOptions options;
  options.m_nThreads = std::max(1u, std::thread::hardware_concurrency());
  options.m_nMaxRouteBytes = c.m_nBudget;
  options.m_nMaxRoutes = c.m_nMaxRoutes;
  const std::atomic<bool> cancel{false};
  TraceSink sink;
  const engine::EngineOutcome out = engine::Enumerate(graph, options, sink, cancel);
  const double total = std::chrono::duration<double>(Clock::now() - sink.m_start).count();
  // As after every search: the arrays pooled for the next one leave.
  ReleaseLargePool();
  const double allNodes = static_cast<double>(out.m_nNodes);
  const std::vector<Row>& rows = sink.m_aRows;

  double lead = 0.0, offTime = 0.0, offNodes = 0.0, leftError = 0.0;
  std::size_t lefts = 0;
  for (const Row& r : rows) {
    const double bar = r.m_dfFraction * 100.0;
    lead = std::max(lead, bar - 100.0 * r.m_dfSeconds / total);
    offTime += std::fabs(bar - 100.0 * r.m_dfSeconds / total);
    offNodes += std::fabs(bar - 100.0 * r.m_dfNodes / allNodes);
    if (r.m_dfLeft) {
      leftError += std::fabs(*r.m_dfLeft - (total - r.m_dfSeconds)) / total;
      ++lefts;
    }
    if (trace) {
      std::printf("  %7.3f s  time %5.1f%%  nodes %5.1f%%  bar %5.1f%%  estimate %.4g  left %s (true %.2f s)\n",
                  r.m_dfSeconds, 100.0 * r.m_dfSeconds / total, 100.0 * r.m_dfNodes / allNodes, bar,
                  r.m_dfNodes + r.m_dfRemaining,
                  r.m_dfLeft ? (std::to_string(*r.m_dfLeft).substr(0, 6) + " s").c_str() : "-",
                  total - r.m_dfSeconds);
    }
  }
  const double n = std::max<double>(1.0, static_cast<double>(rows.size()));
  std::printf("%-24s %6.2f s %6zu reports | bar at 10/25/50/75/90%%: %3.0f %3.0f %3.0f %3.0f %3.0f | lead %5.1f, "
              "mean off time %5.1f, nodes %5.1f | left: mean error %s of the run, ratio at 25%% %s, 50%% %s | "
              "%.4g nodes\n",
              c.m_szName, total, rows.size(), BarAt(rows, 0.1 * total), BarAt(rows, 0.25 * total),
              BarAt(rows, 0.5 * total), BarAt(rows, 0.75 * total), BarAt(rows, 0.9 * total), lead, offTime / n,
              offNodes / n,
              lefts == 0 ? "-" : (std::to_string(leftError / static_cast<double>(lefts)).substr(0, 4)).c_str(),
              LeftRatioAt(rows, 0.25 * total, total).c_str(), LeftRatioAt(rows, 0.5 * total, total).c_str(),
              allNodes);
  std::fflush(stdout);
}

}  // namespace
}  // namespace wayfind

int main(int argc, char** argv) {
  int runs = 3;
  bool trace = false;
  const char* only = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--trace") == 0) {
      trace = true;
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--trace] [--only NAME]\n", argv[0]);
      return 2;
    }
  }
  wayfind::PreparedWorld world;
  world.Load(WAYFIND_SAMPLE_WORLD);
  if (world.m_catalogue.m_nTotal == 0) {
    std::fprintf(stderr, "cannot load %s\n", WAYFIND_SAMPLE_WORLD);
    return 1;
  }
  for (const wayfind::Case& c : wayfind::kCases) {
    if (only != nullptr && std::strstr(c.m_szName, only) == nullptr) continue;
    for (int r = 0; r < runs; ++r) wayfind::RunCase(world, c, trace);
  }
  return 0;
}
