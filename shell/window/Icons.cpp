/*
 * Paints the program's small pictures with QPainter; only the window icon can come from an image,
 * a built-in resource. Painters work in fixed units, a grid of 16 for location icons and 32 for
 * toolbar pictures and the compass, and PaintOnGrid scales that grid to the wanted pixel size.
 * DrawLocationIcon and CommandPixmap choose the painter by kind or command id, and some toolbar
 * pictures reuse a location icon by moving the painter first. LocationIcons keeps its results in a
 * cache per size, while CommandIcon and AppIcon build a new icon at each call.
 */
#include "shell/window/Icons.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <map>

#include "shell/window/Commands.h"

namespace wayfind::shell {
namespace {

const QColor kYellow(0xF0, 0xC8, 0x00);
// The fill tells towns, outposts and halls apart while the outline tells the heritage, so three
// shapes serve nine icons.
const QColor kTownColour(0x20, 0x20, 0x20);
const QColor kOutpostColour(0x1E, 0x50, 0xD0);
const QColor kHallColour(0xC8, 0x1E, 0x1E);

enum class Heritage { A, G, S };

//! Painters draw on a 16 by 16 grid; the caller scales it to the image size.
void DrawHeritage(QPainter& p, Heritage heritage, const QColor& fill) {
  QPainterPath path;
  switch (heritage) {
    case Heritage::A:  // a peaked roof over a square body
      path.moveTo(8, 1);
      path.lineTo(15, 7.5);
      path.lineTo(13, 7.5);
      path.lineTo(13, 15);
      path.lineTo(3, 15);
      path.lineTo(3, 7.5);
      path.lineTo(1, 7.5);
      path.closeSubpath();
      break;
    case Heritage::G:  // an arch: posts joined by a round top, open below
      path.moveTo(1.5, 15);
      path.lineTo(1.5, 8);
      // A negative sweep is clockwise in Qt: the arc runs from (1.5, 8) over the top to (14.5, 8).
      // The box is centred on (8, 8) with radius 6.5, so its ends meet the posts exactly.
      path.arcTo(QRectF(1.5, 1.5, 13, 13), 180, -180);
      path.lineTo(14.5, 15);
      path.lineTo(10.5, 15);
      path.lineTo(10.5, 8.5);
      // The inner arc runs back the other way, from (10.5, 8.5) to (5.5, 8.5), which keeps the
      // path one closed outline and leaves the opening unfilled.
      path.arcTo(QRectF(5.5, 5.5, 5, 6), 0, 180);
      path.lineTo(5.5, 15);
      path.closeSubpath();
      break;
    case Heritage::S:  // a gate: two posts under a double crossbar
      path.addRect(QRectF(0.5, 2, 15, 2.5));
      path.addRect(QRectF(2, 6, 12, 2));
      path.addRect(QRectF(3.5, 4.5, 2.5, 11));
      path.addRect(QRectF(10, 4.5, 2.5, 11));
      // The posts overlap the lower bar, and the default odd-even rule would turn the overlaps
      // into holes. The winding rule is therefore set before simplified() merges the rectangles
      // into one outline with no pen lines crossing inside.
      path.setFillRule(Qt::WindingFill);
      path = path.simplified();
      break;
  }
  p.setPen(QPen(kYellow, 1.2));
  p.setBrush(fill);
  p.drawPath(path);
}

void DrawCheckeredDisc(QPainter& p, const QColor& light, const QColor& dark) {
  const QRectF disc(1, 1, 14, 14);
  QPainterPath clip;
  clip.addEllipse(disc);
  p.save();
  p.setClipPath(clip);
  p.fillRect(disc, light);
  // Four cells of 3.5 units span the 14-unit disc. An even x + y is dark: x = 3, y = 1 gives 4, so
  // the cell at (11.5, 4.5) is dark, and x = 2, y = 1 stays light.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      if ((x + y) % 2 == 0) p.fillRect(QRectF(1 + x * 3.5, 1 + y * 3.5, 3.5, 3.5), dark);
  // The clip must be gone before the outline is stroked, or the half of the line outside the disc
  // would be cut off.
  p.restore();
  p.setPen(QPen(dark.darker(140), 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(disc);
}

void DrawLifestone(QPainter& p) {
  QRadialGradient glow(QPointF(6.5, 5.5), 8);
  glow.setColorAt(0, QColor(0xB0, 0xD8, 0xFF));
  glow.setColorAt(1, QColor(0x10, 0x40, 0xC0));
  p.setPen(QPen(QColor(0x08, 0x20, 0x70), 1));
  p.setBrush(glow);
  p.drawEllipse(QRectF(4, 1, 8, 14));
}

void DrawCoatOfArms(QPainter& p) {
  QPainterPath shield;
  shield.moveTo(2, 1.5);
  shield.lineTo(14, 1.5);
  shield.lineTo(14, 8);
  shield.cubicTo(14, 12, 11, 14, 8, 15);
  shield.cubicTo(5, 14, 2, 12, 2, 8);
  shield.closeSubpath();
  p.save();
  p.setClipPath(shield);
  const QColor gold(0xE8, 0xB8, 0x20), blue(0x20, 0x40, 0xA0);
  p.fillRect(QRectF(0, 0, 8, 8), blue);
  p.fillRect(QRectF(8, 0, 8, 8), gold);
  p.fillRect(QRectF(0, 8, 8, 8), gold);
  p.fillRect(QRectF(8, 8, 8, 8), blue);
  p.restore();
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shield);
}

void DrawHouse(QPainter& p) {
  p.setPen(QPen(QColor(0x50, 0x30, 0x10), 1));
  p.setBrush(QColor(0x90, 0x50, 0x30));
  // Drawn first, so that the roof covers its foot and only the part above the slope shows.
  p.drawRect(QRectF(10, 2, 2, 4));  // chimney
  QPainterPath roof;
  roof.moveTo(1, 8);
  roof.lineTo(8, 2);
  roof.lineTo(15, 8);
  roof.closeSubpath();
  p.setBrush(QColor(0xC0, 0x30, 0x20));
  p.drawPath(roof);
  p.setBrush(QColor(0xF0, 0xE0, 0xB0));
  p.drawRect(QRectF(3, 8, 10, 7));
  p.setBrush(QColor(0x70, 0x40, 0x20));
  p.drawRect(QRectF(7, 10.5, 2.5, 4.5));
}

void DrawCastle(QPainter& p) {
  QPainterPath wall;
  wall.moveTo(1, 15);
  wall.lineTo(1, 3);
  // Each step adds a merlon 1.75 wide at height 3 and an equal gap at height 5. x takes 1, 4.5, 8
  // and 11.5, so the last step ends at 15, the right edge of the wall.
  for (double x = 1; x < 15; x += 3.5) {
    wall.lineTo(x + 1.75, 3);
    wall.lineTo(x + 1.75, 5);
    wall.lineTo(std::min(x + 3.5, 15.0), 5);
    wall.lineTo(std::min(x + 3.5, 15.0), 3);
  }
  wall.lineTo(15, 15);
  wall.closeSubpath();
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  p.setBrush(QColor(0xA0, 0xA0, 0xA0));
  p.drawPath(wall);
  p.setBrush(QColor(0x30, 0x30, 0x30));
  QPainterPath gate;
  gate.moveTo(6, 15);
  gate.lineTo(6, 11);
  gate.arcTo(QRectF(6, 9, 4, 4), 180, -180);
  gate.lineTo(10, 15);
  gate.closeSubpath();
  p.drawPath(gate);
}

void DrawLocationIcon(QPainter& p, LocationKind kind) {
  using enum LocationKind;
  switch (kind) {
    case TownA: DrawHeritage(p, Heritage::A, kTownColour); break;
    case TownG: DrawHeritage(p, Heritage::G, kTownColour); break;
    case TownS: DrawHeritage(p, Heritage::S, kTownColour); break;
    case OutpostA: DrawHeritage(p, Heritage::A, kOutpostColour); break;
    case OutpostG: DrawHeritage(p, Heritage::G, kOutpostColour); break;
    case OutpostS: DrawHeritage(p, Heritage::S, kOutpostColour); break;
    case Lifestone: DrawLifestone(p); break;
    case Portal: DrawCheckeredDisc(p, QColor(0xFF, 0xC0, 0xE0), QColor(0xE0, 0x40, 0xA0)); break;
    case Dungeon: DrawCheckeredDisc(p, QColor(0xC0, 0xF0, 0xC0), QColor(0x20, 0x90, 0x30)); break;
    case Dunmarrow: DrawCoatOfArms(p); break;
    case House: DrawHouse(p); break;
    case Castle: DrawCastle(p); break;
    case HallA: DrawHeritage(p, Heritage::A, kHallColour); break;
    case HallG: DrawHeritage(p, Heritage::G, kHallColour); break;
    case HallS: DrawHeritage(p, Heritage::S, kHallColour); break;
    case None: break;  // picture 0 is blank
  }
}

// Runs `paint` on a transparent square of `size` pixels, scaled so that `grid` units fill it: size
// 24 on a grid of 32 gives 0.75 pixels a unit. Pixmaps need a QGuiApplication to exist first.
template <typename Paint>
QPixmap PaintOnGrid(int size, double grid, Paint paint) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / grid, size / grid);
  paint(p);
  return pixmap;
}

// Toolbar pictures, on a 32 by 32 grid.

void DrawRoute(QPainter& p) {
  // The painter starts without a brush, so the open curve is only stroked; the two discs come
  // later and cover its ends.
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2.5, Qt::DashLine, Qt::RoundCap));
  QPainterPath path;
  path.moveTo(6, 26);
  path.cubicTo(14, 26, 8, 12, 16, 12);
  path.cubicTo(22, 12, 20, 6, 26, 6);
  p.drawPath(path);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(0x20, 0xA0, 0x30));
  p.drawEllipse(QPointF(6, 26), 4, 4);
  p.setBrush(QColor(0xD0, 0x20, 0x20));
  p.drawEllipse(QPointF(26, 6), 4, 4);
}

