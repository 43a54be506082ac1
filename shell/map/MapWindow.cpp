/*
 * Draws the map and answers the mouse over it. Catalogue locations are unpacked once into arrays
 * indexed by catalogue position, and a spatial grid over the same points serves both painting and
 * hit tests. On top lies an overlay, either a route or a set of result marks, and setting one
 * clears the other. Screen positions come from the shared view object, which panning, zooming,
 * fitting and resizing change before a repaint. Names are placed greedily so that they do not
 * overlap: route stops first, then towns. Ctrl+clicks leave as signals carrying a catalogue index,
 * so the window itself changes no selection.
 */
#include "shell/map/MapWindow.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "catalogue/Labels.h"
#include "output/TextForms.h"

namespace wayfind::shell {
namespace {

// Pixmaps are drawn unscaled and centred by half this size, so icons passed to SetIcons need to be
// this big to sit on their locations.
constexpr int kIconSize = 16;
constexpr double kHitRadius = 9.0;     // pixels around a location that hover and clicks reach
constexpr double kStopRadius = 11.0;   // pixels of the ring around a stop's icon
constexpr double kBadgeRadius = 8.0;   // pixels of a stop's numbered badge
constexpr double kBadgeOffset = 13.0;  // pixels from a stop to its badge's centre, on each axis
// Portal and recall legs with an end beyond this limit are drawn as clipped straight lines instead
// of arcs.
constexpr double kCoordLimit = 1e6;    // screen coordinates beyond this are clipped before drawing

const QColor kBackground(0xf3, 0xee, 0xdf);
const QColor kGridLine(0xd2, 0xc9, 0xb0);
const QColor kGridAxis(0xa8, 0x9c, 0x7c);
const QColor kGridText(0x6b, 0x5f, 0x45);
// The leg colours are shared by the route's lines, rings, badges and legend, so a change here
// keeps them in agreement.
const QColor kWalkColour(0xb0, 0x1e, 0x1e);
const QColor kPortalColour(0x7a, 0x2c, 0xc0);
const QColor kRecallColour(0x00, 0x7c, 0x99);
const QColor kMarkColour(0xff, 0x8c, 0x00);

//! The colour of a location's dot, or of its simple mark when no icons are set.
QColor KindColour(LocationKind kind) {
  using enum LocationKind;
  // There is no default case: None, like a value outside the enumeration, drops to the grey return
  // below.
  switch (kind) {
    case TownA: case TownG: case TownS: return QColor(0x20, 0x20, 0x20);
    case OutpostA: case OutpostG: case OutpostS: return QColor(0x1f, 0x4f, 0xc8);
    case Lifestone: return QColor(0x3a, 0x8d, 0xde);
    case Portal: return QColor(0xe0, 0x4a, 0xa8);
    case Dungeon: return QColor(0x2e, 0x8b, 0x3e);
    case Dunmarrow: return QColor(0xc8, 0x9b, 0x1a);
    case House: return QColor(0x8b, 0x5a, 0x2b);
    case Castle: return QColor(0x70, 0x70, 0x70);
    case HallA: case HallG: case HallS: return QColor(0xc0, 0x20, 0x20);
    case None: break;
  }
  return QColor(0x99, 0x99, 0x99);
}

// Builds one pixmap per kind in enumeration order, because painting uses the kind's number as the
// index. None gets a smaller dot, radius 3 instead of 6.
std::vector<QPixmap> SimpleMarks() {
  std::vector<QPixmap> marks;
  for (int icon = 0; icon < kLocationKindCount; ++icon) {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    const auto kind = static_cast<LocationKind>(icon);
    p.setBrush(KindColour(kind));
    const double r = kind == LocationKind::None ? 3 : 6;
    p.drawEllipse(QPointF(8, 8), r, r);
    marks.push_back(pixmap);
  }
  return marks;
}

// QString::fromStdString reads UTF-8, so catalogue text goes through DecodeForDisplay before it
// reaches any widget or painter.
QString Decoded(const std::string& bytes) { return QString::fromStdString(DecodeForDisplay(bytes)); }

//! Clips the segment a-b to `box` (Liang-Barsky); false when nothing is left.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& box) {
  // t0 and t1 bound the part of the segment still inside, as fractions of its length. From (-100,
  // 50) to (100, 50) in a box with x from 0 to 50 and y from 0 to 100, the left edge gives t0 =
  // 100/200 = 0.5 and the right edge t1 = 150/200 = 0.75, leaving (0, 50) to (50, 50).
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(),
                       box.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so dividing is impossible; it is either wholly
    // outside the edge or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment enters across this edge, which can raise the start; a
    // positive one means it leaves, which can lower the end.
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  // Both new ends are measured from the old start, which the next line overwrites.
  const QPointF start = a;
  a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
  b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
  return true;
}

// Guards the drawing code against NaN and infinity, which ordinary range comparisons do not handle
// reliably.
bool Finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// Steps back from the tip along the direction of travel by `size`, then out to both sides by half
// of it. With the tip at (10, 0), coming from (0, 0) and size 4, the base is (6, 0) and the
// corners are (6, 2) and (6, -2).
void DrawArrowHead(QPainter& painter, QPointF tip, QPointF from, const QColor& colour, double size) {
  const double dx = tip.x() - from.x(), dy = tip.y() - from.y();
  const double length = std::hypot(dx, dy);
  // Written as a negation so that a NaN length is refused along with zero, before the division
  // below.
  if (!(length > 0)) return;
  const double ux = dx / length, uy = dy / length;
  const QPointF base(tip.x() - ux * size, tip.y() - uy * size);
  const QPointF left(base.x() - uy * size * 0.5, base.y() + ux * size * 0.5);
  const QPointF right(base.x() + uy * size * 0.5, base.y() - ux * size * 0.5);
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawPolygon(QPolygonF({tip, left, right}));
  painter.restore();
}

//! Text with a light halo, readable over grid lines and icons. Drawn as
//! offset copies, which the glyph cache makes cheap.
void DrawHaloText(QPainter& painter, QPointF at, const QString& text, const QColor& colour) {
  // The pen is not restored afterwards: the caller's painter is left with `colour` as its pen.
  painter.setPen(QColor(255, 255, 255, 230));
  for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1),
                               QPointF(-1, -1), QPointF(1, 1), QPointF(-1, 1), QPointF(1, -1)}) {
    painter.drawText(at + offset, text);
  }
  painter.setPen(colour);
  painter.drawText(at, text);
}

}  // namespace

