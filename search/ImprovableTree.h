#pragma once
//! A 2-d tree that tells a shortest-path search which waypoints a step
//! might shorten, so it measures only those; exact to the plain scan.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "search/WaypointGraph.h"

namespace wayfind::engine {

inline constexpr double kTreeInf = std::numeric_limits<double>::infinity();
//! Values and penalties below this cannot make a sum of a few overflow.
inline constexpr double kHugeValue = 1e300;

//! The waypoints a settled one may still shorten, in a 2-d tree over their
//! points (departure points for a search towards the destination, own
//! points for one from the source). Each node keeps its box, the smallest
//! penalty and the largest remainder of the unsettled waypoints below it.
//! A node is skipped when even its nearest box point with its smallest
//! penalty could not shorten its largest remainder: the rounded leg to any
//! point in the box is at least the box's rounded distance (each rounding
//! step is monotone), so the skip never loses a strict improvement.
class ImprovableTree {
 public:
  //! One member per point, its key the value a step to it must beat; a
  //! point with a NaN key (never shortened) or a coordinate that is not
  //! finite (every leg to or from it is NaN or infinite) is left out.
  ImprovableTree(std::span<const MapPoint> points, const std::vector<double>& key, std::span<const double> penalty)
      : m_aItemOf(points.size(), kNoItem), m_aLeafOf(points.size(), kNoNode) {
    m_aItem.reserve(points.size());
    for (Pos j = 0; j < points.size(); ++j) {
      const MapPoint d = points[j];
      if (std::isnan(key[j]) || !std::isfinite(d.lat) || !std::isfinite(d.lon)) continue;
      m_aItem.push_back({d, j});
      m_dfMaxCoord = std::max({m_dfMaxCoord, std::fabs(d.lat), std::fabs(d.lon)});
      const double cost = penalty.empty() ? 0.0 : penalty[j];
      if (cost >= 0.0 && cost <= kHugeValue) {
        m_dfMaxPenalty = std::max(m_dfMaxPenalty, cost);
      } else {
        m_bPlainPenalties = false;
      }
    }
    if (m_aItem.empty()) return;
    m_aNode.reserve(2 * (m_aItem.size() / kLeafSize + 1));
    m_aParent.reserve(m_aNode.capacity());
    BuildLists lists;
    lists.m_aByLat = SortedBy(&MapPoint::lat);
    lists.m_aByLon = SortedBy(&MapPoint::lon);
    lists.m_aSpare.resize(m_aItem.size());
    lists.m_aLeftOf.assign(m_aItem.size(), kNoNode);
    lists.m_aPlaced.resize(m_aItem.size());
    Build(0, m_aItem.size(), kNoNode, lists);
    m_aItem.swap(lists.m_aPlaced);
    m_aItemKey.resize(m_aItem.size());
    for (std::size_t k = 0; k < m_aItem.size(); ++k) {
      m_aItemOf[m_aItem[k].m_nPos] = static_cast<std::uint32_t>(k);
      m_aItemKey[k] = key[m_aItem[k].m_nPos];
    }
    for (std::size_t at = m_aNode.size(); at-- > 0;) {
      Node& node = m_aNode[at];
      if (node.m_nLeft == kNoNode) {
        for (std::size_t k = node.m_nBegin; k < node.m_nEnd; ++k) {
          node.m_dfMaxDist = std::max(node.m_dfMaxDist, m_aItemKey[k]);
          node.m_dfMinPenalty = std::min(node.m_dfMinPenalty, penalty.empty() ? 0.0 : penalty[m_aItem[k].m_nPos]);
        }
      } else {
        // Children come after their parent.
        const Node& left = m_aNode[node.m_nLeft];
        const Node& right = m_aNode[node.m_nRight];
        node.m_dfMaxDist = std::max(left.m_dfMaxDist, right.m_dfMaxDist);
        node.m_dfMinPenalty = std::min(left.m_dfMinPenalty, right.m_dfMinPenalty);
      }
    }
  }

