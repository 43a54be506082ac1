/*
 * Splits a request at its via places, runs FindRoutes on each segment in travel order and chains
 * the shortest routes into one with a summed distance. Temporary locations of all segments share
 * one list, so stop indices that point into it are shifted as segments join. A segment that is
 * stopped by a message or finds nothing ends the search with no route.
 */
#include "search/ViaRoute.h"

#include "catalogue/Geometry.h"

namespace wayfind {

// A typed choice never equals a picked one, even where both lie at the same point.
bool SamePlace(const PlaceChoice& a, const PlaceChoice& b) {
  if (a.IsTyped() != b.IsTyped()) return false;
  if (!a.IsTyped()) return a.m_nPicked == b.m_nPicked;
  return a.m_szLat == b.m_szLat && a.m_szLon == b.m_szLon && a.m_nLatDir == b.m_nLatDir &&
         a.m_nLonDir == b.m_nLonDir;
}

SearchResult FindViaRoute(const CCatalogue& catalogue, const SearchRequest& request, ISearchHost& host,
                          const std::atomic<bool>& cancel) {
  std::vector<PlaceChoice> places{request.m_source};
  places.insert(places.end(), request.m_aVia.begin(), request.m_aVia.end());
  places.push_back(request.m_destination);

  SearchRequest segment = request;
  segment.m_aVia.clear();
  segment.m_options.m_bQuickSearch = true;
  segment.m_options.m_bJumpChoices = false;
  SearchResult joined;
  std::vector<LocIdx> stops;
  double distance = 0.0;
  bool any = false;
  for (std::size_t k = 0; k + 1 < places.size(); ++k) {
    // With source A, via A and destination B, only A to B is searched.
    if (SamePlace(places[k], places[k + 1])) continue;
    segment.m_source = places[k];
    segment.m_destination = places[k + 1];
    SearchResult part = FindRoutes(catalogue, segment, host, cancel);
    // Taken before the append: with 3 entries already joined, this segment's index m_nTotal + 1
    // becomes m_nTotal + 4.
    const std::size_t offset = joined.m_aTemp.size();
    for (CLocation& temp : part.m_aTemp) joined.m_aTemp.push_back(std::move(temp));
    joined.m_bCancelled = joined.m_bCancelled || part.m_bCancelled;
    joined.m_nLeftOut = part.m_nLeftOut;
    if (part.m_bStoppedByMessage || part.m_aRoutes.empty()) {
      joined.m_bStoppedByMessage = part.m_bStoppedByMessage;
      return joined;
    }
    // Route 1 of a segment is its shortest; its temporary entries move
    // behind those of the segments before it.
    const std::size_t shortest = part.m_aRoutes.ElementOf(1);
    std::vector<LocIdx> partStops = part.m_aRoutes.Stops(shortest);
    for (LocIdx& stop : partStops) {
      if (stop >= catalogue.m_nTotal) stop += static_cast<LocIdx>(offset);
    }
    // A later segment starts where the previous one ended, so its first stop is dropped: A-B-C and
    // C-D give A-B-C-D.
    stops.insert(stops.end(), partStops.begin() + (any ? 1 : 0), partStops.end());
    distance += part.m_aRoutes.Distance(shortest);
    any = true;
  }
  if (!any) {
    // Every segment leads from a place to itself: the plain search says so.
    segment.m_source = request.m_source;
    segment.m_destination = request.m_destination;
    return FindRoutes(catalogue, segment, host, cancel);
  }
  const CLocationView locations(catalogue, joined.m_aTemp);
  const CLocation& source = locations[stops.front()];
  // Measured straight from first to last stop, past the via places.
  joined.m_dfOrigDistance = Distance(source, locations[stops.back()], IsPortal(source));
  CRouteList route;
  route.Add(distance, stops);
  joined.m_aRoutes = CRouteOrder(std::move(route));
  host.SetCountText(RoutesFoundText(1));
  return joined;
}

}  // namespace wayfind
