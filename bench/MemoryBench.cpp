// Memory of the route search on the sample world: bytes per stored route
// of the dense searches (all routes from #0 to #5 through towns), and the
// memory budget and the route limit: time, routes kept and peak resident
// memory against the budget.
//
// Each search runs in a child process; its peak memory is the child's
// high-water mark (Linux: /proc/self/status), less what it held at the start.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "catalogue/PreparedWorld.h"
#include "search/Search.h"

namespace wayfind {
namespace {

const PreparedWorld& SampleWorld() {
  static const PreparedWorld world = [] {
    PreparedWorld w;
    w.Load(WAYFIND_SAMPLE_WORLD);
    return w;
  }();
  return world;
}

class QuietHost final : public ISearchHost {
 public:
  void ShowMessage(const std::string&) override {}
  void SetProgress(int) override {}
  void SetCountText(const std::string&) override {}
};

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) * 1024.0;
  }
  return 0.0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

SearchRequest Dense(double cutoff) {
  SearchRequest r;
  r.m_source = PlaceChoice::Picked(0);
  r.m_destination = PlaceChoice::Picked(5);
  r.m_options.m_bQuickSearch = false;
  r.m_options.m_bUseTowns = true;
  r.m_options.m_dfCutOff = cutoff;
  return r;
}

struct Figures {
  double m_dfSeconds = 0, m_dfKept = 0, m_dfFound = 0, m_dfPeak = 0;
  double m_dfStopSeconds = 0;  //!< from Stop to the search's return
};

// Presses Stop `after` into the search, from a thread of its own.
class Stopper {
 public:
  Stopper(std::atomic<bool>& cancel, std::chrono::milliseconds after)
      : m_thread([this, &cancel, after] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (m_done.wait_for(lock, after, [this] { return m_bEnded; })) return;
          m_stopped = std::chrono::steady_clock::now();
          cancel.store(true);
        }) {}
  ~Stopper() { End(); }
  void End() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_bEnded = true;
    }
    m_done.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }
  std::chrono::steady_clock::time_point m_stopped{};

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_bEnded = false;
  std::thread m_thread;
};

// One search in a child process of its own, so that its memory is fresh
// and its peak its own: its time, routes found and kept, and its peak
// memory above what the process held before it. The parent never
// searches, so the child starts with no search threads to lose.
Figures SearchInChild(const SearchRequest& request, std::chrono::milliseconds stopAfter = {}) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    QuietHost host;
    std::atomic<bool> cancel{false};
    Figures f;
    const double before = StatusBytes("VmRSS");
    ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    std::optional<Stopper> stopper;
    if (stopAfter.count() != 0) stopper.emplace(cancel, stopAfter);
    const SearchResult result = FindRoutes(SampleWorld().m_catalogue, request, host, cancel);
    const auto returned = std::chrono::steady_clock::now();
    if (stopper) {
      stopper->End();
      if (cancel.load()) f.m_dfStopSeconds = std::chrono::duration<double>(returned - stopper->m_stopped).count();
    }
    // The whole order: what a window showing the list holds.
    benchmark::DoNotOptimize(result.m_aRoutes.Distance(0));
    f.m_dfSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.m_dfKept = static_cast<double>(result.m_aRoutes.size());
    f.m_dfFound = static_cast<double>(result.m_nFound);
    f.m_dfPeak = StatusBytes("VmHWM") - before;
    if (write(pipeEnds[1], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) _exit(1);
    _exit(0);
  }
  close(pipeEnds[1]);
  Figures f;
  if (read(pipeEnds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) f = {};
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return f;
}

void Measure(benchmark::State& state, const SearchRequest& request) {
  SampleWorld();
  Figures sum;
  for (auto _ : state) {
    const Figures f = SearchInChild(request);
    state.SetIterationTime(f.m_dfSeconds);
    sum.m_dfKept += f.m_dfKept;
    sum.m_dfFound += f.m_dfFound;
    sum.m_dfPeak = std::max(sum.m_dfPeak, f.m_dfPeak);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["kept"] = sum.m_dfKept / n;
  state.counters["found"] = sum.m_dfFound / n;
  state.counters["peak MB"] = sum.m_dfPeak / 1e6;
  state.counters["bytes/route"] = sum.m_dfPeak / (sum.m_dfKept / n);
  if (request.m_options.m_nMaxRouteBytes != 0) {
    state.counters["peak/budget"] = sum.m_dfPeak / static_cast<double>(request.m_options.m_nMaxRouteBytes);
  }
}

// Bytes per stored route: every route within cutoff 22, 24 and 26 kept.
void BM_BytesPerRoute(benchmark::State& state) {
  SearchRequest request = Dense(static_cast<double>(state.range(0)));
  request.m_options.m_nMaxRouteBytes = std::size_t{12} << 30;
  Measure(state, request);
}
BENCHMARK(BM_BytesPerRoute)->Arg(22)->Arg(24)->Arg(26)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Cutoff 26 (64 million routes) under a budget of 0 (none that is
// reached), 1 GB and 256 MB; argument in MB.
void BM_Budget(benchmark::State& state) {
  SearchRequest request = Dense(26);
  request.m_options.m_nMaxRouteBytes = state.range(0) == 0 ? std::size_t{12} << 30 : std::size_t(state.range(0)) * 1000000;
  Measure(state, request);
}
BENCHMARK(BM_Budget)->Arg(0)->Arg(1000)->Arg(256)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Cutoff 30 (billions of routes), the K shortest kept.
void BM_MaxRoutes(benchmark::State& state) {
  SearchRequest request = Dense(30);
  request.m_options.m_nMaxRoutes = static_cast<std::uint64_t>(state.range(0));
  Measure(state, request);
}
// Stop while the budget is being held: cutoff 30 under 1 GB, Stop 2 s in,
// when trims come one after the other; the time from Stop to the return.
void BM_StopUnderBudget(benchmark::State& state) {
  SearchRequest request = Dense(30);
  request.m_options.m_nMaxRouteBytes = 1000000000;
  SampleWorld();
  double kept = 0;
  for (auto _ : state) {
    const Figures f = SearchInChild(request, std::chrono::milliseconds(state.range(0)));
    if (f.m_dfStopSeconds == 0) {
      state.SkipWithError("the search ended before Stop");
      break;
    }
    state.SetIterationTime(f.m_dfStopSeconds);
    kept += f.m_dfKept;
  }
  state.counters["kept"] = kept / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StopUnderBudget)->Arg(1000)->Arg(2000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

BENCHMARK(BM_MaxRoutes)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace wayfind

BENCHMARK_MAIN();