CMapWindow::CMapWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("mapWindow");
  setWindowTitle("Map");
  setMouseTracking(true);
  // Tells Qt not to erase the background first, which holds because Paint begins by filling the
  // whole view.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(240, 180);
  resize(720, 600);
  // Gives painting a full icon set from the start, since it indexes this list without a bounds
  // check.
  m_aIcons = SimpleMarks();
  m_view.Resize(width(), height());
  m_view.Fit(m_world, 24);
}

// Keeps a pointer to the catalogue for the tool tips, so the catalogue must outlive its use here.
// The point, icon and label arrays all have m_nTotal entries and share the catalogue's index.
void CMapWindow::SetCatalogue(const CCatalogue& catalogue) {
  m_pCatalogue = &catalogue;
  const std::size_t total = catalogue.m_nTotal;
  m_aPoints.assign(total, MapPoint{});
  m_aIcon.assign(total, LocationKind::None);
  m_aLabel.assign(total, QString());
  for (std::size_t i = 0; i < total; ++i) {
    const CLocation& loc = catalogue.m_aLocations[i];
    m_aPoints[i] = OwnPoint(loc);
    m_aIcon[i] = KindOf(loc);
    // A location that is not a town keeps an empty label, which the label code takes as having no
    // name to draw.
    if (IsTown(loc)) m_aLabel[i] = Decoded(loc.m_szName);
  }
  // The grid is built from m_aPoints in order, so the numbers it hands back index the icon and
  // label arrays as well.
  m_grid = SpatialGrid(m_aPoints);
  m_world = WorldBounds(catalogue);
  // Stops refer to locations by entry number, so an overlay made for the previous catalogue must
  // not stay.
  ClearOverlay();
  FitToWorld();
}

void CMapWindow::SetIcons(std::vector<QPixmap> icons) {
  // A list shorter than the number of kinds would be indexed past its end while painting, so it is
  // replaced as a whole by the simple marks.
  m_aIcons = icons.size() >= kLocationKindCount ? std::move(icons) : SimpleMarks();
  update();
}

// Replaces the overlay by a route. Names and tool tip texts are decoded here, once, so later
// painting and hovering need neither the location view nor the stop span. Both text lists run
// parallel to the route's stops, and StopNameBoxes and ToolTipAt rely on that.
void CMapWindow::ShowRoute(const CLocationView& locations, std::span<const LocIdx> stops) {
  m_aMarks.clear();
  m_route = MakeRouteOverlay(locations, stops);
  m_aStopText.clear();
  m_aStopName.clear();
  for (const OverlayStop& stop : m_route.m_aStops) {
    const CLocation& loc = locations[stop.m_nEntry];
    m_aStopName.push_back(Decoded(loc.m_szName));
    QString text = QString::number(stop.m_nNumber) + ". " +
                   Decoded(DescribeLocation(loc, Form::Description));
    m_aStopText.push_back(text);
  }
  update();
}

// Replaces the overlay by marks; the route and its texts are emptied together so that their
// indices never disagree.
void CMapWindow::ShowRows(const CLocationView& locations, std::span<const CResultRow> rows) {
  m_route = RouteOverlay{};
  m_aStopText.clear();
  m_aStopName.clear();
  m_aMarks = MarksOfRows(locations, rows);
  update();
}

