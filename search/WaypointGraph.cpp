#include "search/WaypointGraph.h"

#include "search/Directions.h"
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
Remainders ShortestRemainders(const WaypointGraph& graph, std::vector<double> startDist,
                              std::vector<unsigned char> startSettled, std::span<const double> startPenalty, Pos until) {
  const std::size_t n = graph.Size();
  std::vector<MapPoint> departure(n);
  std::vector<double> key(startDist);
  for (Pos j = 0; j < n; ++j) {
    departure[j] = graph.DeparturePointOf(j);
    // A NaN remainder is never shortened, a settled one needs no more.
    if (startSettled[j]) key[j] = std::numeric_limits<double>::quiet_NaN();
  }
  ImprovableTree tree(departure, key, startPenalty);
  // The waypoints are numbered here along the tree, so the members of a box
  // a step visits lie together in memory; `orig` gives each its position,
  // which decides every tie as in position order. Legs are the graph's
  // doubles (PointDistance of the same two points).
  const std::vector<Pos> orig = tree.NumberAlongTheTree();
  std::vector<Pos> idx(n);
  std::vector<double> dist(n), penalty(startPenalty.empty() ? 0 : n);
  std::vector<unsigned char> settled(n);
  std::vector<MapPoint> own(n), leaving(n);
  for (Pos k = 0; k < n; ++k) {
    const Pos j = orig[k];
    idx[j] = k;
    dist[k] = startDist[j];
    settled[k] = startSettled[j];
    own[k] = graph.OwnPointOf(j);
    leaving[k] = departure[j];
    if (!penalty.empty()) penalty[k] = startPenalty[j];
  }
  departure.swap(leaving);
  const Pos stopAt = until == kAllSettled ? kAllSettled : idx[until];
  const Pos t = idx[graph.Destination()];
  std::vector<Pos> next(n, t);
  PositionHeap heap(n, orig);
  for (Pos i = 0; i < n; ++i) {
    if (!settled[i] && dist[i] < kInf) heap.Add(i, dist[i]);
  }
  heap.Start();
  // A step through a waypoint left where it arrives, whose value is a step
  // to a settled one, shortens only what lies in its wake (see
  // ImprovableTree::WakeOf): its value came through `reached` from that
  // one, or is its start, when every start is at most the waypoint's step
  // to the settled destination.
  const auto stepTo = [&](Pos j, Pos p) {
    const double leg = PointDistance(departure[j], own[p]);
    return penalty.empty() ? leg + dist[p] : (leg + penalty[j]) + dist[p];
  };
  bool startsStepToDestination =
      settled[t] && dist[t] >= 0.0 && std::isfinite(own[t].lat) && std::isfinite(own[t].lon);
  for (Pos j = 0; j < n && startsStepToDestination; ++j) {
    const MapPoint d = departure[j];
    if (settled[j] || std::isnan(dist[j]) || !std::isfinite(d.lat) || !std::isfinite(d.lon)) continue;
    startsStepToDestination = dist[j] <= stepTo(j, t);
  }
  std::vector<unsigned char> reached(n, 0);
  // Near ties. Once q is settled and walked from, every unsettled x is at
  // most its step through q, and stays so (remainders only go down). The
  // near ties q gathers as it walks hold every x with step(x, q) - dist[x]
  // below tol[q] (and maybe more):
  //  - a walk over the tree takes its bound 2 tol lower, so it leaves out
  //    only boxes where every step is 2 tol above the largest remainder,
  //    and gathers a visited x whose step is below its remainder plus
  //    2 tol (rounding keeps both margins above tol);
  //  - a walk in a wake (p's value came from q') also leaves out x whose
  //    triangle gap through p exceeds the wake's delta: step(x, p) exceeds
  //    step(x, q') >= dist[x] by delta less the rounding of the steps (far
  //    below delta / 4; see ImprovableTree::WakeOf), and tol[p] <= delta / 2;
  //  - a scan, below.
  // A place p left where it arrives whose value came from q shortens x only
  // when step(x, p) < dist[x] <= step(x, q), and step(x, p) >= step(x, q)
  // less the rounding (the triangle inequality), below delta / 4 of p's
  // wake. So when tol[q] >= delta / 4, every x that p shortens is a near
  // tie of q in p's wake, and p scans those instead of walking the tree.
  // Its own near ties to tol[q] - delta / 4 are near ties of q (the same
  // inequality) in its wake (their gap is below tol[p] plus the rounding,
  // under delta), so the scan gathers them complete to that. A visit only
  // tests a strict improvement: visiting more changes nothing.
  std::vector<double> tol(n, 0.0);
  struct Tie {
    MapPoint m_point;
    Pos m_nPos;
  };
  std::vector<Tie> ties;
  std::vector<std::uint32_t> tiesBegin(n, 0), tiesEnd(n, 0);
  const std::size_t tiesBudget = 16 * std::size_t{n} + 1024;
  // Long lists of near ties are put in buckets by their direction seen
  // from q on their first scan, and a scan takes only the buckets its
  // wake's directions fall in: x with a triangle gap |x-p| + |p-q| - |x-q|
  // <= delta, at an angle a from the direction of p with B = |p-q| >
  // 4 delta and L = |x-q| >= B - delta, has 1 - cos a <= delta (delta +
  // 2 L) / (2 L B) <= 7/6 delta / B (law of cosines), so a <= 1.6 sqrt(delta
  // / B); the window is 2 sqrt(delta / B) wide on each side, plus far more
  // than the rounding of the directions. A bucket is a stretch of [-2, 2]
  // (a few ties to a bucket), and a direction's bucket only grows with it.
  constexpr std::uint32_t kShortList = 32;
  constexpr std::uint32_t kPerBucket = 4;
  std::vector<std::uint32_t> bucketStart;  // into `ties`; a list's buckets and its end
  std::vector<std::uint32_t> bucketsAt(n, 0);  // where q's list's buckets start in bucketStart
  std::vector<unsigned char> bucketed(n, 0);
  std::vector<std::uint32_t> bucketOfTie;
  std::vector<Tie> byBucket;
  const auto putInBuckets = [&](Pos q) {
    const MapPoint from = own[q];
    const std::uint32_t begin = tiesBegin[q], size = tiesEnd[q] - begin, buckets = size / kPerBucket;
    bucketsAt[q] = static_cast<std::uint32_t>(bucketStart.size());
    bucketStart.resize(bucketStart.size() + buckets + 1, 0);
    std::uint32_t* const start = &bucketStart[bucketsAt[q]];
    bucketOfTie.resize(size);
    for (std::uint32_t k = 0; k < size; ++k) {
      const MapPoint x = ties[begin + k].m_point;
      bucketOfTie[k] = DirectionBucket(PseudoAngle(x.lat - from.lat, x.lon - from.lon), buckets);
      ++start[bucketOfTie[k] + 1];
    }
    for (std::uint32_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
    byBucket.resize(size);
    for (std::uint32_t k = 0; k < size; ++k) byBucket[start[bucketOfTie[k]]++] = ties[begin + k];
    std::copy(byBucket.begin(), byBucket.end(), ties.begin() + begin);
    // Each start moved to the end of its bucket: move them back.
    for (std::uint32_t b = buckets; b > 0; --b) start[b] = start[b - 1] + begin;
    start[0] = begin;
    bucketed[q] = 1;
  };
  while (!heap.Empty()) {
    // The heap holds each waiting position once, at its remainder.
    const Pos p = heap.Top();
    heap.Pop();
    settled[p] = 1;
    if (p == stopAt) break;
    tree.Update(p, -kInf);
    const MapPoint to = own[p];
    // From a point that is not finite every leg is NaN or infinite.
    if (!std::isfinite(to.lat) || !std::isfinite(to.lon)) continue;
    const double distP = dist[p];
    std::optional<ImprovableTree::Wake> wake;
    const MapPoint leave = departure[p];
    if (leave.lat == to.lat && leave.lon == to.lon) {
      if (reached[p]) {
        wake = tree.WakeOf(to, own[next[p]], distP, dist[next[p]]);
      } else if (startsStepToDestination && distP == stepTo(p, t)) {
        wake = tree.WakeOf(to, own[t], distP, dist[t]);
      }
    }
    const Pos q = next[p];
    const bool scan = wake && reached[p] && tol[q] >= wake->m_dfDelta / 4.0;
    // Where places tie everywhere (many at one point), each walk would
    // gather nearly all the others: past a budget of a few ties per
    // waypoint no more are gathered, and a list cut short is not used.
    tol[p] = ties.size() < tiesBudget ? tree.TieTolerance(to, distP) : 0.0;
    if (scan) tol[p] = std::min(tol[p], tol[q] - wake->m_dfDelta / 4.0);
    const double twice = 2.0 * tol[p];
    tiesBegin[p] = static_cast<std::uint32_t>(ties.size());
    // The leg as the graph gives it: from j's departure point to p's own.
    // Inlined into the walk, which calls it for every candidate.
    const auto visit = [&](Pos j, MapPoint leaveJ) __attribute__((always_inline)) {
      const double leg = PointDistance(leaveJ, to);
      const double w = penalty.empty() ? leg + distP : (leg + penalty[j]) + distP;
      if (w < dist[j]) {
        dist[j] = w;
        next[j] = p;
        reached[j] = 1;
        tree.Update(j, w);
        heap.Lower(j, w);
      }
      if (w < dist[j] + twice) ties.push_back({leaveJ, j});
    };
    if (scan) {
      const auto scanRange = [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t k = begin; k < end; ++k) {
          const Tie tie = ties[k];
          if (!settled[tie.m_nPos] && ImprovableTree::MayLieInWake(tie.m_point, *wake)) visit(tie.m_nPos, tie.m_point);
        }
      };
      const MapPoint from = own[q];
      const double half = 2.0 * std::sqrt(wake->m_dfDelta / PointDistance(to, from)) + 1e-9;
      const std::uint32_t size = tiesEnd[q] - tiesBegin[q];
      if (size <= kShortList || !(half < 1.0)) {
        scanRange(tiesBegin[q], tiesEnd[q]);
      } else {
        if (!bucketed[q]) putInBuckets(q);
        const std::uint32_t buckets = size / kPerBucket;
        const std::uint32_t* const start = &bucketStart[bucketsAt[q]];
        const double centre = PseudoAngle(to.lat - from.lat, to.lon - from.lon);
        ForEachBucketSpan(centre, half, buckets,
                          [&](std::uint32_t first, std::uint32_t last) { scanRange(start[first], start[last + 1]); });
      }
    } else {
      tree.ForEachCandidate(to, distP - twice, visit, wake ? &*wake : nullptr);
    }
    if (ties.size() > tiesBudget) {
      tol[p] = 0.0;
      ties.resize(tiesBegin[p]);
    }
    tiesEnd[p] = static_cast<std::uint32_t>(ties.size());
  }
  Remainders rest{std::move(startDist), std::vector<Pos>(n)};
  for (Pos k = 0; k < n; ++k) {
    rest.m_aDist[orig[k]] = dist[k];
    rest.m_aNext[orig[k]] = orig[next[k]];
  }
  return rest;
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
    const LocationPoints points = locations.Points(m_aNodeIdx[i]);
    m_aOwn[i] = points.m_own;
    m_aDeparture[i] = points.m_departure;
    if (m_aNodeIdx[i] == source) m_nSource = static_cast<Pos>(i);
    if (m_aNodeIdx[i] == destination) m_nDest = static_cast<Pos>(i);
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
  // Only the source's remainder and the waypoints on from it are read.
  const Remainders rest = ShortestRemainders(graph, std::move(start), std::move(settled), penalty, s);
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
