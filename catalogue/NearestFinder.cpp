#include "NearestFinder.h"

#include <algorithm>
#include <cmath>

namespace wayfind {
namespace {

bool Finite(MapPoint p) { return std::isfinite(p.lat) && std::isfinite(p.lon); }

}  // namespace

int NearestFinder::CellIndex(double value, double origin, int count) const {
  const double f = std::floor((value - origin) / m_dfCell);
  if (!(f > 0)) return 0;  // also NaN
  if (f >= count - 1) return count - 1;
  return static_cast<int>(f);
}

NearestFinder::NearestFinder(std::vector<Item> items) {
  // A point with a non-finite coordinate is at an infinite or undefined
  // distance from everything, so it can never be the strictly nearest one.
  std::erase_if(items, [](const Item& item) { return !Finite(item.point); });
  if (items.empty()) return;
  double minX = items[0].point.lon, maxX = minX, minY = items[0].point.lat, maxY = minY;
  for (const Item& item : items) {
    minX = std::min(minX, item.point.lon);
    maxX = std::max(maxX, item.point.lon);
    minY = std::min(minY, item.point.lat);
    maxY = std::max(maxY, item.point.lat);
  }
  const double width = maxX - minX, height = maxY - minY;
  const double area = width * height;
  const double perCell = 2.0;
  double cell = std::sqrt(area * perCell / static_cast<double>(items.size()));
  if (!(cell > 0) || !std::isfinite(cell)) cell = std::max({width, height, 1.0});
  if (!std::isfinite(cell)) cell = 1e300;
  auto cellsAlong = [cell](double extent) {
    const double n = std::floor(extent / cell) + 1;
    return static_cast<int>(std::clamp(n, 1.0, 2048.0));
  };
  m_nCols = cellsAlong(width);
  m_nRows = cellsAlong(height);
  // Re-derive the cell edge so the grid covers the extent with the capped
  // number of cells.
  m_dfCell = std::max({width / m_nCols, height / m_nRows, cell}) * (1 + 1e-12);
  if (!std::isfinite(m_dfCell) || !(m_dfCell > 0)) m_dfCell = 1e300;
  m_dfX0 = minX;
  m_dfY0 = minY;
  // Rounding may put a point next to a cell edge into the neighbouring
  // cell; the margin covers many units in the last place of the largest
  // coordinate, so the search bound never skips such a point.
  const double maxAbs = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY)});
  m_dfMargin = 1e-9 * (maxAbs + m_dfCell);
  const auto cellOf = [this](MapPoint p) {
    const int cx = CellIndex(p.lon, m_dfX0, m_nCols);
    const int cy = CellIndex(p.lat, m_dfY0, m_nRows);
    return static_cast<std::uint32_t>(cy * m_nCols + cx);
  };
  const std::size_t cells = static_cast<std::size_t>(m_nCols) * static_cast<std::size_t>(m_nRows);
  std::vector<std::uint32_t> counts(cells + 1, 0);
  for (const Item& item : items) ++counts[cellOf(item.point) + 1];
  for (std::size_t c = 1; c <= cells; ++c) counts[c] += counts[c - 1];
  m_aCellStart = counts;
  m_aItems.resize(items.size());
  std::vector<std::uint32_t> fill(counts.begin(), counts.end() - 1);
  for (const Item& item : items) m_aItems[fill[cellOf(item.point)]++] = item;
}

std::uint32_t NearestFinder::Find(MapPoint query, double limit, double& distance) const {
  return FindExcept(query, limit, kNone, distance);
}

std::uint32_t NearestFinder::FindExcept(MapPoint query, double limit, std::uint32_t skip,
                                        double& distance) const {
  distance = limit;
  std::uint32_t best = kNone;
  if (m_aItems.empty() || !Finite(query)) return best;
  const int cx = CellIndex(query.lon, m_dfX0, m_nCols);
  const int cy = CellIndex(query.lat, m_dfY0, m_nRows);
  const auto consider = [&](int x, int y) {
    const std::size_t c = static_cast<std::size_t>(y) * m_nCols + x;
    for (std::uint32_t i = m_aCellStart[c]; i < m_aCellStart[c + 1]; ++i) {
      const Item& item = m_aItems[i];
      if (item.key == skip) continue;
      const double d = PointDistance(query, item.point);
      if (d < distance || (d == distance && best != kNone && item.key < best)) {
        distance = d;
        best = item.key;
      }
    }
  };
  const int maxRing = std::max(m_nCols, m_nRows);
  for (int r = 0; r <= maxRing; ++r) {
    const int x0 = cx - r, x1 = cx + r, y0 = cy - r, y1 = cy + r;
    for (int y = std::max(y0, 0); y <= std::min(y1, m_nRows - 1); ++y) {
      const bool edgeRow = (y == y0 || y == y1);
      if (edgeRow) {
        for (int x = std::max(x0, 0); x <= std::min(x1, m_nCols - 1); ++x) consider(x, y);
      } else {
        if (x0 >= 0) consider(x0, y);
        if (x1 < m_nCols && x1 != x0) consider(x1, y);
      }
    }
    // Every item not yet measured lies outside the square of cells covered
    // so far; the gap from the query to that square's edge bounds its
    // distance from below. Sides with no cells left beyond them do not count.
    double gap = INFINITY;
    if (x0 > 0) gap = std::min(gap, query.lon - (m_dfX0 + x0 * m_dfCell));
    if (x1 < m_nCols - 1) gap = std::min(gap, (m_dfX0 + (x1 + 1) * m_dfCell) - query.lon);
    if (y0 > 0) gap = std::min(gap, query.lat - (m_dfY0 + y0 * m_dfCell));
    if (y1 < m_nRows - 1) gap = std::min(gap, (m_dfY0 + (y1 + 1) * m_dfCell) - query.lat);
    if (gap == INFINITY) break;
    // A small relative margin keeps an exactly tied item from being skipped
    // by rounding in the bound.
    const double reach = best != kNone ? distance : limit;
    if (gap > reach * (1 + 1e-9) + m_dfMargin) break;
  }
  return best;
}

}  // namespace wayfind
