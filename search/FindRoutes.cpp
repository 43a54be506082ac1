#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <numeric>
#include <thread>

#include "CText.h"
#include "Engine.h"
#include "Geometry.h"
#include "Labels.h"
#include "Queries.h"
#include "Search.h"

namespace wayfind {

void CRouteList::Add(double distance, std::span<const LocIdx> stops) {
  // Routes are short: element by element beats a library copy call.
  for (const LocIdx stop : stops) m_aStops.push_back(stop);
  m_aStart.push_back(m_aStops.size());
  m_aDistance.push_back(distance);
}

void CRouteList::Clear() {
  m_aDistance.clear();
  m_aStart.assign(1, 0);
  m_aStops.clear();
}

std::size_t CRouteList::ElementOf(long long number) const {
  if (number < 1 || static_cast<unsigned long long>(number) > size()) return SIZE_MAX;
  return size() - static_cast<std::size_t>(number);
}

namespace {

using Clock = std::chrono::steady_clock;

// Interface updates while a search runs: a few dozen a second at most.
constexpr auto kUpdateInterval = std::chrono::milliseconds(40);

std::string CountText(std::uint64_t routes) {
  const int n = routes > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(routes);
  return CFormat("%d Route%s Found", n, n > 1 ? "s" : "");
}

// Progress bar position of a done fraction of the search tree. The
// fraction is a sum of shares 1/(N(N-1)...), never N! itself, so it stays
// finite for any number of waypoints.
int ProgressPosition(double fraction) {
  if (!std::isfinite(fraction) || fraction <= 0) return 0;
  if (fraction >= 1) return 100;
  return static_cast<int>(fraction * 100.0);
}

// Shows the running search on the host, throttled.
class ProgressReporter final : public engine::IProgressSink {
 public:
  ProgressReporter(ISearchHost& host, std::uint64_t baseRoutes) : m_host(host), m_nBase(baseRoutes) {}

  void Report(double doneFraction, std::uint64_t found) override {
    const Clock::time_point now = Clock::now();
    if (now - m_last < kUpdateInterval) return;
    m_last = now;
    const int position = std::max(m_nPosition, ProgressPosition(doneFraction));
    if (position != m_nPosition) {
      m_nPosition = position;
      m_host.SetProgress(position);
    }
    if (found != m_nShownFound) {
      m_nShownFound = found;
      m_host.SetCountText(CountText(m_nBase + found));
    }
  }

  int Position() const { return m_nPosition; }

  // The update that every search step ends with: shown at once.
  void Now(int position, std::uint64_t routes) {
    m_last = Clock::now();
    m_nPosition = position;
    m_host.SetProgress(position);
    m_host.SetCountText(CountText(routes));
  }

 private:
  ISearchHost& m_host;
  std::uint64_t m_nBase;
  Clock::time_point m_last{};
  int m_nPosition = 0;
  std::uint64_t m_nShownFound = 0;
};

// The routes of one search in found order: the direct route (and the
// shortest route) first, then the enumerated ones chunk by chunk.
struct FoundRoutes {
  std::vector<CRouteList> m_aChunks{1};

