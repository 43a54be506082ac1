#include "search/WaypointGraph.h"

#include "search/ImprovableTree.h"
#include "search/PositionHeap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace wayfind::engine {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Relative and absolute slack of the pruning bound. A total is a sum of at
// most N rounded legs, so its rounding is below N * 2^-52 of its size;
// the slack is many orders of magnitude above that and far below any leg
// that matters on a map measured in tenths.
constexpr double kBoundSlack = 1e-9;


}  // namespace

// The unsettled position with the smallest finite remainder is settled
// next (ties to the lowest position: the heap orders by remainder, then
// position) and shortens through itself the others it strictly improves.
Remainders ShortestRemainders(const WaypointGraph& graph, std::vector<double> dist, std::vector<unsigned char> settled,
                              std::span<const double> penalty) {
  const std::size_t n = graph.Size();
  std::vector<Pos> next(n, graph.Destination());
  std::vector<MapPoint> departure(n);
  std::vector<double> key(dist);
  for (Pos j = 0; j < n; ++j) {
    departure[j] = graph.DeparturePointOf(j);
    // A NaN remainder is never shortened, a settled one needs no more.
    if (settled[j]) key[j] = std::numeric_limits<double>::quiet_NaN();
  }
  ImprovableTree tree(departure, key, penalty);
  PositionHeap heap(n);
  for (Pos i = 0; i < n; ++i) {
    if (!settled[i] && dist[i] < kInf) heap.Add(i, dist[i]);
  }
  heap.Start();
  // A step through a waypoint left where it arrives, whose value is a step
  // to a settled one, shortens only what lies in its wake (see
  // ImprovableTree::WakeOf): its value came through `reached` from that
  // one, or is its start, when every start is at most the waypoint's step
  // to the settled destination.
  const Pos t = graph.Destination();
  const auto stepTo = [&](Pos j, Pos p) {
    const double leg = graph.AnyLeg(j, p);
    return penalty.empty() ? leg + dist[p] : (leg + penalty[j]) + dist[p];
  };
  bool startsStepToDestination = settled[t] && dist[t] >= 0.0 && std::isfinite(graph.OwnPointOf(t).lat) &&
                                 std::isfinite(graph.OwnPointOf(t).lon);
  for (Pos j = 0; j < n && startsStepToDestination; ++j) {
    const MapPoint d = departure[j];
    if (settled[j] || std::isnan(dist[j]) || !std::isfinite(d.lat) || !std::isfinite(d.lon)) continue;
    startsStepToDestination = dist[j] <= stepTo(j, t);
  }
  std::vector<unsigned char> reached(n, 0);
  while (!heap.Empty()) {
    // The heap holds each waiting position once, at its remainder.
    const Pos p = heap.Top();
    heap.Pop();
    settled[p] = 1;
    tree.Update(p, -kInf);
    const MapPoint to = graph.OwnPointOf(p);
    // From a point that is not finite every leg is NaN or infinite.
    if (!std::isfinite(to.lat) || !std::isfinite(to.lon)) continue;
    const double distP = dist[p];
    std::optional<ImprovableTree::Wake> wake;
    const MapPoint leave = departure[p];
    if (leave.lat == to.lat && leave.lon == to.lon) {
      if (reached[p]) {
        wake = tree.WakeOf(to, graph.OwnPointOf(next[p]), distP, dist[next[p]]);
      } else if (startsStepToDestination && distP == stepTo(p, t)) {
        wake = tree.WakeOf(to, graph.OwnPointOf(t), distP, dist[t]);
      }
    }
    tree.ForEachCandidate(
        to, distP,
        [&](Pos j) {
          const double w = stepTo(j, p);
          if (w < dist[j]) {
            dist[j] = w;
            next[j] = p;
            reached[j] = 1;
            tree.Update(j, w);
            heap.Lower(j, w);
          }
        },
        wake ? &*wake : nullptr);
  }
  return {std::move(dist), std::move(next)};
}

