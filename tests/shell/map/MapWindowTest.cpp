/*
 * Checks a real, shown CMapWindow against a small CSV world: where locations land on the screen,
 * what the overlay holds, how mouse and wheel act, and what gets painted. Qt Test calls init
 * before each test function and each data row, so a test starts with a freshly loaded catalogue
 * and a new window, and cleanup drops that window again. Most steps turn a location into pixels
 * with OwnPoint and ScreenPos, then click, ask or look there. Two tests swap in a world of their
 * own and hand the shared catalogue back at their end.
 */
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"
#include "shell/map/MapWindow.h"

using namespace wayfind;
using wayfind::shell::CMapWindow;

namespace {

// Two towns 10 units apart on the diagonal, a portal beside the origin whose
// exit is the second town, a lifestone, a house with markup in its texts and
// a dungeon whose coordinates are no numbers.
constexpr const char* kWorld = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Origin,TownA,0.0N,0.0E,,,,
Tenby,TownG,10.0N,10.0E,,,,Harbour town
Gate,Tenby,1.0N,1.0W,,,,
Lifestone,,5.0S,5.0W,,,,
<Odd & Co>,House,3.0S,8.0E,,,,A house with <b>bold</b> claims
Broken,Dungeon,nanN,infE,,,,
)";
// Indexes into m_aLocations, in the row order of kWorld: a row inserted above the house shifts
// them. Broken has no constant, since its nan and inf coordinates give it no place to test.
constexpr LocIdx kOrigin = 0, kTenby = 1, kGate = 2, kLifestone = 3, kHouse = 4;

}  // namespace

class MapWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void northEastIsUpAndRight();
  void overlayHasOneWalkPerStopAfterTheFirst();
  void rowsReplaceTheRoute();
  void ctrlClickPicksSourceAndDestination_data();
  void ctrlClickPicksSourceAndDestination();
  void wheelZoomsAroundTheCursorAndDragPans();
  void toolTipDescribesTheLocation();
  void paintsRouteOverTheMap();
  void paintsWorldsOfBadCoordinates_data();
  void paintsWorldsOfBadCoordinates();
  void townNamesNeverMeetAndTheFirstTownsKeepTheirs();

 private:
  // Declared before the window, so it is destroyed after it.
  CCatalogue m_catalogue;
  std::unique_ptr<CMapWindow> m_window;
};

