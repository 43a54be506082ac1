// Route search on a generated world of about 400 rows (150 portals, 40
// towns): the real engine on one thread and on every core, against the
// plain reference, for loose and tight cutoffs with and without towns.
// Counters: search-tree nodes and stored routes per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "BenchWorld.h"
#include "catalogue/CText.h"
#include "catalogue/PreparedWorld.h"
#include "ReferenceSearch.h"
#include "search/Enumerate.h"
#include "search/MemoryLimits.h"
#include "search/RouteStore.h"
#include "search/Search.h"
#include "search/WaypointGraph.h"

namespace wayfind {
namespace {


std::string Coord(std::mt19937_64& rng, bool lat) {
  const double v = static_cast<double>(static_cast<int>(rng() % 1601) - 800) / 10.0;
  const char letter = lat ? (v < 0 ? 'S' : 'N') : (v < 0 ? 'W' : 'E');
  return CFormat("%.1f%c", v < 0 ? -v : v, letter);
}

// 40 towns, 150 portals (most to towns, some to named far places with
// their own exits), 30 lifestones and 180 other landmarks.
struct BenchWorld : PreparedWorld {
  BenchWorld() {
    std::mt19937_64 rng(20261222);
    std::string csv = "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n";
    static const char* const kHeritage[] = {"TownA", "TownG", "TownS"};
    for (int t = 0; t < 40; ++t) {
      csv += "Town" + std::to_string(t) + "," + kHeritage[t % 3] + "," + Coord(rng, true) + "," + Coord(rng, false) + ",,,,\n";
    }
    for (int p = 0; p < 150; ++p) {
      const bool toTown = rng() % 10 < 7;
      const std::string dest = toTown ? "Town" + std::to_string(rng() % 40) : "Far" + std::to_string(rng() % 60);
      const std::string exit = toTown ? std::string(",") : Coord(rng, true) + "," + Coord(rng, false);
      csv += "Gate" + std::to_string(p) + "," + dest + "," + Coord(rng, true) + "," + Coord(rng, false) + "," + exit + ",,\n";
    }
    for (int l = 0; l < 30; ++l) csv += "Lifestone,," + Coord(rng, true) + "," + Coord(rng, false) + ",,,,\n";
    for (int o = 0; o < 180; ++o) {
      csv += "Ruin" + std::to_string(o) + ",Dungeon," + Coord(rng, true) + "," + Coord(rng, false) + ",,,,\n";
    }
    LoadFromBytes(csv);
  }
};

const BenchWorld& World() {
  static const BenchWorld world;
  return world;
}

struct Case {
  LocIdx m_nFrom;
  LocIdx m_nTo;
  double m_dfCutOff;
  bool m_bTowns;
};

// Source/destination pairs among the towns and landmarks, tight and loose
// cutoffs, with and without towns as waypoints.
constexpr Case kCases[] = {
    {5, 17, 135.0, false},  // tight: a thousand routes
    {5, 17, 180.0, false},  // loose: tens of thousands
    {0, 1, 190.0, false},   // loose
    {12, 30, 50.0, true},   // towns, tight
    {12, 30, 90.0, true},   // towns: two million routes
    {7, 300, 100.0, true},  // towns, loose: eighteen million routes
};

SearchRequest Request(const Case& c, unsigned threads) {
  SearchRequest r;
  r.m_source = PlaceChoice::Picked(c.m_nFrom);
  r.m_destination = PlaceChoice::Picked(c.m_nTo);
  r.m_options.m_bQuickSearch = false;
  r.m_options.m_bUseTowns = c.m_bTowns;
  r.m_options.m_dfCutOff = c.m_dfCutOff;
  r.m_options.m_nThreads = threads;
  return r;
}

void Label(benchmark::State& state, const Case& c) {
  state.SetLabel(CFormat("#%u->#%u cutoff %.0f%s", c.m_nFrom, c.m_nTo, c.m_dfCutOff, c.m_bTowns ? " towns" : ""));
}

// The counters of a case's searches: nodes and stored routes per second,
// routes per search, and the case as the label.
void Count(benchmark::State& state, const Case& c, std::uint64_t nodes, std::uint64_t routes) {
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  state.counters["routes/s"] = benchmark::Counter(static_cast<double>(routes), benchmark::Counter::kIsRate);
  state.counters["routes"] = static_cast<double>(routes) / static_cast<double>(state.iterations());
  Label(state, c);
}

void Engine(benchmark::State& state, unsigned threads) {
  const Case& c = kCases[state.range(0)];
  const SearchRequest request = Request(c, threads);
  QuietHost host;
  const std::atomic<bool> cancel{false};
  std::uint64_t nodes = 0, routes = 0;
  double returned = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const SearchResult result = FindRoutes(World().m_catalogue, request, host, cancel);
    returned += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    nodes += result.m_nNodes;
    routes += result.m_aRoutes.size();
    const std::size_t found = result.m_aRoutes.size();
    benchmark::DoNotOptimize(found);
  }
  Count(state, c, nodes, routes);
  // Until the search returns with route 1 at hand; the rest of the result
  // order is sorted in the background, and the time above waits for it.
  state.counters["returned ms"] = returned / static_cast<double>(state.iterations());
}

void BM_EngineOneThread(benchmark::State& state) { Engine(state, 1); }
void BM_EngineAllCores(benchmark::State& state) { Engine(state, 0); }

class NoProgress final : public engine::IProgressSink {
 public:
  bool Due() override { return false; }
  void Report(std::uint64_t, double, std::uint64_t) override {}
};

// What the whole process spent, on every thread: CPU time in user and
// system mode, page faults, and the times a thread waited (voluntary
// switches) or was put aside. Against one thread, the CPU time of a
// search on many shows what its threads cost beyond the work itself,
// and unlike its wall time it holds on a machine others load too.
struct ProcessUsage {
  double m_dfUserMs = 0.0;
  double m_dfSystemMs = 0.0;
  double m_dfFaults = 0.0;
  double m_dfWaits = 0.0;
  double m_dfPreempted = 0.0;
  int m_nCount = 0;