  //! Numbers the points anew in the order of the leaves, so the members
  //! of a box lie together: the members get 0.. in their leaves' order,
  //! the points left out the numbers after them in their old order. Gives
  //! the old number of each new one; every call from now on takes and
  //! gives the new numbers.
  std::vector<Pos> NumberAlongTheTree() {
    const std::size_t n = m_aItemOf.size(), members = m_aItem.size();
    std::vector<Pos> old(n);
    std::vector<std::uint32_t> leafOf(n, kNoNode);
    std::size_t next = members;
    for (Pos j = 0; j < n; ++j) {
      if (m_aItemOf[j] == kNoItem) old[next++] = j;
    }
    for (std::size_t k = 0; k < members; ++k) {
      old[k] = m_aItem[k].m_nPos;
      leafOf[k] = m_aLeafOf[old[k]];
      m_aItem[k].m_nPos = static_cast<Pos>(k);
    }
    for (std::size_t k = 0; k < n; ++k) m_aItemOf[k] = k < members ? static_cast<std::uint32_t>(k) : kNoItem;
    m_aLeafOf.swap(leafOf);
    return old;
  }

  //! `j` is settled, or its remainder went down to `dist`.
  void Update(Pos j, double dist) {
    const std::uint32_t item = m_aItemOf[j];
    if (item == kNoItem) return;
    const double old = m_aItemKey[item];
    m_aItemKey[item] = dist;
    std::uint32_t at = m_aLeafOf[j];
    Node& leaf = m_aNode[at];
    // A key that goes down from below its leaf's largest leaves every
    // largest key as it is.
    if (dist <= old && old < leaf.m_dfMaxDist) return;
    double top = -kTreeInf;
    for (std::size_t k = leaf.m_nBegin; k < leaf.m_nEnd; ++k) top = std::max(top, m_aItemKey[k]);
    leaf.m_dfMaxDist = top;
    for (at = m_aParent[at]; at != kNoNode; at = m_aParent[at]) {
      Node& node = m_aNode[at];
      const double joined = std::max(m_aNode[node.m_nLeft].m_dfMaxDist, m_aNode[node.m_nRight].m_dfMaxDist);
      if (joined == node.m_dfMaxDist) break;
      node.m_dfMaxDist = joined;
    }
  }

  //! Where a step through a point `at` may still shorten a member, when
  //! the value `valueAt` of `at` is itself a step from `from` (leg from
  //! `from` to `at`, plus what leaving `at` costs, plus the value of
  //! `from`, `valueFrom`, never negative), and every member's value is at
  //! most its own step from `from`.
  //!
  //! By the triangle inequality a member at x gains nothing going through
  //! `at` rather than straight from `from`, save by rounding: with every
  //! value a sum of nonnegative terms, each leg within 4 units in the last
  //! place of its true length and each sum within one, a strict
  //! improvement needs |x-at| + |at-from| - |x-from| <= delta, where delta
  //! is far above 14 units of the sum of the terms. Such an x lies within
  //! delta behind `at` along the direction from `from` to `at`, and at a
  //! distance h from that line with h^2 <= s^2 (k^2 - 1) + 2 s delta k^2 +
  //! delta^2 k^2, s its distance along the line and k = B / (B - delta),
  //! B = |at-from|: a narrow wedge. None when the bound cannot be made
  //! (`at` and `from` too close, or coordinates or values so large a sum
  //! might overflow); then every candidate is visited.
  struct Wake {
    MapPoint m_at;
    double m_dfAlongLat, m_dfAlongLon;  //!< unit vector from `from` to `at`
    double m_dfDelta, m_dfK2Less1, m_dfK2;
    double m_dfSlack;  //!< far above the rounding of the wedge test itself
  };
  std::optional<Wake> WakeOf(MapPoint at, MapPoint from, double valueAt, double valueFrom) const {
    const double atCoord = std::max({std::fabs(at.lat), std::fabs(at.lon), std::fabs(from.lat), std::fabs(from.lon)});
    if (!(valueFrom >= 0.0 && Plain(atCoord, valueAt))) return std::nullopt;
    const double reach = Reach(atCoord);
    const double delta = Delta(reach, valueAt);
    const double b = PointDistance(at, from);
    if (!(b > 4.0 * delta)) return std::nullopt;
    const double y = b - delta;
    Wake wake;
    wake.m_at = at;
    wake.m_dfAlongLat = (at.lat - from.lat) / b;
    wake.m_dfAlongLon = (at.lon - from.lon) / b;
    wake.m_dfDelta = delta;
    wake.m_dfK2Less1 = delta * (2.0 * y + delta) / (y * y);
    wake.m_dfK2 = 1.0 + wake.m_dfK2Less1;
    wake.m_dfSlack = 1e-12 * (reach + 1.0);
    return wake;
  }