  std::size_t size() const {
    std::size_t n = 0;
    for (const CRouteList& chunk : m_aChunks) n += chunk.size();
    return n;
  }
};

// Sort key of a distance: unsigned order equals numeric order, NaN last.
std::uint64_t DistanceKey(double d) {
  if (std::isnan(d)) return UINT64_MAX;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// One route in the sort: its distance, and its chunk and where its stops
// lie there (both increase in found order, so they also break ties).
struct Keyed {
  double m_dfDistance;
  std::uint64_t m_nStart;
  std::uint32_t m_nChunk;
  std::uint32_t m_nStops;
};

bool KeyLess(const Keyed& a, const Keyed& b) { return DistanceKey(a.m_dfDistance) < DistanceKey(b.m_dfDistance); }

// Sorts by distance key, equal keys keeping their order: a least-
// significant-digit radix sort in 11-bit digits (the buckets' write
// positions stay within the caches), skipping digits all keys share.
// `scratch` is as long as `items`.
void SortStable(std::span<Keyed> items, std::span<Keyed> scratch) {
  constexpr std::size_t kSmall = 1 << 15;
  if (items.size() < kSmall) {
    std::stable_sort(items.begin(), items.end(), KeyLess);
    return;
  }
  constexpr int kBits = 11;
  constexpr std::uint64_t kMask = (1 << kBits) - 1;
  std::vector<std::size_t> count(std::size_t{1} << kBits);
  std::span<Keyed> from = items, to = scratch;
  for (int shift = 0; shift < 64; shift += kBits) {
    std::fill(count.begin(), count.end(), 0);
    for (const Keyed& k : from) ++count[(DistanceKey(k.m_dfDistance) >> shift) & kMask];
    if (count[(DistanceKey(from[0].m_dfDistance) >> shift) & kMask] == from.size()) continue;
    std::size_t sum = 0;
    for (std::size_t& c : count) {
      const std::size_t here = c;
      c = sum;
      sum += here;
    }
    for (const Keyed& k : from) to[count[(DistanceKey(k.m_dfDistance) >> shift) & kMask]++] = k;
    std::swap(from, to);
  }
  if (from.data() != items.data()) std::copy(from.begin(), from.end(), items.begin());
}

// The same on several threads: runs sorted side by side, then merged
// pairwise (a merge takes the earlier run first among equal keys).
void SortStable(std::vector<Keyed>& items, unsigned threads) {
  const std::size_t n = items.size();
  std::vector<Keyed> scratch;
  engine::SizeOnLargePages(scratch, n);
  const std::size_t runs = n < (std::size_t{1} << 20) ? 1 : std::max(1u, threads);
  std::vector<std::size_t> bound(runs + 1);
  for (std::size_t r = 0; r <= runs; ++r) bound[r] = n * r / runs;
  {
    std::vector<std::jthread> workers;
    for (std::size_t r = 0; r < runs; ++r) {
      const std::span<Keyed> part(items.data() + bound[r], bound[r + 1] - bound[r]);
      const std::span<Keyed> spare(scratch.data() + bound[r], part.size());
      if (runs == 1) {
        SortStable(part, spare);
      } else {
        workers.emplace_back([part, spare] { SortStable(part, spare); });
      }
    }
  }
  for (std::size_t width = 1; width < runs; width *= 2) {
    {
      std::vector<std::jthread> workers;
      for (std::size_t r = 0; r < runs; r += 2 * width) {
        const std::size_t lo = bound[r], mid = bound[std::min(r + width, runs)], hi = bound[std::min(r + 2 * width, runs)];
        workers.emplace_back([&, lo, mid, hi] {
          std::merge(items.begin() + lo, items.begin() + mid, items.begin() + mid, items.begin() + hi,
                     scratch.begin() + lo, KeyLess);
        });
      }
    }
    items.swap(scratch);
  }
}

// Result order: descending distance, NaN as the longest, and among equal
// distances the route found later first. That is ascending (distance,
// found order) read backwards.
CRouteList ResultOrder(const FoundRoutes& found, unsigned threads) {
  std::size_t n = 0, stopCount = 0;
  for (const CRouteList& chunk : found.m_aChunks) {
    n += chunk.size();
    stopCount += chunk.m_aStops.size();
  }
  std::vector<Keyed> items;
  items.reserve(n);
  engine::AdviseLargePages(items.data(), n * sizeof(Keyed));
  // Chunks come in found order, and so do their routes.
  for (std::uint32_t c = 0; c < found.m_aChunks.size(); ++c) {
    const CRouteList& chunk = found.m_aChunks[c];
    for (std::size_t r = 0; r < chunk.size(); ++r) {
      const std::uint64_t begin = chunk.m_aStart[r];
      items.push_back(Keyed{chunk.m_aDistance[r], begin, c, static_cast<std::uint32_t>(chunk.m_aStart[r + 1] - begin)});
    }
  }
  SortStable(items, threads);
  CRouteList sorted;
  engine::SizeOnLargePages(sorted.m_aDistance, n);
  engine::SizeOnLargePages(sorted.m_aStart, n + 1);
  engine::SizeOnLargePages(sorted.m_aStops, stopCount);
  for (std::size_t i = 0; i < n; ++i) {
    const Keyed& k = items[n - 1 - i];
    sorted.m_aStart[i + 1] = sorted.m_aStart[i] + k.m_nStops;
    sorted.m_aDistance[i] = k.m_dfDistance;
  }
  auto stopsOf = [&](const Keyed& k) { return found.m_aChunks[k.m_nChunk].m_aStops.data() + k.m_nStart; };
  // The stops are gathered from all over memory: on several threads for
  // many routes, each fetching a few routes ahead.
  auto gather = [&](std::size_t from, std::size_t to) {
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = from; i < to; ++i) {
      if (i + kAhead < to) __builtin_prefetch(stopsOf(items[n - 1 - i - kAhead]));
      const Keyed& k = items[n - 1 - i];
      const LocIdx* stops = stopsOf(k);
      LocIdx* copy = sorted.m_aStops.data() + sorted.m_aStart[i];
      for (std::uint32_t j = 0; j < k.m_nStops; ++j) copy[j] = stops[j];
    }
  };
  const std::size_t parts = n < (std::size_t{1} << 18) ? 1 : threads;
  if (parts <= 1) {
    gather(0, n);
  } else {
    std::vector<std::jthread> workers;
    for (std::size_t p = 0; p < parts; ++p) workers.emplace_back(gather, n * p / parts, n * (p + 1) / parts);
  }
  return sorted;
}

// The run-time entry for a recall spell cast at `source`.
CLocation MakeRecall(std::string_view name, const CLocation& source) {
  CLocation recall;
  recall.m_szName = std::string(name);
  recall.m_szLat = source.m_szLat;
  recall.m_szLon = source.m_szLon;
  recall.m_bRecallEntry = true;
  return recall;
}

class RouteSearch {
 public:
  RouteSearch(const CCatalogue& catalogue, const SearchRequest& request, ISearchHost& host,
              const std::atomic<bool>& cancel)
      : m_catalogue(catalogue), m_request(request), m_host(host), m_cancel(cancel) {}

