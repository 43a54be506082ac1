/*
 * Does the arithmetic behind a zoomable map: bounds are gathered from finite points, fitted to a
 * viewport and turned into a centre and scale that convert both ways between map and screen. A
 * grid of square cells then answers area and nearest-point queries without scanning the whole
 * point set. Further functions choose the level of detail, the coordinate lines and their labels,
 * and turn route stops or result rows into points and legs to draw. Resize belongs before Fit,
 * since the fitted scale depends on the viewport size.
 */
#include "results/MapOverlay.h"

#include <algorithm>
#include <cmath>

#include "catalogue/CText.h"

namespace wayfind {

bool IsFinitePoint(MapPoint p) { return std::isfinite(p.lat) && std::isfinite(p.lon); }

void MapBounds::Extend(MapPoint p) {
  if (!IsFinitePoint(p)) return;
  // The first finite point sets both ends of each range; otherwise the initial zeros would pull
  // the origin into the area.
  if (m_bEmpty) {
    m_dfMinLat = m_dfMaxLat = p.lat;
    m_dfMinLon = m_dfMaxLon = p.lon;
    m_bEmpty = false;
    return;
  }
  m_dfMinLat = std::min(m_dfMinLat, p.lat);
  m_dfMaxLat = std::max(m_dfMaxLat, p.lat);
  m_dfMinLon = std::min(m_dfMinLon, p.lon);
  m_dfMaxLon = std::max(m_dfMaxLon, p.lon);
}

bool MapBounds::Contains(MapPoint p) const {
  return !m_bEmpty && p.lat >= m_dfMinLat && p.lat <= m_dfMaxLat && p.lon >= m_dfMinLon &&
         p.lon <= m_dfMaxLon;
}

MapBounds WorldBounds(const CCatalogue& catalogue) {
  MapBounds bounds;
  for (std::size_t i = 0; i < catalogue.m_nTotal; ++i) {
    const CLocation& loc = catalogue.m_aLocations[i];
    bounds.Extend(OwnPoint(loc));
    if (IsPortal(loc)) bounds.Extend(DeparturePoint(loc));
  }
  return bounds;
}

// ---------------------------------------------------------------------------

void MapTransform::Resize(double width, double height) {
  // With 1.0 as the first argument, std::max also turns a NaN size into 1. Centre and scale stay
  // as they are until the next Fit.
  m_dfWidth = std::max(1.0, width);
  m_dfHeight = std::max(1.0, height);
}

void MapTransform::Fit(const MapBounds& bounds, double margin) {
  constexpr double kDefaultSpan = 20.0;
  double width = bounds.Width();
  double height = bounds.Height();
  MapPoint centre;
  if (!bounds.m_bEmpty) {
    // Halves first, so two huge opposite coordinates cannot overflow.
    centre.lat = bounds.m_dfMinLat / 2 + bounds.m_dfMaxLat / 2;
    centre.lon = bounds.m_dfMinLon / 2 + bounds.m_dfMaxLon / 2;
  }
  // Two finite but huge opposite coordinates can still give an infinite span, so that case shares
  // the default view with a single point.
  if (!std::isfinite(width) || !std::isfinite(height) || (width <= 0 && height <= 0)) {
    width = height = kDefaultSpan;
  }
  const double usableW = std::max(1.0, m_dfWidth - 2 * margin);
  const double usableH = std::max(1.0, m_dfHeight - 2 * margin);
  // The tighter axis decides, so the whole area fits: 760 by 560 usable pixels over 40 by 10 units
  // gives min(19, 56) = 19. A flat axis counts as infinite and leaves the choice to the other.
  double scale = std::min(width > 0 ? usableW / width : INFINITY,
                          height > 0 ? usableH / height : INFINITY);
  if (!std::isfinite(scale) || scale <= 0) scale = 1.0;
  scale = std::min(scale, kMaxScale);
  m_centre = IsFinitePoint(centre) ? centre : MapPoint{};
  m_dfScale = scale;
  m_dfFitScale = scale;
}

void MapTransform::ZoomAt(ScreenPoint anchor, double factor) {
  if (!std::isfinite(factor) || factor <= 0) return;
  // Must be read before the scale changes. With an 800 pixel width, centre 0 and scale 10, an
  // anchor at x = 600 is longitude 20; doubling the scale moves the centre to 20 - 200 / 20 = 10,
  // which keeps 20 under the anchor.
  const MapPoint fixed = ToMap(anchor);
  const double minScale = m_dfFitScale / 16;
  const double maxScale = std::max(kMaxScale, m_dfFitScale);
  m_dfScale = std::clamp(m_dfScale * factor, minScale, maxScale);
  // Put the anchored map point back under the anchor.
  m_centre.lon = fixed.lon - (anchor.x - m_dfWidth / 2) / m_dfScale;
  m_centre.lat = fixed.lat + (anchor.y - m_dfHeight / 2) / m_dfScale;
}

void MapTransform::Pan(double dx, double dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  // The centre moves against the drag so that the map follows the pointer; latitude takes the
  // opposite sign because screen y grows downwards.
  m_centre.lon -= dx / m_dfScale;
  m_centre.lat += dy / m_dfScale;
}

ScreenPoint MapTransform::ToScreen(MapPoint p) const {
  return ScreenPoint{m_dfWidth / 2 + (p.lon - m_centre.lon) * m_dfScale,
                     m_dfHeight / 2 - (p.lat - m_centre.lat) * m_dfScale};
}

MapPoint MapTransform::ToMap(ScreenPoint s) const {
  return MapPoint{m_centre.lat - (s.y - m_dfHeight / 2) / m_dfScale,
                  m_centre.lon + (s.x - m_dfWidth / 2) / m_dfScale};
}

MapBounds MapTransform::Visible(double marginPixels) const {
  MapBounds area;
  // Two opposite corners are enough: Extend sorts them into minimum and maximum, although the top
  // of the screen is the higher latitude.
  area.Extend(ToMap(ScreenPoint{-marginPixels, -marginPixels}));
  area.Extend(ToMap(ScreenPoint{m_dfWidth + marginPixels, m_dfHeight + marginPixels}));
  return area;
}

// ---------------------------------------------------------------------------

SpatialGrid::SpatialGrid(std::span<const MapPoint> points, std::size_t perCell) {
  MapBounds bounds;
  std::size_t finite = 0;
  for (const MapPoint& p : points) {
    if (!IsFinitePoint(p)) continue;
    bounds.Extend(p);
    ++finite;
  }
  // Leaves m_aIndex empty, which CellsOf checks before it uses any of the grid's measurements.
  if (finite == 0) return;
  const double width = bounds.Width();
  const double height = bounds.Height();
  constexpr double kMaxCells = 1 << 20;
  const double cells = std::clamp(static_cast<double>(finite) / std::max<std::size_t>(perCell, 1),
                                  1.0, kMaxCells);
  // The side of a square cell that splits the area into the wanted number: 800 points at 8 per
  // cell over 40 by 40 units give 100 cells of side 4. Points on one line have no area, so the
  // longer side is divided instead; coinciding points get side 1.
  double cell = std::sqrt(width * height / cells);
  if (!std::isfinite(cell) || cell <= 0) cell = std::max(width, height) / cells;
  if (!std::isfinite(cell) || cell <= 0) cell = 1.0;
  // Keep the cell count bounded on a long thin world too.
  while (std::ceil(width / cell + 1) * std::ceil(height / cell + 1) > kMaxCells) cell *= 2;
  m_dfCell = cell;
  m_dfOriginLat = bounds.m_dfMinLat;
  m_dfOriginLon = bounds.m_dfMinLon;
  // The extra column and row take the points on the maximum edge, whose quotient can equal the
  // number of whole cells.
  m_nCols = static_cast<std::size_t>(width / cell) + 1;
  m_nRows = static_cast<std::size_t>(height / cell) + 1;

  const auto cellOf = [&](MapPoint p) {
    const auto col = std::min(m_nCols - 1, static_cast<std::size_t>((p.lon - m_dfOriginLon) / cell));
    const auto row = std::min(m_nRows - 1, static_cast<std::size_t>((p.lat - m_dfOriginLat) / cell));
    return row * m_nCols + col;
  };
  // Counting sort: each count goes one slot up, so the running sum turns it into start offsets.
  // Cells holding 2, 0 and 3 points give 0, 2, 2, 5, and cell c spans the entries from offset c up
  // to offset c + 1.
  m_aCellStart.assign(m_nCols * m_nRows + 1, 0);
  for (const MapPoint& p : points)
    if (IsFinitePoint(p)) ++m_aCellStart[cellOf(p) + 1];
  for (std::size_t c = 1; c < m_aCellStart.size(); ++c) m_aCellStart[c] += m_aCellStart[c - 1];
  m_aIndex.resize(finite);
  m_aPoints.resize(finite);
  // A separate copy advances as the cells fill, because the queries need m_aCellStart unchanged.
  std::vector<std::uint32_t> fill(m_aCellStart.begin(), m_aCellStart.end() - 1);
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    if (!IsFinitePoint(points[i])) continue;
    const std::uint32_t slot = fill[cellOf(points[i])]++;
    m_aIndex[slot] = i;
    m_aPoints[slot] = points[i];
  }
}