void MapWindowTest::init() {
  // Assigning a new catalogue drops the locations of the test before, so the indexes start at 0
  // again.
  m_catalogue = CCatalogue();
  m_catalogue.LoadLocationsFromBytes(kWorld);
  PrepareCatalogue(m_catalogue);
  m_window = std::make_unique<CMapWindow>();
  m_window->resize(640, 480);
  m_window->SetCatalogue(m_catalogue);
  m_window->show();
  // A failure here makes Qt Test skip the test function, so no test sends events to a window that
  // never appeared.
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void MapWindowTest::cleanup() { m_window.reset(); }

void MapWindowTest::northEastIsUpAndRight() {
  const QPointF origin = m_window->ScreenPos(OwnPoint(m_catalogue.m_aLocations[kOrigin]));
  const QPointF tenby = m_window->ScreenPos(OwnPoint(m_catalogue.m_aLocations[kTenby]));
  QVERIFY2(tenby.x() > origin.x(), "10E lies right of 0E");
  // Screen y grows downwards, so the more northern town has the smaller y.
  QVERIFY2(tenby.y() < origin.y(), "10N lies above 0N");
  // Fitted on open: the whole world lies inside the window.
  for (const LocIdx i : {kOrigin, kTenby, kGate, kLifestone, kHouse}) {
    const QPointF at = m_window->ScreenPos(OwnPoint(m_catalogue.m_aLocations[i]));
    QVERIFY(m_window->rect().contains(at.toPoint()));
    // The round trip: the pixel ScreenPos gives for a location must lead LocationAt back to the
    // same index, so no neighbour may win, not even Gate and Origin, which lie closest together.
    QCOMPARE(m_window->LocationAt(at), std::optional<LocIdx>(i));
  }
}

void MapWindowTest::overlayHasOneWalkPerStopAfterTheFirst() {
  // Gives four legs: walk Origin to Gate, Gate's jump, walk from its exit to Tenby, walk Tenby to
  // the house. That is three walks for four stops. The exit is Tenby's own spot, so the third leg
  // has no length and still counts as a walk.
  const std::vector<LocIdx> stops = {kOrigin, kGate, kTenby, kHouse};
  m_window->ShowRoute(CLocationView(m_catalogue), stops);
  const RouteOverlay& overlay = m_window->Overlay();
  QCOMPARE(overlay.m_aStops.size(), stops.size());
  QCOMPARE(overlay.WalkCount(), stops.size() - 1);
  // This size check also guards the indexes 1 and 2 used below, because a failed QCOMPARE returns
  // from the test.
  QCOMPARE(overlay.m_aLegs.size(), stops.size());  // and Gate's jump
  QCOMPARE(overlay.m_aLegs[1].m_kind, LegKind::PortalJump);
  // The walk after the portal starts at its exit.
  QCOMPARE(overlay.m_aLegs[2].m_from.lat, 10.0);
  QCOMPARE(overlay.m_aLegs[2].m_from.lon, 10.0);
  QVERIFY(m_window->Marks().empty());
}

void MapWindowTest::rowsReplaceTheRoute() {
  const std::vector<LocIdx> stops = {kOrigin, kTenby};
  // Puts a route up first, so that the empty stops below show that ShowRows removed it.
  m_window->ShowRoute(CLocationView(m_catalogue), stops);
  std::vector<CResultRow> rows(2);
  rows[0].m_nEntry = kLifestone;
  rows[1].m_nEntry = kGate;
  // Turns the row from Gate itself (1.0N, 1.0W) into its exit at Tenby (10.0N, 10.0E); the
  // latitude checked below tells the two apart.
  rows[1].m_bExitRow = true;
  m_window->ShowRows(CLocationView(m_catalogue), rows);
  QVERIFY(m_window->Overlay().m_aStops.empty());
  QCOMPARE(m_window->Marks().size(), std::size_t(2));
  QCOMPARE(m_window->Marks()[1].m_at.lat, 10.0);  // the exit, not the entrance
  m_window->ClearOverlay();
  QVERIFY(m_window->Marks().empty());
}

void MapWindowTest::ctrlClickPicksSourceAndDestination_data() {
  QTest::addColumn<int>("button");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<int>("location");  // -1: an empty spot
  QTest::addColumn<int>("source");    // -1: no signal
  QTest::addColumn<int>("destination");
  // Buttons and modifiers travel through the table as plain ints and are cast back at the click.
  const int ctrl = Qt::ControlModifier;
  QTest::newRow("ctrl+left") << int(Qt::LeftButton) << ctrl << int(kTenby) << int(kTenby) << -1;
  QTest::newRow("ctrl+right") << int(Qt::RightButton) << ctrl << int(kHouse) << -1 << int(kHouse);
  // The plain clicks hit a real location, so only the missing Ctrl can be the reason that no
  // signal comes.
  QTest::newRow("plain left") << int(Qt::LeftButton) << 0 << int(kTenby) << -1 << -1;
  QTest::newRow("plain right") << int(Qt::RightButton) << 0 << int(kTenby) << -1 << -1;
  QTest::newRow("ctrl+left on nothing") << int(Qt::LeftButton) << ctrl << -1 << -1 << -1;
}

void MapWindowTest::ctrlClickPicksSourceAndDestination() {
  QFETCH(int, button);
  QFETCH(int, modifiers);
  QFETCH(int, location);
  QFETCH(int, source);
  QFETCH(int, destination);
  // The spies record from their construction on, so they must exist before the click.
  QSignalSpy sources(m_window.get(), &CMapWindow::sourcePicked);
  QSignalSpy destinations(m_window.get(), &CMapWindow::destinationPicked);
  const QPointF origin = m_window->ScreenPos(OwnPoint(m_catalogue.m_aLocations[kOrigin]));
  const QPointF tenby = m_window->ScreenPos(OwnPoint(m_catalogue.m_aLocations[kTenby]));
  // Halfway between two towns 10 units apart is far from everything.
  const QPointF at = location < 0 ? (origin + tenby) / 2
                                  : m_window->ScreenPos(OwnPoint(m_catalogue.m_aLocations[location]));
  // The click lands 2 pixels right of and 1 pixel above the computed spot, so a pick has to
  // tolerate a near miss.
  QTest::mouseClick(m_window.get(), Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers),
                    at.toPoint() + QPoint(2, -1));
  QCOMPARE(sources.count(), source < 0 ? 0 : 1);
  QCOMPARE(destinations.count(), destination < 0 ? 0 : 1);
  // The first index is the emission, the second its argument. The count check above has already
  // returned if there was no emission.
  if (source >= 0) QCOMPARE(sources[0][0].value<LocIdx>(), LocIdx(source));
  if (destination >= 0) QCOMPARE(destinations[0][0].value<LocIdx>(), LocIdx(destination));
}