  //! Whether `x` may lie in `wake` (the box test on a box of one point).
  static bool MayLieInWake(MapPoint x, const Wake& wake) { return !OutsideWake(x.lat, x.lat, x.lon, x.lon, wake); }

  //! Half the delta a wake at `at` with value `valueAt` would have if it
  //! were seen from `at` itself: at most half the delta of any wake there
  //! (a `from` only widens the reach), and far above the rounding of a
  //! step to `at`. 0 where no wake could be made.
  double TieTolerance(MapPoint at, double valueAt) const {
    const double atCoord = std::max(std::fabs(at.lat), std::fabs(at.lon));
    if (!(valueAt >= 0.0 && Plain(atCoord, valueAt))) return 0.0;
    return Delta(Reach(atCoord), valueAt) / 2.0;
  }

  //! Calls `visit(j)` for every unsettled waypoint whose remainder a leg
  //! to `to` plus `distTo` might shorten (and for some that it cannot);
  //! with `wake`, only for those in it; with `ceiling`, only for those it
  //! might bring below the ceiling. A `visit(j, point)` also gets the
  //! waypoint's point.
  template <typename Visit>
  void ForEachCandidate(MapPoint to, double distTo, Visit&& visit, const Wake* wake = nullptr,
                        double ceiling = kTreeInf) {
    if (m_aNode.empty()) return;
    // The tree is balanced, so its depth, and the stack, stay below 64.
    std::uint32_t stack[2 * 64];
    std::size_t top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node& node = m_aNode[stack[--top]];
      if (!((BoxDistance(node, to) + node.m_dfMinPenalty) + distTo < std::min(node.m_dfMaxDist, ceiling))) continue;
      if (wake != nullptr && OutsideWake(node, *wake)) continue;
      if (node.m_nLeft == kNoNode) {
        for (std::size_t k = node.m_nBegin; k < node.m_nEnd; ++k) {
          if (m_aItemKey[k] == -kTreeInf) continue;
          if constexpr (std::is_invocable_v<Visit&, Pos, MapPoint>) {
            visit(m_aItem[k].m_nPos, m_aItem[k].m_point);
          } else {
            visit(m_aItem[k].m_nPos);
          }
        }
      } else {
        stack[top++] = node.m_nLeft;
        stack[top++] = node.m_nRight;
      }
    }
  }

 private:
  static constexpr std::uint32_t kNoNode = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint32_t kNoItem = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::size_t kLeafSize = 16;
  struct Item {
    MapPoint m_point;
    Pos m_nPos;
  };
  //! One cache line: what a walk tests.
  struct alignas(64) Node {
    double m_dfMinLat, m_dfMaxLat, m_dfMinLon, m_dfMaxLon;
    double m_dfMinPenalty;
    double m_dfMaxDist;
    std::uint32_t m_nBegin, m_nEnd;
    std::uint32_t m_nLeft = kNoNode, m_nRight = kNoNode;
  };

  // The same steps as PointDistance, with each difference the smallest
  // the box allows.
  static double BoxDistance(const Node& node, MapPoint to) {
    const double dlat = to.lat < node.m_dfMinLat ? node.m_dfMinLat - to.lat
                        : to.lat > node.m_dfMaxLat ? to.lat - node.m_dfMaxLat
                                                   : 0.0;
    const double dlon = to.lon < node.m_dfMinLon ? node.m_dfMinLon - to.lon
                        : to.lon > node.m_dfMaxLon ? to.lon - node.m_dfMaxLon
                                                   : 0.0;
    const double lat2 = dlat * dlat;
    const double lon2 = dlon * dlon;
    return __builtin_sqrt(lat2 + lon2);
  }