void CMapWindow::ClearOverlay() {
  m_route = RouteOverlay{};
  m_aStopText.clear();
  m_aStopName.clear();
  m_aMarks.clear();
  update();
}

void CMapWindow::FitToWorld() {
  m_view.Resize(width(), height());
  m_view.Fit(m_world, 24);
  // While this is set, a resize fits the world again; panning, wheel zooming and CentreOn clear
  // it.
  m_bFitted = true;
  update();
}

// Pans by the distance from the point to the middle: in a 720 by 600 view, a point at (100, 200)
// moves the map by (260, 100). The zoom comes after the pan, since it is anchored on the middle,
// where the point now lies.
void CMapWindow::CentreOn(MapPoint p) {
  const QPointF at = ScreenPos(p);
  if (!std::isfinite(at.x()) || !std::isfinite(at.y())) return;
  const ScreenPoint middle{width() / 2.0, height() / 2.0};
  m_view.Pan(middle.x - at.x(), middle.y - at.y());
  // Zooms in from the fitted view alone. Because the flag is then cleared, repeated calls recentre
  // without multiplying the scale again.
  if (m_bFitted) m_view.ZoomAt(middle, 4.0);
  m_bFitted = false;
  update();
}

QPointF CMapWindow::ScreenPos(MapPoint p) const {
  const ScreenPoint s = m_view.ToScreen(p);
  return QPointF(s.x, s.y);
}

// ---------------------------------------------------------------------------
// Painting

void CMapWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter);
}

// The order of the calls is the stacking order. Sizes come from the view, not the widget, so that
// drawing agrees with the coordinates ScreenPos returns.
void CMapWindow::Paint(QPainter& painter) const {
  painter.fillRect(QRectF(0, 0, m_view.Width(), m_view.Height()), kBackground);
  PaintGrid(painter);
  // Marks under the icons, so that a crowd of them still shows each icon.
  PaintMarks(painter);
  PaintLocations(painter);
  PaintRoute(painter);
  PaintLegend(painter);
}

void CMapWindow::PaintGrid(QPainter& painter) const {
  const MapBounds area = m_view.Visible();
  const double w = m_view.Width(), h = m_view.Height();
  // Allows about one line per 90 pixels of the longer side, and at least two: 720 pixels give 720
  // / 90 = 8.
  const int maxLines = std::max(2, static_cast<int>(std::max(w, h) / 90));
  const double step = GridStep(std::max(area.Width(), area.Height()), maxLines);
  if (step <= 0) return;
  const std::vector<double> lons = GridValues(area.m_dfMinLon, area.m_dfMaxLon, step);
  const std::vector<double> lats = GridValues(area.m_dfMinLat, area.m_dfMaxLat, step);

  painter.save();
  for (const double lon : lons) {
    // MapPoint takes latitude first. The zero is a placeholder, as a vertical line needs just the
    // x of its longitude.
    const double x = ScreenPos(MapPoint{0, lon}).x();
    painter.setPen(QPen(lon == 0 ? kGridAxis : kGridLine, lon == 0 ? 1.5 : 1));
    painter.drawLine(QPointF(x, 0), QPointF(x, h));
  }
  for (const double lat : lats) {
    const double y = ScreenPos(MapPoint{lat, 0}).y();
    painter.setPen(QPen(lat == 0 ? kGridAxis : kGridLine, lat == 0 ? 1.5 : 1));
    painter.drawLine(QPointF(0, y), QPointF(w, y));
  }
  QFont font = painter.font();
  font.setPointSizeF(8);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  // The pale bands go over the lines but under the labels. The left band starts below the top one,
  // so their translucent white does not add up in the corner.
  const double band = metrics.height() + 4;
  painter.fillRect(QRectF(0, 0, w, band), QColor(255, 255, 255, 150));
  painter.fillRect(QRectF(0, band, metrics.horizontalAdvance("000.0W") + 6, h - band),
                   QColor(255, 255, 255, 150));
  painter.setPen(kGridText);
  for (const double lon : lons) {
    const QString label = QString::fromStdString(GridLabel(lon, Axis::EastWest, step));
    const double x = ScreenPos(MapPoint{0, lon}).x();
    painter.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2, metrics.ascent() + 2), label);
  }
  for (const double lat : lats) {
    const QString label = QString::fromStdString(GridLabel(lat, Axis::NorthSouth, step));
    const double y = ScreenPos(MapPoint{lat, 0}).y();
    // A latitude label this high would run into the row of longitude labels, so it is left out.
    if (y < band + metrics.ascent()) continue;
    painter.drawText(QPointF(3, y + metrics.ascent() / 2 - 1), label);
  }
  painter.restore();
}