SpatialGrid::CellRange SpatialGrid::CellsOf(const MapBounds& area) const {
  CellRange range;
  if (area.m_bEmpty || m_aIndex.empty()) return range;
  const double top = (m_nRows - 1) + 0.0, right = (m_nCols - 1) + 0.0;
  const double c0 = std::floor((area.m_dfMinLon - m_dfOriginLon) / m_dfCell);
  const double c1 = std::floor((area.m_dfMaxLon - m_dfOriginLon) / m_dfCell);
  const double r0 = std::floor((area.m_dfMinLat - m_dfOriginLat) / m_dfCell);
  const double r1 = std::floor((area.m_dfMaxLat - m_dfOriginLat) / m_dfCell);
  // Tested before the casts, since converting a negative or oversized double to an unsigned
  // integer is undefined. The negated form also rejects NaN.
  if (!(c1 >= 0 && r1 >= 0 && c0 <= right && r0 <= top)) return range;
  range.col0 = static_cast<std::size_t>(std::max(0.0, c0));
  range.col1 = static_cast<std::size_t>(std::min(right, c1));
  range.row0 = static_cast<std::size_t>(std::max(0.0, r0));
  range.row1 = static_cast<std::size_t>(std::min(top, r1));
  range.empty = false;
  return range;
}