  // Whether no point of the box can lie in the wedge: its farthest point
  // along the line is more than delta behind `at`, or its nearest point
  // across the line is farther out than the wedge is wide there (the
  // width grows with s, so its width at the box's farthest s bounds it).
  static bool OutsideWake(const Node& node, const Wake& w) {
    return OutsideWake(node.m_dfMinLat, node.m_dfMaxLat, node.m_dfMinLon, node.m_dfMaxLon, w);
  }
  static bool OutsideWake(double minLat, double maxLat, double minLon, double maxLon, const Wake& w) {
    const double ex = w.m_dfAlongLat, ey = w.m_dfAlongLon;
    const double sMax = ex * ((ex >= 0 ? maxLat : minLat) - w.m_at.lat) + ey * ((ey >= 0 ? maxLon : minLon) - w.m_at.lon);
    if (sMax + w.m_dfSlack < -w.m_dfDelta) return true;
    // Across: h = -ey * dlat + ex * dlon.
    const double hMax = -ey * ((ey <= 0 ? maxLat : minLat) - w.m_at.lat) + ex * ((ex >= 0 ? maxLon : minLon) - w.m_at.lon);
    const double hMin = -ey * ((ey <= 0 ? minLat : maxLat) - w.m_at.lat) + ex * ((ex >= 0 ? minLon : maxLon) - w.m_at.lon);
    const double off = hMin > 0 ? hMin : hMax < 0 ? -hMax : 0.0;
    const double s = std::max(sMax + w.m_dfSlack, 0.0);
    const double d = w.m_dfDelta;
    // Every term is nonnegative, so the width is computed to a few units
    // in the last place; the factor covers that.
    const double width = std::sqrt(s * s * w.m_dfK2Less1 + 2.0 * s * d * w.m_dfK2 + d * d * w.m_dfK2) * (1.0 + 1e-9);
    return off - w.m_dfSlack > width + w.m_dfSlack;
  }

  bool Plain(double atCoord, double valueAt) const {
    constexpr double kLarge = 1e150;
    return m_dfMaxCoord <= kLarge && atCoord <= kLarge && valueAt <= kHugeValue && m_bPlainPenalties;
  }
  double Reach(double atCoord) const { return 4.0 * (m_dfMaxCoord + atCoord + 1.0); }
  double Delta(double reach, double valueAt) const {
    return 1e-13 * (reach + 2.0 * valueAt + m_dfMaxPenalty) + 1e-150;
  }

  // What the build works on: the items' numbers sorted by each coordinate
  // (over a node's range, both lists hold the node's items), and the items
  // as the leaves place them.
  struct BuildLists {
    std::vector<std::uint32_t> m_aByLat, m_aByLon, m_aSpare;
    std::vector<std::uint32_t> m_aLeftOf;  //!< the node an item went left at last
    std::vector<Item> m_aPlaced;
  };

  // The items' numbers in increasing order of one coordinate, ties in
  // increasing number. The doubles' bits, made monotone (every coordinate
  // is finite), are radix sorted by their high 33 bits, 11 a pass (the
  // counts of every pass taken in one read, a pass where all items share
  // the digit skipped); a run sharing those bits, which differ only far
  // below the coordinates' precision, is then put in order by all of them.
  std::vector<std::uint32_t> SortedBy(double MapPoint::*axis) const {
    constexpr unsigned kBits = 11, kPasses = 3, kLow = 64 - kBits * kPasses;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    const std::size_t n = m_aItem.size();
    std::vector<std::uint64_t> key(n), keySpare(n);
    std::vector<std::uint32_t> order(n), spare(n);
    std::vector<std::uint32_t> count(kPasses * kBuckets, 0);
    const auto digit = [](std::uint64_t k, unsigned pass) { return (k >> (kLow + pass * kBits)) & (kBuckets - 1); };
    for (std::size_t k = 0; k < n; ++k) {
      const auto bits = std::bit_cast<std::uint64_t>(m_aItem[k].m_point.*axis);
      key[k] = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
      order[k] = static_cast<std::uint32_t>(k);
      for (unsigned pass = 0; pass < kPasses; ++pass) ++count[pass * kBuckets + digit(key[k], pass)];
    }
    for (unsigned pass = 0; pass < kPasses; ++pass) {
      std::uint32_t* const start = &count[pass * kBuckets];
      if (start[digit(key[0], pass)] == n) continue;
      std::uint32_t sum = 0;
      for (std::size_t b = 0; b < kBuckets; ++b) sum += std::exchange(start[b], sum);
      for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t at = start[digit(key[k], pass)]++;
        keySpare[at] = key[k];
        spare[at] = order[k];
      }
      key.swap(keySpare);
      order.swap(spare);
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> run;
    for (std::size_t begin = 0, end = 0; begin < n; begin = end) {
      for (end = begin + 1; end < n && (key[end] >> kLow) == (key[begin] >> kLow);) ++end;
      // Already in order by the whole key (equal keys are in number order).
      if (std::is_sorted(key.begin() + std::ptrdiff_t(begin), key.begin() + std::ptrdiff_t(end))) continue;
      run.clear();
      for (std::size_t k = begin; k < end; ++k) run.emplace_back(key[k], order[k]);
      std::sort(run.begin(), run.end());
      for (std::size_t k = begin; k < end; ++k) order[k] = run[k - begin].second;
    }
    return order;
  }

