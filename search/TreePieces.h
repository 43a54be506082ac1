#pragma once
//! The search tree cut into pieces: a route found while cutting, or a
//! subtree still to search, kept in the order the enumeration would reach
//! them so that their routes join up in found order.

#include <cstdint>
#include <span>
#include <vector>

#include "search/WaypointGraph.h"

namespace wayfind::engine {

//! A piece of the search tree, in enumeration order: either a route found
//! while cutting or a subtree still to search.
struct Piece {
  std::vector<Pos> m_aPath;
  double m_dfDist = 0.0;
  bool m_bRoute = false;
};

//! What cutting the tree into pieces has searched itself.
struct Tally {
  std::uint64_t m_nNodes = 0;
  std::uint64_t m_nFound = 0;
};

//! Candidates after a stop at `from` with total `dist` whose leg plus
//! shortest remainder can stay within the cutoff, less those `blocked`
//! bars, in position order.
std::vector<Pos> CandidatesOf(const WaypointGraph& g, Pos from, double dist, const std::uint64_t* blocked);

//! Does with candidate `x` after `path` (total `dist`) what the search
//! does: a route or a subtree becomes a piece, a candidate beyond the
//! cutoff is done. `counted`: its node is already in the tally.
void AddChild(const WaypointGraph& g, const std::vector<Pos>& path, double dist, Pos x, bool counted,
              std::vector<Piece>& out, Tally& tally);

//! Does AddChild for every candidate in `cand` (in position order).
void AddChildren(const WaypointGraph& g, const std::vector<Pos>& path, double dist, std::span<const Pos> cand,
                 std::vector<Piece>& out, Tally& tally);

}  // namespace wayfind::engine