std::size_t SpatialGrid::CountNear(const MapBounds& area) const {
  const CellRange cells = CellsOf(area);
  if (cells.empty) return 0;
  std::size_t count = 0;
  for (std::size_t row = cells.row0; row <= cells.row1; ++row) {
    const std::size_t first = row * m_nCols;
    // Cells of one row are adjacent in m_aIndex, so two offsets give the count for the whole
    // stretch of columns without visiting points.
    count += m_aCellStart[first + cells.col1 + 1] - m_aCellStart[first + cells.col0];
  }
  return count;
}

std::optional<std::uint32_t> SpatialGrid::Nearest(MapPoint p, double maxDist) const {
  // Negating the comparison turns away a NaN distance as well as a negative one.
  if (!IsFinitePoint(p) || !(maxDist >= 0)) return std::nullopt;
  MapBounds area;
  area.Extend(MapPoint{p.lat - maxDist, p.lon - maxDist});
  area.Extend(MapPoint{p.lat + maxDist, p.lon + maxDist});
  std::optional<std::uint32_t> best;
  double bestDist = maxDist;
  ForEachIn(area, [&](std::uint32_t index, MapPoint at) {
    const double d = PointDistance(p, at);
    // Cells are not visited in index order, so ties compare indexes explicitly. The !best case
    // admits a point at exactly maxDist, where bestDist starts.
    if (d < bestDist || (d == bestDist && (!best || index < *best))) {
      best = index;
      bestDist = d;
    }
  });
  return best;
}

// ---------------------------------------------------------------------------

MapDetail DetailFor(double viewportPixels, std::size_t locationsInView) {
  MapDetail detail;
  const double crowd = static_cast<double>(locationsInView);
  // A viewport of 800 by 600 pixels shows icons for up to 3,200 locations and town labels for up
  // to 685; an empty view allows both.
  detail.m_bIcons = crowd * kIconArea <= viewportPixels;
  detail.m_bTownLabels = crowd * kLabelArea <= viewportPixels;
  return detail;
}