  static double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }
  static ProcessUsage Now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {Ms(u.ru_utime), Ms(u.ru_stime), static_cast<double>(u.ru_minflt + u.ru_majflt),
            static_cast<double>(u.ru_nvcsw), static_cast<double>(u.ru_nivcsw)};
  }
  void Add(const ProcessUsage& now, const ProcessUsage& before) {
    m_dfUserMs += now.m_dfUserMs - before.m_dfUserMs;
    m_dfSystemMs += now.m_dfSystemMs - before.m_dfSystemMs;
    m_dfFaults += now.m_dfFaults - before.m_dfFaults;
    m_dfWaits += now.m_dfWaits - before.m_dfWaits;
    m_dfPreempted += now.m_dfPreempted - before.m_dfPreempted;
    ++m_nCount;
  }
  // Per search; `wallMs` the searches' wall time, so that CPU time
  // against it gives the cores kept busy on average.
  void Show(benchmark::State& state, double wallMs) const {
    const double n = std::max(1, m_nCount);
    state.counters["cpu ms"] = (m_dfUserMs + m_dfSystemMs) / n;
    state.counters["sys ms"] = m_dfSystemMs / n;
    state.counters["faults"] = m_dfFaults / n;
    state.counters["waits"] = m_dfWaits / n;
    state.counters["preempted"] = m_dfPreempted / n;
    if (wallMs > 0.0) state.counters["cores busy"] = (m_dfUserMs + m_dfSystemMs) / wallMs;
  }
};

