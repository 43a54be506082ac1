// Nearest by travel on the generated 100,000-row world: the five nearest
// of a kind from a town, and the forward search run to the end.

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "BenchWorld.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"
#include "results/Queries.h"
#include "search/Nearest.h"

namespace wayfind {
namespace {

struct LargeWorld {
  CCatalogue m_catalogue;
  LargeWorld() {
    m_catalogue.LoadLocationsFromBytes(GenerateWorld(100000, 20261222));
    PrepareCatalogue(m_catalogue);
  }
};

const LargeWorld& World() {
  static const LargeWorld world;
  return world;
}

// Arguments: the kind, the count, Use Towns, both recalls.
void BM_Nearest(benchmark::State& state) {
  const CCatalogue& catalogue = World().m_catalogue;
  const auto kind = static_cast<Listing>(state.range(0));
  const std::vector<LocIdx> candidates = ListedEntries(catalogue, kind);
  SearchRequest request;
  request.m_source = PlaceChoice::Picked(catalogue.m_aTownIdx[catalogue.m_aTownIdx.size() / 2]);
  request.m_options.m_bUseTowns = state.range(2) != 0;
  if (state.range(3) != 0) {
    request.m_options.m_bUseTiedLifestone = request.m_options.m_bUseTiedPortal = true;
    request.m_nTiedLifestone = catalogue.m_aLifestoneIdx.front();
    request.m_nTiedPortal = catalogue.m_aPortalIdx.back();
  }
  QuietHost host;
  std::size_t routes = 0;
  for (auto _ : state) {
    const SearchResult result =
        FindNearest(catalogue, request, candidates, static_cast<std::size_t>(state.range(1)), host);
    routes = result.m_aRoutes.size();
    benchmark::DoNotOptimize(routes);
  }
  state.counters["routes"] = static_cast<double>(routes);
}
BENCHMARK(BM_Nearest)
    ->ArgNames({"kind", "count", "towns", "recalls"})
    ->Args({int(Listing::Lifestones), 5, 0, 0})
    ->Args({int(Listing::MeetingHalls), 5, 1, 1})
    ->Args({int(Listing::Portals), 5, 1, 0})
    ->Args({int(Listing::Towns), 100000, 1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wayfind

BENCHMARK_MAIN();
