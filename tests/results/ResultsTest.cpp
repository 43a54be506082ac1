/*
 * Checks how result rows are built, sorted and gathered by the Nearby, Within and ListLocations
 * queries, on two tiny worlds written as CSV text. The row tests call AddResultRow, the
 * comparators and SortResults directly; the query tests run whole commands on a prepared
 * catalogue. Expected rows are mostly written as distance|heading|location, the form RowTexts
 * gives, and in table order, so a wrong sort fails as surely as a wrong row. Record numbers count
 * from 0 after the header line, and both the picked sources and the expected values depend on the
 * order of the lines in each world.
 */
#include <gtest/gtest.h>

#include "results/Queries.h"
#include "results/ResultRows.h"
#include "TestWorld.h"
#include "catalogue/PreparedWorld.h"

namespace wayfind {
namespace {

using test::RowTexts;
using test::RowWith;
using Texts = std::vector<std::string>;

// 0 Src: a portal whose exit lies far from its entrance; 1 P: a portal
// with its exit given; 2, 3: two entries at one point.
constexpr const char* kRowWorld =
    "h\n"
    "Src,Far,0.0N,0.0E,10.0N,0.0E,Level 5,Start here\n"
    "P,Dest,5.0N,5.0E,3.0N,4.0E,,Swirl\n"
    "Stone,,5.0N,5.0E\n"
    "Twin,,5.0N,5.0E\n";

TEST(Rows, LegMode) {
  const PreparedWorld world = PreparedWorld::FromBytes(kRowWorld);
  const CLocationView view(world.m_catalogue);
  // The numbers after the view are the item number the row carries, the record it describes and
  // the reference record. The later call with 3, 2, 0 tells them apart: its m_nItem is 3 while its
  // text is that of Stone, record 2.
  const CResultRow self = AddResultRow(view, 0, 0, 0, RowMode::Leg);
  // A record measured against itself gives 0.0 and no heading, although Src's exit lies 10.0 from
  // its entrance; measuring from the exit here would give 10.0 and S.
  EXPECT_EQ(RowTexts({self}), Texts{"0.0||Src Portal (0.0N, 0.0E) to Far (10.0N, 0.0E)"});
  EXPECT_EQ(self.m_aText[kColRestrictions], "Level 5");
  EXPECT_EQ(self.m_aText[kColDescription], "Start here");
  // The icon travels as a number in m_nIcon and leaves its text column empty. The tests here
  // expect 8 for portals, 7 for a lifestone and 0 for the plain entry Stone.
  EXPECT_EQ(self.m_aText[kColIcon], "");
  EXPECT_EQ(self.m_nIcon, 8);
  EXPECT_EQ(self.m_nItem, 0);
  // Measured from the reference portal's exit.
  const CResultRow fromExit = AddResultRow(view, 3, 2, 0, RowMode::Leg);
  // From the exit at 10.0N, 0.0E, Stone is 5 south and 5 east: the root of 50 is 7.07, shown as
  // 7.1. Src's entrance is just as far from Stone, so the heading is what proves the starting
  // point: from the entrance it would be NE.
  EXPECT_EQ(RowTexts({fromExit}), Texts{"7.1|SE|Stone (5.0N, 5.0E)"});
  EXPECT_EQ(fromExit.m_nItem, 3);
  EXPECT_EQ(fromExit.m_nIcon, 0);
  // Different entries at one point: 0.0 and no heading.
  EXPECT_EQ(RowTexts({AddResultRow(view, 0, 3, 2, RowMode::Leg)}), Texts{"0.0||Twin (5.0N, 5.0E)"});
}

TEST(Rows, PortalExitMode) {
  const PreparedWorld world = PreparedWorld::FromBytes(kRowWorld);
  const CLocationView view(world.m_catalogue);
  // Distance from P's exit to the source's own point; heading from the
  // source's departure point (its exit) to P's exit.
  const CResultRow row = AddResultRow(view, 1, 1, 0, RowMode::PortalExit);
  // P's exit at 3.0N, 4.0E is 5.0 from Src's entrance (a 3-4-5 triangle). Seen from Src's exit at
  // 10.0N, 0.0E it is 7 south and 4 east, about 30 degrees off south, hence SSE. Swapping the two
  // starting points would give 8.1 and NE.
  EXPECT_EQ(RowTexts({row}), Texts{"5.0|SSE|Exit for P Portal (5.0N, 5.0E) to Dest (3.0N, 4.0E)"});
  EXPECT_EQ(row.m_aText[kColDescription], "Swirl");
  EXPECT_EQ(row.m_nIcon, 8);
}

TEST(Rows, CompareByDistanceIsNumericWithNaNLast) {
  const CResultRow twelve = RowWith("12.0", ""), nine = RowWith("9.5", ""), nan = RowWith("nan", ""),
                   empty = RowWith("", ""), text = RowWith("abc", ""), negNan = RowWith("-nan", "");
  // Compared as text, "12.0" would come before "9.5", because '1' sorts below '9'.
  EXPECT_EQ(CompareByDistance(nine, twelve), -1);
  EXPECT_EQ(CompareByDistance(twelve, nine), 1);
  // Text without a number ties with an empty cell, and the sort below puts both ahead of 9.5.
  EXPECT_EQ(CompareByDistance(empty, text), 0);
  EXPECT_EQ(CompareByDistance(RowWith("1.0", "a"), RowWith("1.0", "b")), 0);
  // NaN answers false to each ordinary comparison, so it needs a place of its own: after the
  // numbers, infinity included, and equal to another NaN whatever its sign. Without that the
  // comparison would not be a consistent order for sorting.
  EXPECT_EQ(CompareByDistance(nan, twelve), 1);
  EXPECT_EQ(CompareByDistance(twelve, nan), -1);
  EXPECT_EQ(CompareByDistance(nan, negNan), 0);
  std::vector<CResultRow> rows = {nan, twelve, RowWith("inf", ""), empty, nine, negNan, text};
  // Each row is tagged with its input position, so the expected order also shows what happens to
  // ties: the empty cell (3) stays ahead of "abc" (6), and nan (0) ahead of -nan (5).
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].m_aText[kColLocation] = std::to_string(i);
  SortResults(rows, false);
  Texts order;
  for (const CResultRow& r : rows) order.push_back(r.m_aText[kColDist] + "@" + r.m_aText[kColLocation]);
  EXPECT_EQ(order, (Texts{"@3", "abc@6", "9.5@4", "12.0@1", "inf@2", "nan@0", "-nan@5"}));
}

// The text compared is RowWith's second argument, which RowTexts prints as its third field, the
// place of the location text in the other tests. Capitals sort before small letters, and a prefix
// before the longer text.
TEST(Rows, CompareByDescriptionIsByteOrder) {
  EXPECT_LT(CompareByDescription(RowWith("", "Zeta"), RowWith("", "alpha")), 0);
  // Bytes must compare as unsigned: 0xC3 lies above 'z' (0x7A), but as a signed char it would be
  // negative and sort first. The "\x80" row below guards the same rule in SortResults.
  EXPECT_GT(CompareByDescription(RowWith("", "\xC3\xA9t\xC3\xA9"), RowWith("", "zzz")), 0);
  EXPECT_LT(CompareByDescription(RowWith("", "abc"), RowWith("", "abcd")), 0);
  EXPECT_EQ(CompareByDescription(RowWith("1", "same"), RowWith("2", "same")), 0);
  std::vector<CResultRow> rows = {RowWith("", "b"), RowWith("", "\x80"), RowWith("", "B"),
                                  RowWith("", "a b"), RowWith("", "a")};
  // The flag picks the comparator: true sorts by the text, false by distance as in the test
  // before.
  SortResults(rows, true);
  EXPECT_EQ(RowTexts(rows), (Texts{"||B", "||a", "||a b", "||b", "||\x80"}));
}

// 0 Alder and 1 Birch are towns; 3 Gate lies by Alder and leads to Birch;
// 4 Ferry lies by Birch and leads to Alder.
constexpr const char* kQueryWorld =
    "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n"
    "Alder,TownA,0.0N,0.0E,,,,Capital\n"
    "Birch,TownG,0.0N,20.0E\n"
    "Lifestone,,1.0N,0.0E\n"
    "Gate,Birch,1.0N,2.0E,,,Level 10,Blue\n"
    "Ferry,Alder,0.0N,19.0E\n"
    "Cave,Dungeon,0.0S,3.0E\n"
    "Meeting Hall,,0.0N,18.0E\n"
    "Post,OutpostS,0.0N,4.0W\n"
    "aspen,TownS,50.0N,50.0E\n";

// Names the five switches in the order ShowFilter takes them. Exit rows hang on the last switch
// alone: the Birch case turns portals off and exits on, and still gets Gate's exit row but not
// Ferry's ordinary one.
ShowFilter Filter(bool towns, bool portals, bool lifestones, bool rest, bool exits) {
  return ShowFilter{towns, portals, lifestones, rest, exits};
}

// One query and the rows it must give, in order. The cutoff counts for Within alone; Nearby is not
// passed one, so those cases hold 0.
struct QueryCase {
  const char* what;
  PlaceChoice source;
  bool within;
  double cutoff;
  ShowFilter filter;
  Texts rows;
};

TEST(Queries, NearbyAndWithin) {
  const PreparedWorld world = PreparedWorld::FromBytes(kQueryWorld);
  PlaceChoice typedOrigin;
  typedOrigin.m_szLat = "0";
  typedOrigin.m_szLon = "0";
  typedOrigin.m_nLatDir = 0;
  // Direction 1 is the opposite of the 0 that reads as E in a later test. At longitude 0 both name
  // the same point, so this place coincides with Alder.
  typedOrigin.m_nLonDir = 1;
  const ShowFilter all = Filter(true, true, true, true, false);
  const ShowFilter allExits = Filter(true, true, true, true, true);
  // The cutoff is inclusive: within 3 keeps Cave at 3.0 and drops Post at 4.0. Ferry's exit at
  // 0.0N, 0.0E is the root of 5, about 2.24, from Gate's entrance, so it is missing within 2 and
  // present within 2.3. A picked source is not listed itself, which leaves "within 0 of Alder"
  // empty, while the typed origin at the same point does list Alder. A NaN cutoff lets nothing
  // through.
  const QueryCase cases[] = {
      {"nearby Alder", PlaceChoice::Picked(0), false, 0, all,
       {"1.0|N|Alder Lifestone (1.0N, 0.0E)", "2.2|ENE|Gate Portal (1.0N, 2.0E) to Birch (0.0N, 20.0E)",
        "3.0|E|Cave (0.0S, 3.0E)", "4.0|W|Post Sho Outpost (0.0N, 4.0W)"}},
      // Ferry lies by Birch, but its exit by Alder: only its exit row.
      {"nearby Alder with exits", PlaceChoice::Picked(0), false, 0, allExits,
       {"0.0||Exit for Ferry Portal (0.0N, 19.0E) to Alder (0.0N, 0.0E)",
        "1.0|N|Alder Lifestone (1.0N, 0.0E)", "2.2|ENE|Gate Portal (1.0N, 2.0E) to Birch (0.0N, 20.0E)",
        "3.0|E|Cave (0.0S, 3.0E)", "4.0|W|Post Sho Outpost (0.0N, 4.0W)"}},
      {"nearby Alder, rest only", PlaceChoice::Picked(0), false, 0, Filter(false, false, false, true, false),
       {"3.0|E|Cave (0.0S, 3.0E)", "4.0|W|Post Sho Outpost (0.0N, 4.0W)"}},
      {"nearby Birch from a portal-free filter", PlaceChoice::Picked(1), false, 0,
       Filter(false, false, false, true, true),
       {"0.0||Exit for Gate Portal (1.0N, 2.0E) to Birch (0.0N, 20.0E)",
        "2.0|W|Birch Meeting Hall (0.0N, 18.0E)"}},
      {"nearby, all boxes off", PlaceChoice::Picked(0), false, 0, Filter(false, false, false, false, false), {}},
      {"nearby from a non-town", PlaceChoice::Picked(5), false, 0, allExits, {}},
      {"nearby from typed coordinates", typedOrigin, false, 0, allExits, {}},
      {"within 3 of Alder", PlaceChoice::Picked(0), true, 3.0, allExits,
       {"0.0||Exit for Ferry Portal (0.0N, 19.0E) to Alder (0.0N, 0.0E)",
        "1.0|N|Alder Lifestone (1.0N, 0.0E)", "2.2|ENE|Gate Portal (1.0N, 2.0E) to Birch (0.0N, 20.0E)",
        "3.0|E|Cave (0.0S, 3.0E)"}},
      {"within 0 of Alder", PlaceChoice::Picked(0), true, 0.0, all, {}},
      // From a portal: ordinary rows from its exit at Birch, exit rows
      // against its own point.
      {"within 2 of Gate", PlaceChoice::Picked(3), true, 2.0, allExits,
       {"0.0||Birch Gharu'ndim Town (0.0N, 20.0E)",
        "1.0|W|Ferry Portal (0.0N, 19.0E) to Alder (0.0N, 0.0E)", "2.0|W|Birch Meeting Hall (0.0N, 18.0E)"}},
      {"within 2.3 of Gate", PlaceChoice::Picked(3), true, 2.3, allExits,
       {"0.0||Birch Gharu'ndim Town (0.0N, 20.0E)",
        "1.0|W|Ferry Portal (0.0N, 19.0E) to Alder (0.0N, 0.0E)", "2.0|W|Birch Meeting Hall (0.0N, 18.0E)",
        "2.2|W|Exit for Ferry Portal (0.0N, 19.0E) to Alder (0.0N, 0.0E)"}},
      {"within 0 of typed coordinates", typedOrigin, true, 0.0, allExits,
       {"0.0||Alder Aluvian Town (0.0N, 0.0E)",
        "0.0||Exit for Ferry Portal (0.0N, 19.0E) to Alder (0.0N, 0.0E)"}},
      {"within, all boxes off", PlaceChoice::Picked(0), true, 1000.0, Filter(false, false, false, false, false), {}},
      {"within NaN", PlaceChoice::Picked(0), true, std::numeric_limits<double>::quiet_NaN(), allExits, {}},
  };
  for (const QueryCase& c : cases) {
    const QueryOutcome outcome = c.within ? Within(world.m_catalogue, c.source, c.cutoff, c.filter)
                                          : Nearby(world.m_catalogue, c.source, c.filter);
    EXPECT_EQ(RowTexts(outcome.m_table.m_aRows), c.rows) << c.what;
    // An empty list is an ordinary outcome and brings no message, so this holds for the cases
    // without rows too.
    EXPECT_FALSE(outcome.m_szMessage.has_value()) << c.what;
    EXPECT_TRUE(outcome.m_table.DistShown() && outcome.m_table.HeadingShown()) << c.what;
  }
}

TEST(Queries, WithinFromTypedCoordinatesAppendsTheSourceEntry) {
  const PreparedWorld world = PreparedWorld::FromBytes(kQueryWorld);
  PlaceChoice typed;
  typed.m_szLat = "1";
  typed.m_szLon = "0.04";
  typed.m_nLatDir = 0;
  typed.m_nLonDir = 0;
  // The 0.5 cutoff keeps Lifestone, 0.04 away, and drops Alder and Ferry's exit, both about 1.0
  // away.
  const QueryOutcome outcome = Within(world.m_catalogue, typed, 0.5, ShowFilter{});
  // An ASSERT, because the next line reads element 0 and must not run on an empty list.
  ASSERT_EQ(outcome.m_aTemp.size(), 1u);
  EXPECT_EQ(test::Fields(outcome.m_aTemp[0]), "Source Coordinates||1.0N|0.0E||||");
  // The typed point is never listed itself.
  EXPECT_EQ(RowTexts(outcome.m_table.m_aRows), Texts{"0.0||Alder Lifestone (1.0N, 0.0E)"});
}

TEST(Queries, TypedSourceNeedsBothDirections) {
  const PreparedWorld world = PreparedWorld::FromBytes(kQueryWorld);
  PlaceChoice typed;
  typed.m_szLat = "1";
  typed.m_szLon = "1";
  // The longitude direction is left unset on purpose; that alone must stop the search with a
  // message, no rows and no temporary entry.
  typed.m_nLatDir = 0;
  const QueryOutcome within = Within(world.m_catalogue, typed, 100, ShowFilter{});
  EXPECT_EQ(within.m_szMessage, std::optional<std::string>(kSourceDirectionsMessage));
  EXPECT_TRUE(within.m_table.m_aRows.empty());
  EXPECT_TRUE(within.m_aTemp.empty());
  // An empty catalogue stops every command before the source is looked at.
  const CCatalogue empty;
  EXPECT_FALSE(Within(empty, typed, 100, ShowFilter{}).m_szMessage.has_value());
  EXPECT_TRUE(Within(empty, PlaceChoice::Picked(0), 100, ShowFilter{}).m_table.m_aRows.empty());
  EXPECT_TRUE(Nearby(empty, PlaceChoice::Picked(0), ShowFilter{}).m_table.m_aRows.empty());
  // A picked index beyond the loaded records lists nothing.
  EXPECT_TRUE(Nearby(world.m_catalogue, PlaceChoice::Picked(9), ShowFilter{}).m_table.m_aRows.empty());
  // The world has nine records, 0 to 8, so 9 is the first index past the end. The huge cutoff
  // rules out distance as the reason for the empty list.
  EXPECT_TRUE(Within(world.m_catalogue, PlaceChoice::Picked(9), 1e9, ShowFilter{}).m_table.m_aRows.empty());
}

struct ListingCase {
  Listing kind;
  Texts locations;
};

// Listings come in byte order of the location text, not in file order: "aspen" follows "Birch"
// because small letters sort after capitals, and Ferry precedes Gate although Gate is the earlier
// record.
TEST(Queries, Listings) {
  const PreparedWorld world = PreparedWorld::FromBytes(kQueryWorld);
  const ListingCase cases[] = {
      {Listing::Towns,
       {"Alder Aluvian Town (0.0N, 0.0E)", "Birch Gharu'ndim Town (0.0N, 20.0E)", "aspen Sho Town (50.0N, 50.0E)"}},
      {Listing::Outposts, {"Post Sho Outpost (0.0N, 4.0W)"}},
      {Listing::MeetingHalls, {"Birch Meeting Hall (0.0N, 18.0E)"}},
      {Listing::Lifestones, {"Alder Lifestone (1.0N, 0.0E)"}},
      {Listing::Portals,
       {"Ferry Portal (0.0N, 19.0E) to Alder (0.0N, 0.0E)", "Gate Portal (1.0N, 2.0E) to Birch (0.0N, 20.0E)"}},
  };
  for (const ListingCase& c : cases) {
    const CResultTable table = ListLocations(world.m_catalogue, c.kind);
    Texts locations;
    for (const CResultRow& row : table.m_aRows) {
      locations.push_back(row.m_aText[kColLocation]);
      // A listing has no source place to measure from, so both cells stay empty and their columns
      // are hidden.
      EXPECT_EQ(row.m_aText[kColDist], "");
      EXPECT_EQ(row.m_aText[kColHeading], "");
    }
    EXPECT_EQ(locations, c.locations);
    EXPECT_EQ(table.m_abShown, (std::array<bool, kColumnCount>{true, false, false, true, false, true}));
  }
  const CResultTable stones = ListLocations(world.m_catalogue, Listing::Lifestones);
  ASSERT_EQ(stones.m_aRows.size(), 1u);
  // The heading runs from the stone to the town: the stone is at 1.0N and Alder at 0.0N, so S, the
  // reverse of the N in the Nearby row. The two trailing spaces are part of the text.
  EXPECT_EQ(stones.m_aRows[0].m_aText[kColDescription], "Closest to Alder Aluvian Town (1.0, S).  ");
  EXPECT_EQ(stones.m_aRows[0].m_nIcon, 7);
  const CResultTable portals = ListLocations(world.m_catalogue, Listing::Portals);
  EXPECT_EQ(portals.m_aRows[1].m_aText[kColRestrictions], "Level 10");
  // Gate was made first, as record 3 before Ferry's 4, and keeps item 0 although sorting moves it
  // to row 1. The item is therefore neither the record number nor the final row.
  EXPECT_EQ(portals.m_aRows[1].m_nItem, 0);  // its position when made
  EXPECT_TRUE(ListLocations(CCatalogue{}, Listing::Towns).m_aRows.empty());
}

}  // namespace
}  // namespace wayfind
