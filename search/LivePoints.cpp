/*
 * Answers least-value queries over a shrinking set of points with a 2-d tree laid over a single
 * item array. The constructor drops points that are not finite, then Build reorders the items so
 * that each node owns one contiguous range of them. Remove leaves items and tree shape as they
 * are: it clears a flag and lowers live counts from the leaf up to the root. Least walks down from
 * node 0, passing over boxes that are empty or whose bound exceeds the best value so far.
 */
#include "search/LivePoints.h"

#include <algorithm>
#include <cmath>

namespace wayfind::engine {
namespace {

constexpr std::uint32_t kLeafSize = 8;

bool Finite(MapPoint p) { return std::isfinite(p.lat) && std::isfinite(p.lon); }

// How far outside [lo, hi] the value `q` lies, rounded as the distance
// formula rounds a difference: never more than any point inside measures.
double Gap(double q, double lo, double hi) {
  if (q < lo) return lo - q;
  if (q > hi) return q - hi;
  return 0.0;
}

}  // namespace

LivePoints::LivePoints(std::vector<Item> items) : m_aItems(std::move(items)) {
  std::erase_if(m_aItems, [](const Item& item) { return !Finite(item.point); });
  std::uint32_t maxKey = 0;
  for (const Item& item : m_aItems) maxKey = std::max(maxKey, item.key);
  m_abIn.assign(m_aItems.size(), true);
  m_aLeafOf.assign(m_aItems.size(), -1);
  if (m_aItems.empty()) return;
  m_aNodes.reserve(2 * (m_aItems.size() / kLeafSize + 1));
  Build(0, static_cast<std::uint32_t>(m_aItems.size()), -1);
  // Filled only after Build, whose partitioning moves items around; positions taken earlier would
  // point at the wrong items. The table is as long as the largest key plus one, so sparse keys
  // cost room.
  m_aItemOf.assign(std::size_t(maxKey) + 1, kNone);
  for (std::uint32_t i = 0; i < m_aItems.size(); ++i) m_aItemOf[m_aItems[i].key] = i;
}

std::int32_t LivePoints::Build(std::uint32_t lo, std::uint32_t hi, std::int32_t parent) {
  // Depth is log2 of the item count: the recursion cannot run deep.
  const auto index = static_cast<std::int32_t>(m_aNodes.size());
  Node node{};
  node.minLat = node.maxLat = m_aItems[lo].point.lat;
  node.minLon = node.maxLon = m_aItems[lo].point.lon;
  for (std::uint32_t i = lo; i < hi; ++i) {
    node.minLat = std::min(node.minLat, m_aItems[i].point.lat);
    node.maxLat = std::max(node.maxLat, m_aItems[i].point.lat);
    node.minLon = std::min(node.minLon, m_aItems[i].point.lon);
    node.maxLon = std::max(node.maxLon, m_aItems[i].point.lon);
  }
  node.lo = lo;
  node.hi = hi;
  node.parent = parent;
  node.alive = hi - lo;
  // Pushed before the children are built, which puts the root at index 0. The recursion may
  // reallocate the array, hence the links are set through the index afterwards.
  m_aNodes.push_back(node);
  if (hi - lo <= kLeafSize) {
    for (std::uint32_t i = lo; i < hi; ++i) m_aLeafOf[i] = index;
    return index;
  }
  const bool lat = node.maxLat - node.minLat > node.maxLon - node.minLon;
  // Neither half is ever empty, as a split needs at least nine items: nine give 4 and 5.
  const std::uint32_t mid = lo + (hi - lo) / 2;
  std::nth_element(m_aItems.begin() + lo, m_aItems.begin() + mid, m_aItems.begin() + hi,
                   [lat](const Item& a, const Item& b) { return lat ? a.point.lat < b.point.lat : a.point.lon < b.point.lon; });
  const std::int32_t left = Build(lo, mid, index);
  const std::int32_t right = Build(mid, hi, index);
  m_aNodes[index].left = left;
  m_aNodes[index].right = right;
  return index;
}

void LivePoints::Remove(std::uint32_t key) {
  if (key >= m_aItemOf.size() || m_aItemOf[key] == kNone) return;
  const std::uint32_t item = m_aItemOf[key];
  // A second removal of the same key must stop here, or the counts up to the root would drop
  // twice.
  if (!m_abIn[item]) return;
  m_abIn[item] = false;
  for (std::int32_t n = m_aLeafOf[item]; n >= 0; n = m_aNodes[n].parent) --m_aNodes[n].alive;
}

struct LivePoints::Query {
  MapPoint at;
  double base;
  double penalty;
  std::uint32_t skip;
  Best best;

  double Value(double d) const { return base + (d + penalty); }
  // Whether a value can still win or tie.
  bool MayCount(double value) const { return value <= best.value; }
  void Consider(const Item& item) {
    if (item.key == skip) return;
    const double v = Value(PointDistance(at, item.point));
    if (!std::isfinite(v)) return;
    if (v < best.value || (v == best.value && item.key < best.key)) best = {v, item.key};
  }
  double Bound(const Node& node) const {
    return Value(PointDistance({Gap(at.lat, node.minLat, node.maxLat), Gap(at.lon, node.minLon, node.maxLon)},
                               {0.0, 0.0}));
  }
};

void LivePoints::Visit(Query& query, std::int32_t index) const {
  const Node& node = m_aNodes[index];
  // A box whose bound equals the best value is still visited, since it may hold a lower key that
  // wins the tie.
  if (node.alive == 0 || !query.MayCount(query.Bound(node))) return;
  if (node.left < 0) {
    for (std::uint32_t i = node.lo; i < node.hi; ++i) {
      if (m_abIn[i]) query.Consider(m_aItems[i]);
    }
    return;
  }
  // The nearer side first; the other only while it can still count.
  const double left = query.Bound(m_aNodes[node.left]);
  const double right = query.Bound(m_aNodes[node.right]);
  if (left <= right) {
    Visit(query, node.left);
    Visit(query, node.right);
  } else {
    Visit(query, node.right);
    Visit(query, node.left);
  }
}

LivePoints::Best LivePoints::Least(MapPoint at, double base, double penalty, std::uint32_t skip) const {
  Query query{at, base, penalty, skip, {}};
  // A query point that is not finite gets the empty answer: infinity and kNone.
  if (!m_aNodes.empty() && Finite(at)) Visit(query, 0);
  return query.best;
}

}  // namespace wayfind::engine
