#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <thread>

#include "search/JumpChoices.h"
#include "search/Search.h"

#include "catalogue/CText.h"
#include "catalogue/Geometry.h"
#include "search/Enumerate.h"
#include "search/MemoryLimits.h"
#include "search/ProgressGauge.h"
#include "search/RouteBudget.h"
#include "search/RouteStore.h"
#include "search/SearchSetup.h"
#include "search/ViaRoute.h"
#include "search/WaypointGraph.h"

namespace wayfind {

namespace {

using Clock = std::chrono::steady_clock;

// Interface updates while a search runs: a few dozen a second at most.
constexpr auto kUpdateInterval = std::chrono::milliseconds(40);

int Saturated(std::uint64_t n) { return n > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

std::string CountText(std::uint64_t routes) { return RoutesFoundText(routes); }

// The final count: how many were found, and how many kept when a limit
// kept fewer.
std::string CountText(std::uint64_t found, std::uint64_t kept) {
  if (kept >= found) return CountText(found);
  return CountText(found) + CFormat(", %d Kept", Saturated(kept));
}

// Shows the running search on the host, throttled: the bar's position
// and the time left from the search's estimate of what is left of its tree.
class ProgressReporter final : public engine::IProgressSink {
 public:
  ProgressReporter(ISearchHost& host, std::uint64_t baseRoutes) : m_host(host), m_nBase(baseRoutes) {}

  bool Due() override { return Clock::now() - m_last >= kUpdateInterval; }

  void Report(std::uint64_t nodes, double remaining, std::uint64_t found) override {
    const Clock::time_point now = Clock::now();
    m_last = now;
    m_gauge.Update(static_cast<double>(nodes), remaining, std::chrono::duration<double>(now - m_start).count());
    const int position = std::max(m_nPosition, m_gauge.Position());
    if (position != m_nPosition) {
      m_nPosition = position;
      m_host.SetProgress(position);
    }
    if (found != m_nShownFound) {
      m_nShownFound = found;
      m_host.SetCountText(CountText(m_nBase + found));
    }
    ShowTimeLeft(TimeLeftText(m_gauge.SecondsLeft()));
  }

  int Position() const { return m_nPosition; }

  // The update that every search step ends with: shown at once.
  void Now(int position, std::uint64_t routes) { Now(position, routes, routes); }
  void Now(int position, std::uint64_t found, std::uint64_t kept) {
    m_last = Clock::now();
    m_nPosition = position;
    m_host.SetProgress(position);
    m_host.SetCountText(CountText(found, kept));
    if (position == 100) ShowTimeLeft({});
  }

 private:
  void ShowTimeLeft(const std::string& text) {
    if (text == m_szTimeLeft) return;
    m_szTimeLeft = text;
    m_host.SetTimeLeftText(text);
  }

  ISearchHost& m_host;
  std::uint64_t m_nBase;
  const Clock::time_point m_start = Clock::now();
  Clock::time_point m_last{};
  CProgressGauge m_gauge;
  int m_nPosition = 0;
  std::uint64_t m_nShownFound = 0;
  std::string m_szTimeLeft;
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

// `routes` stably re-sorted by cost ascending in route-number order: equal
// costs keep their order, a NaN cost comes last.
CRouteOrder ByCost(const CLocationView& locations, const TravelRules& rules, const CRouteOrder& routes) {
  const std::size_t m = routes.size();
  std::vector<double> cost(m);  // by route number - 1
  for (std::size_t n = 0; n < m; ++n) {
    const std::size_t element = m - 1 - n;
    cost[n] = routes.Distance(element) + Penalty(rules, JumpsOf(locations, routes.Stops(element)));
  }
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return !std::isnan(cost[a]) && (std::isnan(cost[b]) || cost[a] < cost[b]);
  });
  CRouteList ordered;
  for (std::size_t i = m; i-- > 0;) {
    const std::size_t element = m - 1 - order[i];
    ordered.Add(routes.Distance(element), routes.Stops(element));
  }
  return CRouteOrder(std::move(ordered));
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
    std::vector<LocIdx> portals = UsablePortals(m_catalogue, m_request.m_travel, m_result.m_nLeftOut);
    AddRecalls(m_catalogue, m_request, m_nSource, m_result.m_aTemp, portals, m_result.m_nLeftOut);

    FoundRoutes found;
    ProgressReporter progress(m_host, 1);
    if (m_nSource == m_nDest) {
      m_result.m_dfOrigDistance = 0.0;
      found.m_aChunks[0].Add(0.0, std::span<const LocIdx>(&m_nSource, 1));
      m_result.m_nFound = 1;
      m_host.SetCountText(CountText(1));
      m_host.ShowMessage(kSameLocationMessage);
      m_result.m_aRoutes = CRouteOrder::Sort(std::move(found.m_aChunks), 1);
      return std::move(m_result);
    }
    const CLocationView locations(m_catalogue, m_result.m_aTemp);
    const CLocation& source = locations[m_nSource];
    const double direct = Distance(source, locations[m_nDest], IsPortal(source));
    m_result.m_dfOrigDistance = direct;
    const LocIdx directStops[] = {m_nSource, m_nDest};
    found.m_aChunks[0].Add(direct, directStops);
    m_host.SetCountText(CountText(1));

    const std::vector<LocIdx> nodes =
        WaypointSet(m_catalogue, std::move(portals), options.m_bUseTowns, {m_nSource, m_nDest});
    progress.Now(0, found.size());
    const std::size_t budget = options.m_nMaxRouteBytes != 0 ? options.m_nMaxRouteBytes : DefaultSearchBudget();
    // The enumeration's tables grow with the square of the waypoints; when
    // they alone would exceed the budget, only the shortest route is looked
    // for (its search needs no tables), and the user is told.
    bool enumerate = !options.m_bQuickSearch && !options.m_bJumpChoices;
    if (enumerate && engine::WaypointGraph::EnumerationBytes(nodes.size()) > static_cast<double>(budget)) {
      enumerate = false;
      m_result.m_bMemoryLimited = true;
    }
    std::optional<engine::WaypointGraph> built;
    try {
      built.emplace(locations, nodes, m_nSource, m_nDest, options.m_dfCutOff, enumerate);
    } catch (const std::bad_alloc&) {
      enumerate = false;
      m_result.m_bMemoryLimited = true;
      built.emplace(locations, nodes, m_nSource, m_nDest, options.m_dfCutOff, false);
    }
    const engine::WaypointGraph& graph = *built;
    std::uint64_t through = 0;
    engine::CutReasons dropped;
    bool failed = false;
    if (enumerate) {
      engine::EngineOptions engineOptions;
      engineOptions.m_nThreads = Threads();
      engineOptions.m_nSplitAfterNodes = options.m_nSplitAfterNodes;
      engineOptions.m_nPieceNodes = options.m_nPieceNodes;
      engineOptions.m_nListCandidates = options.m_nListCandidates;
      engineOptions.m_bWideStops = options.m_bWideStops;
      engineOptions.m_nMaxRouteBytes = budget;
      engineOptions.m_nMaxRoutes = options.m_nMaxRoutes;
      engine::EngineOutcome outcome = engine::Enumerate(graph, engineOptions, progress, m_cancel);
      m_result.m_nNodes = outcome.m_nNodes;
      through = outcome.m_nFound;
      dropped = outcome.m_dropped;
      failed = outcome.m_bFailed;
      try {
        found.m_aChunks.reserve(found.m_aChunks.size() + outcome.m_aChunks.size());
        for (CRouteList& chunk : outcome.m_aChunks) found.m_aChunks.push_back(std::move(chunk));
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    }
    m_result.m_nFound = 1 + through;
    const TravelRules& rules = m_request.m_travel;
    if (options.m_bJumpChoices) {
      std::vector<unsigned char> portal(nodes.size());
      for (std::size_t i = 0; i < nodes.size(); ++i) portal[i] = locations.Points(nodes[i]).m_bPortal ? 1 : 0;
      for (const engine::FrontRoute& route : engine::JumpFront(graph, portal, direct, m_cancel)) {
        found.m_aChunks[0].Add(route.m_dfDistance, route.m_aStops);
        ++m_result.m_nFound;
      }
    } else if (through == 0 && !m_cancel.load()) {
      // Shortest route only, or the fallback when the enumeration found
      // nothing but the direct route. With costs, Shortest Route Only looks
      // for the route of least cost; the fallback keeps the set of routes
      // what it is without costs.
      std::vector<double> penalty;
      if (rules.HasCosts() && options.m_bQuickSearch) {
        for (const LocIdx node : nodes) penalty.push_back(LeavingPenalty(rules, locations.Points(node)));
      }
      if (const auto shortest = engine::ShortestRoute(graph, penalty)) {
        found.m_aChunks[0].Add(shortest->m_dfDistance, shortest->m_aStops);
        ++m_result.m_nFound;
      }
      progress.Now(progress.Position(), found.size());
    }
    // Exactly the routes the limits keep; a Stop leaves what the search kept.
    // The budget holds for the enumeration's routes; without them there
    // are two routes at most.
    const engine::KeepLimits limits =
        enumerate ? engine::KeptWithin(budget, options.m_nMaxRoutes) : engine::KeepLimits{SIZE_MAX, options.m_nMaxRoutes};
    // The routes left out are dropped as the order is made: output that
    // needs only route 1 and the count never waits for that.
    const engine::RankedCut ranked = engine::RankShortest(found.m_aChunks, limits, m_cancel, Threads());
    const engine::CutReasons cut = ranked.m_why;
    // Freed arrays the search did not take again (those of the cut, of
    // trims, of a larger result dropped before it) leave before the order is made.
    ReleaseLargePool();
    m_result.m_bMemoryLimited = m_result.m_bMemoryLimited || dropped.m_bBytes || cut.m_bBytes || failed;
    m_result.m_bCountLimited = dropped.m_bRoutes || cut.m_bRoutes;
    m_result.m_bCancelled = m_cancel.load();
    failed = !Order(found, ranked.m_pCut) || failed;
    if (rules.HasCosts()) m_result.m_aRoutes = ByCost(locations, rules, m_result.m_aRoutes);
    found = FoundRoutes{};
    m_result.m_bMemoryLimited = m_result.m_bMemoryLimited || failed;
    const std::uint64_t kept = m_result.m_aRoutes.size();
    progress.Now(100, m_result.m_nFound, kept);
    if (m_result.m_bMemoryLimited) {
      m_host.ShowMessage(enumerate ? MemoryBudgetMessage(kept, m_result.m_nFound) : std::string(kMemoryBudgetMessage));
    }
    return std::move(m_result);
  }

 private:
  unsigned Threads() const {
    const unsigned wanted = m_request.m_options.m_nThreads;
    return wanted != 0 ? wanted : std::max(1u, std::thread::hardware_concurrency());
  }

  // Puts the found routes into result order. When there is no memory for
  // the order, the list whose shortest route is the longest is dropped
  // and the order tried again, route 1's list the last (false then).
  bool Order(FoundRoutes& found, std::shared_ptr<const CRouteOrder::Cut> cut) {
    for (bool whole = true;; whole = false) {
      try {
        m_result.m_aRoutes =
            CRouteOrder::Sort(std::move(found.m_aChunks), Threads(), m_request.m_options.m_bWholeOrder, cut);
        return whole;
      } catch (const std::bad_alloc&) {
        if (!DropLongestList(found)) return false;
        try {
          if (cut) cut = Recounted(*cut, found.m_aChunks);
        } catch (const std::bad_alloc&) {
          return false;
        }
      }
    }
  }

  // `cut` with the routes it keeps counted again, after lists were dropped.
  static std::shared_ptr<const CRouteOrder::Cut> Recounted(const CRouteOrder::Cut& cut, const std::vector<CRouteList>& lists) {
    auto counted = std::make_shared<CRouteOrder::Cut>(cut);
    counted->m_nKept = 0;
    for (std::size_t b = 0; b < lists.size(); ++b) {
      for (std::size_t r = 0; r < lists[b].size(); ++r) {
        counted->m_nKept += cut.Keeps(b, r, CRouteList::SortKey(lists[b].Distance(r))) ? 1 : 0;
      }
    }
    return counted;
  }

  // Drops the lists whose shortest routes are the longest, a quarter of
  // the routes at least, never route 1's list; false when only that is left.
  static bool DropLongestList(FoundRoutes& found) {
    std::vector<CRouteList*> lists;
    try {
      for (CRouteList& chunk : found.m_aChunks) {
        if (!chunk.empty()) lists.push_back(&chunk);
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (lists.size() <= 1) return false;
    std::stable_sort(lists.begin(), lists.end(),
                     [](const CRouteList* a, const CRouteList* b) { return a->m_nMinKey > b->m_nMinKey; });
    const std::size_t routes = found.size();
    std::size_t dropped = 0;
    for (std::size_t i = 0; i + 1 < lists.size() && dropped < routes / 4; ++i) {
      dropped += lists[i]->size();
      *lists[i] = CRouteList{};
    }
    return true;
  }

  LocIdx NextTemp() const { return static_cast<LocIdx>(m_catalogue.m_nTotal + m_result.m_aTemp.size()); }

  // The source or destination index; a typed point becomes a temporary
  // entry. False when the search stops here.
  bool Place(const PlaceChoice& choice, std::string_view name, const char* message, LocIdx& index) {
    index = PlaceEntry(m_catalogue, choice, name, message, m_host, m_result.m_aTemp, m_result.m_bStoppedByMessage);
    return index != kNoLocation;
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

std::string RoutesFoundText(std::uint64_t routes) {
  const int n = routes > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(routes);
  return CFormat("%d Route%s Found", n, n > 1 ? "s" : "");
}

std::string MemoryBudgetMessage(std::uint64_t kept, std::uint64_t found) {
  return std::string(kMemoryBudgetMessage) + CFormat(" %d of %d routes found were kept.", Saturated(kept), Saturated(found));
}

std::size_t CountLeftOut(const CCatalogue& catalogue, const SearchRequest& request) {
  const TravelRules& rules = request.m_travel;
  if (!rules.IsOn()) return 0;
  std::size_t count = 0;
  for (const LocIdx p : catalogue.m_aPortalIdx) count += rules.LeavesOut(catalogue.m_aLocations[p]) ? 1 : 0;
  const SearchOptions& options = request.m_options;
  if (options.m_bUseTiedPortal && request.m_nTiedPortal < catalogue.m_nTotal) {
    count += rules.LeavesOut(catalogue.m_aLocations[request.m_nTiedPortal]) ? 1 : 0;
  }
  return count;
}

SearchResult FindRoutes(const CCatalogue& catalogue, const SearchRequest& request, ISearchHost& host,
                        const std::atomic<bool>& cancel) {
  if (!request.m_aVia.empty()) return FindViaRoute(catalogue, request, host, cancel);
  SearchResult result = RouteSearch(catalogue, request, host, cancel).Run();
  // What the search did not reuse of the results dropped before it.
  CRouteOrder::ReleaseSpares();
  return result;
}

}  // namespace wayfind
