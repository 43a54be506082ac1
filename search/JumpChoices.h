#pragma once
//! Jump Choices: for each number of jumps k = 1, 2, ..., the shortest route
//! with at most k jumps over the waypoint set, kept when it is strictly
//! shorter than with k - 1 jumps and than the direct route. No cutoff and
//! no revisit rule apply, as in the shortest-route search.
//!
//! A jump is a stop, the last excepted, that is a portal (a route starting
//! at a portal takes it). The layers are computed by a shortest-path
//! search per number of jumps, each starting from the layer before, until
//! one changes no value (at most one per waypoint); only the values a layer
//! changed are carried on, and a 2-d tree keeps each step to the places it
//! may shorten. Values no route of the front can pass are not computed. Distances are legs summed in route order, so a
//! route's distance is exactly that sum.

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

#include "search/WaypointGraph.h"

namespace wayfind::engine {

struct FrontRoute {
  std::vector<LocIdx> m_aStops;
  double m_dfDistance = 0.0;
  std::size_t m_nJumps = 0;
};

//! The front in increasing jumps. `portal` tells, per position, whether
//! leaving it is a jump. Stops early (with what it has) when `cancel` is set.
std::vector<FrontRoute> JumpFront(const WaypointGraph& graph, std::span<const unsigned char> portal, double direct,
                                  const std::atomic<bool>& cancel);

}  // namespace wayfind::engine