  SearchResult Run() {
    if (m_catalogue.m_nTotal == 0) return std::move(m_result);
    const SearchOptions& options = m_request.m_options;
    if (!Place(m_request.m_source, kSourceCoordsName, kSourceDirectionsMessage, m_nSource) ||
        !Place(m_request.m_destination, kDestCoordsName, kDestDirectionsMessage, m_nDest)) {
      return std::move(m_result);
    }
    std::vector<LocIdx> portals = m_catalogue.m_aPortalIdx;
    if (options.m_bUseTiedLifestone) AddLifestoneRecall(portals);
    if (options.m_bUseTiedPortal) AddPortalRecall(portals);

    FoundRoutes found;
    ProgressReporter progress(m_host, 1);
    if (m_nSource == m_nDest) {
      m_result.m_dfOrigDistance = 0.0;
      found.m_aChunks[0].Add(0.0, std::span<const LocIdx>(&m_nSource, 1));
      m_host.SetCountText(CountText(1));
      m_host.ShowMessage(kSameLocationMessage);
      m_result.m_aRoutes = ResultOrder(found, 1);
      return std::move(m_result);
    }
    const CLocationView locations(m_catalogue, m_result.m_aTemp);
    const CLocation& source = locations[m_nSource];
    const double direct = Distance(source, locations[m_nDest], IsPortal(source));
    m_result.m_dfOrigDistance = direct;
    const LocIdx directStops[] = {m_nSource, m_nDest};
    found.m_aChunks[0].Add(direct, directStops);
    m_host.SetCountText(CountText(1));

    const std::vector<LocIdx> nodes = NodeSet(portals);
    progress.Now(0, found.size());
    const engine::WaypointGraph graph(locations, nodes, m_nSource, m_nDest, options.m_dfCutOff,
                                      !options.m_bQuickSearch);
    std::uint64_t through = 0;
    if (!options.m_bQuickSearch) {
      engine::EngineOptions engineOptions;
      engineOptions.m_nThreads = Threads();
      engineOptions.m_nSplitAfterNodes = options.m_nSplitAfterNodes;
      engineOptions.m_nMaxRouteBytes =
          options.m_nMaxRouteBytes != 0 ? options.m_nMaxRouteBytes : engine::DefaultRouteBudget();
      engine::EngineOutcome outcome = engine::Enumerate(graph, engineOptions, progress, m_cancel);
      m_result.m_nNodes = outcome.m_nNodes;
      m_result.m_bMemoryLimited = outcome.m_bMemoryLimited;
      through = outcome.m_nFound;
      for (CRouteList& chunk : outcome.m_aChunks) found.m_aChunks.push_back(std::move(chunk));
    }
    if (through == 0 && !m_cancel.load()) {
      // Shortest route only, or the fallback when the enumeration found
      // nothing but the direct route.
      if (const auto shortest = engine::ShortestRoute(graph)) {
        found.m_aChunks[0].Add(shortest->m_dfDistance, shortest->m_aStops);
      }
      progress.Now(progress.Position(), found.size());
    }
    progress.Now(100, found.size());
    m_result.m_bCancelled = m_cancel.load();
    m_result.m_aRoutes = ResultOrder(found, Threads());
    found = FoundRoutes{};
    if (m_result.m_bMemoryLimited) m_host.ShowMessage(kMemoryBudgetMessage);
    return std::move(m_result);
  }