  // Nodes in depth-first order, children after their parent. A node's box
  // is read off the ends of its two sorted lists; it is split at the middle
  // of the list of its longer side, and the other list is split keeping
  // its order, so no list is ever sorted again.
  std::uint32_t Build(std::size_t begin, std::size_t end, std::uint32_t parent, BuildLists& lists) {
    const auto index = static_cast<std::uint32_t>(m_aNode.size());
    const auto point = [&](std::uint32_t item) { return m_aItem[item].m_point; };
    Node box{point(lists.m_aByLat[begin]).lat,
             point(lists.m_aByLat[end - 1]).lat,
             point(lists.m_aByLon[begin]).lon,
             point(lists.m_aByLon[end - 1]).lon,
             kTreeInf,
             -kTreeInf,
             static_cast<std::uint32_t>(begin),
             static_cast<std::uint32_t>(end)};
    m_aNode.push_back(box);
    m_aParent.push_back(parent);
    if (end - begin <= kLeafSize) {
      for (std::size_t k = begin; k < end; ++k) {
        const Item& item = m_aItem[lists.m_aByLat[k]];
        lists.m_aPlaced[k] = item;
        m_aLeafOf[item.m_nPos] = index;
      }
      return index;
    }
    const std::size_t mid = begin + (end - begin) / 2;
    const bool byLat = box.m_dfMaxLat - box.m_dfMinLat >= box.m_dfMaxLon - box.m_dfMinLon;
    const std::vector<std::uint32_t>& split = byLat ? lists.m_aByLat : lists.m_aByLon;
    std::vector<std::uint32_t>& other = byLat ? lists.m_aByLon : lists.m_aByLat;
    for (std::size_t k = begin; k < mid; ++k) lists.m_aLeftOf[split[k]] = index;
    std::size_t left = begin, right = 0;
    // Without a branch: which side an item goes to follows no pattern.
    for (std::size_t k = begin; k < end; ++k) {
      const std::uint32_t item = other[k];
      const std::size_t goesLeft = static_cast<std::size_t>(lists.m_aLeftOf[item] == index);
      other[left] = item;
      lists.m_aSpare[right] = item;
      left += goesLeft;
      right += 1 - goesLeft;
    }
    std::copy(lists.m_aSpare.begin(), lists.m_aSpare.begin() + std::ptrdiff_t(right), other.begin() + std::ptrdiff_t(mid));
    const std::uint32_t leftChild = Build(begin, mid, index, lists);
    const std::uint32_t rightChild = Build(mid, end, index, lists);
    m_aNode[index].m_nLeft = leftChild;
    m_aNode[index].m_nRight = rightChild;
    return index;
  }

  std::vector<Item> m_aItem;
  std::vector<double> m_aItemKey;  //!< key of each item; -inf once settled
  std::vector<Node> m_aNode;
  std::vector<std::uint32_t> m_aParent;  //!< of each node
  std::vector<std::uint32_t> m_aItemOf;  //!< item of each position, or none
  std::vector<std::uint32_t> m_aLeafOf;
  double m_dfMaxCoord = 0.0;  //!< largest magnitude of a member's coordinate
  double m_dfMaxPenalty = 0.0;
  bool m_bPlainPenalties = true;  //!< every penalty in [0, kHugeValue]
};

}  // namespace wayfind::engine