// The enumeration alone: the search tree and the storing of its routes,
// without the legs and bounds built before it or the result order after
// it. Its waypoints are those the whole search uses.
void Enumeration(benchmark::State& state, unsigned threads) {
  const Case& c = kCases[state.range(0)];
  const CCatalogue& catalogue = World().m_catalogue;
  std::vector<LocIdx> nodes = catalogue.m_aPortalIdx;
  if (c.m_bTowns) nodes.insert(nodes.end(), catalogue.m_aTownIdx.begin(), catalogue.m_aTownIdx.end());
  for (const LocIdx end : {c.m_nFrom, c.m_nTo}) {
    if (std::find(nodes.begin(), nodes.end(), end) == nodes.end()) nodes.push_back(end);
  }
  engine::EngineOptions options;
  options.m_nThreads = threads;
  options.m_nMaxRouteBytes = DefaultSearchBudget();
  NoProgress sink;
  const std::atomic<bool> cancel{false};
  std::uint64_t treeNodes = 0, routes = 0;
  ProcessUsage used;
  double wallMs = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    const engine::WaypointGraph graph(CLocationView(catalogue), nodes, c.m_nFrom, c.m_nTo, c.m_dfCutOff, true);
    const ProcessUsage before = ProcessUsage::Now();
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    engine::EngineOutcome outcome = engine::Enumerate(graph, options, sink, cancel);
    state.PauseTiming();
    wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    used.Add(ProcessUsage::Now(), before);
    treeNodes += outcome.m_nNodes;
    routes += outcome.m_nFound;
    // Dropped as a search's result is, so that the next one fills the same memory.
    { const CRouteOrder dropped = CRouteOrder::Sort(std::move(outcome.m_aChunks), 1); }
    state.ResumeTiming();
  }
  Count(state, c, treeNodes, routes);
  used.Show(state, wallMs);
}

void BM_EnumerationOneThread(benchmark::State& state) { Enumeration(state, 1); }
void BM_EnumerationAllCores(benchmark::State& state) { Enumeration(state, std::thread::hardware_concurrency()); }
void BM_EnumerationThreads(benchmark::State& state) { Enumeration(state, static_cast<unsigned>(state.range(1))); }

void BM_Reference(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const SearchRequest request = Request(c, 1);
  QuietHost host;
  const std::atomic<bool> cancel{false};
  std::uint64_t routes = 0;
  for (auto _ : state) {
    const SearchResult result = reference::FindRoutes(World().m_catalogue, request, host, cancel);
    routes += result.m_aRoutes.size();
  }
  state.counters["routes/s"] = benchmark::Counter(static_cast<double>(routes), benchmark::Counter::kIsRate);
  Label(state, c);
}

// Presses Stop a while into the search, from the host's count update.
class StoppingHost final : public ISearchHost {
 public:
  StoppingHost(std::atomic<bool>& cancel, std::chrono::milliseconds after) : m_after(after), m_cancel(cancel) {}
  void ShowMessage(const std::string&) override {}
  void SetProgress(int) override { Check(); }
  void SetCountText(const std::string&) override { Check(); }
  std::chrono::steady_clock::time_point m_start, m_stopped;

 private:
  void Check() {
    const auto now = std::chrono::steady_clock::now();
    if (!m_cancel.load() && now - m_start > m_after) {
      m_stopped = now;
      m_cancel.store(true);
    }
  }
  const std::chrono::milliseconds m_after;
  std::atomic<bool>& m_cancel;
};

// From Stop to FindRoutes returning, the result order of the routes found
// so far included, on the largest case.
void StopLatency(benchmark::State& state, unsigned threads, std::chrono::milliseconds after) {
  const SearchRequest request = Request(kCases[5], threads);
  std::uint64_t routes = 0;
  for (auto _ : state) {
    std::atomic<bool> cancel{false};
    StoppingHost host(cancel, after);
    host.m_start = std::chrono::steady_clock::now();
    const SearchResult result = FindRoutes(World().m_catalogue, request, host, cancel);
    const auto end = std::chrono::steady_clock::now();
    if (!cancel.load()) {
      state.SkipWithError("the search ended before Stop");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - host.m_stopped).count());
    routes += result.m_aRoutes.size();
  }
  state.counters["routes kept"] = static_cast<double>(routes) / static_cast<double>(state.iterations());
}

