#include "ReferenceSearch.h"

#include <cmath>
#include <memory>

#include "catalogue/CText.h"
#include "catalogue/Geometry.h"
#include "catalogue/Labels.h"
#include "catalogue/Place.h"

namespace wayfind::reference {
namespace {

struct CRoute {
  double m_dfDistance = 0.0;
  std::vector<LocIdx> m_aLocIdx;
};

class Searcher {
 public:
  Searcher(const CCatalogue& catalogue, const SearchRequest& request, ISearchHost& host,
           const std::atomic<bool>& cancel)
      : m_request(request), m_host(host), m_bCancelSearch(cancel), m_nTotal(catalogue.m_nTotal) {
    for (const CLocation& loc : catalogue.m_aLocations) m_aLocations.push_back(loc);
    m_aPortalIdx = catalogue.m_aPortalIdx;
    m_aTownIdx = catalogue.m_aTownIdx;
  }

  SearchResult FindRoutes() {
    SearchResult result;
    const SearchOptions& o = m_request.m_options;
    // Nothing loaded: no routes.
    if (m_nTotal == 0) return result;
    // The source and the destination; typed coordinates need both directions.
    LocIdx source, dest;
    if (!Place(m_request.m_source, kSourceCoordsName, kSourceDirectionsMessage, source, result) ||
        !Place(m_request.m_destination, kDestCoordsName, kDestDirectionsMessage, dest, result)) {
      Finish(result);
      return result;
    }
    // The recall spells, cast at the source, join the portals.
    if (o.m_bUseTiedLifestone && m_request.m_nTiedLifestone < m_nTotal) {
      const CLocation& tied = m_aLocations[m_request.m_nTiedLifestone];
      CLocation recall = RecallAt(kLifestoneRecallName, source);
      recall.m_szType = DescribeLocation(tied, Form::Label);
      recall.m_szExitLat = tied.m_szLat;
      recall.m_szExitLon = tied.m_szLon;
      AddPortal(recall);
    }
    if (o.m_bUseTiedPortal && m_request.m_nTiedPortal < m_nTotal) {
      const CLocation& tied = m_aLocations[m_request.m_nTiedPortal];
      CLocation recall = RecallAt(kPortalRecallName, source);
      recall.m_szType = tied.m_szType;
      recall.m_szExitLat = tied.m_szExitLat;
      recall.m_szExitLon = tied.m_szExitLon;
      recall.m_szRestrictions = tied.m_szRestrictions;
      AddPortal(recall);
    }
    // Every route starts at the source.
    CRoute route;
    route.m_aLocIdx.push_back(source);
    if (source == dest) {
      // Already there: the one-stop route and the message.
      result.m_dfOrigDistance = 0;
      m_aRoutes.push_back(route);
      m_host.SetCountText(CountText());
      m_host.ShowMessage(kSameLocationMessage);
    } else {
      // The direct route.
      const double d0 = Leg(source, dest);
      route.m_dfDistance = d0;
      result.m_dfOrigDistance = d0;
      route.m_aLocIdx.push_back(dest);
      m_aRoutes.push_back(route);
      m_host.SetCountText(CountText());
      // The waypoints: portals, towns when used, then the source and the destination.
      m_aNodeIdx = m_aPortalIdx;
      if (o.m_bUseTowns) m_aNodeIdx.insert(m_aNodeIdx.end(), m_aTownIdx.begin(), m_aTownIdx.end());
      if (!InNodes(source)) m_aNodeIdx.push_back(source);
      if (!InNodes(dest)) m_aNodeIdx.push_back(dest);
      // Progress runs up to N! for N waypoints.
      m_dfProgressTotal = Factorial(static_cast<int>(m_aNodeIdx.size()));
      m_dfProgressDone = 0;
      UpdateSearchProgress(true);
      // Every route within the cutoff, unless only the shortest is asked for.
      bool skipShortest = false;
      if (!o.m_bQuickSearch) {
        route.m_aLocIdx.clear();
        EnumerateRoutes(route, 0, source, source, dest);
        skipShortest = m_aRoutes.size() > 1;
      }
      // The shortest route, when only it is asked for or the enumeration found
      // nothing beyond the direct route.
      if (!skipShortest && !m_bCancelSearch.load()) {
        AddShortestRoute(source, dest);
        UpdateSearchProgress(true);
      }
      // The final update always shows a full bar.
      m_dfProgressDone = m_dfProgressTotal;
      m_host.SetProgress(100);
      m_host.SetCountText(CountText());
    }
    // Result order: each route goes before the first one no longer than it,
    // so the longest comes first and equal ones in reverse found order.
    std::vector<CRoute> ordered;
    for (const CRoute& r : m_aRoutes) {
      std::size_t at = 0;
      while (at < ordered.size() && !(ordered[at].m_dfDistance <= r.m_dfDistance)) ++at;
      ordered.insert(ordered.begin() + static_cast<std::ptrdiff_t>(at), r);
    }
    CRouteList routes;
    for (const CRoute& r : ordered) routes.Add(r.m_dfDistance, r.m_aLocIdx);
    result.m_aRoutes = CRouteOrder(std::move(routes));
    result.m_bCancelled = m_bCancelSearch.load();
    Finish(result);
    return result;
  }

