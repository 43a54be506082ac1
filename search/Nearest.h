#pragma once
//! Nearest by travel: from the source, the entries of one kind the player
//! reaches soonest over the route search's waypoints (portals the travel
//! rules keep, the recall spells when used, the towns when used), each
//! answered as an ordinary route. With a jump or recall cost the search
//! weighs each waypoint left by it and the answers are ordered by cost.
//!
//! The answer's routes are in result order like a route search's: route n
//! of m is the n-th nearest (element m - n). Each route is the route to
//! the waypoint it is reached from, then the target; its distance is its
//! legs summed in route order. Targets are the candidates other than the
//! source, less the portals the rules leave out; one no waypoint reaches
//! at a finite distance is no answer. `m_dfOrigDistance` is the direct
//! distance to route 1's target (see DirectDistance for the others).

#include <atomic>
#include <cstddef>
#include <span>

#include "catalogue/Catalogue.h"
#include "search/Search.h"

namespace wayfind {

inline constexpr std::size_t kDefaultNearestCount = 5;

//! The `count` nearest of `candidates` (catalogue entries in catalogue
//! order) from `request.m_source`; the destination is not read. A typed
//! source without directions shows the source message and gives nothing.
SearchResult FindNearest(const CCatalogue& catalogue, const SearchRequest& request,
                         std::span<const LocIdx> candidates, std::size_t count, ISearchHost& host);

//! The direct distance from a route's first stop to its last.
double DirectDistance(const CLocationView& locations, std::span<const LocIdx> stops);

}  // namespace wayfind