void DrawTarget(QPainter& p) {
  p.setPen(QPen(QColor(0x20, 0x60, 0xC0), 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(16, 16), 13, 13);
  p.drawEllipse(QPointF(16, 16), 7.5, 7.5);
  // Moves the 16-unit shape to the middle of the grid, where it covers 8 to 24. The shift is not
  // undone, so it has to come last.
  p.translate(8, 8);
  DrawHeritage(p, Heritage::A, kTownColour);
}

void DrawWithin(QPainter& p) {
  p.setPen(QPen(QColor(0x20, 0x80, 0x40), 2));
  p.setBrush(QColor(0xD0, 0xF0, 0xD0));
  p.drawEllipse(QPointF(16, 16), 13, 13);
  p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(16, 16), QPointF(26, 9.5));
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(16, 16), 2, 2);
}

// The source, a dashed way through a portal's ring, and a lifestone.
void DrawNearestByTravel(QPainter& p) {
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2, Qt::DashLine, Qt::RoundCap));
  QPainterPath path;
  path.moveTo(6, 27);
  path.cubicTo(10, 18, 12, 18, 14, 16);
  p.drawPath(path);
  p.setPen(QPen(QColor(0x70, 0x30, 0xB0), 2.5));
  p.setBrush(QColor(0xE0, 0xD0, 0xF8));
  p.drawEllipse(QPointF(15, 15), 4.5, 6);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(0x20, 0xA0, 0x30));
  p.drawEllipse(QPointF(6, 27), 3.5, 3.5);
  // Translating before scaling keeps the shift in grid units: the 16-unit icon shrinks to 12.8 and
  // covers (19, 3) to (31.8, 15.8), just inside the grid.
  p.translate(19, 3);
  p.scale(0.8, 0.8);
  DrawLocationIcon(p, LocationKind::Lifestone);
}