WaypointGraph::WaypointGraph(const CLocationView& locations, std::span<const LocIdx> nodeIdx,
                             LocIdx source, LocIdx destination, double cutoff, bool forEnumeration)
    : m_nSize(static_cast<Pos>(nodeIdx.size())),
      m_nWords((nodeIdx.size() + 63) / 64),
      m_dfCutOff(cutoff),
      m_aNodeIdx(nodeIdx.begin(), nodeIdx.end()) {
  const std::size_t n = m_nSize;
  m_aDeparture.resize(n);
  m_aOwn.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const CLocation& loc = locations[m_aNodeIdx[i]];
    m_aDeparture[i] = DeparturePoint(loc);
    m_aOwn[i] = OwnPoint(loc);
    if (m_aNodeIdx[i] == source) m_nSource = static_cast<Pos>(i);
    if (m_aNodeIdx[i] == destination) m_nDest = static_cast<Pos>(i);
  }
  m_aShare.assign(n + 2, 0.0);
  m_aShare[1] = 1.0;
  for (std::size_t k = 2; k < n + 2; ++k) {
    const double left = static_cast<double>(n) - static_cast<double>(k) + 2.0;
    m_aShare[k] = left > 0 ? m_aShare[k - 1] / left : 0.0;
  }
  m_dfPruneLimit = Widened(cutoff);
  if (forEnumeration) {
    m_aLeg.resize(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) m_aLeg[i * n + j] = PointDistance(m_aDeparture[i], m_aOwn[j]);
    }
    BuildRevisitSets(locations);
    BuildBounds();
  }
}

double WaypointGraph::EnumerationBytes(std::size_t waypoints) {
  const double n = static_cast<double>(waypoints);
  // Legs, row keys and row orders, and one revisit bit per pair; the row heads.
  return n * n * (8 + 8 + 4) + n * n / 8 + n * static_cast<double>(sizeof(RowHead));
}

double WaypointGraph::AnyLeg(Pos from, Pos to) const {
  if (!m_aLeg.empty()) return Leg(from, to);
  return PointDistance(m_aDeparture[from], m_aOwn[to]);
}

void WaypointGraph::BuildRevisitSets(const CLocationView& locations) {
  const std::size_t n = m_nSize;
  m_aBarredBy.assign(n * m_nWords, 0);
  std::unordered_map<std::string_view, std::vector<Pos>> byName, portalsByType;
  std::vector<bool> portal(n);
  for (Pos x = 0; x < n; ++x) {
    const CLocation& loc = locations[m_aNodeIdx[x]];
    portal[x] = IsPortal(loc);
    byName[loc.m_szName].push_back(x);
    if (portal[x]) portalsByType[loc.m_szType].push_back(x);
  }
  auto bar = [&](Pos stop, Pos candidate) {
    m_aBarredBy[std::size_t(stop) * m_nWords + candidate / 64] |= std::uint64_t{1} << (candidate % 64);
  };
  auto barAll = [&](Pos stop, const auto& map, std::string_view key) {
    const auto it = map.find(key);
    if (it == map.end()) return;
    for (const Pos x : it->second) bar(stop, x);
  };
  for (Pos y = 0; y < n; ++y) {
    const CLocation& loc = locations[m_aNodeIdx[y]];
    // No stop twice.
    bar(y, y);
    // A portal back to a place on the path, or a second portal to a
    // destination already reached by one.
    barAll(y, portalsByType, loc.m_szName);
    barAll(y, portalsByType, loc.m_szType);
    // A stop named like a portal already used.
    if (portal[y]) barAll(y, byName, loc.m_szName);
  }
}

