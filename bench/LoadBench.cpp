// Start-up cost on a large world: loading, deriving and labelling a
// generated 100,000-row locations file held in memory.

#include <benchmark/benchmark.h>

#include <string>

#include "BenchWorld.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"

namespace wayfind {
namespace {

void BM_LoadDeriveLabel(benchmark::State& state) {
  const std::string world = GenerateWorld(static_cast<int>(state.range(0)), 20261222, state.range(1) != 0);
  for (auto _ : state) {
    CCatalogue catalogue;
    catalogue.LoadLocationsFromBytes(world);
    PickerSet pickers = PrepareCatalogue(catalogue);
    benchmark::DoNotOptimize(pickers);
    benchmark::DoNotOptimize(catalogue.m_aLocations.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadDeriveLabel)
    ->ArgNames({"rows", "outlier"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
}  // namespace wayfind

BENCHMARK_MAIN();
