// Shortest Route Only on large worlds, and loading and listing a file the
// size of the largest ones players keep (about 200 MB, generated here and
// never stored in the repository).
//
// BM_ShortestRoute: the whole search of a shortest route (waypoint set-up
// and the backwards search) on the generated world of `rows` rows, a
// quarter of them portals, with and without the towns as waypoints.
// BM_LoadAndList: a generated file of `rows` rows loaded from disk,
// prepared and listed; the counter "heap_per_row" is the heap the loaded
// and prepared catalogue holds, divided by its rows.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchWorld.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Geometry.h"
#include "catalogue/Labels.h"
#include "results/Queries.h"
#include "search/Search.h"

namespace wayfind {
namespace {

// `rows` rows: a quarter portals with exits anywhere on the map, a tenth
// towns, the rest dungeons. The search runs between the towns farthest west
// and farthest east, so that portals shorten the walk.
std::string PortalWorld(int rows) {
  std::mt19937 rng(20261222);
  std::string text = "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n";
  for (int i = 0; i < rows; ++i) {
    const std::string at = Coord(rng, 'N', 'S') + "," + Coord(rng, 'E', 'W');
    if (i % 4 == 0) {
      text += "Portal " + std::to_string(i) + ",Far Side," + at + "," + Coord(rng, 'N', 'S') + "," +
              Coord(rng, 'E', 'W') + ",,\n";
    } else if (i % 10 == 1) {
      text += "Town " + std::to_string(i) + ",TownA," + at + ",,,,\n";
    } else {
      text += "Cave " + std::to_string(i) + ",Dungeon," + at + ",,,,\n";
    }
  }
  return text;
}

void BM_ShortestRoute(benchmark::State& state) {
  CCatalogue catalogue;
  catalogue.LoadLocationsFromBytes(PortalWorld(static_cast<int>(state.range(0))));
  PrepareCatalogue(catalogue);
  LocIdx west = catalogue.m_aTownIdx.front(), east = west;
  for (const LocIdx t : catalogue.m_aTownIdx) {
    const double lon = OwnPoint(catalogue.m_aLocations[t]).lon;
    if (lon < OwnPoint(catalogue.m_aLocations[west]).lon) west = t;
    if (lon > OwnPoint(catalogue.m_aLocations[east]).lon) east = t;
  }
  SearchRequest request;
  request.m_source = PlaceChoice::Picked(west);
  request.m_destination = PlaceChoice::Picked(east);
  request.m_options.m_bQuickSearch = true;
  request.m_options.m_bUseTowns = state.range(1) != 0;
  QuietHost host;
  const std::atomic<bool> cancel{false};
  std::size_t stops = 0;
  for (auto _ : state) {
    const SearchResult result = FindRoutes(catalogue, request, host, cancel);
    // The shortest route is the last in result order.
    stops = result.m_aRoutes.empty() ? 0 : result.m_aRoutes.Stops(result.m_aRoutes.size() - 1).size();
    benchmark::DoNotOptimize(stops);
  }
  state.counters["portals"] = static_cast<double>(catalogue.PortalCount());
  state.counters["stops"] = static_cast<double>(stops);
}
BENCHMARK(BM_ShortestRoute)
    ->ArgNames({"rows", "towns"})
    ->Args({10400, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// Heap in use: the small blocks and the large ones mapped on their own.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_LoadAndList(benchmark::State& state) {
  const auto rows = static_cast<int>(state.range(0));
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("wayfind-bench-" + std::to_string(rows) + ".csv");
  {
    std::ofstream(path, std::ios::binary) << GenerateWorld(rows, 20261222);
  }
  double perRow = 0;
  std::size_t listed = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    CCatalogue catalogue;
    catalogue.LoadLocations(path.string());
    const PickerSet pickers = PrepareCatalogue(catalogue);
    perRow = static_cast<double>(HeapInUse() - before) / rows;
    const CResultTable table = ListLocations(catalogue, Listing::Portals);
    listed = table.m_aRows.size();
    benchmark::DoNotOptimize(pickers);
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["heap_per_row"] = perRow;
  state.counters["listed"] = static_cast<double>(listed);
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadAndList)
    ->ArgName("rows")
    ->Arg(450000)
    ->Arg(4500000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace wayfind

BENCHMARK_MAIN();
