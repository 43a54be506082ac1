/*
 * Expands a stop of the search tree by one level. CandidatesOf picks the positions worth going on
 * to, and AddChild appends each as a finished route or an open subtree and tallies it. Both read
 * the graph's rows and legs, so it must be built for enumeration.
 */
#include "search/TreePieces.h"

#include <algorithm>

namespace wayfind::engine {

std::vector<Pos> CandidatesOf(const WaypointGraph& g, Pos from, double dist, const std::uint64_t* blocked) {
  const double* key = g.OrderKey(from);
  const Pos* order = g.Order(from);
  std::vector<Pos> out;
  // Keys ascend along the row, so the first one past the limit ends the scan.
  for (Pos r = 0; r < g.Size() && !(dist + key[r] > g.PruneLimit()); ++r) {
    if (!IsSet(blocked, order[r])) out.push_back(order[r]);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void AddChild(const WaypointGraph& g, const std::vector<Pos>& path, double dist, Pos x, bool counted,
              std::vector<Piece>& out, Tally& tally) {
  if (!counted) ++tally.m_nNodes;
  const std::size_t length = path.size() + 1;
  const double total = dist + g.Leg(path.back(), x);
  // The negated test also drops a NaN total.
  if (!(total <= g.Cutoff())) return;
  const bool route = x == g.Destination();
  if (route) {
    // The direct route is not one of the enumeration's.
    if (length <= 2) return;
    ++tally.m_nFound;
  }
  Piece child{path, total, route};
  child.m_aPath.push_back(x);
  out.push_back(std::move(child));
}

void AddChildren(const WaypointGraph& g, const std::vector<Pos>& path, double dist, std::span<const Pos> cand,
                 std::vector<Piece>& out, Tally& tally) {
  for (const Pos x : cand) AddChild(g, path, dist, x, false, out, tally);
}

}  // namespace wayfind::engine
