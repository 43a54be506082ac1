/*
 * Builds a travel graph around one source, asks for the candidates nearest to it and turns the
 * picks into a route list. Two kinds of index are in play: a Pos counts within the graph's nodes,
 * a LocIdx names a place in the location view. Candidates are handed over as targets, apart from
 * the nodes, so RouteStops joins the path to a pick's last node with the final leg to its target.
 */
#include "search/Nearest.h"

#include <algorithm>

#include "catalogue/Geometry.h"
#include "search/SearchSetup.h"
#include "search/TravelSearch.h"

namespace wayfind {
namespace {

// The route to `via`, then the target, with its legs summed in route order.
std::vector<LocIdx> RouteStops(const engine::TravelGraph& graph, const std::vector<engine::Pos>& prev,
                               engine::Pos source, const engine::TravelTarget& target, engine::Pos via,
                               double& distance) {
  std::vector<LocIdx> stops;
  distance = 0.0;
  const std::vector<engine::Pos> path = engine::PathTo(prev, source, via);
  for (std::size_t i = 0; i < path.size(); ++i) {
    // The first stop adds no leg. A path A, B with target T sums Leg(A, B), then Leg(B, T).
    if (i > 0) distance += graph.Leg(path[i - 1], graph.m_aOwn[path[i]]);
    stops.push_back(graph.m_aNodeIdx[path[i]]);
  }
  distance += graph.Leg(via, target.m_own);
  stops.push_back(target.m_nEntry);
  return stops;
}

}  // namespace

double DirectDistance(const CLocationView& locations, std::span<const LocIdx> stops) {
  // Stops between the first and last are ignored; fewer than two give 0.
  if (stops.size() < 2) return 0.0;
  const CLocation& from = locations[stops.front()];
  return Distance(from, locations[stops.back()], IsPortal(from));
}

SearchResult FindNearest(const CCatalogue& catalogue, const SearchRequest& request,
                         std::span<const LocIdx> candidates, std::size_t count, ISearchHost& host) {
  SearchResult result;
  if (catalogue.m_nTotal == 0) return result;
  const LocIdx source = PlaceEntry(catalogue, request.m_source, kSourceCoordsName, kSourceDirectionsMessage, host,
                                   result.m_aTemp, result.m_bStoppedByMessage);
  if (source == kNoLocation) return result;
  std::vector<LocIdx> portals = UsablePortals(catalogue, request.m_travel, result.m_nLeftOut);
  // Has to come before WaypointSet, which takes the portal list over, and before the view built on
  // m_aTemp.
  AddRecalls(catalogue, request, source, result.m_aTemp, portals, result.m_nLeftOut);
  const std::vector<LocIdx> nodes =
      WaypointSet(catalogue, std::move(portals), request.m_options.m_bUseTowns, {source});

  const CLocationView locations(catalogue, result.m_aTemp);
  const engine::TravelGraph graph = engine::TravelGraph::Of(locations, nodes, request.m_travel);
  std::vector<engine::TravelTarget> targets;
  const TravelRules& rules = request.m_travel;
  for (const LocIdx c : candidates) {
    // The bound check protects the catalogue lookup below.
    if (c == source || c >= catalogue.m_nTotal) continue;
    const CLocation& loc = catalogue.m_aLocations[c];
    // The nearest portal asked for is one the player can use.
    if (rules.IsOn() && IsPortal(loc) && rules.LeavesOut(loc)) continue;
    targets.push_back({c, OwnPoint(loc)});
  }
  const engine::Pos from = static_cast<engine::Pos>(std::find(nodes.begin(), nodes.end(), source) - nodes.begin());
  const engine::NearestOutcome outcome = engine::NearestByTravel(graph, from, targets, count);

  // Result order: the farthest answer first, route 1 the nearest.
  CRouteList ordered;
  // Picks P0, P1, P2 are added as P2, P1, P0.
  for (auto pick = outcome.m_aPicks.rbegin(); pick != outcome.m_aPicks.rend(); ++pick) {
    double distance = 0.0;
    const std::vector<LocIdx> stops =
        RouteStops(graph, outcome.m_aPrev, from, targets[pick->m_nTarget], pick->m_nVia, distance);
    ordered.Add(distance, stops);
    // Overwritten on each pass, so the value that stays belongs to the first pick, the nearest.
    result.m_dfOrigDistance = DirectDistance(locations, stops);
  }
  result.m_aRoutes = CRouteOrder(std::move(ordered));
  return result;
}

}  // namespace wayfind
