#pragma once
// The map window: the whole catalogue on the plane (east right, north up)
// with a labelled coordinate grid, each location as its icon and towns by
// name, and over it the route or the result rows the main window shows.
// Wheel zooms around the cursor, a left drag pans, Ctrl+left click picks a
// location as source and Ctrl+right click as destination. What is drawn is
// decided by the core's map model (MapOverlay.h); this class only paints it.

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>
#include <span>
#include <vector>

#include "catalogue/Catalogue.h"
#include "results/MapOverlay.h"
#include "results/ResultRows.h"

class QPainter;
class QFontMetricsF;

namespace wayfind::shell {

class CMapWindow : public QWidget {
  Q_OBJECT
 public:
  explicit CMapWindow(QWidget* parent = nullptr);

  //! The world to draw; `catalogue` must outlive the window or the next call.
  void SetCatalogue(const CCatalogue& catalogue);
  //! The 16 location pictures in icon order; without them simple marks are drawn.
  void SetIcons(std::vector<QPixmap> icons);

  //! Draws the route `stops` (indexes into `locations`) over the map.
  void ShowRoute(const CLocationView& locations, std::span<const LocIdx> stops);
  //! Marks the locations of result rows (Nearby, Within, a listing).
  void ShowRows(const CLocationView& locations, std::span<const CResultRow> rows);
  //! Neither a route nor marks.
  void ClearOverlay();

  //! Shows the whole world.
  void FitToWorld();
  //! Brings `p` to the middle of the window, closer in when the whole world is shown.
  void CentreOn(MapPoint p);

  //! The paint path: the whole map into `painter`, sized as the window.
  void Paint(QPainter& painter) const;

  const MapTransform& View() const { return m_view; }
  QPointF ScreenPos(MapPoint p) const;
  const RouteOverlay& Overlay() const { return m_route; }
  const std::vector<OverlayMark>& Marks() const { return m_aMarks; }
  //! The loaded location drawn under `pos`, if any.
  std::optional<LocIdx> LocationAt(QPointF pos) const;
  //! The town names the map draws where it is now (catalogue index and box);
  //! no two boxes meet.
  std::vector<std::pair<std::uint32_t, QRectF>> TownLabels() const;
  //! The tool tip for `pos`: the description of the stop or location there.
  QString ToolTipAt(QPointF pos) const;

 signals:
  void sourcePicked(wayfind::LocIdx index);
  void destinationPicked(wayfind::LocIdx index);
  //! The window was opened or closed by the user or the program.
  void shownChanged(bool shown);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  //! A double click with the left button shows the whole world again.
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void PaintGrid(QPainter& painter) const;
  void PaintLocations(QPainter& painter) const;
  void PaintMarks(QPainter& painter) const;
  void PaintRoute(QPainter& painter) const;
  void PaintLegend(QPainter& painter) const;
  std::optional<std::size_t> StopAt(QPointF pos) const;
  QFont StopFont(const QPainter& painter) const;
  //! Where each stop's numbered badge goes, clear of the badges before it.
  std::vector<QPointF> BadgeCentres() const;
  //! Where each stop's name goes, left of its circle; an empty box for a
  //! name that would run into an earlier stop's.
  std::vector<QRectF> StopNameBoxes(const QFont& font) const;
  //! Where the names of `towns` go, clear of `stopNames` and of each other.
  std::vector<std::pair<std::uint32_t, QRectF>> TownLabelBoxes(std::vector<std::uint32_t> towns,
                                                               const QFontMetricsF& metrics,
                                                               const std::vector<QRectF>& stopNames) const;

  const CCatalogue* m_pCatalogue = nullptr;  //!< not owned
  std::vector<MapPoint> m_aPoints;           //!< own point of every loaded location
  std::vector<LocationKind> m_aIcon;         //!< kind (icon index) of every loaded location
  std::vector<QString> m_aLabel;             //!< decoded name of every town, empty otherwise
  SpatialGrid m_grid;
  MapBounds m_world;
  std::vector<QPixmap> m_aIcons;

  RouteOverlay m_route;
  std::vector<QString> m_aStopText;  //!< tool tip of each route stop
  std::vector<QString> m_aStopName;  //!< name drawn beside each route stop
  std::vector<OverlayMark> m_aMarks;

  MapTransform m_view;
  bool m_bFitted = true;  //!< no zoom or pan since the last fit: refit on resize
  std::optional<QPointF> m_dragFrom;
};

}  // namespace wayfind::shell
