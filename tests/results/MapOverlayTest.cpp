/*
 * Checks the geometry behind the map: the transform between map and screen, world bounds, the
 * spatial grid, the level of detail, grid lines, route overlays and the marks of result rows. The
 * overlay tests share a small world that is loaded, then prepared, and is addressed by row index.
 * Map points hold latitude first, while screen points hold x first, so the two orders must not be
 * mixed. The spatial grid has no fixed answers for its random points; a plain scan over the same
 * points supplies them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"
#include "results/MapOverlay.h"
#include "results/Queries.h"

namespace wayfind {
namespace {

// A town at the origin, one 10 units north-east of it, a portal beside the
// origin whose exit is that second town, a lifestone in the south-west and
// a portal at the far east whose exit is given.
constexpr const char* kWorld = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Origin,TownA,0.0N,0.0E,,,,
Tenby,TownG,10.0N,10.0E,,,,
Gate,Tenby,1.0N,0.0E,,,,
Lifestone,,5.0S,5.0W,,,,
Eastgate,Nowhere,0.0N,30.0E,20.0S,30.0E,,
)";
// These are the positions of the rows in kWorld, with the header line not counted. Adding or
// moving a row there means changing these too.
constexpr LocIdx kOrigin = 0, kTenby = 1, kGate = 2, kLifestone = 3, kEastgate = 4;

CCatalogue World() {
  CCatalogue catalogue;
  catalogue.LoadLocationsFromBytes(kWorld);
  PrepareCatalogue(catalogue);
  return catalogue;
}

// The size is set before the fit, which leaves a margin of 20 pixels on an 800 by 600 view. The
// limits 20, 780 and 580 in the fit test follow from these numbers.
MapTransform FittedView(const MapBounds& bounds) {
  MapTransform view;
  view.Resize(800, 600);
  view.Fit(bounds, 20);
  return view;
}

// The point is latitude first, so {10, 0} lies due north and is expected in the same column, one
// step up.
struct DirectionCase {
  MapPoint to;
  int right;  // +1 right of the origin on screen, -1 left, 0 same column
  int up;     // +1 above, -1 below, 0 same row
};

class ScreenDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(ScreenDirection, EastIsRightNorthIsUp) {
  MapBounds bounds;
  bounds.Extend({-50, -50});
  bounds.Extend({50, 50});
  const MapTransform view = FittedView(bounds);
  const ScreenPoint origin = view.ToScreen({0, 0});
  const ScreenPoint p = view.ToScreen(GetParam().to);
  // Gives 1, 0 or -1 by subtracting two comparisons. Differences within 1e-9 count as zero, so
  // rounding in the transform can't turn "same column" into left or right.
  const auto sign = [](double v) { return (v > 1e-9) - (v < -1e-9); };
  EXPECT_EQ(sign(p.x - origin.x), GetParam().right);
  // Screen y grows downwards, so the subtraction is the other way round from the one for x: a
  // point above the origin has the smaller y.
  EXPECT_EQ(sign(origin.y - p.y), GetParam().up);
}

INSTANTIATE_TEST_SUITE_P(Compass, ScreenDirection,
                         ::testing::Values(DirectionCase{{10, 10}, 1, 1}, DirectionCase{{10, 0}, 0, 1},
                                           DirectionCase{{0, -10}, -1, 0},
                                           DirectionCase{{-10, 10}, 1, -1},
                                           DirectionCase{{-10, -10}, -1, -1}));

TEST(MapTransform, FitShowsTheWholeWorldCentred) {
  const CCatalogue catalogue = World();
  const MapBounds world = WorldBounds(catalogue);
  // Own points and the given exit 20S 30E.
  EXPECT_EQ(world.m_dfMinLat, -20);
  // Each limit comes from a different place: 10 from Tenby's latitude, -5 from the lifestone's
  // longitude, 30 from Eastgate and its exit.
  EXPECT_EQ(world.m_dfMaxLat, 10);
  EXPECT_EQ(world.m_dfMinLon, -5);
  EXPECT_EQ(world.m_dfMaxLon, 30);
  const MapTransform view = FittedView(world);
  // The south-west and north-east corners are enough, since the rest of the bounds lies between
  // them. The small tolerance covers a corner that lands exactly on the margin.
  for (const MapPoint corner : {MapPoint{-20, -5}, MapPoint{10, 30}}) {
    const ScreenPoint s = view.ToScreen(corner);
    EXPECT_GE(s.x, 20 - 1e-9);
    EXPECT_LE(s.x, 780 + 1e-9);
    EXPECT_GE(s.y, 20 - 1e-9);
    EXPECT_LE(s.y, 580 + 1e-9);
  }
  // The middle of the bounds is (-20 + 10) / 2 = -5 by (-5 + 30) / 2 = 12.5, and it must land on
  // the middle of the 800 by 600 view.
  const ScreenPoint centre = view.ToScreen({-5, 12.5});
  EXPECT_DOUBLE_EQ(centre.x, 400);
  EXPECT_DOUBLE_EQ(centre.y, 300);
}

TEST(MapTransform, ZoomKeepsTheAnchorAndPanMovesWithTheDrag) {
  MapBounds bounds;
  bounds.Extend({0, 0});
  bounds.Extend({100, 100});
  MapTransform view = FittedView(bounds);
  const ScreenPoint anchor{123, 456};
  // The map point under the anchor is read before zooming; afterwards the same point must still be
  // drawn at the anchor.
  const MapPoint under = view.ToMap(anchor);
  view.ZoomAt(anchor, 3.0);
  const ScreenPoint after = view.ToScreen(under);
  EXPECT_NEAR(after.x, anchor.x, 1e-9);
  EXPECT_NEAR(after.y, anchor.y, 1e-9);
  // The view was only just fitted, so its scale began at FitScale and one zoom by 3 gives three
  // times that.
  EXPECT_NEAR(view.Scale(), 3 * view.FitScale(), 1e-12);

  const ScreenPoint before = view.ToScreen({50, 50});
  // Pan takes screen pixels, not map units: the point moves 15 to the right and, with a negative
  // y, 7 up, whatever the scale.
  view.Pan(15, -7);
  const ScreenPoint moved = view.ToScreen({50, 50});
  EXPECT_NEAR(moved.x - before.x, 15, 1e-9);
  EXPECT_NEAR(moved.y - before.y, -7, 1e-9);

  // The scale stays between a sixteenth of the fit and the largest scale;
  // a senseless factor changes nothing.
  for (int i = 0; i < 100; ++i) view.ZoomAt(anchor, 0.5);
  // A hundred halvings would shrink the scale by 2 to the power 100, so only a lower limit can
  // leave it at exactly a sixteenth of the fit.
  EXPECT_DOUBLE_EQ(view.Scale(), view.FitScale() / 16);
  for (int i = 0; i < 100; ++i) view.ZoomAt(anchor, 2.0);
  EXPECT_DOUBLE_EQ(view.Scale(), MapTransform::kMaxScale);
  // Both calls start from the largest scale, which must come through unchanged; a factor of 0 that
  // was used would have dropped it to the lower limit.
  view.ZoomAt(anchor, NAN);
  view.ZoomAt(anchor, 0);
  EXPECT_DOUBLE_EQ(view.Scale(), MapTransform::kMaxScale);
}

TEST(MapTransform, DegenerateWorldsStillGiveAUsableView) {
  struct Case {
    const char* name;
    std::vector<MapPoint> points;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"one point", {{5, 5}}},
      {"non-finite only", {{NAN, 1}, {INFINITY, 0}}},
      {"huge and opposite", {{1e308, -1e308}, {-1e308, 1e308}}},
  };
  for (const Case& c : cases) {
    MapBounds bounds;
    for (const MapPoint& p : c.points) bounds.Extend(p);
    // The huge case spans 2e308, more than a double can hold, so a plain maximum minus minimum
    // would be infinite. The non-finite case adds points, yet none that can give the bounds a
    // size.
    const MapTransform view = FittedView(bounds);
    EXPECT_TRUE(std::isfinite(view.Scale()) && view.Scale() > 0) << c.name;
    EXPECT_TRUE(IsFinitePoint(view.Centre())) << c.name;
    EXPECT_FALSE(view.Visible().m_bEmpty) << c.name;
  }
}

TEST(MapBounds, IgnoresNonFiniteCoordinates) {
  CCatalogue catalogue;
  // A point counts only when both coordinates are finite. B has a good latitude of 2 but an
  // infinite longitude, so the minimum stays at C's 3. The "h" stands in the header's place.
  catalogue.LoadLocationsFromBytes("h\nA,TownA,nanN,1.0E\nB,TownA,2.0N,infE\nC,TownA,3.0N,4.0E\n");
  PrepareCatalogue(catalogue);
  const MapBounds world = WorldBounds(catalogue);
  EXPECT_EQ(world.m_dfMinLat, 3);
  EXPECT_EQ(world.m_dfMaxLat, 3);
  EXPECT_EQ(world.m_dfMinLon, 4);
  EXPECT_EQ(world.m_dfMaxLon, 4);
}

TEST(SpatialGrid, FindsExactlyThePointsInsideAnAreaAndTheNearest) {
  // The fixed seed makes each run use the same points and areas, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coord(-100, 100);
  std::vector<MapPoint> points;
  for (int i = 0; i < 3000; ++i) points.push_back({coord(random), coord(random)});
  points.push_back({NAN, 0});
  points.push_back({0, INFINITY});
  points.push_back(points[10]);  // a duplicate: the lower index wins the tie
  const SpatialGrid grid(points);
  // 3000 random points and one duplicate are stored; the two non-finite ones are left out. They
  // still use up indices 3000 and 3001, so reported indices refer to the input vector and not to
  // the stored points.
  EXPECT_EQ(grid.size(), 3001u);

  for (int trial = 0; trial < 50; ++trial) {
    MapBounds area;
    area.Extend({coord(random), coord(random)});
    // The factor 1.5 lets this corner fall outside the range of the points, so areas reaching past
    // the edge of the grid are tried too.
    area.Extend({coord(random) * 1.5, coord(random) * 1.5});
    std::set<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < points.size(); ++i)
      if (area.Contains(points[i])) expected.insert(i);
    std::set<std::uint32_t> found;
    grid.ForEachIn(area, [&](std::uint32_t i, MapPoint at) {
      // insert reports false for a value already in the set, so this fails if the grid visits a
      // point twice.
      EXPECT_TRUE(found.insert(i).second);
      EXPECT_EQ(at.lat, points[i].lat);
      EXPECT_EQ(at.lon, points[i].lon);
    });
    EXPECT_EQ(found, expected);
    // CountNear may count too many points but not too few, so it serves as an upper estimate and
    // not as an exact count.
    EXPECT_GE(grid.CountNear(area), expected.size());

    const MapPoint spot{coord(random), coord(random)};
    std::optional<std::uint32_t> nearest;
    double best = 5.0;
    for (std::uint32_t i = 0; i < points.size(); ++i) {
      const double d = PointDistance(spot, points[i]);
      // The strict comparison keeps the lowest index among equally near points. The second half
      // accepts a point exactly at the limit of 5.0, but only while nothing has been found, so the
      // limit itself is included.
      if (IsFinitePoint(points[i]) && (d < best || (d == best && !nearest))) {
        nearest = i;
        best = d;
      }
    }
    EXPECT_EQ(grid.Nearest(spot, 5.0), nearest);
  }
  // Point 10 and its copy at index 3002 are both at distance 0, and the lower index must win.
  EXPECT_EQ(grid.Nearest(points[10], 1.0), 10u);
  EXPECT_EQ(grid.Nearest({NAN, 0}, 1.0), std::nullopt);
}

TEST(SpatialGrid, DegenerateSets) {
  const SpatialGrid none;
  MapBounds all;
  all.Extend({-1e9, -1e9});
  all.Extend({1e9, 1e9});
  EXPECT_EQ(none.CountNear(all), 0u);
  EXPECT_EQ(none.Nearest({0, 0}, 1e9), std::nullopt);

  // All points on one spot, and a world that is one long line.
  const std::vector<MapPoint> spot(100, MapPoint{3, 3});
  // A search distance of 0 still finds a point on the spot itself, and of the hundred equal points
  // the first is returned.
  EXPECT_EQ(SpatialGrid(spot).Nearest({3, 3}, 0), 0u);
  std::vector<MapPoint> line;
  for (int i = 0; i < 1000; ++i) line.push_back({0, i * 1e6});
  const SpatialGrid lineGrid(line);
  std::size_t inside = 0;
  MapBounds area;
  area.Extend({-1, -1});
  area.Extend({1, 2.5e6});
  lineGrid.ForEachIn(area, [&](std::uint32_t, MapPoint) { ++inside; });
  // The points stand at longitudes 0, 1e6, 2e6 and so on; the area ends at 2.5e6, so the first
  // three are inside.
  EXPECT_EQ(inside, 3u);
}

TEST(MapDetail, IconsAndLabelsFollowTheRoomEachLocationHas) {
  // The viewport has 432000 square pixels, which are shared among the locations in view. Icons
  // need at least 150 each (432000 / 2880) and names at least 700: 617 locations leave about 700.2
  // each, 618 only about 699.0. Nothing in view must give full detail rather than a division by
  // zero.
  constexpr double kViewport = 720.0 * 600.0;
  struct Case {
    std::size_t inView;
    bool icons, labels;
  };
  const Case cases[] = {
      {0, true, true},
      {424, true, true},        // the sample world at fit
      {100000, false, false},   // a crowded world at fit: dots only
      {2880, true, false},      // 150 square pixels each: icons, no names
      {2881, false, false},
      {617, true, true},        // 700 square pixels each
      {618, true, false},
  };
  for (const Case& c : cases) {
    const MapDetail detail = DetailFor(kViewport, c.inView);
    EXPECT_EQ(detail.m_bIcons, c.icons) << c.inView;
    EXPECT_EQ(detail.m_bTownLabels, c.labels) << c.inView;
  }
}

TEST(Grid, StepsAndLabels) {
  // In these cases the step cuts the span into six to ten parts: 180 / 20 = 9 and 3 / 0.5 = 6. A
  // span that is zero or not finite gives step 0, meaning no grid.
  EXPECT_EQ(GridStep(180), 20);
  EXPECT_EQ(GridStep(100), 10);
  EXPECT_EQ(GridStep(7), 1);
  EXPECT_EQ(GridStep(3), 0.5);
  EXPECT_EQ(GridStep(0), 0);
  EXPECT_EQ(GridStep(NAN), 0);
  EXPECT_EQ(GridStep(INFINITY), 0);

  struct Case {
    double value;
    Axis axis;
    double step;
    const char* label;
  };
  const Case cases[] = {
      {40, Axis::NorthSouth, 20, "40N"}, {-40, Axis::NorthSouth, 20, "40S"},
      {20, Axis::EastWest, 20, "20E"},   {-20, Axis::EastWest, 20, "20W"},
      {0, Axis::EastWest, 20, "0"},      {-1e-15, Axis::NorthSouth, 0.5, "0"},
      {35.5, Axis::EastWest, 0.5, "35.5E"}, {-0.25, Axis::NorthSouth, 0.05, "0.25S"},
  };
  // The label drops the sign in favour of a letter, and a value that is zero but for rounding,
  // such as -1e-15, gets a bare "0". The step sets how many decimals are needed: 0.05 calls for
  // two.
  for (const Case& c : cases) EXPECT_EQ(GridLabel(c.value, c.axis, c.step), c.label) << c.value;

  const std::vector<double> expected = {-40, -20, 0, 20, 40, 60};
  // The values are multiples of the step within the range, not steps counted from its start: from
  // -45 the first is -40, and 61 ends the list at 60.
  EXPECT_EQ(GridValues(-45, 61, 20), expected);
  EXPECT_TRUE(GridValues(0, 1e9, 1e-3).empty());  // far too many lines: none
  EXPECT_TRUE(GridValues(NAN, 1, 1).empty());
}

TEST(RouteOverlay, OneWalkPerStopAfterTheFirstAndAJumpPerPortalTaken) {
  const CCatalogue catalogue = World();
  // The recall entries a search makes: cast at the source, landing at the
  // tied lifestone or the tied portal's exit.
  CLocation lifestoneRecall;
  lifestoneRecall.m_szName = "Lifestone Recall";
  lifestoneRecall.m_szType = "Townsend Lifestone";  // begins with "Town": still a recall
  lifestoneRecall.m_szLat = "0.0N";
  lifestoneRecall.m_szLon = "0.0E";
  lifestoneRecall.m_szExitLat = "5.0S";
  lifestoneRecall.m_szExitLon = "5.0W";
  lifestoneRecall.m_bRecallEntry = true;
  const std::vector<CLocation> temp = {lifestoneRecall};
  const CLocationView view(catalogue, temp);
  // The view numbers temporary entries after those of the catalogue, so the first one has the
  // catalogue's total, here 5, as its index.
  const LocIdx recall = static_cast<LocIdx>(catalogue.m_nTotal);

  // Origin, recall to the lifestone, walk to Gate, through it to Tenby's
  // point, walk to Eastgate (the last stop: reached, not taken).
  const std::vector<LocIdx> stops = {kOrigin, recall, kGate, kEastgate};
  const RouteOverlay overlay = MakeRouteOverlay(view, stops);
  ASSERT_EQ(overlay.m_aStops.size(), 4u);
  EXPECT_EQ(overlay.WalkCount(), stops.size() - 1);
  struct Leg {
    LegKind kind;
    MapPoint from, to;
    std::size_t stop;
  };
  // Each stop after the first adds a walk, and a stop that is taken adds a jump under the same
  // stop number. The walk to the recall has no length because it is cast where the player stands.
  // Each leg starts where the one before it ended, so the walk to Eastgate starts at Gate's exit
  // (10, 10).
  const Leg expected[] = {
      {LegKind::Walk, {0, 0}, {0, 0}, 1},      {LegKind::Recall, {0, 0}, {-5, -5}, 1},
      {LegKind::Walk, {-5, -5}, {1, 0}, 2},    {LegKind::PortalJump, {1, 0}, {10, 10}, 2},
      {LegKind::Walk, {10, 10}, {0, 30}, 3},
  };
  ASSERT_EQ(overlay.m_aLegs.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const OverlayLeg& leg = overlay.m_aLegs[i];
    EXPECT_EQ(leg.m_kind, expected[i].kind) << i;
    EXPECT_EQ(leg.m_from.lat, expected[i].from.lat) << i;
    EXPECT_EQ(leg.m_from.lon, expected[i].from.lon) << i;
    EXPECT_EQ(leg.m_to.lat, expected[i].to.lat) << i;
    EXPECT_EQ(leg.m_to.lon, expected[i].to.lon) << i;
    EXPECT_EQ(leg.m_nStop, expected[i].stop) << i;
  }
  // Stops are numbered in order; the recall's number stands where it lands.
  for (std::size_t i = 0; i < overlay.m_aStops.size(); ++i) {
    EXPECT_EQ(overlay.m_aStops[i].m_nNumber, static_cast<int>(i + 1));
    EXPECT_EQ(overlay.m_aStops[i].m_nEntry, stops[i]);
  }
  EXPECT_TRUE(overlay.m_aStops[1].m_bRecall);
  // The recall entry's own latitude is 0; -5 is that of its exit.
  EXPECT_EQ(overlay.m_aStops[1].m_at.lat, -5);
  EXPECT_EQ(overlay.m_aStops[2].m_at.lat, 1);
}

TEST(RouteOverlay, DegenerateRoutes) {
  const CCatalogue catalogue = World();
  const CLocationView view(catalogue);
  EXPECT_TRUE(MakeRouteOverlay(view, {}).m_aStops.empty());
  const std::vector<LocIdx> one = {kGate};  // a lone portal stop is not taken
  const RouteOverlay single = MakeRouteOverlay(view, one);
  EXPECT_EQ(single.m_aStops.size(), 1u);
  EXPECT_TRUE(single.m_aLegs.empty());
  // An index outside the catalogue gives no overlay rather than a crash.
  const std::vector<LocIdx> bad = {kOrigin, 99};
  EXPECT_TRUE(MakeRouteOverlay(view, bad).m_aStops.empty());
}

TEST(OverlayMarks, RowsOfQueriesMarkTheirEntriesAndExits) {
  const CCatalogue catalogue = World();
  const CLocationView view(catalogue);
  const CResultTable towns = ListLocations(catalogue, Listing::Towns);
  const std::vector<OverlayMark> townMarks = MarksOfRows(view, towns.m_aRows);
  ASSERT_EQ(townMarks.size(), 2u);
  std::set<LocIdx> entries;
  for (const OverlayMark& m : townMarks) entries.insert(m.m_nEntry);
  EXPECT_EQ(entries, (std::set<LocIdx>{kOrigin, kTenby}));

  ShowFilter filter;
  filter.m_bShowPortalExits = true;
  // Within 25 of the origin lie Gate at 1, Gate's exit at about 14.1 and the lifestone at about
  // 7.1.
  const QueryOutcome within = Within(catalogue, PlaceChoice::Picked(kOrigin), 25.0, filter);
  ASSERT_FALSE(within.m_szMessage);
  // The query hands back its own temporary entries, and its rows are resolved through a view that
  // includes them, because an index past the catalogue's end would otherwise name nothing.
  const CLocationView withTemp(catalogue, within.m_aTemp);
  bool sawGateExit = false, sawLifestone = false;
  for (const OverlayMark& m : MarksOfRows(withTemp, within.m_table.m_aRows)) {
    // The exit is recognised by its position, since a mark for the exit carries the same entry
    // index as the portal itself.
    if (m.m_nEntry == kGate && m.m_at.lat == 10 && m.m_at.lon == 10) sawGateExit = true;
    if (m.m_nEntry == kLifestone && m.m_at.lat == -5 && m.m_at.lon == -5) sawLifestone = true;
    EXPECT_NE(m.m_nEntry, kEastgate);  // 30 units away, its exit 36
  }
  EXPECT_TRUE(sawGateExit);
  EXPECT_TRUE(sawLifestone);

  CResultRow stray;  // a row that names no entry marks nothing
  EXPECT_TRUE(MarksOfRows(view, std::span(&stray, 1)).empty());
}

}  // namespace
}  // namespace wayfind
