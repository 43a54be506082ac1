// The real engine against the plain reference on thousands of seeded
// small worlds: same routes, stops, order, distances to the bit, same
// messages and texts.

#include <cmath>
#include <limits>
#include <random>

#include "catalogue/CText.h"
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
  // the split is exercised everywhere; and take the candidates of a stop
  // with more than one from bits, as a stop with many does.
  r.m_options.m_nSplitAfterNodes = threads > 1 ? 1 : 0;
  r.m_options.m_nPieceNodes = threads > 1 ? 2 : 0;
  r.m_options.m_nListCandidates = threads > 1 ? 1 : 0;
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

}  // namespace
}  // namespace wayfind::testing