void MapWindowTest::wheelZoomsAroundTheCursorAndDragPans() {
  const MapPoint tenbyPoint = OwnPoint(m_catalogue.m_aLocations[kTenby]);
  const QPointF atFit = m_window->ScreenPos(tenbyPoint);
  const QPoint cursor = atFit.toPoint();
  // Remembered before any zooming, together with atFit, to compare with the view after the double
  // click.
  const double fit = m_window->View().Scale();
  // An angle delta of 240 is two wheel notches of 120 forwards, which must zoom in. The pixel
  // delta stays null, as with an ordinary mouse wheel.
  QWheelEvent wheel(QPointF(cursor), QPointF(m_window->mapToGlobal(cursor)), QPoint(),
                    QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(m_window.get(), &wheel);
  QVERIFY(m_window->View().Scale() > fit);
  const QPointF after = m_window->ScreenPos(tenbyPoint);
  QVERIFY(std::abs(after.x() - cursor.x()) < 1e-6 && std::abs(after.y() - cursor.y()) < 1e-6);

  const QPoint from(300, 200), to(340, 170);
  QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, from);
  // A move is caused by no button, so the first button argument is NoButton; the second one says
  // that the left button is held, which makes the move a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(m_window->mapToGlobal(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(m_window.get(), &move);
  QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, to);
  const QPointF dragged = m_window->ScreenPos(tenbyPoint);
  // The map follows the hand pixel for pixel at any zoom: from (300, 200) to (340, 170) is 40
  // right and 30 up, measured against the zoomed position, not the fitted one.
  QCOMPARE(dragged - after, QPointF(40, -30));

  // A double click shows the whole world again.
  QTest::mouseDClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, to);
  QCOMPARE(m_window->View().Scale(), fit);
  QCOMPARE(m_window->ScreenPos(tenbyPoint), atFit);
}

void MapWindowTest::toolTipDescribesTheLocation() {
  const auto tipAt = [&](LocIdx i) {
    return m_window->ToolTipAt(m_window->ScreenPos(OwnPoint(m_catalogue.m_aLocations[i])));
  };
  // The first line is the name, the type in words and the coordinates; the description follows on
  // a line of its own.
  QCOMPARE(tipAt(kTenby), QString("Tenby Gharu'ndim Town (10.0N, 10.0E)\nHarbour town"));
  QVERIFY(tipAt(kHouse).contains("<b>bold</b>"));  // the raw text; shown escaped
  const QPointF origin = m_window->ScreenPos(OwnPoint(m_catalogue.m_aLocations[kOrigin]));
  const QPointF tenby = m_window->ScreenPos(OwnPoint(m_catalogue.m_aLocations[kTenby]));
  QVERIFY(m_window->ToolTipAt((origin + tenby) / 2).isEmpty());
  // A route stop's number leads its tool tip.
  const std::vector<LocIdx> stops = {kOrigin, kTenby};
  // Tenby is the second stop, so its tip starts with "2. ". The exact comparison above has to run
  // before this route is shown.
  m_window->ShowRoute(CLocationView(m_catalogue), stops);
  QVERIFY(tipAt(kTenby).startsWith("2. "));
}