void CMapWindow::PaintLocations(QPainter& painter) const {
  if (m_aPoints.empty()) return;
  const MapBounds area = m_view.Visible(kIconSize);
  // Chooses between dots and icons, and whether towns are named, from the screen area and the
  // number of locations near the visible part.
  const MapDetail detail = DetailFor(m_view.Width() * m_view.Height(), m_grid.CountNear(area));
  const int w = static_cast<int>(std::ceil(m_view.Width()));
  const int h = static_cast<int>(std::ceil(m_view.Height()));

  if (!detail.m_bIcons) {
    // Crowded and far out: dots written straight into one image, a town as a
    // 2 by 2 block over the others, so the cost is one pass over the points.
    QImage dots(w, h, QImage::Format_ARGB32_Premultiplied);
    dots.fill(Qt::transparent);
    // Scan lines are addressed by the image's own stride in four-byte pixels, not by its width.
    // Both colours are opaque, so their premultiplied and plain values are the same.
    const auto line = static_cast<std::size_t>(dots.bytesPerLine() / 4);
    auto* pixels = reinterpret_cast<QRgb*>(dots.bits());
    const QRgb other = qRgba(0x55, 0x55, 0x55, 0xff);
    const QRgb town = qRgba(0x10, 0x10, 0x10, 0xff);
    m_grid.ForEachIn(area, [&](std::uint32_t i, MapPoint p) {
      const ScreenPoint s = m_view.ToScreen(p);
      // Pixels are written straight to memory, so a point outside the image has to be dropped
      // here; the negated test drops NaN coordinates too.
      if (!(s.x >= 0 && s.y >= 0 && s.x < w && s.y < h)) return;
      const int px = static_cast<int>(s.x), py = static_cast<int>(s.y);
      const bool isTown = IsTownKind(m_aIcon[i]);
      const int size = isTown ? 2 : 1;
      // A town's second row and column are cut off at the bottom and right edges, where the block
      // would leave the image.
      for (int dy = 0; dy < size && py + dy < h; ++dy)
        for (int dx = 0; dx < size && px + dx < w; ++dx) {
          QRgb& pixel = pixels[static_cast<std::size_t>(py + dy) * line + px + dx];
          // A town overwrites anything, while another dot never overwrites a town, so the result
          // does not depend on the order in which the grid visits points.
          if (isTown || pixel != town) pixel = isTown ? town : other;
        }
    });
    painter.drawImage(QPointF(0, 0), dots);
    return;
  }

  // Icons, towns last so that they stay on top, then the town names.
  std::vector<std::uint32_t> towns;
  // Towns are set aside during this pass and drawn in the next one; the same list then feeds the
  // labels.
  m_grid.ForEachIn(area, [&](std::uint32_t i, MapPoint) {
    if (!m_aLabel[i].isEmpty() || IsTownKind(m_aIcon[i])) {
      towns.push_back(i);
      return;
    }
    const QPointF at = ScreenPos(m_aPoints[i]);
    painter.drawPixmap(QPointF(at.x() - kIconSize / 2, at.y() - kIconSize / 2), m_aIcons[static_cast<std::size_t>(m_aIcon[i])]);
  });
  for (const std::uint32_t i : towns) {
    const QPointF at = ScreenPos(m_aPoints[i]);
    painter.drawPixmap(QPointF(at.x() - kIconSize / 2, at.y() - kIconSize / 2), m_aIcons[static_cast<std::size_t>(m_aIcon[i])]);
  }
  if (!detail.m_bTownLabels) return;
  painter.save();
  QFont font = painter.font();
  font.setPointSizeF(8.5);
  font.setBold(true);
  painter.setFont(font);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFontMetricsF metrics(font);
  for (const auto& [index, box] : TownLabelBoxes(towns, metrics, StopNameBoxes(StopFont(painter)))) {
    // Undoes the offsets TownLabelBoxes used to build the box, recovering the text's baseline.
    const QPointF base(box.left() + 1, box.top() + 1 + metrics.ascent());
    DrawHaloText(painter, base, m_aLabel[index], QColor(0x2a, 0x22, 0x10));
  }
  painter.restore();
}

void CMapWindow::PaintMarks(QPainter& painter) const {
  if (m_aMarks.empty()) return;
  const MapBounds area = m_view.Visible(kIconSize);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kMarkColour, 1.5));
  painter.setBrush(QColor(255, 165, 0, 150));
  for (const OverlayMark& mark : m_aMarks) {
    if (!area.Contains(mark.m_at)) continue;
    // A radius of 11 reaches past the 8 pixel half-width of an icon, so a rim stays visible once
    // the icons are drawn over the marks.
    painter.drawEllipse(ScreenPos(mark.m_at), 11.0, 11.0);
  }
  painter.restore();
}