 private:
  unsigned Threads() const {
    const unsigned wanted = m_request.m_options.m_nThreads;
    return wanted != 0 ? wanted : std::max(1u, std::thread::hardware_concurrency());
  }

  LocIdx NextTemp() const { return static_cast<LocIdx>(m_catalogue.m_nTotal + m_result.m_aTemp.size()); }

  // The source or destination index; a typed point becomes a temporary
  // entry. False when the search stops here.
  bool Place(const PlaceChoice& choice, std::string_view name, const char* message, LocIdx& index) {
    if (!choice.IsTyped()) {
      index = choice.m_nPicked;
      // Only loaded entries can be picked; anything else is no place.
      return index < m_catalogue.m_nTotal;
    }
    if (!choice.HasDirections()) {
      m_host.ShowMessage(message);
      m_result.m_bStoppedByMessage = true;
      return false;
    }
    index = NextTemp();
    m_result.m_aTemp.push_back(MakeTypedLocation(name, choice));
    return true;
  }

  const CLocation& At(LocIdx index) const { return CLocationView(m_catalogue, m_result.m_aTemp)[index]; }

  // A recall needs a tied entry; with none (an empty picker) it is skipped.
  bool Tied(LocIdx tied) const { return tied < m_catalogue.m_nTotal; }

  void AddLifestoneRecall(std::vector<LocIdx>& portals) {
    if (!Tied(m_request.m_nTiedLifestone)) return;
    const CLocation& tied = m_catalogue.m_aLocations[m_request.m_nTiedLifestone];
    CLocation recall = MakeRecall(kLifestoneRecallName, At(m_nSource));
    recall.m_szType = DescribeLocation(tied, Form::Label);
    recall.m_szExitLat = tied.m_szLat;
    recall.m_szExitLon = tied.m_szLon;
    portals.push_back(NextTemp());
    m_result.m_aTemp.push_back(std::move(recall));
  }

  void AddPortalRecall(std::vector<LocIdx>& portals) {
    if (!Tied(m_request.m_nTiedPortal)) return;
    const CLocation& tied = m_catalogue.m_aLocations[m_request.m_nTiedPortal];
    CLocation recall = MakeRecall(kPortalRecallName, At(m_nSource));
    recall.m_szType = tied.m_szType;
    recall.m_szExitLat = tied.m_szExitLat;
    recall.m_szExitLon = tied.m_szExitLon;
    recall.m_szRestrictions = tied.m_szRestrictions;
    portals.push_back(NextTemp());
    m_result.m_aTemp.push_back(std::move(recall));
  }

  // Portals (recalls included), then towns when used, then the source and
  // the destination unless already present.
  std::vector<LocIdx> NodeSet(const std::vector<LocIdx>& portals) const {
    std::vector<LocIdx> nodes = portals;
    if (m_request.m_options.m_bUseTowns) {
      nodes.insert(nodes.end(), m_catalogue.m_aTownIdx.begin(), m_catalogue.m_aTownIdx.end());
    }
    for (const LocIdx end : {m_nSource, m_nDest}) {
      if (std::find(nodes.begin(), nodes.end(), end) == nodes.end()) nodes.push_back(end);
    }
    return nodes;
  }

  const CCatalogue& m_catalogue;
  const SearchRequest& m_request;
  ISearchHost& m_host;
  const std::atomic<bool>& m_cancel;
  SearchResult m_result;
  LocIdx m_nSource = kNoLocation;
  LocIdx m_nDest = kNoLocation;
};

}  // namespace

SearchResult FindRoutes(const CCatalogue& catalogue, const SearchRequest& request, ISearchHost& host,
                        const std::atomic<bool>& cancel) {
  return RouteSearch(catalogue, request, host, cancel).Run();
}

}  // namespace wayfind
