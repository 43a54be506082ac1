#pragma once
//! A route through via places: one shortest-route search per segment,
//! joined (see FindRoutes).

#include <atomic>

#include "search/Search.h"

namespace wayfind {

//! The route of a request with via places.
SearchResult FindViaRoute(const CCatalogue& catalogue, const SearchRequest& request, ISearchHost& host,
                          const std::atomic<bool>& cancel);

//! Whether two choices name the same place: one picked entry, or the same
//! typed numbers and directions.
bool SamePlace(const PlaceChoice& a, const PlaceChoice& b);

}  // namespace wayfind