 private:
  // A recall spell cast at `source`: its name and the source's coordinates.
  CLocation RecallAt(std::string_view name, LocIdx source) const {
    CLocation recall;
    recall.m_szName = std::string(name);
    recall.m_szLat = m_aLocations[source].m_szLat;
    recall.m_szLon = m_aLocations[source].m_szLon;
    recall.m_bRecallEntry = true;
    return recall;
  }

  void AddPortal(const CLocation& portal) {
    m_aLocations.push_back(portal);
    m_aPortalIdx.push_back(static_cast<LocIdx>(m_aLocations.size() - 1));
  }

  bool Place(const PlaceChoice& choice, std::string_view name, const char* message, LocIdx& index,
             SearchResult& result) {
    if (!choice.IsTyped()) {
      index = choice.m_nPicked;
      return index < m_nTotal;
    }
    if (!choice.HasDirections()) {
      m_host.ShowMessage(message);
      result.m_bStoppedByMessage = true;
      return false;
    }
    CLocation typed;
    typed.m_szName = std::string(name);
    typed.m_szLat = FormatCoord(choice.m_szLat, *choice.m_nLatDir, Axis::NorthSouth);
    typed.m_szLon = FormatCoord(choice.m_szLon, *choice.m_nLonDir, Axis::EastWest);
    m_aLocations.push_back(typed);
    index = static_cast<LocIdx>(m_aLocations.size() - 1);
    return true;
  }

  void Finish(SearchResult& result) {
    result.m_aTemp.assign(m_aLocations.begin() + static_cast<std::ptrdiff_t>(m_nTotal), m_aLocations.end());
  }

  bool InNodes(LocIdx i) const {
    for (const LocIdx n : m_aNodeIdx) {
      if (n == i) return true;
    }
    return false;
  }

  double Leg(LocIdx a, LocIdx b) const {
    return Distance(m_aLocations[a], m_aLocations[b], IsPortal(m_aLocations[a]));
  }

  static double Factorial(int n) {
    double f = 1;
    for (int i = n; i > 1; --i) f *= i;
    return f;
  }

  std::string CountText() const {
    const int n = static_cast<int>(m_aRoutes.size());
    return CFormat("%d Route%s Found", n, n > 1 ? "s" : "");
  }

  void UpdateSearchProgress(bool withCount) {
    const double q = m_dfProgressDone * 100 / m_dfProgressTotal;
    m_host.SetProgress(std::isfinite(q) ? static_cast<int>(q) : 0);
    if (withCount) m_host.SetCountText(CountText());
  }

  bool IsRevisit(LocIdx x, const CRoute& path) const {
    const CLocation& lx = m_aLocations[x];
    for (const LocIdx y : path.m_aLocIdx) {
      const CLocation& ly = m_aLocations[y];
      if (x == y) return true;
      if (IsPortal(lx) && (lx.m_szType == ly.m_szName || lx.m_szType == ly.m_szType)) return true;
      if (IsPortal(ly) && ly.m_szName == lx.m_szName) return true;
    }
    return false;
  }

