#pragma once
//! What the map window draws, decided without a window: the mapping of map
//! coordinates to screen pixels, the overlay of a shown route or of the
//! locations of a result list, the coordinate grid, the level of detail and
//! a spatial grid for culling and hit tests.
//!
//! Map coordinates are `MapPoint`s (north and east positive). Screen points
//! are pixels with x to the right and y down, so east is right and north is
//! up. The scale is pixels per map unit and is the same on both axes.
//! Points with a non-finite coordinate (a coordinate text such as "nanN" or
//! "infE") are never drawn, hit or counted in bounds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Geometry.h"
#include "results/ResultRows.h"

namespace wayfind {

struct ScreenPoint {
  double x = 0.0;  //!< pixels to the right of the viewport's left edge
  double y = 0.0;  //!< pixels below the viewport's top edge
};

bool IsFinitePoint(MapPoint p);

//! An axis-aligned area of the map; empty until a point is added.
struct MapBounds {
  double m_dfMinLat = 0.0, m_dfMaxLat = 0.0;
  double m_dfMinLon = 0.0, m_dfMaxLon = 0.0;
  bool m_bEmpty = true;

  //! Grows the area to hold `p`; a non-finite point is ignored.
  void Extend(MapPoint p);
  bool Contains(MapPoint p) const;
  double Width() const { return m_bEmpty ? 0.0 : m_dfMaxLon - m_dfMinLon; }
  double Height() const { return m_bEmpty ? 0.0 : m_dfMaxLat - m_dfMinLat; }
};

//! Every loaded location's own point and every portal's exit.
MapBounds WorldBounds(const CCatalogue& catalogue);

//! The view of the map in a viewport: a centre, a scale and a size.
class MapTransform {
 public:
  static constexpr double kMaxScale = 4000.0;  //!< pixels per map unit

  void Resize(double width, double height);
  //! Centres `bounds` and scales it to fill the viewport less `margin`
  //! pixels on every side. An empty or degenerate area gets a view of
  //! 20 map units around its centre (the origin when empty).
  void Fit(const MapBounds& bounds, double margin);
  //! Multiplies the scale by `factor`, keeping the map point under `anchor`
  //! where it is on screen. The scale stays between a sixteenth of the last
  //! fit and `kMaxScale`.
  void ZoomAt(ScreenPoint anchor, double factor);
  //! Moves the map by a drag of (dx, dy) pixels.
  void Pan(double dx, double dy);

  ScreenPoint ToScreen(MapPoint p) const;
  MapPoint ToMap(ScreenPoint s) const;
  //! The map area the viewport shows, grown by `marginPixels` on every side.
  MapBounds Visible(double marginPixels = 0.0) const;

  double Scale() const { return m_dfScale; }
  double FitScale() const { return m_dfFitScale; }
  MapPoint Centre() const { return m_centre; }
  double Width() const { return m_dfWidth; }
  double Height() const { return m_dfHeight; }

 private:
  MapPoint m_centre;
  double m_dfScale = 1.0;
  double m_dfFitScale = 1.0;
  double m_dfWidth = 1.0;
  double m_dfHeight = 1.0;
};

//! Indexes of points bucketed by square cells, for the points inside an area
//! and the point nearest to a spot. Indexes are positions in the span given
//! at construction; non-finite points are left out.
class SpatialGrid {
 public:
  SpatialGrid() = default;
  //! About `perCell` points per cell on average (cells are capped at 2^20).
  explicit SpatialGrid(std::span<const MapPoint> points, std::size_t perCell = 8);

  //! Calls `visit(index, point)` for every point inside `area`, cell by cell.
  template <class Visit>
  void ForEachIn(const MapBounds& area, Visit&& visit) const;
  //! Number of points in the cells that `area` touches (at least the number
  //! of points inside it); cheap, for level-of-detail decisions.
  std::size_t CountNear(const MapBounds& area) const;
  //! The point nearest to `p` no farther than `maxDist`; the lower index wins
  //! a tie.
  std::optional<std::uint32_t> Nearest(MapPoint p, double maxDist) const;
  std::size_t size() const { return m_aIndex.size(); }

