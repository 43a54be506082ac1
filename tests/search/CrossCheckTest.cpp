// The real engine against the plain reference on thousands of seeded
// small worlds: same routes, stops, order, distances to the bit, same
// messages and texts.

#include <cmath>
#include <limits>
#include <algorithm>
#include <functional>
#include <random>
#include <tuple>

#include "catalogue/CText.h"
#include "catalogue/Geometry.h"
#include "ReferenceSearch.h"
#include "SearchTestSupport.h"

namespace wayfind::testing {
namespace {

class WorldMaker {
 public:
  explicit WorldMaker(std::uint64_t seed, bool restricted = false) : m_rng(seed), m_bRestricted(restricted) {}

  int Below(int n) { return static_cast<int>(m_rng() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

  // Coordinates on a coarse grid, so that equal legs and equal totals occur.
  std::string Coord(bool lat) {
    if (Chance(1)) return lat ? "nanN" : "nanE";
    const int v = Below(21) - 10;
    const char* half = Chance(25) ? ".5" : ".0";
    const char letter = lat ? (v < 0 ? 'S' : 'N') : (v < 0 ? 'W' : 'E');
    return std::to_string(std::abs(v)) + half + letter;
  }

  std::string Csv() {
    static const char* const kTownNames[] = {"Ashby", "Brill", "Colne", "Dunmore", "Elsted"};
    static const char* const kHeritage[] = {"TownA", "TownG", "TownS", "Town"};
    const int towns = Below(5);
    const int portals = 1 + Below(7);
    std::string csv = "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n";
    m_towns.clear();
    for (int t = 0; t < towns; ++t) {
      m_towns.push_back(kTownNames[t]);
      csv += m_towns.back() + "," + kHeritage[Below(4)] + "," + Coord(true) + "," + Coord(false) + ",,,,\n";
    }
    if (Chance(70)) csv += "Lifestone,," + Coord(true) + "," + Coord(false) + ",,,,\n";
    if (Chance(30)) csv += "Lifestone,," + Coord(true) + "," + Coord(false) + ",,,,\n";
    for (int p = 0; p < portals; ++p) {
      std::string name = "Gate" + std::to_string(p);
      if (!m_towns.empty() && Chance(20)) name = m_towns[Below(static_cast<int>(m_towns.size()))];
      if (p > 0 && Chance(15)) name = "Gate0";
      std::string dest = "Far" + std::to_string(Below(3));
      if (!m_towns.empty() && Chance(50)) dest = m_towns[Below(static_cast<int>(m_towns.size()))];
      const bool derived = Chance(40);
      csv += name + "," + dest + "," + Coord(true) + "," + Coord(false) + "," +
             (derived ? std::string(",") : Coord(true) + "," + Coord(false)) + "," + Restriction(p) + ",\n";
    }
    if (Chance(50)) csv += "Old Mine,Dungeon," + Coord(true) + "," + Coord(false) + ",,,,\n";
    if (Chance(30)) csv += "Far1,," + Coord(true) + "," + Coord(false) + ",,,,\n";
    return csv;
  }

  // Plain worlds number their portals' levels; restricted ones draw from
  // the shapes players write.
  std::string Restriction(int portal) {
    if (!m_bRestricted) return "Lvl " + std::to_string(portal);
    static const char* const kTexts[] = {"",           "None",         "Level 20+",  "Levels 5-30", "under level 10",
                                         "maxlevel 25", "35+",         "Guild members", "1.5+",     "level 12"};
    return kTexts[Below(10)];
  }

  // Rules that leave out some of the portals of `c` now and then.
  TravelRules Rules(const CCatalogue& c) {
    TravelRules rules;
    if (Chance(60)) rules.m_nMyLevel = Below(45);
    rules.m_bSkipOtherRestrictions = Chance(40);
    for (const LocIdx p : c.m_aPortalIdx) {
      if (Chance(15)) rules.m_avoidPortals.insert(PortalKeyOf(c.m_aLocations[p]));
    }
    if (Chance(10)) rules.m_avoidPortals.insert({"Gone", "Far0", "1.0N", "1.0E"});
    return rules;
  }

  PlaceChoice Place(std::size_t total) {
    if (total > 0 && Chance(80)) return PlaceChoice::Picked(static_cast<LocIdx>(Below(static_cast<int>(total))));
    PlaceChoice typed;
    typed.m_szLat = std::to_string(Below(11)) + (Chance(50) ? ".5" : "");
    typed.m_szLon = std::to_string(Below(11));
    if (!Chance(8)) typed.m_nLatDir = Below(2);
    if (!Chance(8)) typed.m_nLonDir = Below(2);
    return typed;
  }

  LocIdx Tied(const std::vector<LocIdx>& list, std::size_t total) {
    if (Chance(10) || total == 0) return kNoLocation;
    if (!list.empty() && Chance(85)) return list[Below(static_cast<int>(list.size()))];
    return static_cast<LocIdx>(Below(static_cast<int>(total)));
  }

  SearchRequest Request(const CCatalogue& c) {
    SearchRequest r;
    r.m_source = Place(c.m_nTotal);
    r.m_destination = Chance(5) ? r.m_source : Place(c.m_nTotal);
    r.m_nTiedLifestone = Tied(c.m_aLifestoneIdx, c.m_nTotal);
    r.m_nTiedPortal = Tied(c.m_aPortalIdx, c.m_nTotal);
    SearchOptions& o = r.m_options;
    o.m_bUseTowns = Chance(50);
    o.m_bQuickSearch = Chance(15);
    o.m_bUseTiedLifestone = Chance(40);
    o.m_bUseTiedPortal = Chance(40);
    static const double kSpecial[] = {std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(), -1.0, 0.0};
    o.m_dfCutOff = Chance(6) ? kSpecial[Below(4)] : Below(600) / 10.0;
    return r;
  }

 private:
  std::mt19937_64 m_rng;
  bool m_bRestricted;
  std::vector<std::string> m_towns;
};

SearchRun Reference(const CCatalogue& c, const SearchRequest& r) { return RunSearch(reference::FindRoutes, c, r); }

SearchRun Engine(const CCatalogue& c, SearchRequest r, unsigned threads) {
  r.m_options.m_nThreads = threads;
  // Split even the smallest search and cut its pieces again and again, so
  // the split is exercised everywhere; take the candidates of a stop with
  // more than one from bits, as a stop with many does; and store each stop
  // in two words, as a search with 65,536 waypoints or more does.
  r.m_options.m_nSplitAfterNodes = threads > 1 ? 1 : 0;
  r.m_options.m_nPieceNodes = threads > 1 ? 2 : 0;
  r.m_options.m_nListCandidates = threads > 1 ? 1 : 0;
  r.m_options.m_bWideStops = threads > 1;
  return RunSearch(FindRoutes, c, r);
}

// Waypoints of a request, to keep the reference's work bounded.
std::size_t Waypoints(const CCatalogue& c, const SearchRequest& r) {
  return c.m_aPortalIdx.size() + (r.m_options.m_bUseTowns ? c.m_aTownIdx.size() : 0) + 4;
}

TEST(CrossCheck, EngineMatchesReferenceOnSeededWorlds) {
  constexpr int kWorlds = 3000;
  int withRoutes = 0, exactCutoffs = 0;
  for (int seed = 1; seed <= kWorlds; ++seed) {
    WorldMaker maker(static_cast<std::uint64_t>(seed));
    PreparedWorld world;
    world.LoadFromBytes(maker.Csv());
    SearchRequest request = maker.Request(world.m_catalogue);
    if (Waypoints(world.m_catalogue, request) > 12 && request.m_options.m_dfCutOff > 25) {
      request.m_options.m_dfCutOff = 25;
    }
    SearchRun want = Reference(world.m_catalogue, request);
    // Half the time, cut off at exactly the total of a found route.
    if (want.m_result.m_aRoutes.size() > 1 && maker.Chance(50) && !request.m_options.m_bQuickSearch) {
      const std::size_t pick = static_cast<std::size_t>(maker.Below(static_cast<int>(want.m_result.m_aRoutes.size())));
      const double total = want.m_result.m_aRoutes.Distance(pick);
      if (std::isfinite(total)) {
        request.m_options.m_dfCutOff = total;
        want = Reference(world.m_catalogue, request);
        ++exactCutoffs;
      }
    }
    withRoutes += want.m_result.m_aRoutes.size() > 2 ? 1 : 0;
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", threads " + std::to_string(threads));
      const SearchRun got = Engine(world.m_catalogue, request, threads);
      ExpectSameSearch(want.m_result, want.m_host, got.m_result, got.m_host);
      if (::testing::Test::HasFailure()) return;
    }
  }
  // The generated worlds must really exercise the enumeration.
  EXPECT_GT(withRoutes, kWorlds / 4);
  EXPECT_GT(exactCutoffs, kWorlds / 10);
}

// With travel rules on, the search is the reference search over a
// catalogue whose portal list holds only the portals left in (and without
// the portal recall when its tied portal is left out).
TEST(CrossCheck, TravelRulesMatchReferenceOnFilteredPortals) {
  constexpr int kWorlds = 1500;
  int leftOut = 0, withRoutes = 0;
  for (int seed = 1; seed <= kWorlds; ++seed) {
    WorldMaker maker(static_cast<std::uint64_t>(seed) + 100000, true);
    PreparedWorld world;
    world.LoadFromBytes(maker.Csv());
    SearchRequest request = maker.Request(world.m_catalogue);
    if (Waypoints(world.m_catalogue, request) > 12 && request.m_options.m_dfCutOff > 25) {
      request.m_options.m_dfCutOff = 25;
    }
    request.m_travel = maker.Rules(world.m_catalogue);
    const TravelRules& rules = request.m_travel;

    CCatalogue filtered = world.m_catalogue;
    std::erase_if(filtered.m_aPortalIdx, [&](LocIdx p) { return rules.LeavesOut(filtered.m_aLocations[p]); });
    SearchRequest plain = request;
    plain.m_travel = {};
    if (plain.m_nTiedPortal < filtered.m_nTotal && rules.LeavesOut(filtered.m_aLocations[plain.m_nTiedPortal])) {
      plain.m_options.m_bUseTiedPortal = false;
    }
    const SearchRun want = Reference(filtered, plain);
    leftOut += CountLeftOut(world.m_catalogue, request) > 0 ? 1 : 0;
    withRoutes += want.m_result.m_aRoutes.size() > 2 ? 1 : 0;
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", threads " + std::to_string(threads));
      const SearchRun got = Engine(world.m_catalogue, request, threads);
      ExpectSameSearch(want.m_result, want.m_host, got.m_result, got.m_host);
      if (!got.m_result.m_bStoppedByMessage && world.m_catalogue.m_nTotal != 0) {
        EXPECT_EQ(got.m_result.m_nLeftOut, CountLeftOut(world.m_catalogue, request));
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(leftOut, kWorlds / 2);
  EXPECT_GT(withRoutes, kWorlds / 5);
}

// The waypoint set a search used: portals (left-out ones dropped), the
// recall entries it made, towns when used, then the ends when absent.
std::vector<LocIdx> NodesOf(const CCatalogue& c, const SearchRequest& r, const SearchResult& result, LocIdx from,
                            LocIdx to) {
  std::vector<LocIdx> nodes;
  for (const LocIdx p : c.m_aPortalIdx) {
    if (!r.m_travel.LeavesOut(c.m_aLocations[p])) nodes.push_back(p);
  }
  for (std::size_t i = 0; i < result.m_aTemp.size(); ++i) {
    if (result.m_aTemp[i].m_bRecallEntry) nodes.push_back(static_cast<LocIdx>(c.m_nTotal + i));
  }
  if (r.m_options.m_bUseTowns) nodes.insert(nodes.end(), c.m_aTownIdx.begin(), c.m_aTownIdx.end());
  for (const LocIdx end : {from, to}) {
    if (std::find(nodes.begin(), nodes.end(), end) == nodes.end()) nodes.push_back(end);
  }
  return nodes;
}

// Every simple path from `from` to `to` over `nodes`, with its legs summed
// in route order.
template <class Visit>
void EveryPath(const CLocationView& locations, const std::vector<LocIdx>& nodes, LocIdx from, LocIdx to,
               Visit&& visit) {
  std::vector<LocIdx> path{from};
  std::vector<bool> used(locations.size(), false);
  used[from] = true;
  const auto walk = [&](auto&& self, double distance) -> void {
    const CLocation& at = locations[path.back()];
    for (const LocIdx next : nodes) {
      if (used[next]) continue;
      const double d = distance + Distance(at, locations[next], IsPortal(at));
      path.push_back(next);
      if (next == to) {
        visit(path, d);
      } else {
        used[next] = true;
        self(self, d);
        used[next] = false;
      }
      path.pop_back();
    }
  };
  walk(walk, 0.0);
}

// Small worlds with at most nine waypoints.
struct SmallSearch {
  PreparedWorld m_world;
  SearchRequest m_request;
  SearchResult m_result;
  std::vector<LocIdx> m_aNodes;
  LocIdx m_nFrom = kNoLocation, m_nTo = kNoLocation;
};

// Runs the search `run` holds; false when its ends are one place or it
// has too many waypoints for every path.
bool RunSmallSearch(SmallSearch& run) {
  const CCatalogue& c = run.m_world.m_catalogue;
  run.m_nFrom = run.m_request.m_source.m_nPicked;
  run.m_nTo = run.m_request.m_destination.m_nPicked;
  if (run.m_nFrom == run.m_nTo) return false;
  RecordingHost host;
  const std::atomic<bool> cancel{false};
  run.m_result = FindRoutes(c, run.m_request, host, cancel);
  run.m_aNodes = NodesOf(c, run.m_request, run.m_result, run.m_nFrom, run.m_nTo);
  return run.m_aNodes.size() <= 9;
}

bool MakeSmallSearch(int seed, SmallSearch& run, const std::function<void(WorldMaker&, SearchRequest&)>& adjust) {
  WorldMaker maker(static_cast<std::uint64_t>(seed) + 200000, true);
  run.m_world.LoadFromBytes(maker.Csv());
  const CCatalogue& c = run.m_world.m_catalogue;
  run.m_request = maker.Request(c);
  if (c.m_nTotal == 0) return false;
  run.m_request.m_source = PlaceChoice::Picked(static_cast<LocIdx>(maker.Below(static_cast<int>(c.m_nTotal))));
  run.m_request.m_destination = PlaceChoice::Picked(static_cast<LocIdx>(maker.Below(static_cast<int>(c.m_nTotal))));
  if (maker.Chance(30)) run.m_request.m_travel = maker.Rules(c);
  adjust(maker, run.m_request);
  return RunSmallSearch(run);
}

// Jump Choices against every simple path: for each k the least distance
// with at most k jumps; the result is the direct route and one route per
// k that beats k - 1 and the direct route, of exactly k jumps and exactly
// that distance summed in route order. `count` gets the routes beside
// the direct one.
void ExpectExactFront(const SmallSearch& run, std::size_t& count) {
    const CLocationView locations(run.m_world.m_catalogue, run.m_result.m_aTemp);
    std::vector<double> best(run.m_aNodes.size() + 1, std::numeric_limits<double>::infinity());
    EveryPath(locations, run.m_aNodes, run.m_nFrom, run.m_nTo, [&](const std::vector<LocIdx>& path, double d) {
      const std::size_t jumps = JumpsOf(locations, path).Total();
      for (std::size_t k = jumps; k < best.size(); ++k) {
        if (d < best[k]) best[k] = d;
      }
    });
    const double direct = run.m_result.m_dfOrigDistance;
    std::vector<std::pair<std::size_t, std::uint64_t>> want, got;
    for (std::size_t k = 1; k < best.size(); ++k) {
      if (best[k] < best[k - 1] && best[k] < direct) want.push_back({k, Bits(best[k])});
    }
    const CRouteOrder& routes = run.m_result.m_aRoutes;
    std::size_t directs = 0;
    for (std::size_t e = 0; e < routes.size(); ++e) {
      const std::vector<LocIdx> stops = routes.Stops(e);
      ASSERT_GE(stops.size(), 2u);
      EXPECT_EQ(stops.front(), run.m_nFrom);
      EXPECT_EQ(stops.back(), run.m_nTo);
      if (stops.size() == 2) {
        ++directs;
        continue;
      }
      double sum = 0.0;
      for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        sum += Distance(locations[stops[i]], locations[stops[i + 1]], IsPortal(locations[stops[i]]));
      }
      EXPECT_EQ(Bits(sum), Bits(routes.Distance(e)));
      got.push_back({JumpsOf(locations, stops).Total(), Bits(routes.Distance(e))});
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(directs, 1u);
    EXPECT_EQ(want, got);
    count = got.size();
}

TEST(CrossCheck, JumpChoicesIsTheExactFrontOfEverySimplePath) {
  int fronts = 0, longFronts = 0;
  for (int seed = 1; seed <= 600; ++seed) {
    SmallSearch run;
    if (!MakeSmallSearch(seed, run, [](WorldMaker&, SearchRequest& r) { r.m_options.m_bJumpChoices = true; })) continue;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::size_t routes = 0;
    ExpectExactFront(run, routes);
    if (::testing::Test::HasFailure()) return;
    fronts += routes == 0 ? 0 : 1;
    longFronts += routes >= 2 ? 1 : 0;
  }
  EXPECT_GT(fronts, 100);
  EXPECT_GT(longFronts, 3);
}

// The one-jump route walks through Wick: from the exit at 1.0N, 1.0E,
// the legs through Wick sum to two units in the last place less than the
// straight leg to Tarn. The route of two jumps (through Quay, whose exit
// is Tarn) is far shorter than Wick is from the start, so Wick matters
// to the route of one jump only.
TEST(CrossCheck, JumpChoicesKeepsATownOnlyTheLastLegPasses) {
  SmallSearch run;
  run.m_world.LoadFromBytes(R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Ashby,TownA,5.0N,5.0E,,,,
Gate1,Far,5.0N,5.0E,20.0N,20.0E,,
Gate2,Far,5.0N,5.0E,1.0N,1.0E,,
Quay,Far,20.0N,20.0E,1.7S,1.7W,,
Wick,TownA,0.1N,0.1E,,,,
Tarn,TownA,1.7S,1.7W,,,,
)");
  run.m_request.m_source = PlaceChoice::Picked(0);
  run.m_request.m_destination = PlaceChoice::Picked(5);
  run.m_request.m_options.m_bUseTowns = true;
  run.m_request.m_options.m_bJumpChoices = true;
  ASSERT_TRUE(RunSmallSearch(run));
  std::size_t front = 0;
  ExpectExactFront(run, front);
  EXPECT_EQ(front, 2u);
  const CRouteOrder& routes = run.m_result.m_aRoutes;
  std::vector<std::vector<LocIdx>> stops;
  for (std::size_t e = 0; e < routes.size(); ++e) stops.push_back(routes.Stops(e));
  std::sort(stops.begin(), stops.end());
  const std::vector<std::vector<LocIdx>> want{{0, 1, 3, 5}, {0, 2, 4, 5}, {0, 5}};
  EXPECT_EQ(want, stops);
}

// Jump Choices on worlds too large for every path, against the layers
// computed plainly: each layer makes every jump from the layer before in
// position order with a strict comparison, then walks on from the places
// it reached anew that are no portals, always the one of least value next
// (ties to the lower position), measuring every leg. The same distances,
// and the same routes: where equal distances tie, the same origin. The
// cases on integer grids are full of equal legs, of places straight
// behind each other, and of places at the same point.
TEST(CrossCheck, JumpChoicesMatchesPlainLayersOnLargerWorlds) {
  struct Case {
    int seeds, span, towns, portals;
    bool halves;  // coordinates on halves, else on integers
    int exitless;  // of the portals, those without an exit in the file
  };
  const Case cases[] = {
      {40, 60, 12, 45, true, 0}, {60, 4, 30, 30, false, 10}, {6, 10, 150, 60, false, 20}, {300, 3, 25, 12, false, 6}};
  for (std::uint64_t which = 0; which < std::size(cases); ++which) {
    const Case& kase = cases[which];
    for (int seed = 1; seed <= kase.seeds; ++seed) {
      std::mt19937_64 rng(static_cast<std::uint64_t>(seed) + 1000 * which);
      const auto coord = [&](bool lat) {
        const int v = static_cast<int>(rng() % static_cast<std::uint64_t>(2 * kase.span + 1)) - kase.span;
        const char letter = lat ? (v < 0 ? 'S' : 'N') : (v < 0 ? 'W' : 'E');
        return std::to_string(std::abs(v)) + (kase.halves && rng() % 2 ? ".5" : ".0") + letter;
      };
      std::string csv = "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n";
      for (int t = 0; t < kase.towns; ++t) {
        csv += "T" + std::to_string(t) + ",TownA," + coord(true) + "," + coord(false) + ",,,,\n";
      }
      for (int p = 0; p < kase.portals; ++p) {
        const std::string lat = coord(true), lon = coord(false);
        const std::string exit = p < kase.exitless ? std::string(",") : coord(true) + "," + coord(false);
        csv += "G" + std::to_string(p) + ",Far," + lat + "," + lon + "," + exit + ",,\n";
      }
      PreparedWorld world;
      world.LoadFromBytes(csv);
      const CCatalogue& c = world.m_catalogue;
      SearchRequest r;
      r.m_source = PlaceChoice::Picked(static_cast<LocIdx>(rng() % c.m_nTotal));
      r.m_destination = PlaceChoice::Picked(static_cast<LocIdx>(rng() % c.m_nTotal));
      r.m_options.m_bUseTowns = !kase.halves || rng() % 2 == 0;
      r.m_options.m_bJumpChoices = true;
      const LocIdx from = r.m_source.m_nPicked, to = r.m_destination.m_nPicked;
      if (from == to) continue;
      SCOPED_TRACE("span " + std::to_string(kase.span) + " seed " + std::to_string(seed));
      RecordingHost host;
      const std::atomic<bool> cancel{false};
      const SearchResult result = FindRoutes(c, r, host, cancel);
      const CLocationView locations(c, result.m_aTemp);
      const std::vector<LocIdx> nodes = NodesOf(c, r, result, from, to);
      const std::size_t n = nodes.size();
      std::size_t s = 0, t = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (nodes[i] == from) s = i;
        if (nodes[i] == to) t = i;
      }
      const auto isPortal = [&](std::size_t i) { return IsPortal(locations[nodes[i]]); };
      const auto leg = [&](std::size_t u, std::size_t v) {
        return Distance(locations[nodes[u]], locations[nodes[v]], isPortal(u));
      };
      // Each layer's values and origins (n: the layer before, n + 1: the source).
      std::vector<std::vector<double>> dist;
      std::vector<std::vector<std::size_t>> origin;
      std::vector<double> before(n, std::numeric_limits<double>::infinity());
      using Route = std::tuple<std::size_t, std::uint64_t, std::vector<LocIdx>>;
      std::vector<Route> want;
      for (std::size_t k = 0; k <= n; ++k) {
        std::vector<double> now = before;
        std::vector<std::size_t> by(n, n);
        if (k == 0) now[s] = 0.0, by[s] = n + 1;
        for (std::size_t u = 0; k > 0 && u < n; ++u) {
          if (!isPortal(u) || u == t) continue;
          for (std::size_t v = 0; v < n; ++v) {
            const double d = before[u] + leg(u, v);
            if (v != u && d < now[v]) now[v] = d, by[v] = u;
          }
        }
        std::vector<bool> walked(n, false);
        for (;;) {
          std::size_t u = n;
          for (std::size_t i = 0; i < n; ++i) {
            if (walked[i] || by[i] == n || isPortal(i) || i == t) continue;
            if (u == n || now[i] < now[u]) u = i;
          }
          if (u == n) break;
          walked[u] = true;
          for (std::size_t v = 0; v < n; ++v) {
            const double d = now[u] + leg(u, v);
            if (v != u && d < now[v]) now[v] = d, by[v] = u;
          }
        }
        dist.push_back(now);
        origin.push_back(by);
        if (k >= 1 && now[t] < before[t] && now[t] < result.m_dfOrigDistance) {
          std::vector<LocIdx> stops;
          std::size_t layer = k;
          for (std::size_t v = t;;) {
            const std::size_t o = origin[layer][v];
            if (o == n) {
              --layer;
              continue;
            }
            stops.insert(stops.begin(), nodes[v]);
            if (o == n + 1) break;
            layer -= isPortal(o) ? 1 : 0;
            v = o;
          }
          want.push_back({k, Bits(now[t]), stops});
        }
        if (now == before && k > 0) break;
        before = now;
      }
      std::vector<Route> got;
      for (std::size_t e = 0; e < result.m_aRoutes.size(); ++e) {
        const std::vector<LocIdx> stops = result.m_aRoutes.Stops(e);
        if (stops.size() > 2) got.push_back({JumpsOf(locations, stops).Total(), Bits(result.m_aRoutes.Distance(e)), stops});
      }
      std::sort(got.begin(), got.end());
      EXPECT_EQ(want, got);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Costs: all routes are the reference's routes stably re-sorted by cost;
// the shortest-route search finds the least cost over every simple path.
TEST(CrossCheck, CostsOrderAllRoutesAndChooseTheLeastCostRoute) {
  int cheaper = 0;
  for (int seed = 1; seed <= 600; ++seed) {
    SmallSearch run;
    const auto costs = [](WorldMaker& maker, SearchRequest& r) {
      r.m_travel.m_dfJumpCost = maker.Below(4) * 1.5;
      r.m_travel.m_dfRecallCost = maker.Below(3) * 2.0;
    };
    if (!MakeSmallSearch(seed, run, costs) || !run.m_request.m_travel.HasCosts()) continue;
    SCOPED_TRACE("seed " + std::to_string(seed) + (run.m_request.m_options.m_bQuickSearch ? " quick" : " all"));
    const CLocationView locations(run.m_world.m_catalogue, run.m_result.m_aTemp);
    const TravelRules& rules = run.m_request.m_travel;
    const auto costOf = [&](const std::vector<LocIdx>& stops, double distance) {
      return distance + Penalty(rules, JumpsOf(locations, stops));
    };
    const CRouteOrder& routes = run.m_result.m_aRoutes;
    if (!run.m_request.m_options.m_bQuickSearch) {
      CCatalogue filtered = run.m_world.m_catalogue;
      std::erase_if(filtered.m_aPortalIdx, [&](LocIdx p) { return rules.LeavesOut(filtered.m_aLocations[p]); });
      SearchRequest plain = run.m_request;
      plain.m_travel = {};
      if (plain.m_nTiedPortal < filtered.m_nTotal && rules.LeavesOut(filtered.m_aLocations[plain.m_nTiedPortal])) {
        plain.m_options.m_bUseTiedPortal = false;
      }
      const SearchRun want = Reference(filtered, plain);
      // Reference routes in route-number order, stably re-sorted by cost.
      std::vector<std::pair<std::vector<LocIdx>, double>> byNumber;
      const CRouteOrder& ref = want.m_result.m_aRoutes;
      for (std::size_t e = ref.size(); e-- > 0;) byNumber.push_back({ref.Stops(e), ref.Distance(e)});
      std::stable_sort(byNumber.begin(), byNumber.end(), [&](const auto& a, const auto& b) {
        const double ca = costOf(a.first, a.second), cb = costOf(b.first, b.second);
        return !std::isnan(ca) && (std::isnan(cb) || ca < cb);
      });
      std::vector<std::pair<std::vector<LocIdx>, std::uint64_t>> got, wantBits;
      for (std::size_t e = routes.size(); e-- > 0;) got.push_back({routes.Stops(e), Bits(routes.Distance(e))});
      for (const auto& [stops, d] : byNumber) wantBits.push_back({stops, Bits(d)});
      EXPECT_EQ(got, wantBits);
    } else {
      double least = costOf({run.m_nFrom, run.m_nTo}, run.m_result.m_dfOrigDistance);
      if (std::isnan(least)) continue;  // a coordinate that is no number: nothing beats NaN
      EveryPath(locations, run.m_aNodes, run.m_nFrom, run.m_nTo, [&](const std::vector<LocIdx>& path, double d) {
        least = std::min(least, costOf(path, d));
      });
      const std::vector<LocIdx> first = routes.Stops(routes.size() - 1);
      const double cost = costOf(first, routes.Distance(routes.size() - 1));
      EXPECT_NEAR(cost, least, 1e-9 * (1 + std::fabs(least)));
      cheaper += routes.size() == 2 ? 1 : 0;
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(cheaper, 10);
}

}  // namespace
}  // namespace wayfind::testing