double GridStep(double unitsAcross, int maxLines) {
  if (!std::isfinite(unitsAcross) || unitsAcross <= 0 || maxLines < 1) return 0.0;
  const double raw = unitsAcross / maxLines;
  // Starts at the power of ten at or below the raw spacing and takes the first multiple that
  // reaches it: 45 units over 10 lines is 4.5, so the step is 5; a raw 7 goes on to 10.
  double step = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (step * factor >= raw) return step * factor;
  }
  return step * 10;
}

std::string GridLabel(double value, Axis axis, double step) {
  if (!std::isfinite(value)) return {};
  // Anything nearer to zero than half a step is the zero line, which carries no letter.
  if (std::fabs(value) < step / 2 || value == 0) return "0";
  int decimals = 0;
  // A step of 0.5 needs one decimal and 0.01 needs two; the small subtraction keeps rounding noise
  // in the logarithm from adding another.
  if (step > 0 && step < 1) decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  decimals = std::clamp(decimals, 0, 9);
  char letter;
  if (axis == Axis::NorthSouth) {
    letter = value > 0 ? 'N' : 'S';
  } else {
    letter = value > 0 ? 'E' : 'W';
  }
  return CFormat("%.*f%c", decimals, std::fabs(value), letter);
}

std::vector<double> GridValues(double from, double to, double step) {
  std::vector<double> values;
  if (!std::isfinite(from) || !std::isfinite(to) || !(step > 0) || !std::isfinite(step)) return values;
  const double first = std::ceil(from / step);
  const double last = std::floor(to / step);
  // Too many lines yield an empty list, not a shortened one. The negated test also catches NaN
  // from overflowing quotients.
  if (!(last - first < 1000)) return values;
  // Multiplying whole numbers by the step avoids the drift of repeated addition: -7 to 12 at 5
  // gives -5, 0, 5, 10.
  for (double k = first; k <= last; k += 1) values.push_back(k * step);
  return values;
}

// ---------------------------------------------------------------------------

std::size_t RouteOverlay::WalkCount() const {
  return static_cast<std::size_t>(std::count_if(m_aLegs.begin(), m_aLegs.end(), [](const OverlayLeg& leg) {
    return leg.m_kind == LegKind::Walk;
  }));
}

RouteOverlay MakeRouteOverlay(const CLocationView& locations, std::span<const LocIdx> stops) {
  RouteOverlay overlay;
  // All stops are checked before anything is added, so one bad index gives an empty overlay and
  // never a partial route.
  for (std::size_t i = 0; i < stops.size(); ++i) {
    if (stops[i] >= locations.size()) return RouteOverlay{};
  }
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const CLocation& loc = locations[stops[i]];
    const bool portal = IsPortal(loc);
    const bool recall = portal && IsRecall(loc);
    overlay.m_aStops.push_back(OverlayStop{stops[i], static_cast<int>(i + 1),
                                           recall ? DeparturePoint(loc) : OwnPoint(loc), recall});
    // The walk ends at the stop's own point even for a recall, whose marker sits at its departure
    // point. For a source, a portal and a goal the legs are walk, jump, walk, the second walk
    // starting at the portal's exit. Leg stop indexes count from 0, stop numbers from 1.
    if (i > 0) {
      overlay.m_aLegs.push_back(
          OverlayLeg{LegKind::Walk, DeparturePoint(locations[stops[i - 1]]), OwnPoint(loc), i});
    }
    // A portal that ends the route is reached, not taken.
    if (portal && i + 1 < stops.size()) {
      overlay.m_aLegs.push_back(OverlayLeg{recall ? LegKind::Recall : LegKind::PortalJump,
                                           OwnPoint(loc), DeparturePoint(loc), i});
    }
  }
  return overlay;
}

std::vector<OverlayMark> MarksOfRows(const CLocationView& locations,
                                     std::span<const CResultRow> rows) {
  std::vector<OverlayMark> marks;
  marks.reserve(rows.size());
  for (const CResultRow& row : rows) {
    // Rows without a valid entry are skipped, so a mark's position in the list need not match its
    // row; use m_nEntry to relate them.
    if (row.m_nEntry >= locations.size()) continue;
    const CLocation& loc = locations[row.m_nEntry];
    const MapPoint at = row.m_bExitRow ? DeparturePoint(loc) : OwnPoint(loc);
    marks.push_back(OverlayMark{row.m_nEntry, at});
  }
  return marks;
}

}  // namespace wayfind
