#include "search/JumpChoices.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <utility>

#include "search/ImprovableTree.h"

namespace wayfind::engine {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
//! Where a layer's value of a position came from, besides a position.
constexpr Pos kInherited = std::numeric_limits<Pos>::max();  //!< the layer before
constexpr Pos kStart = kInherited - 1;                        //!< the source itself

// One layer: the shortest distance to each position with at most k jumps
// made before it, and where each came from.
struct Layer {
  std::vector<double> m_aDist;
  std::vector<Pos> m_aFrom;
};

}  // namespace

std::vector<FrontRoute> JumpFront(const WaypointGraph& graph, std::span<const unsigned char> portal, double direct,
                                  const std::atomic<bool>& cancel) {
  const Pos n = graph.Size();
  const Pos s = graph.Source();
  const Pos t = graph.Destination();
  std::vector<MapPoint> own(n);
  for (Pos v = 0; v < n; ++v) own[v] = graph.OwnPointOf(v);
  std::vector<Layer> layers;
  std::vector<unsigned char> changed(n, 0), changedBefore(n, 0);
  std::vector<FrontRoute> front;

  using Entry = std::pair<double, Pos>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  // The places a step may shorten, by their own points and their values:
  // a layer starts from the values of the layer before, so one tree serves
  // every layer. A settled place stays in it; a step measured to it finds
  // nothing to shorten.
  std::vector<double> start(n, kInf);
  start[s] = 0.0;
  ImprovableTree tree(own, start, {});
  for (std::size_t k = 0; k <= n && !cancel.load(); ++k) {
    Layer layer;
    if (k == 0) {
      layer.m_aDist.assign(n, kInf);
      layer.m_aFrom.assign(n, kInherited);
      layer.m_aDist[s] = 0.0;
      layer.m_aFrom[s] = kStart;
    } else {
      layer.m_aDist = layers.back().m_aDist;
      layer.m_aFrom.assign(n, kInherited);
    }
    std::fill(changed.begin(), changed.end(), 0);
    if (k == 0) changed[s] = 1;
    const auto relax = [&](Pos from, double base, const ImprovableTree::Wake* wake) {
      tree.ForEachCandidate(
          graph.DeparturePointOf(from), base,
          [&](Pos v) {
            const double d = base + graph.AnyLeg(from, v);
            if (v != from && d < layer.m_aDist[v]) {
              layer.m_aDist[v] = d;
              layer.m_aFrom[v] = from;
              changed[v] = 1;
              tree.Update(v, d);
              if (!portal[v]) queue.push({d, v});
            }
          },
          wake);
    };
    // A walk on from a place left where it arrives, reached in this layer
    // by a step from `q`, shortens only what lies in the step's wake: every
    // place is at most its own step from `q` already (see
    // ImprovableTree::WakeOf). The value `q` stepped from is its value of
    // the layer before when it is a portal (a jump into this layer), else
    // its settled value in this layer.
    const auto wakeOf = [&](Pos u, double d) -> std::optional<ImprovableTree::Wake> {
      const Pos q = layer.m_aFrom[u];
      const MapPoint at = own[u];
      const MapPoint leave = graph.DeparturePointOf(u);
      if (q >= kStart || leave.lat != at.lat || leave.lon != at.lon) return std::nullopt;
      const double base = portal[q] ? layers.back().m_aDist[q] : layer.m_aDist[q];
      return tree.WakeOf(at, graph.DeparturePointOf(q), d, base);
    };
    // Jumps: the portals the layer before reached anew lead into this one.
    if (k > 0) {
      const std::vector<double>& before = layers.back().m_aDist;
      for (Pos u = 0; u < n; ++u) {
        if (changedBefore[u] && portal[u] && u != t) relax(u, before[u], nullptr);
      }
    }
    // Walks: from the places reached anew in this layer that are no portals
    // (the jumps above queued theirs).
    if (k == 0 && !portal[s]) queue.push({0.0, s});
    while (!queue.empty()) {
      const auto [d, u] = queue.top();
      queue.pop();
      if (d != layer.m_aDist[u]) continue;
      if (u == t) continue;
      const std::optional<ImprovableTree::Wake> wake = wakeOf(u, d);
      relax(u, d, wake ? &*wake : nullptr);
    }
    const bool any = std::find(changed.begin(), changed.end(), 1) != changed.end();
    layers.push_back(std::move(layer));
    if (k >= 1) {
      const double now = layers[k].m_aDist[t];
      if (now < layers[k - 1].m_aDist[t] && now < direct) {
        FrontRoute route;
        route.m_dfDistance = now;
        route.m_nJumps = k;
        // Back through the layers: an inherited value lies in the layer
        // before, a jump's start one layer down.
        std::vector<Pos> stops;
        std::size_t at = k;
        for (Pos v = t;;) {
          const Pos from = layers[at].m_aFrom[v];
          if (from == kInherited) {
            --at;
            continue;
          }
          stops.push_back(v);
          if (from == kStart) break;
          at -= portal[from] ? 1 : 0;
          v = from;
        }
        for (auto it = stops.rbegin(); it != stops.rend(); ++it) route.m_aStops.push_back(graph.Catalogue(*it));
        front.push_back(std::move(route));
      }
    }
    if (!any) break;
    changedBefore.swap(changed);
  }
  return front;
}

}  // namespace wayfind::engine
