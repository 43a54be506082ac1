#include "catalogue/NearestFinder.h"

#include <algorithm>
#include <cmath>

namespace wayfind {
namespace {

// Ranges this small are measured item by item.
constexpr std::size_t kLeafSize = 8;

bool Finite(MapPoint p) { return std::isfinite(p.lat) && std::isfinite(p.lon); }

// Equal as numbers (0.0 and -0.0 give the same distances).
bool SamePoint(MapPoint a, MapPoint b) { return a.lat == b.lat && a.lon == b.lon; }

double Along(MapPoint p, bool lat) { return lat ? p.lat : p.lon; }

}  // namespace

NearestFinder::NearestFinder(std::vector<Item> items) : m_aItems(std::move(items)) {
  // A point with a non-finite coordinate is at an infinite or undefined
  // distance from everything, so it can never be the strictly nearest one.
  std::erase_if(m_aItems, [](const Item& item) { return !Finite(item.point); });
  // Items at one point are at one distance from any query, so only the
  // lowest key can win there, or the next one when the lowest is skipped.
  // Dropping the rest keeps a pile of duplicates from being measured by
  // every query.
  std::sort(m_aItems.begin(), m_aItems.end(), [](const Item& a, const Item& b) {
    if (a.point.lat != b.point.lat) return a.point.lat < b.point.lat;
    if (a.point.lon != b.point.lon) return a.point.lon < b.point.lon;
    return a.key < b.key;
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m_aItems.size(); ++i) {
    const bool third = kept >= 2 && SamePoint(m_aItems[kept - 2].point, m_aItems[i].point);
    if (!third) m_aItems[kept++] = m_aItems[i];
  }
  m_aItems.resize(kept);
  m_abSplitsLat.assign(m_aItems.size(), false);
  Build(0, m_aItems.size());
}

void NearestFinder::Build(std::size_t lo, std::size_t hi) {
  // Depth is log2 of the item count: the recursion cannot run deep.
  if (hi - lo <= kLeafSize) return;
  double minLat = m_aItems[lo].point.lat, maxLat = minLat;
  double minLon = m_aItems[lo].point.lon, maxLon = minLon;
  for (std::size_t i = lo; i < hi; ++i) {
    minLat = std::min(minLat, m_aItems[i].point.lat);
    maxLat = std::max(maxLat, m_aItems[i].point.lat);
    minLon = std::min(minLon, m_aItems[i].point.lon);
    maxLon = std::max(maxLon, m_aItems[i].point.lon);
  }
  const bool lat = maxLat - minLat > maxLon - minLon;
  const std::size_t mid = lo + (hi - lo) / 2;
  std::nth_element(m_aItems.begin() + lo, m_aItems.begin() + mid, m_aItems.begin() + hi,
                   [lat](const Item& a, const Item& b) { return Along(a.point, lat) < Along(b.point, lat); });
  m_abSplitsLat[mid] = lat;
  Build(lo, mid);
  Build(mid + 1, hi);
}

struct NearestFinder::Search {
  MapPoint query;
  double limit;
  std::uint32_t skip;
  double distance;
  std::uint32_t best;

  void Consider(const Item& item) {
    if (item.key == skip) return;
    const double d = PointDistance(query, item.point);
    if (d < distance || (d == distance && best != kNone && item.key < best)) {
      distance = d;
      best = item.key;
    }
  }
  // Whether items at least `gap` away along one axis can still win or tie.
  bool MayReach(double gap) const {
    const double reach = best != kNone ? distance : limit;
    // The relative slack covers the rounding of the distance formula; the
    // absolute one covers differences whose squares underflow.
    return gap <= reach * (1 + 1e-9) + 1e-150;
  }
};

void NearestFinder::Visit(Search& search, std::size_t lo, std::size_t hi) const {
  if (hi - lo <= kLeafSize) {
    for (std::size_t i = lo; i < hi; ++i) search.Consider(m_aItems[i]);
    return;
  }
  const std::size_t mid = lo + (hi - lo) / 2;
  const Item& split = m_aItems[mid];
  search.Consider(split);
  const bool lat = m_abSplitsLat[mid];
  const double diff = Along(search.query, lat) - Along(split.point, lat);
  // Items before the split are at most its value on the axis, those after
  // at least; the query's side first, the other only if it can still count.
  if (diff < 0) {
    Visit(search, lo, mid);
    if (search.MayReach(-diff)) Visit(search, mid + 1, hi);
  } else {
    Visit(search, mid + 1, hi);
    if (search.MayReach(diff)) Visit(search, lo, mid);
  }
}

std::uint32_t NearestFinder::Find(MapPoint query, double limit, double& distance) const {
  return FindExcept(query, limit, kNone, distance);
}

std::uint32_t NearestFinder::FindExcept(MapPoint query, double limit, std::uint32_t skip,
                                        double& distance) const {
  Search search{query, limit, skip, limit, kNone};
  if (Finite(query)) Visit(search, 0, m_aItems.size());
  distance = search.distance;
  return search.best;
}

}  // namespace wayfind