// Stop a while into the enumeration: the search takes about two seconds
// on one thread and a few hundred milliseconds on all cores.
void BM_StopLatencyOneThread(benchmark::State& state) { StopLatency(state, 1, std::chrono::milliseconds(300)); }
void BM_StopLatencyAllCores(benchmark::State& state) { StopLatency(state, 0, std::chrono::milliseconds(100)); }
BENCHMARK(BM_StopLatencyOneThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StopLatencyAllCores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The result order alone: 18 million routes of one stop each, their
// distances spread as a dense search's are (many more long ones than
// short ones, every double distinct), sorted on one thread and on all.
void ResultOrder(benchmark::State& state, unsigned threads) {
  static const std::vector<CRouteList> blocks = [] {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<CRouteList> made(30);
    for (std::size_t r = 0; r < 18'000'000; ++r) {
      const LocIdx stop = static_cast<LocIdx>(r);
      made[r / 600'000].Add(std::max(30.0, 100.0 * std::pow(unit(rng), 1.0 / 8)), std::span<const LocIdx>(&stop, 1));
    }
    return made;
  }();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<CRouteList> copy = blocks;
    state.ResumeTiming();
    CRouteOrder order = CRouteOrder::Sort(std::move(copy), threads);
    // Any route but the shortest waits for the sort.
    benchmark::DoNotOptimize(order.Distance(0));
    state.PauseTiming();
    { const CRouteOrder dropped = std::move(order); }
    // No search follows to take the dropped memory: each sort starts afresh.
    CRouteOrder::ReleaseSpares();
    state.ResumeTiming();
  }
}

void BM_ResultOrderOneThread(benchmark::State& state) { ResultOrder(state, 1); }
void BM_ResultOrderAllCores(benchmark::State& state) { ResultOrder(state, std::thread::hardware_concurrency()); }
BENCHMARK(BM_ResultOrderOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResultOrderAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kCaseCount = static_cast<int>(sizeof(kCases) / sizeof(kCases[0]));

BENCHMARK(BM_EngineOneThread)->DenseRange(0, kCaseCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineAllCores)->DenseRange(0, kCaseCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnumerationOneThread)->DenseRange(0, kCaseCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnumerationAllCores)->DenseRange(0, kCaseCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnumerationThreads)->ArgsProduct({{4}, {2, 4, 8, 12, 15}})->Unit(benchmark::kMillisecond)->UseRealTime();
// The reference only where it finishes in seconds (the tight cutoffs).
BENCHMARK(BM_Reference)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

// Jump costs and Jump Choices on one thread: the least-cost shortest route
// (jump cost 5, recall cost 2, both recalls) and the jump front, on this
// world with towns and on the generated 100,000-row world (about 25,000
// portals; with towns about 35,000 waypoints). Arguments: the world (0 this
// one, 1 the large one), Jump Choices.
const PreparedWorld& LargeWorld() {
  static const PreparedWorld world = PreparedWorld::FromBytes(GenerateWorld(100000, 20261222));
  return world;
}

void BM_JumpCosts(benchmark::State& state) {
  const PreparedWorld& world = state.range(0) == 0 ? World() : LargeWorld();
  const CCatalogue& c = world.m_catalogue;
  SearchRequest request;
  request.m_source = PlaceChoice::Picked(c.m_aTownIdx[c.m_aTownIdx.size() / 3]);
  request.m_destination = PlaceChoice::Picked(c.m_aTownIdx[2 * c.m_aTownIdx.size() / 3]);
  request.m_options.m_bUseTowns = true;
  request.m_options.m_bQuickSearch = true;
  request.m_options.m_bJumpChoices = state.range(1) != 0;
  request.m_options.m_nThreads = 1;
  request.m_options.m_bUseTiedLifestone = request.m_options.m_bUseTiedPortal = true;
  request.m_nTiedLifestone = c.m_aLifestoneIdx.front();
  request.m_nTiedPortal = c.m_aPortalIdx.back();
  request.m_travel.m_dfJumpCost = 5.0;
  request.m_travel.m_dfRecallCost = 2.0;
  QuietHost host;
  const std::atomic<bool> cancel{false};
  std::size_t routes = 0;
  for (auto _ : state) {
    const SearchResult result = FindRoutes(c, request, host, cancel);
    routes = result.m_aRoutes.size();
    benchmark::DoNotOptimize(routes);
  }
  state.counters["routes"] = static_cast<double>(routes);
  state.SetLabel(state.range(0) == 0 ? "search world, towns" : "100,000 rows, towns");
}
BENCHMARK(BM_JumpCosts)
    ->ArgNames({"large", "choices"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_JumpCosts)
    ->ArgNames({"large", "choices"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
}  // namespace wayfind

BENCHMARK_MAIN();