void DrawListWith(QPainter& p, LocationKind locationIcon) {
  p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3.5, 2.5, 20, 27));
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
  for (int i = 0; i < 5; ++i) p.drawLine(QPointF(7, 8 + i * 4.5), QPointF(20, 8 + i * 4.5));
  p.translate(14, 14);
  p.scale(1.1, 1.1);
  DrawLocationIcon(p, locationIcon);
}

void DrawLink(QPainter& p) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x50, 0x50, 0x60), 3.5));
  p.translate(16, 16);
  // Turns the two links, laid out along the x axis, to run from lower left to upper right. They
  // overlap from -2 to 2, and a radius of half their height rounds the ends.
  p.rotate(-45);
  p.drawRoundedRect(QRectF(-14, -4.5, 16, 9), 4.5, 4.5);
  p.setPen(QPen(QColor(0x20, 0x70, 0xC0), 3.5));
  p.drawRoundedRect(QRectF(-2, -4.5, 16, 9), 4.5, 4.5);
}

void DrawCopy(QPainter& p) {
  p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
  // The second sheet is filled white after the first is finished, so it hides the part of the
  // first that it overlaps.
  for (const QPointF corner : {QPointF(4.5, 3.5), QPointF(12.5, 10.5)}) {
    p.setBrush(Qt::white);
    p.drawRect(QRectF(corner, QSizeF(15, 18)));
    for (int i = 0; i < 4; ++i)
      p.drawLine(corner + QPointF(3, 4 + i * 3.5), corner + QPointF(12, 4 + i * 3.5));
  }
}

void DrawPrinter(QPainter& p) {
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(9.5, 3.5, 13, 9));
  // Painted from back to front: the body hides the foot of the paper above it, and the lower sheet
  // then covers the body's front.
  p.setBrush(QColor(0x90, 0x90, 0x98));
  p.drawRoundedRect(QRectF(3.5, 11.5, 25, 12), 2, 2);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(8.5, 19.5, 15, 9));
  p.drawLine(QPointF(11, 23), QPointF(21, 23));
  p.drawLine(QPointF(11, 26), QPointF(21, 26));
  p.setBrush(QColor(0x30, 0xC0, 0x30));
  p.drawEllipse(QPointF(24.5, 15), 1.5, 1.5);
}