  void EnumerateRoutes(CRoute& path, double distanceSoFar, LocIdx current, LocIdx next, LocIdx destination) {
    // A cancelled search goes no deeper.
    if (m_bCancelSearch.load()) return;
    path.m_aLocIdx.push_back(next);
    const std::size_t k = path.m_aLocIdx.size();
    const int n = static_cast<int>(m_aNodeIdx.size());
    // The leg to the next stop; the first stop is the source itself.
    const double leg = current == next ? 0.0 : Leg(current, next);
    const double d = distanceSoFar + leg;
    // A running total is abandoned unless it is within the cutoff.
    if (!(d <= m_request.m_options.m_dfCutOff)) {
      m_dfProgressDone += Factorial(n - static_cast<int>(k) + 1);
      UpdateSearchProgress(false);
    } else if (next == destination) {
      // The destination reached: a route, unless it is the direct one.
      if (k > 2) {
        path.m_dfDistance = d;
        m_aRoutes.push_back(path);
        m_dfProgressDone += Factorial(n - static_cast<int>(k) + 1);
        UpdateSearchProgress(true);
      }
    } else {
      // Every waypoint not barred by the revisit rule, in waypoint order.
      for (const LocIdx x : m_aNodeIdx) {
        if (m_bCancelSearch.load()) break;
        if (IsRevisit(x, path)) continue;
        EnumerateRoutes(path, d, next, x, destination);
      }
    }
    // Back up one stop.
    path.m_aLocIdx.pop_back();
  }

  void AddShortestRoute(LocIdx source, LocIdx destination) {
    const std::size_t n = m_aNodeIdx.size();
    std::size_t s = 0, t = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (m_aNodeIdx[i] == source) s = i;
      if (m_aNodeIdx[i] == destination) t = i;
    }
    std::vector<double> dist(n);
    std::vector<unsigned> next(n);
    std::vector<unsigned char> done(n);
    for (std::size_t i = 0; i < n; ++i) {
      dist[i] = Leg(m_aNodeIdx[i], destination);
      next[i] = static_cast<unsigned>(t);
      done[i] = 0;
    }
    done[t] = 1;
    for (std::size_t round = 0; round < n; ++round) {
      bool any = false;
      std::size_t p = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (done[i]) continue;
        if (!any || dist[i] < dist[p]) p = i;
        any = true;
      }
      if (!any) continue;
      done[p] = 1;
      for (std::size_t j = 0; j < n; ++j) {
        const double w = Leg(m_aNodeIdx[j], m_aNodeIdx[p]) + dist[p];
        if (!done[j] && w < dist[j]) {
          dist[j] = w;
          next[j] = static_cast<unsigned>(p);
        }
      }
    }
    CRoute route;
    route.m_dfDistance = dist[s];
    std::size_t at = s;
    route.m_aLocIdx.push_back(m_aNodeIdx[at]);
    while (at != t) {
      at = next[at];
      route.m_aLocIdx.push_back(m_aNodeIdx[at]);
    }
    if (route.m_aLocIdx.size() > 2) {
      m_aRoutes.push_back(route);
      m_dfProgressDone += Factorial(static_cast<int>(n - route.m_aLocIdx.size() + 1));
      UpdateSearchProgress(true);
    }
  }

  const SearchRequest& m_request;
  ISearchHost& m_host;
  const std::atomic<bool>& m_bCancelSearch;
  const std::size_t m_nTotal;
  std::vector<CLocation> m_aLocations;
  std::vector<LocIdx> m_aPortalIdx;
  std::vector<LocIdx> m_aTownIdx;
  std::vector<LocIdx> m_aNodeIdx;
  std::vector<CRoute> m_aRoutes;
  double m_dfProgressTotal = 1;
  double m_dfProgressDone = 0;
};

}  // namespace

SearchResult FindRoutes(const CCatalogue& catalogue, const SearchRequest& request, ISearchHost& host,
                        const std::atomic<bool>& cancel) {
  return Searcher(catalogue, request, host, cancel).FindRoutes();
}

}  // namespace wayfind::reference