void MapWindowTest::paintsRouteOverTheMap() {
  const std::vector<LocIdx> stops = {kLifestone, kHouse};
  m_window->ShowRoute(CLocationView(m_catalogue), stops);
  // The image has the window's size, so ScreenPos results serve as pixel coordinates. Its pixels
  // start uninitialised, so Paint has to lay down the background itself.
  QImage image(m_window->size(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  m_window->Paint(painter);
  painter.end();
  const QPointF a = m_window->ScreenPos(OwnPoint(m_catalogue.m_aLocations[kLifestone]));
  const QPointF b = m_window->ScreenPos(OwnPoint(m_catalogue.m_aLocations[kHouse]));
  // A third of the way along the walk (the middle lies near no icon).
  const QColor line = image.pixelColor(((2 * a + b) / 3).toPoint());
  // Bounds instead of one exact colour: clearly red, with room for smoothing at the line's edge.
  QVERIFY2(line.red() > 140 && line.green() < 90 && line.blue() < 90, qPrintable(line.name()));
  // The background stays the background away from everything.
  const QColor corner = image.pixelColor(image.width() - 3, image.height() / 2 + 7);
  QVERIFY2(corner.red() > 200 && corner.green() > 200, qPrintable(corner.name()));
}

void MapWindowTest::paintsWorldsOfBadCoordinates_data() {
  QTest::addColumn<QByteArray>("rows");
  QTest::newRow("no locations") << QByteArray("");
  QTest::newRow("one location") << QByteArray("A,TownA,1.0N,1.0E,,,,\n");
  // With no finite coordinate at all there is nothing to fit the view to.
  QTest::newRow("no numbers") << QByteArray("A,TownA,nanN,infE,,,,\nB,Dungeon,-infN,nanW,,,,\n");
  // Differences of 1e300 are still finite but their squares overflow to infinity, and 5e-324 is
  // the smallest positive double.
  QTest::newRow("huge and tiny")
      << QByteArray("A,TownA,1e300N,1e300W,,,,\nB,TownS,1e300S,1e300E,,,,\nC,Ford,0.0N,0.0E,1e-300N,5e-324E,,\n");
  // Two towns on one spot span no width and no height, so a scale computed by dividing by the span
  // would not be finite.
  QTest::newRow("all on one spot") << QByteArray("A,TownA,3.0N,3.0E,,,,\nB,TownG,3.0N,3.0E,,,,\n");
}

void MapWindowTest::paintsWorldsOfBadCoordinates() {
  QFETCH(QByteArray, rows);
  CCatalogue odd;
  // The header names four columns while the rows carry more fields; the empty case leaves the
  // header alone.
  odd.LoadLocationsFromBytes("Name,Type,Lat,Lon\n" + rows.toStdString());
  PrepareCatalogue(odd);
  m_window->SetCatalogue(odd);
  std::vector<LocIdx> stops;
  // Each location becomes a stop, so the legs between bad coordinates are painted too.
  for (LocIdx i = 0; i < odd.m_nTotal; ++i) stops.push_back(i);
  m_window->ShowRoute(CLocationView(odd), stops);
  QImage image(m_window->size(), QImage::Format_ARGB32_Premultiplied);
  // At fit, zoomed in as far as it goes and out as far as it goes.
  for (const int notches : {0, 200, -400}) {
    // The zoom carries over from one round to the next: 200 notches in, then 400 out, ends 200
    // notches below the fitted view. Round 0 sends no event and paints the view as fitted.
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    if (notches != 0) QApplication::sendEvent(m_window.get(), &wheel);
    QPainter painter(&image);
    m_window->Paint(painter);
    painter.end();
    // A scale of zero, infinity or nan would spoil the conversion between map and screen.
    QVERIFY(std::isfinite(m_window->View().Scale()) && m_window->View().Scale() > 0);
    (void)m_window->ToolTipAt(QPointF(100, 100));
    (void)m_window->LocationAt(QPointF(100, 100));
  }
  m_window->SetCatalogue(m_catalogue);  // the fixture outlives this test's world
}

void MapWindowTest::townNamesNeverMeetAndTheFirstTownsKeepTheirs() {
  // Twenty towns a tenth of a unit apart in a row, and one far away: at the
  // whole-world view their names would lie on top of each other.
  std::string csv = "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n";
  // The number stands before ".1E", so the towns lie at 0.1E, 1.1E and so on up to 19.1E, all on
  // latitude 0.
  for (int i = 0; i < 20; ++i) csv += "Crowded" + std::to_string(i) + ",TownA,0.0N," + std::to_string(i) + ".1E,,,,\n";
  // The row after the twenty crowded ones, hence index 20. It also stretches the world to 50
  // units, which squeezes the row together on the screen.
  csv += "Faraway,TownG,50.0N,50.0E,,,,\n";
  CCatalogue crowded;
  crowded.LoadLocationsFromBytes(csv);
  PrepareCatalogue(crowded);
  m_window->SetCatalogue(crowded);
  const auto labels = m_window->TownLabels();
  // More than two also makes front() and back() below valid.
  QVERIFY(labels.size() > 2);
  QVERIFY(labels.size() < 21);  // some dropped
  for (std::size_t a = 0; a < labels.size(); ++a)
    for (std::size_t b = a + 1; b < labels.size(); ++b)
      QVERIFY2(!labels[a].second.intersects(labels[b].second), qPrintable(QString("%1 %2").arg(a).arg(b)));
  // Each label pairs a town's index with the box of its name. Index 0 in front and 20 at the back
  // fit an order by index.
  QCOMPARE(labels.front().first, std::uint32_t(0));  // the first town keeps its name
  QCOMPARE(labels.back().first, std::uint32_t(20));  // one alone keeps its name
  // Panning keeps the same names.
  const auto names = [](const auto& placed) {
    std::vector<std::uint32_t> kept;
    for (const auto& [index, box] : placed) kept.push_back(index);
    return kept;
  };
  // Only the indexes are compared, since panning by (10, 5) pixels moves the boxes themselves.
  const auto before = names(labels);
  QTest::mousePress(m_window.get(), Qt::LeftButton, {}, QPoint(300, 200));
  QTest::mouseMove(m_window.get(), QPoint(310, 205));
  QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, QPoint(310, 205));
  QCOMPARE(names(m_window->TownLabels()), before);
  // The crowded catalogue is a local that ends with this function, while the window lives on until
  // cleanup.
  m_window->SetCatalogue(m_catalogue);
}

QTEST_MAIN(MapWindowTest)
#include "MapWindowTest.moc"