void DrawExit(QPainter& p) {
  p.setPen(QPen(QColor(0x50, 0x30, 0x10), 1));
  p.setBrush(QColor(0xA0, 0x70, 0x40));
  p.drawRect(QRectF(4.5, 3.5, 14, 25));
  p.setBrush(QColor(0xE0, 0xC0, 0x20));
  p.drawEllipse(QPointF(15.5, 17), 1.5, 1.5);
  p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(16, 16), QPointF(28, 16));
  p.drawLine(QPointF(23, 11), QPointF(28, 16));
  p.drawLine(QPointF(23, 21), QPointF(28, 16));
}

void DrawAbout(QPainter& p) {
  p.setPen(QPen(QColor(0x10, 0x40, 0x90), 1));
  p.setBrush(QColor(0x30, 0x70, 0xD0));
  p.drawEllipse(QPointF(16, 16), 13, 13);
  // Without this the dark outline would also run round the white dot and bar.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 9.5), 2.2, 2.2);
  p.drawRoundedRect(QRectF(14, 13.5, 4, 11), 1, 1);
}

void DrawCompass(QPainter& p) {
  p.setPen(QPen(QColor(0x40, 0x30, 0x10), 1.5));
  p.setBrush(QColor(0xF4, 0xE8, 0xC8));
  p.drawEllipse(QPointF(16, 16), 14, 14);
  QPainterPath north, south;
  north.moveTo(16, 3);
  north.lineTo(20, 16);
  north.lineTo(12, 16);
  north.closeSubpath();
  south.moveTo(16, 29);
  south.lineTo(20, 16);
  south.lineTo(12, 16);
  south.closeSubpath();
  p.setPen(QPen(Qt::black, 0.8));
  p.setBrush(QColor(0xC8, 0x20, 0x20));
  p.drawPath(north);
  p.setBrush(QColor(0x30, 0x30, 0x30));
  p.drawPath(south);
  p.setBrush(kYellow);
  p.drawEllipse(QPointF(16, 16), 2, 2);
}

// An id without a picture yields a transparent pixmap of the asked size, not a null one.
QPixmap CommandPixmap(int commandId, int size) {
  return PaintOnGrid(size, 32, [commandId](QPainter& p) {
    switch (commandId) {
      case kCmdFindRoutes: DrawRoute(p); break;
      case kCmdNearby: DrawTarget(p); break;
      case kCmdWithin: DrawWithin(p); break;
      case kCmdNearestByTravel: DrawNearestByTravel(p); break;
      case kCmdListTowns: DrawListWith(p, LocationKind::TownA); break;
      case kCmdListOutposts: DrawListWith(p, LocationKind::OutpostA); break;
      case kCmdListMeetingHalls: DrawListWith(p, LocationKind::HallA); break;
      case kCmdListLifestones: DrawListWith(p, LocationKind::Lifestone); break;
      case kCmdListPortals: DrawListWith(p, LocationKind::Portal); break;
      case kCmdToggleLink: DrawLink(p); break;
      case kCmdCopy: DrawCopy(p); break;
      case kCmdPrint: DrawPrinter(p); break;
      case kCmdExit: DrawExit(p); break;
      case kCmdAbout: DrawAbout(p); break;
      default: break;
    }
  });
}

}  // namespace

const std::vector<QPixmap>& LocationIcons(int size) {
  // Each size is painted at its first request and then kept. Adding a size leaves the other
  // entries of a std::map in place, so references handed out earlier stay valid. There is no lock:
  // call it from the GUI thread, as pixmaps require.
  static std::map<int, std::vector<QPixmap>> strips;
  std::vector<QPixmap>& strip = strips[size];
  // The position in the vector is the LocationKind value, so those values must run from 0 without
  // gaps.
  if (strip.empty())
    for (int i = 0; i < kLocationIconCount; ++i)
      strip.push_back(
          PaintOnGrid(size, 16, [i](QPainter& p) { DrawLocationIcon(p, static_cast<LocationKind>(i)); }));
  return strip;
}

QIcon CommandIcon(int commandId) {
  QIcon icon;
  // Every size is painted from the shapes rather than scaled from one bitmap, and Qt picks the
  // fitting one.
  for (const int size : {16, 24, 32}) icon.addPixmap(CommandPixmap(commandId, size));
  return icon;
}

QIcon AppIcon() {
  // The program's picture, when it is built in (it is shown by the About
  // box too); otherwise a painted compass.
  if (QFile::exists(":/wayfind/wayfind.png")) return QIcon(":/wayfind/wayfind.png");
  QIcon icon;
  for (const int size : {16, 32, 48, 64})
    icon.addPixmap(PaintOnGrid(size, 32, [](QPainter& p) { DrawCompass(p); }));
  return icon;
}

}  // namespace wayfind::shell
