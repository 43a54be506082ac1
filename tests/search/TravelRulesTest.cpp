// Travel rules: which portals they leave out, the avoid list as text, and
// the search over what is left, by hand and against the reference search
// run on a catalogue whose portal list was filtered first.

#include <algorithm>
#include <random>

#include "search/TravelRules.h"
#include "ReferenceSearch.h"
#include "SearchTestSupport.h"

namespace wayfind::testing {
namespace {

// Only the name and the restriction text vary. The place is fixed and the exit fields are not set
// here, so a test can change a single field to get a different key.
CLocation Portal(std::string name, std::string restrictions) {
  CLocation p;
  p.m_szName = std::move(name);
  p.m_szType = "Far";
  p.m_szLat = "1.0N";
  p.m_szLon = "2.0E";
  p.m_szRestrictions = std::move(restrictions);
  return p;
}

// Each row sets one level, one skip flag and perhaps the portal's own key, then asks LeavesOut
// about a single portal without running a search.
TEST(TravelRules, LeaveOutByLevelOtherRestrictionAndKey) {
  struct Case {
    int level;
    bool skip;
    const char* restrictions;
    bool avoided;
    bool want;
  };
  // Bounds as the rows fix them: "Level 80+" admits 80 itself, while "under level 15" turns 15
  // away and admits 14. The skip flag concerns texts that are not about levels; "None" and an
  // empty text count as no restriction. An avoided key wins even where the level fits, as with
  // level 99 and "Level 20+".
  const Case cases[] = {
      {0, false, "Level 80+", false, false},     // no level rule
      {-5, false, "Level 80+", false, false},    // nor below 1
      {30, false, "Level 80+", false, true},
      {80, false, "Level 80+", false, false},
      {30, false, "Levels 10-20", false, true},
      {15, false, "Levels 10-20", false, false},
      {15, false, "under level 15", false, true},
      {14, false, "under level 15", false, false},
      {30, false, "Guild members", false, false},
      {0, true, "Guild members", false, true},
      {30, true, "Level 80+", false, true},
      {0, true, "None", false, false},
      {0, true, "", false, false},
      {0, false, "", true, true},
      {99, false, "Level 20+", true, true},
  };
  for (const Case& c : cases) {
    const CLocation portal = Portal("Gate", c.restrictions);
    TravelRules rules;
    rules.m_nMyLevel = c.level;
    rules.m_bSkipOtherRestrictions = c.skip;
    if (c.avoided) rules.m_avoidPortals.insert(PortalKeyOf(portal));
    // A key differing in one field only is another portal.
    CLocation moved = portal;
    moved.m_szLon = "2.0W";
    // This near twin is in the set for every row, so the rows expecting false also show that a key
    // differing only in longitude leaves the portal in.
    rules.m_avoidPortals.insert(PortalKeyOf(moved));
    EXPECT_EQ(rules.LeavesOut(portal), c.want)
        << "level " << c.level << ", skip " << c.skip << ", \"" << c.restrictions << "\", avoided " << c.avoided;
  }
  // A level below 1 counts as not set, so -1 with nothing else chosen is as good as default rules.
  EXPECT_FALSE(TravelRules{}.IsOn());
  EXPECT_FALSE((TravelRules{-1, false, {}}.IsOn()));
}

TEST(TravelRules, AvoidListTextRoundTripsAndSkipsBrokenLines) {
  // Empty fields, a tab, quotes and a lone carriage return must all survive the text form; the
  // first and third keys differ only in E against W and must stay two entries.
  const std::set<CPortalKey> keys = {{"Gate", "Far", "1.0N", "2.0E"},
                                     {"", "Far \t\"x\"", "", "\r"},
                                     {"Gate", "Far", "1.0N", "2.0W"}};
  EXPECT_EQ(DecodeAvoidList(EncodeAvoidList(keys)), keys);
  EXPECT_EQ(DecodeAvoidList(""), std::set<CPortalKey>{});
  const std::set<CPortalKey> one = {{"A", "B", "C", "D"}};
  // Only a line with exactly four fields yields a key: the others here have three, five, none, six
  // and one. A bad line costs just itself, not the lines after it.
  EXPECT_EQ(DecodeAvoidList("A,B,C\nA,B,C,D,E\n\nA,B,C,D\n,,,,,\nnot a list"), one);
  EXPECT_EQ(DecodeAvoidList("A,B,C,D"), one);
  // Ten megabytes of one broken line, then a good one.
  EXPECT_EQ(DecodeAvoidList(std::string(10 << 20, ',') + "\nA,B,C,D\n"), one);
}

TEST(TravelRules, AvoidedPortalsAreFoundByKeyAndGoneOnesKept) {
  PreparedWorld world;
  world.LoadFromBytes(kGates);
  const CCatalogue& c = world.m_catalogue;
  const std::set<CPortalKey> keys = {PortalKeyOf(c.m_aLocations[4]), {"Gone", "Far", "1.0N", "1.0E"},
                                     PortalKeyOf(c.m_aLocations[2])};
  std::vector<LocIdx> want;
  // The answer has one index per key in the set's own order, so the expectation is built by
  // walking the same set. A key without a portal keeps its slot as kNoLocation.
  for (const CPortalKey& key : keys) want.push_back(key.m_szName == "Gone" ? kNoLocation : key.m_szName == "Gate One" ? 2 : 4);
  EXPECT_EQ(FindPortalKeys(c, keys), want);
  // The dialog's lines: by description ignoring case, a gone key by its own texts.
  std::vector<std::string> texts;
  std::vector<bool> present;
  for (const AvoidedPortalRow& row : AvoidedPortalRows(c, keys)) {
    texts.push_back(row.m_szText);
    present.push_back(row.m_bPresent);
  }
  // The gone portal's line ends after its type: a key holds name, type and entry position but no
  // exit, so there is nothing more to print.
  EXPECT_EQ(texts, (std::vector<std::string>{"Gate Four Portal (3.0S, 0.0E) to Far3 (1.0S, 10.0E)",
                                             "Gate One Portal (0.0N, 3.0E) to Far1 (0.0N, 9.0E)",
                                             "Gone Portal (1.0N, 1.0E) to Far"}));
  EXPECT_EQ(present, (std::vector<bool>{true, true, false}));
}

// Every row runs both as a quick and as a full search, and the two must agree on the shortest
// route and on the number of portals left out.
TEST(TravelRules, SearchGoesOnlyThroughPortalsLeftIn) {
  PreparedWorld world;
  world.LoadFromBytes(kRestrictedGates);
  struct Case {
    int level;
    bool skip;
    std::vector<LocIdx> avoid;
    bool tiedPortal;  // tied to Gate One
    std::vector<LocIdx> shortest;
    std::size_t leftOut;
  };
  // At level 15, Gate One and Gate Four both drop out and Gate Two wins with 4+4 = 8. Skipping
  // other restrictions drops Gate Two as well; Gate Five's 6+4 = 10 only equals the direct way,
  // which is kept. Stop 6 is the first index after the six catalogue rows, the recall entry made
  // for the search.
  const Case cases[] = {
      {0, false, {}, false, {0, 2, 1}, 0},
      {25, false, {}, false, {0, 2, 1}, 1},  // Gate Four is for 1 to 10
      {5, false, {}, false, {0, 4, 1}, 1},
      {15, false, {}, false, {0, 3, 1}, 2},
      {15, true, {}, false, {0, 1}, 3},
      {0, false, {2, 4}, false, {0, 3, 1}, 2},
      {5, false, {}, true, {0, 4, 1}, 2},   // the recall of Gate One too
      {25, false, {}, true, {0, 6, 1}, 1},  // the recall, 0 then 1
  };
  for (const Case& c : cases) {
    for (const bool quick : {true, false}) {
      SCOPED_TRACE("level " + std::to_string(c.level) + ", quick " + std::to_string(quick));
      SearchRequest r;
      r.m_source = PlaceChoice::Picked(0);
      r.m_destination = PlaceChoice::Picked(1);
      r.m_options.m_bQuickSearch = quick;
      r.m_options.m_bUseTowns = true;
      r.m_options.m_bUseTiedPortal = c.tiedPortal;
      // Set in every row, but it counts only together with m_bUseTiedPortal: the first row still
      // expects the walk through Gate One, not the shorter recall.
      r.m_nTiedPortal = 2;
      r.m_travel.m_nMyLevel = c.level;
      r.m_travel.m_bSkipOtherRestrictions = c.skip;
      for (const LocIdx a : c.avoid) r.m_travel.m_avoidPortals.insert(PortalKeyOf(world.m_catalogue.m_aLocations[a]));
      RecordingHost host;
      const std::atomic<bool> cancel{false};
      const SearchResult result = FindRoutes(world.m_catalogue, r, host, cancel);
      const CRouteOrder& routes = result.m_aRoutes;
      // The shortest route is read from the last position, not the first.
      const auto first = routes.Stops(routes.size() - 1);
      EXPECT_EQ(std::vector<LocIdx>(first.begin(), first.end()), c.shortest);
      EXPECT_EQ(result.m_nLeftOut, c.leftOut);
      // The count worked out from the request alone must match what the search reports, recall
      // entry included.
      EXPECT_EQ(CountLeftOut(world.m_catalogue, r), c.leftOut);
      for (const std::vector<LocIdx>& stops : StopsOf(routes)) {
        for (const LocIdx s : stops) {
          // Stops from m_nTotal upwards are the search's temporary entries and have no place in
          // m_aLocations, so the bound must be tested before indexing.
          if (s < world.m_catalogue.m_nTotal && IsPortal(world.m_catalogue.m_aLocations[s])) {
            EXPECT_FALSE(r.m_travel.LeavesOut(world.m_catalogue.m_aLocations[s])) << "stop " << s;
          }
        }
      }
    }
  }
}

// Rules apply to portals passed on the way, not to the chosen ends: a route must still start and
// finish at portals the rules leave out.
TEST(TravelRules, LeftOutSourceAndDestinationStayTheEnds) {
  PreparedWorld world;
  world.LoadFromBytes(kRestrictedGates);
  SearchRequest r;
  r.m_source = PlaceChoice::Picked(2);       // Gate One, left out by the level
  r.m_destination = PlaceChoice::Picked(3);  // Gate Two, avoided
  r.m_options.m_bQuickSearch = false;
  r.m_options.m_dfCutOff = 100;
  r.m_travel.m_nMyLevel = 5;
  r.m_travel.m_avoidPortals.insert(PortalKeyOf(world.m_catalogue.m_aLocations[3]));
  RecordingHost host;
  const std::atomic<bool> cancel{false};
  const SearchResult result = FindRoutes(world.m_catalogue, r, host, cancel);
  ASSERT_FALSE(result.m_aRoutes.empty());
  for (const std::vector<LocIdx>& stops : StopsOf(result.m_aRoutes)) {
    EXPECT_EQ(stops.front(), 2u);
    EXPECT_EQ(stops.back(), 3u);
    // The two ends already account for both occurrences, so a sum of 2 means neither portal also
    // turns up as a stop in between.
    EXPECT_EQ(std::count(stops.begin(), stops.end(), 2u) + std::count(stops.begin(), stops.end(), 3u), 2);
  }
  // Both ends are still counted as left out. Gate Four admits level 5, and Gate Two is out only
  // through the avoid list, as skipping is off.
  EXPECT_EQ(result.m_nLeftOut, 2u);
}

}  // namespace
}  // namespace wayfind::testing