void CMapWindow::PaintRoute(QPainter& painter) const {
  if (m_route.m_aStops.empty()) return;
  const QRectF box(-kCoordLimit, -kCoordLimit, 2 * kCoordLimit + m_view.Width(),
                   2 * kCoordLimit + m_view.Height());
  // The 50 pixel margin keeps rings, badges and thick strokes whose centre lies just outside the
  // widget but which still reach into it.
  const QRectF viewport(-50, -50, m_view.Width() + 100, m_view.Height() + 100);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  for (const OverlayLeg& leg : m_route.m_aLegs) {
    QPointF from = ScreenPos(leg.m_from), to = ScreenPos(leg.m_to);
    if (!Finite(from) || !Finite(to)) continue;
    // A leg shorter than a pixel has no useful direction, and the code below divides by the
    // length.
    if (std::hypot(to.x() - from.x(), to.y() - from.y()) < 1.0) continue;
    if (leg.m_kind == LegKind::Walk) {
      // Stop short of the numbered circle so that the arrow head shows.
      const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
      // A 100 pixel leg is cut by 11 and ends at 89; a 10 pixel leg is cut by half, 5, so the end
      // never passes back beyond the start.
      const double cut = std::min(kStopRadius, length / 2);
      const QPointF end(to.x() - (to.x() - from.x()) * cut / length,
                        to.y() - (to.y() - from.y()) * cut / length);
      QPointF a = from, b = end;
      if (!ClipSegment(a, b, viewport)) continue;
      // The wider white stroke lies beneath the coloured one and leaves a pale edge on both sides
      // of it.
      painter.setPen(QPen(QColor(255, 255, 255, 200), 6, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(a, b);
      painter.setPen(QPen(kWalkColour, 3, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(a, b);
      // The head is drawn when clipping left the end in place. QPointF compares with a small
      // tolerance, so rounding in ClipSegment does not hide the arrow.
      if (b == end) DrawArrowHead(painter, end, from, kWalkColour, 13);
      continue;
    }
    const bool portal = leg.m_kind == LegKind::PortalJump;
    const QColor colour = portal ? kPortalColour : kRecallColour;
    QPen pen(colour, 2.5, portal ? Qt::DashLine : Qt::DotLine, Qt::RoundCap);
    painter.setPen(pen);
    // At a high zoom an end can lie millions of pixels away. Such a leg skips the arc and shows
    // just the straight part that crosses the view, without halo or arrow head.
    if (!box.contains(from) || !box.contains(to)) {
      if (ClipSegment(from, to, viewport)) painter.drawLine(from, to);
      continue;
    }
    // An arc bowing to the left of the direction of travel.
    const QPointF mid((from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
    // The control point lies 0.3 of the leg's length to the side. From (0, 0) to (100, 0) it is
    // (50, -30), which is above the line because screen y grows downwards, and the curve itself
    // rises by half of that, 15.
    const QPointF control(mid.x() + (to.y() - from.y()) * 0.3, mid.y() - (to.x() - from.x()) * 0.3);
    QPainterPath path(from);
    path.quadTo(control, to);
    if (!path.boundingRect().intersects(viewport)) continue;
    painter.setPen(QPen(QColor(255, 255, 255, 200), 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(path);
    painter.setPen(pen);
    painter.drawPath(path);
    // A quadratic curve arrives along the line from its control point, so the head is aimed from
    // there instead of from the leg's start.
    DrawArrowHead(painter, to, control, colour, 11);
  }

  QFont font = painter.font();
  font.setPointSizeF(8);
  font.setBold(true);
  painter.setFont(font);
  // A ring around each stop's icon, which stays visible, and a numbered
  // badge beside it: green for the start, red for the end.
  const std::size_t last = m_route.m_aStops.size() - 1;
  const std::vector<QPointF> badges = BadgeCentres();
  for (std::size_t i = 0; i < m_route.m_aStops.size(); ++i) {
    const OverlayStop& stop = m_route.m_aStops[i];
    const QPointF at = ScreenPos(stop.m_at);
    if (!Finite(at) || !viewport.contains(at)) continue;
    const QColor ring = stop.m_bRecall && i != last ? kRecallColour : kWalkColour;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 5));
    painter.drawEllipse(at, kStopRadius, kStopRadius);
    painter.setPen(QPen(ring, 2.5));
    painter.drawEllipse(at, kStopRadius, kStopRadius);
  }
  // Badges get a pass of their own, after every ring, so that a neighbouring stop's ring does not
  // cut through a number.
  for (std::size_t i = 0; i < m_route.m_aStops.size(); ++i) {
    const OverlayStop& stop = m_route.m_aStops[i];
    const QPointF at = badges[i];
    if (!Finite(at) || !viewport.contains(at)) continue;
    QColor fill = Qt::white, text = kWalkColour;
    // The start is tested first, so a route of a single stop shows the start's green badge
    // although that stop is also the last.
    if (i == 0) {
      fill = QColor(0x2e, 0x7d, 0x32);
      text = Qt::white;
    } else if (i == last) {
      fill = kWalkColour;
      text = Qt::white;
    } else if (stop.m_bRecall) {
      text = kRecallColour;
    }
    painter.setPen(QPen(stop.m_bRecall && i != last ? kRecallColour : kWalkColour, 1.5));
    painter.setBrush(fill);
    painter.drawEllipse(at, kBadgeRadius, kBadgeRadius);
    painter.setPen(text);
    painter.drawText(QRectF(at.x() - kBadgeRadius, at.y() - kBadgeRadius, 2 * kBadgeRadius,
                            2 * kBadgeRadius),
                     Qt::AlignCenter, QString::number(stop.m_nNumber));
  }
  const QFont nameFont = StopFont(painter);
  painter.setFont(nameFont);
  const QFontMetricsF metrics(nameFont);
  const std::vector<QRectF> boxes = StopNameBoxes(nameFont);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // An empty box means that StopNameBoxes found no clear place for this name or that the stop is
    // out of view.
    if (boxes[i].isEmpty()) continue;
    DrawHaloText(painter, QPointF(boxes[i].left() + 1, boxes[i].top() + 1 + metrics.ascent()),
                 m_aStopName[i], kWalkColour);
  }
  painter.restore();
}

void CMapWindow::PaintLegend(QPainter& painter) const {
  const bool route = !m_route.m_aStops.empty();
  if (!route && m_aMarks.empty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = painter.font();
  font.setPointSizeF(8);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  const double line = metrics.height() + 4;
  const int rows = route ? 3 : 1;
  // Anchored to the bottom left corner, growing upwards with the rows. For a view 600 high with
  // three rows of 18, the top is 600 - 8 - 54 - 8 = 530 and the height 62, which leaves 8 pixels
  // below.
  const QRectF frame(8, m_view.Height() - 8 - rows * line - 8, 110, rows * line + 8);
  painter.setPen(QPen(QColor(0x9a, 0x8d, 0x6c), 1));
  painter.setBrush(QColor(255, 255, 255, 225));
  painter.drawRoundedRect(frame, 4, 4);
  const auto row = [&](int k) {
    return QPointF(frame.left() + 8, frame.top() + 4 + k * line + line / 2);
  };
  if (route) {
    struct Entry {
      QColor colour;
      Qt::PenStyle style;
      const char* text;
    };
    const Entry entries[] = {{kWalkColour, Qt::SolidLine, "Walk"},
                             {kPortalColour, Qt::DashLine, "Portal"},
                             {kRecallColour, Qt::DotLine, "Recall"}};
    for (int k = 0; k < 3; ++k) {
      const QPointF at = row(k);
      painter.setPen(QPen(entries[k].colour, 2.5, entries[k].style, Qt::RoundCap));
      painter.drawLine(at, QPointF(at.x() + 34, at.y()));
      painter.setPen(kGridText);
      painter.drawText(QPointF(at.x() + 44, at.y() + metrics.ascent() / 2 - 1), entries[k].text);
    }
  } else {
    const QPointF at = row(0);
    painter.setPen(QPen(kMarkColour, 1.5));
    painter.setBrush(QColor(255, 165, 0, 150));
    painter.drawEllipse(QPointF(at.x() + 17, at.y()), 6.0, 6.0);
    painter.setPen(kGridText);
    painter.drawText(QPointF(at.x() + 44, at.y() + metrics.ascent() / 2 - 1),
                     QString::number(m_aMarks.size()) + (m_aMarks.size() == 1 ? " result" : " results"));
  }
  painter.restore();
}

// Town names are drawn in this size and weight too, and TownLabels repeats them; measuring and
// drawing must use the same font, or names would outgrow their boxes.
QFont CMapWindow::StopFont(const QPainter& painter) const {
  QFont font = painter.font();
  font.setPointSizeF(8.5);
  font.setBold(true);
  return font;
}

// Returns one centre per stop, in stop order. Centres closer than 17 pixels count as touching. Two
// stops at (100, 100) get (113, 87) and then (87, 87), which are 26 apart. When all four corners
// are taken, the first is used anyway and the badges overlap.
std::vector<QPointF> CMapWindow::BadgeCentres() const {
  // Up and right of the stop, or the first other corner clear of the
  // badges placed before it.
  static constexpr double kCorners[4][2] = {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}};
  std::vector<QPointF> centres;
  for (const OverlayStop& stop : m_route.m_aStops) {
    const QPointF at = ScreenPos(stop.m_at);
    QPointF chosen(at.x() + kBadgeOffset, at.y() - kBadgeOffset);
    for (const auto& corner : kCorners) {
      const QPointF candidate(at.x() + corner[0] * kBadgeOffset, at.y() + corner[1] * kBadgeOffset);
      const bool clear = std::none_of(centres.begin(), centres.end(), [&](QPointF other) {
        return std::hypot(other.x() - candidate.x(), other.y() - candidate.y()) < 2 * kBadgeRadius + 1;
      });
      if (clear) {
        chosen = candidate;
        break;
      }
    }
    centres.push_back(chosen);
  }
  return centres;
}

// Takes the list by value because it is sorted here. Each result pairs a catalogue index with the
// box its name fills.
std::vector<std::pair<std::uint32_t, QRectF>> CMapWindow::TownLabelBoxes(std::vector<std::uint32_t> towns,
                                                                        const QFontMetricsF& metrics,
                                                                        const std::vector<QRectF>& stopNames) const {
  // A name that would run into one already placed is left out; the tool tip
  // still tells it. The route's stops are named by the route, first; then
  // the towns in catalogue order, which does not change as the map pans.
  std::sort(towns.begin(), towns.end());
  std::vector<QRectF> taken;
  for (const QRectF& box : stopNames)
    if (!box.isEmpty()) taken.push_back(box);
  std::vector<std::pair<std::uint32_t, QRectF>> placed;
  for (const std::uint32_t i : towns) {
    if (i >= m_aLabel.size() || m_aLabel[i].isEmpty()) continue;
    // A town that is a stop of the route is skipped even when its stop name found no place, so it
    // may show no name at all.
    if (std::any_of(m_route.m_aStops.begin(), m_route.m_aStops.end(),
                    [i](const OverlayStop& stop) { return stop.m_nEntry == i; }))
      continue;
    const QPointF at = ScreenPos(m_aPoints[i]);
    // The text starts 2 pixels right of the icon, roughly centred on its height. For a town at
    // (100, 100) with an ascent of 10, the baseline starts at (110, 104) and the box at (109, 93).
    const QPointF base(at.x() + kIconSize / 2 + 2, at.y() + metrics.ascent() / 2 - 1);
    const QRectF box(base.x() - 1, base.y() - metrics.ascent() - 1, metrics.horizontalAdvance(m_aLabel[i]) + 2,
                     metrics.height() + 2);
    if (std::any_of(taken.begin(), taken.end(), [&](const QRectF& r) { return r.intersects(box); })) continue;
    taken.push_back(box);
    placed.emplace_back(i, box);
  }
  return placed;
}

// Computes the names' places without painting, from the widget's own font. It does not ask
// DetailFor, so it can list names while the map is drawn as dots.
std::vector<std::pair<std::uint32_t, QRectF>> CMapWindow::TownLabels() const {
  std::vector<std::uint32_t> towns;
  m_grid.ForEachIn(m_view.Visible(kIconSize), [&](std::uint32_t i, MapPoint) {
    if (!m_aLabel[i].isEmpty()) towns.push_back(i);
  });
  QFont font = this->font();
  font.setPointSizeF(8.5);
  font.setBold(true);
  return TownLabelBoxes(std::move(towns), QFontMetricsF(font), StopNameBoxes(font));
}

// Returns one box per stop, empty where the name is left out, so that indices match the stops.
// Earlier stops have priority, and a name must also clear every ring and badge, its own included;
// a badge moved to a left corner can therefore displace its own stop's name.
std::vector<QRectF> CMapWindow::StopNameBoxes(const QFont& font) const {
  std::vector<QRectF> boxes(m_route.m_aStops.size());
  const QFontMetricsF metrics(font);
  std::vector<QRectF> circles;
  for (const OverlayStop& stop : m_route.m_aStops) {
    const QPointF at = ScreenPos(stop.m_at);
    circles.emplace_back(at.x() - kStopRadius, at.y() - kStopRadius, 2 * kStopRadius, 2 * kStopRadius);
  }
  for (const QPointF at : BadgeCentres())
    circles.emplace_back(at.x() - kBadgeRadius, at.y() - kBadgeRadius, 2 * kBadgeRadius, 2 * kBadgeRadius);
  for (std::size_t i = 0; i < boxes.size() && i < m_aStopName.size(); ++i) {
    const QPointF at = ScreenPos(m_route.m_aStops[i].m_at);
    const QRectF viewport(-50, -50, m_view.Width() + 100, m_view.Height() + 100);
    if (!Finite(at) || !viewport.contains(at) || m_aStopName[i].isEmpty()) continue;
    const double width = metrics.horizontalAdvance(m_aStopName[i]) + 2;
    const double height = metrics.height() + 2;
    // The box ends 15 pixels left of the stop, 4 clear of its ring. For a stop at (200, 100) and a
    // box of 62 by 16, it spans x from 123 to 185 and y from 92 to 108.
    const QRectF box(at.x() - kStopRadius - 4 - width, at.y() - height / 2, width, height);
    const auto hits = [&](const QRectF& other) { return !other.isEmpty() && other.intersects(box); };
    if (std::any_of(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(i), hits)) continue;
    if (std::any_of(circles.begin(), circles.end(), hits)) continue;
    boxes[i] = box;
  }
  return boxes;
}

// ---------------------------------------------------------------------------
// Hit tests and input

std::optional<LocIdx> CMapWindow::LocationAt(QPointF pos) const {
  const MapPoint spot = m_view.ToMap(ScreenPoint{pos.x(), pos.y()});
  // The pixel radius is divided by the scale to give map units, so the reach on screen stays the
  // same at any zoom: at 3 pixels per unit, 9 pixels become 3 units.
  const std::optional<std::uint32_t> hit = m_grid.Nearest(spot, kHitRadius / m_view.Scale());
  if (!hit) return std::nullopt;
  return static_cast<LocIdx>(*hit);
}

std::optional<std::size_t> CMapWindow::StopAt(QPointF pos) const {
  const std::vector<QPointF> badges = BadgeCentres();
  // Goes from the last stop to the first because later stops are painted over earlier ones. The
  // decrement inside the test lets the unsigned index reach 0 without wrapping.
  for (std::size_t i = m_route.m_aStops.size(); i-- > 0;) {
    const QPointF at = ScreenPos(m_route.m_aStops[i].m_at);
    if (std::hypot(at.x() - pos.x(), at.y() - pos.y()) <= kStopRadius) return i;
    if (std::hypot(badges[i].x() - pos.x(), badges[i].y() - pos.y()) <= kBadgeRadius) return i;
  }
  return std::nullopt;
}

QString CMapWindow::ToolTipAt(QPointF pos) const {
  // A stop wins over the location beneath it, so its numbered text shows even where both are
  // within reach.
  if (const auto stop = StopAt(pos); stop && *stop < m_aStopText.size()) return m_aStopText[*stop];
  if (m_pCatalogue == nullptr) return {};
  const std::optional<LocIdx> hit = LocationAt(pos);
  if (!hit) return {};
  const CLocation& loc = m_pCatalogue->m_aLocations[*hit];
  QString text = Decoded(DescribeLocation(loc, Form::Description));
  if (!loc.m_szDescription.empty()) text += "\n" + Decoded(loc.m_szDescription);
  return text;
}

bool CMapWindow::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = ToolTipAt(help->pos());
    if (text.isEmpty()) {
      // Removes a tip still showing from the previous spot. The event counts as handled on both
      // paths, so the base class is not asked for a tip.
      QToolTip::hideText();
      event->ignore();
    } else {
      // Shown as plain text: a name with "<" in it must not turn into markup.
      QString html = "<p style='white-space:pre'>" + text.toHtmlEscaped().replace("\n", "<br>") + "</p>";
      QToolTip::showText(help->globalPos(), html, this);
    }
    return true;
  }
  return QWidget::event(event);
}

void CMapWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The centre stays where it is; a fitted view is fitted again.
  m_view.Resize(width(), height());
  if (m_bFitted) m_view.Fit(m_world, 24);
}

void CMapWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous events come from the window system, for example on restoring a minimised window;
  // they must neither reset the view nor report a change of the open state.
  if (event->spontaneous()) return;
  // Showing the window discards any earlier pan or zoom, so a CentreOn meant to last has to come
  // after this event.
  FitToWorld();
  emit shownChanged(true);
}

void CMapWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;
  emit shownChanged(false);
}

