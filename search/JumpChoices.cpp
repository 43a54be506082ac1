#include "search/JumpChoices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <utility>

#include "search/Directions.h"
#include "search/ImprovableTree.h"

namespace wayfind::engine {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
//! Where a layer's value of a position came from, besides a position.
constexpr Pos kInherited = std::numeric_limits<Pos>::max();  //!< the layer before
constexpr Pos kStart = kInherited - 1;                        //!< the source itself
constexpr std::uint32_t kNoSet = std::numeric_limits<std::uint32_t>::max();
//! Coordinates up to this keep every square, sum and leg finite.
constexpr double kPlainCoord = 1e150;

constexpr std::size_t kNoChange = std::numeric_limits<std::size_t>::max();

// Where a position's value came from in a layer that changed it; the
// change before, of an earlier layer, or none.
struct Change {
  Pos m_nFrom;
  std::size_t m_nLayer;
  std::size_t m_nBefore;
};

// A place whose value a place reached from the set's owner might still
// shorten: with the owner's step to it, then (once the set is sorted) its
// direction as seen from the owner's departure point.
struct Near {
  double m_dfKey;
  Pos m_nPos;
};

// Whether a walk on from a place reached by a step may still shorten a
// place of value `value` that the step reached at `step` (see JumpFront).
bool MayShorten(double step, double value) { return step < value + (value * 1e-13 + 1e-149); }
struct NearSet {
  Pos m_nOwner;
  std::size_t m_nBegin, m_nEnd;
  bool m_bSorted;  //!< by direction; only the sets some place walks on from are
};

// Spreads the 7 bits of `v` to the even bits of the result.
std::uint32_t Spread(std::uint32_t v) {
  v = (v | (v << 4)) & 0x0F0Fu;
  v = (v | (v << 2)) & 0x3333u;
  return (v | (v << 1)) & 0x5555u;
}

// The positions in the order of a curve through the map: the box of the
// points cut into 128 x 128 cells, the cells in the order of their two
// coordinates' bits interleaved, the positions of a cell in their order; a
// point that is not finite last.
std::vector<Pos> AlongTheMap(const WaypointGraph& graph) {
  constexpr std::uint32_t kSide = 128;
  constexpr std::uint32_t kNoCell = kSide * kSide;
  const Pos n = graph.Size();
  double minLat = kInf, maxLat = -kInf, minLon = kInf, maxLon = -kInf;
  for (Pos v = 0; v < n; ++v) {
    const MapPoint p = graph.OwnPointOf(v);
    if (!std::isfinite(p.lat) || !std::isfinite(p.lon)) continue;
    minLat = std::min(minLat, p.lat), maxLat = std::max(maxLat, p.lat);
    minLon = std::min(minLon, p.lon), maxLon = std::max(maxLon, p.lon);
  }
  const auto scaled = [](double x, double lo, double hi) {
    const double f = (x - lo) / (hi - lo);
    return static_cast<std::uint32_t>((f >= 0.0 ? std::min(f, 1.0) : 0.0) * (kSide - 1));
  };
  std::vector<std::uint32_t> cell(n), start(kNoCell + 2, 0);
  for (Pos v = 0; v < n; ++v) {
    const MapPoint p = graph.OwnPointOf(v);
    const bool finite = std::isfinite(p.lat) && std::isfinite(p.lon);
    cell[v] = finite ? Spread(scaled(p.lat, minLat, maxLat)) | (Spread(scaled(p.lon, minLon, maxLon)) << 1) : kNoCell;
    ++start[cell[v] + 1];
  }
  for (std::uint32_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<Pos> order(n);
  for (Pos v = 0; v < n; ++v) order[start[cell[v]]++] = v;
  return order;
}

}  // namespace

std::vector<FrontRoute> JumpFront(const WaypointGraph& graph, std::span<const unsigned char> portalAt, double direct,
                                  const std::atomic<bool>& cancel) {
  const Pos n = graph.Size();
  // Places are numbered here along the map, so the places of a box a step
  // visits lie together in memory; `orig` gives each its position, which
  // decides every tie as in position order. Legs are those of the graph,
  // the same doubles.
  const std::vector<Pos> orig = AlongTheMap(graph);
  std::vector<Pos> idx(n);
  for (Pos i = 0; i < n; ++i) idx[orig[i]] = i;
  const Pos s = idx[graph.Source()];
  const Pos t = idx[graph.Destination()];
  std::vector<MapPoint> own(n), departure(n);
  std::vector<unsigned char> portal(n);
  double maxCoord = 0.0;
  for (Pos v = 0; v < n; ++v) {
    own[v] = graph.OwnPointOf(orig[v]);
    departure[v] = graph.DeparturePointOf(orig[v]);
    portal[v] = portalAt[orig[v]];
    for (const MapPoint p : {own[v], departure[v]}) {
      if (std::isfinite(p.lat)) maxCoord = std::max(maxCoord, std::fabs(p.lat));
      if (std::isfinite(p.lon)) maxCoord = std::max(maxCoord, std::fabs(p.lon));
    }
  }
  const bool plain = maxCoord <= kPlainCoord;
  // The values of the layer being made (those of the layer before where
  // it changed none), the origins of those it changed (kInherited
  // elsewhere), and which those are. Each layer keeps only its changes.
  std::vector<double> dist(n, kInf);
  std::vector<Pos> origin(n, kInherited);
  std::vector<unsigned char> changed(n, 0);
  std::vector<Pos> changes, changesBefore;
  std::vector<Change> history;
  std::vector<std::size_t> lastChange(n, kNoChange);
  std::vector<double> jumpBase(n, kInf);  //!< a jump's value: its place's in the layer before
  double destBefore = kInf;  //!< the destination's value in the layer before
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
  // The largest finite value any place has had: with the steps of one
  // place, a bound on every finite value while it steps.
  double top = 0.0;
  std::vector<Near> near;
  std::vector<NearSet> sets;
  std::vector<std::uint32_t> setOf(n, kNoSet);
  std::vector<std::uint32_t> slot(n, 0);  //!< a place's entry in the set it walks on from
  std::vector<Pos> jumps;
  // A NaN direct distance keeps every route out of the front.
  const double directLimit = std::isnan(direct) ? kInf : direct;
  // Each place's straight leg to the destination, and each portal's from
  // its exit (the step a jump from it makes to the destination).
  std::vector<double> toDest(n), exitToDest(n);
  for (Pos v = 0; v < n; ++v) {
    toDest[v] = PointDistance(own[v], own[t]);
    exitToDest[v] = PointDistance(departure[v], own[t]);
  }
  // A value far above the rounding of any sum near `x`.
  const auto above = [&](double x) { return x + (1e-9 * (x + 8.0 * maxCoord + 1.0) + 1e-140); };
  for (std::size_t k = 0; k <= n && !cancel.load(); ++k) {
    changesBefore.swap(changes);
    changes.clear();
    for (const Pos v : changesBefore) changed[v] = 0, origin[v] = kInherited;
    if (k == 0) {
      dist[s] = 0.0;
      origin[s] = kStart;
      changed[s] = 1;
      changes.push_back(s);
    }
    for (const NearSet& set : sets) setOf[set.m_nOwner] = kNoSet;
    near.clear();
    sets.clear();
    // The ceiling. A route enters the front only when it is shorter than
    // the direct route and than the destination's value in the layer
    // before, and no value along it exceeds its distance (legs are never
    // negative, and a rounded sum is at least its terms). `bound` is the
    // least of those and of the destination's steps from this layer's
    // jumps, which it takes. Values at the ceiling or above are neither
    // kept nor taken further: every value below `bound` comes out as
    // without the ceiling, with its origin (it comes only through values
    // below it), and so does every change below it, so the layers end where
    // nothing below it changes and the front is the same. The ceiling lies
    // far above the rounding by which the walks' shortcuts (sets, wakes)
    // may miss a value just below it.
    double bound = directLimit;
    if (destBefore < bound) bound = destBefore;
    for (const Pos u : changesBefore) {
      if (!portal[u] || u == t) continue;
      const double step = dist[u] + PointDistance(departure[u], own[t]);
      if (step < bound) bound = step;
    }
    // The first layer adds no route to the front, and every later route is
    // at most the shortest of one jump: at most the step straight to a
    // portal (what the portal has after this layer) and the jump's step
    // from it to the destination.
    for (Pos u = 0; k == 0 && !portal[s] && u < n; ++u) {
      if (!portal[u] || u == t || u == s) continue;
      const double step = PointDistance(departure[s], own[u]) + PointDistance(departure[u], own[t]);
      if (step < bound) bound = step;
    }
    const double ceiling = plain && bound < kInf ? above(bound) : kInf;
    // Only this layer's own entry passes a value up to the ceiling: a
    // place on a later layer's entry has a value of at most that entry's
    // distance, so at most what the destination gets from the next jumps,
    // each a portal's value so far plus its step to the destination
    // (`later`, lowered as portals are reached). So a place keeps a value
    // below `later`, or below the ceiling when it may still lie on this
    // layer's entry: the destination, or a place left where it arrives
    // (leaving a portal would be one jump more) whose value plus its
    // straight leg to the destination (at most the rest of the route, by
    // the triangle inequality) stays below the ceiling.
    double later = ceiling;
    const auto keeps = [&](Pos v, double d) {
      return d < later || ((v == t || !portal[v]) && d + toDest[v] < ceiling);
    };
    bool walking = false;  // the walks have begun: a place shortened waits for its own
    const auto shorten = [&](Pos v, double d, Pos from) {
      dist[v] = d;
      origin[v] = from;
      if (portal[v] && v != t && plain) later = std::min(later, above(d + exitToDest[v]));
      if (!changed[v]) changed[v] = 1, changes.push_back(v);
      top = std::max(top, d);
      tree.Update(v, d);
      if (walking && !portal[v]) queue.push({d, orig[v]});
    };

    // Every step from `from` (a jump, or the walk on from the source),
    // its value `base`. Jumps are made in increasing order of their
    // values, ties to the lower position, so a later jump finds the
    // values of the earlier ones and the tree skips more; a place keeps
    // the first jump that reaches its least value, which is the jump of
    // the lowest position among those that reach it, as when the jumps
    // are made in position order with a strict comparison. An equal value
    // therefore replaces the origin of an earlier jump of this layer of a
    // higher position, never an inherited value.
    //
    // The steps also gather, as the set of `from`, every place a walk on
    // from a place reached by them might still shorten (see `behind`). A
    // place x is gathered when d < v + (1e-13 v + 1e-149), v its value
    // after the step and d = base + leg(from, x) (the step), and a set is
    // rid of the places whose values fell below that before it is
    // sorted. The tree is asked with base - sigma, so a box it skips
    // holds no such place: with
    // L >= B the rounded leg to x and the box's rounded distance, each
    // rounding monotone, L + (base - sigma) >= B + (base - sigma) >= the
    // box's largest value >= v, and d exceeds L + (base - sigma) by sigma
    // less a few units in the last place of d; every finite value is at
    // most top + base + 3 maxCoord (values before the step, and steps of
    // legs at most 2 sqrt(2) maxCoord), so sigma is far above those units
    // and above 1e-13 v + 1e-149. The same holds for a place whose value
    // equals its step, so the tree visits every tie.
    const auto stepAll = [&](Pos from, double base, bool jump) {
      const MapPoint leave = departure[from];
      const std::size_t begin = near.size();
      const double sigma = 1e-12 * (top + base + 4.0 * maxCoord) + 1e-148;
      tree.ForEachCandidate(
          leave, base - sigma,
          [&](Pos v, MapPoint at) {
            if (v == from) return;
            const double d = base + PointDistance(leave, at);
            if (!keeps(v, d)) return;
            const double now = dist[v];
            if (d < now) {
              shorten(v, d, from);
            } else if (jump && d == now && origin[v] != kInherited && orig[from] < orig[origin[v]]) {
              origin[v] = from;
            }
            if (plain && MayShorten(d, dist[v])) near.push_back({d, v});
          },
          nullptr, ceiling);
      if (!plain) return;
      setOf[from] = static_cast<std::uint32_t>(sets.size());
      sets.push_back({from, begin, near.size(), false});
    };
    // The same as a step visiting only what the tree gives (a walk whose
    // place came by a walk, see wakeOf).
    const auto stepWake = [&](Pos from, double base, const ImprovableTree::Wake* wake) {
      tree.ForEachCandidate(
          departure[from], base,
          [&](Pos v, MapPoint at) {
            const double d = base + PointDistance(departure[from], at);
            if (v != from && d < dist[v] && keeps(v, d)) shorten(v, d, from);
          },
          wake, ceiling);
    };
    // A walk on from a place left where it arrives, reached in this layer
    // by a step from `q`, shortens only what lies in the step's wake: every
    // place is at most its own step from `q` already (see
    // ImprovableTree::WakeOf). The value `q` stepped from is its value of
    // the layer before when it is a portal (a jump into this layer), else
    // its settled value in this layer.
    const auto wakeOf = [&](Pos u, double d) -> std::optional<ImprovableTree::Wake> {
      const Pos q = origin[u];
      const MapPoint at = own[u];
      const MapPoint leave = departure[u];
      if (q >= kStart || leave.lat != at.lat || leave.lon != at.lon) return std::nullopt;
      const double base = portal[q] ? jumpBase[q] : dist[q];
      return tree.WakeOf(at, departure[q], d, base);
    };
    // A walk on from `u` (value d), reached by a step from `q` that
    // gathered a set: only the set's places can be shortened. With every
    // sum of nonnegative terms at most the step d_x = base + leg(q, x),
    // each leg within 4 units in the last place and each sum within one,
    // the triangle inequality gives d + leg(u, x) >= d_x - 1e-14 d_x -
    // 1e-150; a place shortened has a value above that now, so above it
    // when q stepped (values only go down), and q gathered it. q itself is
    // never shortened: its value is at most base <= d.
    //
    // Among the set only those nearly straight behind u as seen from q's
    // departure point p: a strict improvement needs the triangle gap
    // g = |u-p| + |x-u| - |x-p| below delta (the terms above, each sum
    // below d + 3 maxCoord, with room), and with a = |u-p| > 4 delta the
    // law of cosines gives 4 a |x-p| sin^2(phi/2) = 2 g (|x-p| - a) + g^2,
    // so sin^2(phi/2) < delta / a and the angle phi at p between u and x
    // is below pi sqrt(delta / a). The set is sorted by direction, and
    // `behind` calls `visit` for the places whose directions are that
    // close to u's, going both ways round from u's own entry.
    const auto behind = [&](Pos u, double d, Pos q, auto&& visit) {
      const NearSet& set = sets[setOf[q]];
      const std::size_t begin = set.m_nBegin, m = set.m_nEnd - set.m_nBegin;
      const double a = PointDistance(own[u], departure[q]);
      const double delta = 1e-13 * (2.0 * d + 8.0 * maxCoord + 4.0) + 1e-150;
      // Directions are within a few units in the last place; the slack
      // covers that and the rounding of a.
      const double width = 3.2 * std::sqrt(delta / a) + 1e-12;
      const std::size_t i = slot[u];
      if (!(a > 5.0 * delta) || !(width < 1.0) || !set.m_bSorted || i < begin || i - begin >= m ||
          near[i].m_nPos != u) {
        for (std::size_t j = begin; j < begin + m; ++j) {
          if (near[j].m_nPos != u) visit(near[j].m_nPos);
        }
        return;
      }
      const double turn = near[i].m_dfKey;
      std::size_t seen = 0;
      for (std::size_t step = 1; step < m; ++step, ++seen) {
        const Near& x = near[begin + (i - begin + step) % m];
        const double gap = x.m_dfKey >= turn ? x.m_dfKey - turn : x.m_dfKey - turn + 4.0;
        if (gap > width) break;
        visit(x.m_nPos);
      }
      for (std::size_t step = 1; step + seen < m; ++step) {
        const Near& x = near[begin + (i - begin + m - step) % m];
        const double gap = turn >= x.m_dfKey ? turn - x.m_dfKey : turn - x.m_dfKey + 4.0;
        if (gap > width) break;
        visit(x.m_nPos);
      }
    };
    // Sorts by direction the sets some place reached anew walks on from,
    // without the places it can no longer shorten, and tells each place
    // that walks on from one its own entry.
    const auto sortSets = [&]() {
      for (const Pos v : changes) {
        const Pos q = origin[v];
        if (!portal[v] && q < kStart && setOf[q] != kNoSet) sets[setOf[q]].m_bSorted = true;
      }
      for (NearSet& set : sets) {
        if (!set.m_bSorted) continue;
        const MapPoint apex = departure[set.m_nOwner];
        const auto first = near.begin() + std::ptrdiff_t(set.m_nBegin);
        auto last = near.begin() + std::ptrdiff_t(set.m_nEnd);
        last = std::remove_if(first, last, [&](const Near& x) { return !MayShorten(x.m_dfKey, dist[x.m_nPos]); });
        set.m_nEnd = static_cast<std::size_t>(last - near.begin());
        for (auto it = first; it != last; ++it) {
          const MapPoint x = own[it->m_nPos];
          it->m_dfKey = PseudoAngle(x.lat - apex.lat, x.lon - apex.lon);
        }
        std::sort(first, last, [](const Near& x, const Near& y) { return x.m_dfKey < y.m_dfKey; });
        for (std::size_t i = set.m_nBegin; i < set.m_nEnd; ++i) {
          if (origin[near[i].m_nPos] == set.m_nOwner) slot[near[i].m_nPos] = static_cast<std::uint32_t>(i);
        }
      }
    };
    // Whether `u` walks on from a set (left where it arrives, reached by a
    // step that gathered one).
    const auto fromSet = [&](Pos u) {
      const Pos q = origin[u];
      const MapPoint leave = departure[u];
      return q < kStart && setOf[q] != kNoSet && leave.lat == own[u].lat && leave.lon == own[u].lon;
    };
    // Jumps: the portals the layer before reached anew lead into this one;
    // in the first layer the source walks on, the first place to.
    if (k > 0) {
      jumps.clear();
      for (const Pos u : changesBefore) {
        if (portal[u] && u != t && dist[u] < ceiling) jumps.push_back(u), jumpBase[u] = dist[u];
      }
      std::sort(jumps.begin(), jumps.end(), [&](Pos a, Pos b) {
        return jumpBase[a] < jumpBase[b] || (jumpBase[a] == jumpBase[b] && orig[a] < orig[b]);
      });
      for (const Pos u : jumps) {
        // What a jump reaches has a value of at least its own, and its
        // value plus the leg on to the destination is at least the jump's
        // own step there.
        if (jumpBase[u] < later || jumpBase[u] + exitToDest[u] < ceiling) stepAll(u, jumpBase[u], true);
      }
    } else if (!portal[s] && s != t) {
      stepAll(s, 0.0, false);
    }
    // Walks: from the places reached anew in this layer that are no
    // portals, in increasing order of their values, ties to the lower
    // position. A walk through a set that can try no place shortens
    // nothing, whenever it is made, so it is left out.
    if (plain) sortSets();
    walking = true;
    for (const Pos v : changes) {
      if (portal[v] || v == t || (k == 0 && v == s)) continue;
      bool tries = !fromSet(v);
      if (!tries) behind(v, dist[v], origin[v], [&](Pos) { tries = true; });
      if (tries) queue.push({dist[v], orig[v]});
    }
    while (!queue.empty()) {
      // Plain names, not a structured binding: the lambdas below take `d`.
      const double d = queue.top().first;
      const Pos at = queue.top().second;
      const Pos u = idx[at];
      queue.pop();
      if (d != dist[u] || u == t) continue;
      if (fromSet(u)) {
        behind(u, d, origin[u], [&](Pos x) {
          const double e = d + PointDistance(departure[u], own[x]);
          if (e < dist[x] && keeps(x, e)) shorten(x, e, u);
        });
      } else {
        const std::optional<ImprovableTree::Wake> wake = wakeOf(u, d);
        stepWake(u, d, wake ? &*wake : nullptr);
      }
    }
    for (const Pos v : changes) {
      history.push_back({origin[v], k, lastChange[v]});
      lastChange[v] = history.size() - 1;
    }
    if (k >= 1) {
      const double now = dist[t];
      if (now < destBefore && now < direct) {
        FrontRoute route;
        route.m_dfDistance = now;
        route.m_nJumps = k;
        // Back through the layers: a value a layer did not change lies in
        // the last one before that did, a jump's start one layer down.
        std::vector<Pos> stops;
        std::size_t at = k;
        for (Pos v = t;;) {
          std::size_t c = lastChange[v];
          while (c != kNoChange && history[c].m_nLayer > at) c = history[c].m_nBefore;
          if (c == kNoChange) break;  // every place on the way has a value
          at = history[c].m_nLayer;
          const Pos from = history[c].m_nFrom;
          stops.push_back(v);
          if (from == kStart) break;
          at -= portal[from] ? 1 : 0;
          v = from;
        }
        for (auto it = stops.rbegin(); it != stops.rend(); ++it) route.m_aStops.push_back(graph.Catalogue(orig[*it]));
        front.push_back(std::move(route));
      }
    }
    if (changes.empty()) break;
    destBefore = dist[t];
  }
  return front;
}

}  // namespace wayfind::engine