 private:
  struct CellRange {
    std::size_t col0 = 0, col1 = 0, row0 = 0, row1 = 0;  //!< inclusive
    bool empty = true;
  };
  CellRange CellsOf(const MapBounds& area) const;

  std::vector<MapPoint> m_aPoints;          //!< the points, in cell order like m_aIndex
  std::vector<std::uint32_t> m_aIndex;     //!< point indexes, cell by cell
  std::vector<std::uint32_t> m_aCellStart;  //!< cols*rows+1 offsets into m_aIndex
  double m_dfOriginLat = 0.0, m_dfOriginLon = 0.0, m_dfCell = 1.0;
  std::size_t m_nCols = 0, m_nRows = 0;
};

template <class Visit>
void SpatialGrid::ForEachIn(const MapBounds& area, Visit&& visit) const {
  const CellRange cells = CellsOf(area);
  if (cells.empty) return;
  for (std::size_t row = cells.row0; row <= cells.row1; ++row) {
    for (std::size_t col = cells.col0; col <= cells.col1; ++col) {
      const std::size_t cell = row * m_nCols + col;
      for (std::uint32_t k = m_aCellStart[cell]; k < m_aCellStart[cell + 1]; ++k) {
        // The points are stored cell by cell, so a pass over an area reads
        // memory in order.
        if (area.Contains(m_aPoints[k])) visit(m_aIndex[k], m_aPoints[k]);
      }
    }
  }
}

//! What the map shows for a number of locations in a viewport. The more a
//! view is zoomed in, the fewer locations share its pixels: icons show once
//! each location has about `kIconArea` square pixels to itself, town names
//! from `kLabelArea` on; below that the map draws dots.
struct MapDetail {
  bool m_bIcons = false;       //!< icons; otherwise small dots
  bool m_bTownLabels = false;  //!< town names beside their icons
};

inline constexpr double kIconArea = 150.0;
inline constexpr double kLabelArea = 700.0;

MapDetail DetailFor(double viewportPixels, std::size_t locationsInView);

//! Grid spacing in map units for a view `unitsAcross` wide: 1, 2 or 5 times a
//! power of ten, giving at most `maxLines` lines; 0 for a non-finite or
//! non-positive width.
double GridStep(double unitsAcross, int maxLines = 10);
//! A grid line's label: "40N", "20S", "20E", "35.5W"; "0" for zero. Shows
//! as many decimals as `step` needs.
std::string GridLabel(double value, Axis axis, double step);
//! The grid line values from `from` to `to` at `step`, at most 1,000 of them.
std::vector<double> GridValues(double from, double to, double step);

enum class LegKind {
  Walk,        //!< on foot from a stop's departure point to the next stop
  PortalJump,  //!< through a portal, entrance to exit
  Recall,      //!< a recall spell, from where it is cast to where it lands
};

struct OverlayLeg {
  LegKind m_kind = LegKind::Walk;
  MapPoint m_from;
  MapPoint m_to;
  std::size_t m_nStop = 0;  //!< the stop a walk reaches, or the stop whose jump it is
};

struct OverlayStop {
  LocIdx m_nEntry = kNoLocation;
  int m_nNumber = 0;  //!< 1 for the source
  MapPoint m_at;      //!< its own point; a recall's landing point
  bool m_bRecall = false;
};

//! A shown route as the map draws it, legs in travel order: for each stop
//! after the first, the walk from the previous stop's departure point to its
//! own point; after each portal stop but the last, its jump. So there is one
//! walk per stop after the first.
struct RouteOverlay {
  std::vector<OverlayStop> m_aStops;
  std::vector<OverlayLeg> m_aLegs;

  std::size_t WalkCount() const;
};

RouteOverlay MakeRouteOverlay(const CLocationView& locations, std::span<const LocIdx> stops);

//! A location of a result list marked on the map.
struct OverlayMark {
  LocIdx m_nEntry = kNoLocation;
  MapPoint m_at;  //!< its own point; the exit on a portal-exit row
};

//! One mark per row that names an entry, in row order.
std::vector<OverlayMark> MarksOfRows(const CLocationView& locations,
                                     std::span<const CResultRow> rows);

}  // namespace wayfind