void WaypointGraph::BuildBounds() {
  const std::size_t n = m_nSize;
  // Shortest remainder from each waypoint to the destination over the
  // complete graph, ignoring the revisit rule: a lower bound of every
  // continuation. Only the destination starts settled-to-be, at 0, so a
  // waypoint whose own leg to it is NaN (on no stored route: its total
  // would fail the cutoff test) is bounded through the others.
  std::vector<double> start(n, kInf);
  start[m_nDest] = 0.0;
  const std::vector<double> rest =
      ShortestRemainders(*this, std::move(start), std::vector<unsigned char>(n, 0), {}).m_aDist;
  m_aBound.resize(n);
  for (std::size_t i = 0; i < n; ++i) m_aBound[i] = rest[i] * (1.0 - kBoundSlack);
  m_aOrder.resize(n * n);
  m_aOrderKey.resize(n * n);
  m_aHead.resize(n);
  m_aRowSorted = std::make_unique<std::once_flag[]>(n);
  m_aRowReady = std::make_unique<std::atomic<bool>[]>(n);
}

void WaypointGraph::SortRowOnce(Pos from) const {
  const std::size_t n = m_nSize, c = from;
  std::vector<std::pair<double, Pos>> row(n);
  for (Pos x = 0; x < n; ++x) {
    const double k = m_aLeg[c * n + x] + m_aBound[x];
    row[x] = {std::isnan(k) ? kInf : k, x};
  }
  std::sort(row.begin(), row.end());
  for (std::size_t r = 0; r < n; ++r) {
    m_aOrderKey[c * n + r] = row[r].first;
    m_aOrder[c * n + r] = row[r].second;
  }
  RowHead& head = m_aHead[c];
  for (std::size_t r = 0; r < 4; ++r) {
    head.m_aKey[r] = r < n ? row[r].first : kInf;
    head.m_aOrder[r] = r < n ? row[r].second : 0;
    head.m_aLeg[r] = r < n ? m_aLeg[c * n + row[r].second] : 0.0;
  }
}

std::optional<ShortestPath> ShortestRoute(const WaypointGraph& graph, std::span<const double> penalty) {
  const std::size_t n = graph.Size();
  const Pos s = graph.Source();
  const Pos t = graph.Destination();
  // Every waypoint starts at its own leg to the destination (plus what
  // leaving it costs), which is settled: a NaN leg is kept, so a waypoint
  // with one reaches the destination by no route at all.
  std::vector<double> start(n);
  for (Pos i = 0; i < n; ++i) start[i] = penalty.empty() ? graph.AnyLeg(i, t) : graph.AnyLeg(i, t) + penalty[i];
  std::vector<unsigned char> settled(n, 0);
  settled[t] = 1;
  const Remainders rest = ShortestRemainders(graph, std::move(start), std::move(settled), penalty);
  const std::vector<Pos>& next = rest.m_aNext;
  ShortestPath path;
  path.m_dfDistance = rest.m_aDist[s];
  Pos at = s;
  path.m_aStops.push_back(graph.Catalogue(at));
  // Each step follows a position settled earlier, so the walk reaches the
  // destination within N steps.
  for (std::size_t steps = 0; at != t && steps < n; ++steps) {
    at = next[at];
    path.m_aStops.push_back(graph.Catalogue(at));
  }
  if (path.m_aStops.size() <= 2 || at != t) return std::nullopt;
  if (!penalty.empty()) {
    // The remainders are costs; the distance is the legs alone, summed as
    // the plain search sums them.
    std::vector<Pos> positions{s};
    for (Pos p = s; p != t;) positions.push_back(p = next[p]);
    double distance = graph.AnyLeg(positions[positions.size() - 2], t);
    for (std::size_t i = positions.size() - 2; i-- > 0;) distance = graph.AnyLeg(positions[i], positions[i + 1]) + distance;
    path.m_dfDistance = distance;
  }
  return path;
}

double WaypointGraph::Widened(double limit) { return limit + std::fabs(limit) * kBoundSlack + kBoundSlack; }

}  // namespace wayfind::engine