void CMapWindow::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch reports 120. One notch forward scales by 1.25, two by 1.5625 and one back
  // by 0.8; fractions from finer devices add up to the same zoom.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  const QPointF at = event->position();
  m_view.ZoomAt(ScreenPoint{at.x(), at.y()}, std::pow(1.25, notches));
  m_bFitted = false;
  update();
  event->accept();
}

void CMapWindow::mousePressEvent(QMouseEvent* event) {
  // A Ctrl+click with the left or right button is consumed even when it hits nothing, so a missed
  // pick never turns into a drag.
  if (event->modifiers() & Qt::ControlModifier) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
      if (const std::optional<LocIdx> hit = LocationAt(event->position())) {
        if (event->button() == Qt::LeftButton) {
          emit sourcePicked(*hit);
        } else {
          emit destinationPicked(*hit);
        }
      }
      event->accept();
      return;
    }
  }
  if (event->button() == Qt::LeftButton) {
    // A set value also serves as the sign that a drag is under way; the release handler clears it.
    m_dragFrom = event->position();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CMapWindow::mouseMoveEvent(QMouseEvent* event) {
  // The button state is checked as well, so a drag whose release never arrived does not keep
  // moving the map.
  if (m_dragFrom && (event->buttons() & Qt::LeftButton)) {
    const QPointF now = event->position();
    m_view.Pan(now.x() - m_dragFrom->x(), now.y() - m_dragFrom->y());
    // Each move pans by the step since the previous one, so the starting point has to follow the
    // pointer.
    m_dragFrom = now;
    m_bFitted = false;
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void CMapWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && m_dragFrom) {
    m_dragFrom.reset();
    unsetCursor();
  }
  QWidget::mouseReleaseEvent(event);
}

void CMapWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ControlModifier)) {
    FitToWorld();
    event->accept();
    return;
  }
  // QWidget's handler passes a double click on as a press, so a quick second Ctrl+click still
  // picks a location.
  QWidget::mouseDoubleClickEvent(event);
}

}  // namespace wayfind::shell
