/*
 * Checks the texts that name locations and the sorted picker lists made from them.
 * DescribeLocation is tried first on records built by hand, then on worlds prepared from bytes,
 * where nearest towns, lifestone notes and portal exits have already been filled in. The last test
 * combines the two: a recall record built by hand from a prepared lifestone must give a consistent
 * label, icon, distance and heading.
 */
#include <gtest/gtest.h>

#include "catalogue/Geometry.h"
#include "catalogue/Labels.h"
#include "TestWorld.h"
#include "catalogue/PreparedWorld.h"

namespace wayfind {
namespace {

// Skips loading and preparation, so derived fields such as the nearest town keep their defaults
// unless a test sets them.
CLocation Make(const char* name, const char* type, const char* lat, const char* lon,
               const char* exitLat = "", const char* exitLon = "") {
  CLocation loc;
  loc.m_szName = name;
  loc.m_szType = type;
  loc.m_szLat = lat;
  loc.m_szLon = lon;
  loc.m_szExitLat = exitLat;
  loc.m_szExitLon = exitLon;
  return loc;
}

struct DescribeCase {
  CLocation loc;
  const char* label;
  const char* description;
  const char* exitDescription;  // description with the exit prefix asked for
};

TEST(Describe, FormsOfEachKind) {
  CLocation nearStone = Make("Lifestone", "", "42.0N", "33.0E");
  nearStone.m_szNearestTown = "Riverside";
  nearStone.m_dfNearestTownDist = 2.5;
  CLocation farStone = nearStone;
  // The next double above 6.0: the town is still recorded as the nearest, but it no longer belongs
  // in the label.
  farStone.m_dfNearestTownDist = 6.0000000000000009;
  CLocation hall = Make("Meeting Hall", "HallA", "1.0N", "2.0E");
  hall.m_szNearestTown = "Riverside";
  // Without a nearest town the blank between town and name remains, hence the leading space in the
  // expected texts.
  CLocation lonelyHall = Make("Meeting Hall", "Hall", "1.0N", "2.0E");
  CLocation recall = Make("Portal Recall", "Hilltop", "1.0N", "1.0E", "10.2S", "5.5W");
  // The expected texts for this record omit the entrance (1.0N, 1.0E) and give only the
  // coordinates of the exit.
  recall.m_bRecallEntry = true;
  const DescribeCase cases[] = {
      {Make("Riverside", "TownA", "42.1N", "33.6E"), "Riverside Aluvian Town",
       "Riverside Aluvian Town (42.1N, 33.6E)", "Riverside Aluvian Town (42.1N, 33.6E)"},
      {Make("Riverside", "Town", "42.1N", "33.6E"), "Riverside Town", "Riverside Town (42.1N, 33.6E)",
       "Riverside Town (42.1N, 33.6E)"},
      {Make("Dunes", "OutpostG", "1.0S", "2.0W"), "Dunes Gharu'ndim Outpost",
       "Dunes Gharu'ndim Outpost (1.0S, 2.0W)", "Dunes Gharu'ndim Outpost (1.0S, 2.0W)"},
      {Make("Riverside", "Hilltop", "42.0N", "33.5E", "10.2S", "5.5W"), "Riverside Portal to Hilltop",
       "Riverside Portal (42.0N, 33.5E) to Hilltop (10.2S, 5.5W)",
       "Exit for Riverside Portal (42.0N, 33.5E) to Hilltop (10.2S, 5.5W)"},
      {recall, "Portal Recall to Hilltop", "Portal Recall to Hilltop (10.2S, 5.5W)",
       "Exit for Portal Recall to Hilltop (10.2S, 5.5W)"},
      {nearStone, "Riverside Lifestone", "Riverside Lifestone (42.0N, 33.0E)",
       "Riverside Lifestone (42.0N, 33.0E)"},
      {farStone, "Lifestone", "Lifestone (42.0N, 33.0E)", "Lifestone (42.0N, 33.0E)"},
      {hall, "Riverside Meeting Hall", "Riverside Meeting Hall (1.0N, 2.0E)",
       "Riverside Meeting Hall (1.0N, 2.0E)"},
      {lonelyHall, " Meeting Hall", " Meeting Hall (1.0N, 2.0E)", " Meeting Hall (1.0N, 2.0E)"},
      {Make("Source Coordinates", "", "12.3N", "45.6E"), "Source Coordinates",
       "Source Coordinates (12.3N, 45.6E)", "Source Coordinates (12.3N, 45.6E)"},
      {Make("Old Mill", "Dungeon", "1.0N", "1.0E"), "Old Mill", "Old Mill (1.0N, 1.0E)",
       "Old Mill (1.0N, 1.0E)"},
  };
  for (const DescribeCase& c : cases) {
    // The checks below run for each case from the same source lines, so the label is needed to
    // tell which one failed.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(DescribeLocation(c.loc, Form::Label), c.label);
    EXPECT_EQ(DescribeLocation(c.loc, Form::Description), c.description);
    EXPECT_EQ(DescribeLocation(c.loc, Form::Description, true), c.exitDescription);
  }
  // Index 3 is the portal from Riverside to Hilltop; a case inserted before it would break this
  // line. The exit prefix works for the short form as well.
  EXPECT_EQ(DescribeLocation(cases[3].loc, Form::Label, true), "Exit for Riverside Portal to Hilltop");
}

// A lifestone takes a town's name up to and including a distance of 6: 3.6 and 4.8 give the root
// of 12.96 + 23.04 = 36. The last lifestone is as far from Bend in decimals, but 53.6 - 50.0 and
// 4.9 - 0.1 are rounded in doubles, which carries it past the limit.
TEST(Labels, LifestoneThresholdIsSixUnitsToTheLastBit) {
  const PreparedWorld world = PreparedWorld::FromBytes(
      "h\n"
      "Riverside,TownA,0.0N,0.0E\n"
      "Lifestone,,3.6N,4.8E\n"     // exactly 6.0
      "Lifestone,,6.0N,0.1E\n"     // 6.0008
      "Bend,TownG,50.0N,0.1E\n"
      "Lifestone,,53.6N,4.9E\n");  // 6.000000000000001 in doubles
  const auto& locs = world.m_catalogue.m_aLocations;
  EXPECT_EQ(DescribeLocation(locs[1], Form::Label), "Riverside Lifestone");
  EXPECT_EQ(DescribeLocation(locs[2], Form::Label), "Lifestone");
  EXPECT_EQ(DescribeLocation(locs[4], Form::Label), "Lifestone");
  const PreparedWorld noTown = PreparedWorld::FromBytes("h\nLifestone,,0.0N,0.0E\n");
  EXPECT_EQ(DescribeLocation(noTown.m_catalogue.m_aLocations[0], Form::Label), "Lifestone");
}

TEST(Labels, LifestoneNotes) {
  const PreparedWorld world = PreparedWorld::FromBytes(
      "h\n"
      "Riverside,TownA,0.0N,0.0E,,,,Capital\n"
      "Lifestone,,3.6N,4.8E,,,,Near the well\n"
      "Lifestone,,0.0N,0.0E\n"
      "Lifestone,,3.6N,4.8E\n"
      "Gate,Riverside,20.0N,0.0E,,,,\n"
      "Cave,Dungeon,20.0N,2.0E\n"
      "Lifestone,,20.0N,1.0E,,,,Between\n");
  // Preparation puts the nearest other place, its distance and the heading towards it in front of
  // a lifestone's own description. The two blanks after the full stop stay even when that
  // description is empty. Riverside lies south-west of the stone at (3.6N, 4.8E), hence "SW"; a
  // stone at the same point as the town gets 0.0 and E.
  const auto& locs = world.m_catalogue.m_aLocations;
  // Other lifestones never count, even at the same point.
  EXPECT_EQ(locs[1].m_szDescription, "Closest to Riverside Aluvian Town (6.0, SW).  Near the well");
  EXPECT_EQ(locs[2].m_szDescription, "Closest to Riverside Aluvian Town (0.0, E).  ");
  EXPECT_EQ(locs[3].m_szDescription, "Closest to Riverside Aluvian Town (6.0, SW).  ");
  // Equal distances keep the lower index; the portal is named by its label.
  EXPECT_EQ(locs[6].m_szDescription, "Closest to Gate Portal to Riverside (1.0, W).  Between");
  // Records that are not lifestones keep their description as loaded.
  EXPECT_EQ(locs[0].m_szDescription, "Capital");
}

TEST(Labels, OnlyLifestonesKeepTheirDescriptions) {
  const PreparedWorld world = PreparedWorld::FromBytes(
      "h\n"
      "Lifestone,,0.0N,0.0E,,,,First\n"
      "Lifestone,,1.0N,0.0E\n");
  // With no other kind of place to name, no "Closest to" text is added, and an empty description
  // stays empty.
  EXPECT_EQ(world.m_catalogue.m_aLocations[0].m_szDescription, "First");
  EXPECT_EQ(world.m_catalogue.m_aLocations[1].m_szDescription, "");
}

std::vector<std::string> PickerTexts(const PickerList& picker) {
  std::vector<std::string> out;
  // The record index tells entries with equal texts apart, such as the two Riverside lifestones.
  for (const PickerEntry& e : picker.Entries()) out.push_back(e.m_szText + " #" + std::to_string(e.m_nIndex));
  return out;
}

TEST(Labels, PickersAreSortedIgnoringCaseThenByIndex) {
  // The three spellings of alpha count as equal, so the index orders them; plain byte order would
  // put "alpha" after "Riverside". Gate and Arch have no exit of their own: Gate gets the
  // coordinates of the town Riverside, and Arch, whose destination names no town, gets its own
  // entrance.
  const PreparedWorld world = PreparedWorld::FromBytes(
      "h\n"
      "beta,,0.0N,0.0E\n"
      "Alpha,,1.0N,0.0E\n"
      "alpha,,2.0N,0.0E\n"
      "Alpha,,3.0N,0.0E\n"
      "Riverside,TownA,10.0N,10.0E\n"
      "Lifestone,,11.0N,10.0E\n"
      "Lifestone,,9.0N,10.0E\n"
      "Gate,Riverside,5.0S,5.0W\n"
      "Arch,Nowhere,6.0S,6.0W\n");
  EXPECT_EQ(PickerTexts(world.m_pickers.m_source),
            (std::vector<std::string>{"Alpha #1", "alpha #2", "Alpha #3", "Arch Portal to Nowhere #8",
                                      "beta #0", "Gate Portal to Riverside #7", "Riverside Aluvian Town #4",
                                      "Riverside Lifestone #5", "Riverside Lifestone #6"}));
  EXPECT_EQ(PickerTexts(world.m_pickers.m_destination), PickerTexts(world.m_pickers.m_source));
  // The order is that of the texts, not of the numbers, so "(11.0N" comes before "(9.0N".
  EXPECT_EQ(PickerTexts(world.m_pickers.m_tiedLifestone),
            (std::vector<std::string>{"Riverside Lifestone (11.0N, 10.0E) #5",
                                      "Riverside Lifestone (9.0N, 10.0E) #6"}));
  // The tied-portal picker shows the exits filled in by the derivation.
  EXPECT_EQ(PickerTexts(world.m_pickers.m_tiedPortal),
            (std::vector<std::string>{"Arch Portal (6.0S, 6.0W) to Nowhere (6.0S, 6.0W) #8",
                                      "Gate Portal (5.0S, 5.0W) to Riverside (10.0N, 10.0E) #7"}));
  // FindNoCase needs the whole text, apart from letter case, and returns a position in the list,
  // not a record index: "riverside lifestone" gives position 7, which holds record 5, the first of
  // two equal texts.
  const PickerList& source = world.m_pickers.m_source;
  EXPECT_EQ(source.FindNoCase("ALPHA"), std::optional<std::size_t>(0));
  EXPECT_EQ(source.FindNoCase("riverside lifestone"), std::optional<std::size_t>(7));
  EXPECT_EQ(source.FindNoCase("alph"), std::nullopt);
  EXPECT_EQ(source.FindNoCase("Alpha "), std::nullopt);
  EXPECT_EQ(world.m_pickers.m_tiedLifestone.FindNoCase("riverside lifestone (9.0n, 10.0e)"),
            std::optional<std::size_t>(1));
}

TEST(Labels, LifestoneRecallToATownNamedLifestoneIsAPortal) {
  PreparedWorld world = PreparedWorld::FromBytes(
      "h\n"
      "Townsend,TownA,10.0N,10.0E\n"
      "Lifestone,,12.0N,10.0E\n"
      "Far,TownG,40.0S,40.0W\n");
  const CLocation& stone = world.m_catalogue.m_aLocations[1];
  // The rest depends on this label beginning with "Town", which as the type of a loaded row would
  // make it a town.
  ASSERT_EQ(DescribeLocation(stone, Form::Label), "Townsend Lifestone");
  // The recall as a search builds it: the source's coordinates, the tied
  // lifestone as its far end.
  CLocation recall;
  recall.m_szName = "Lifestone Recall";
  recall.m_szType = DescribeLocation(stone, Form::Label);
  recall.m_szLat = "40.0S";
  recall.m_szLon = "40.0W";
  recall.m_szExitLat = stone.m_szLat;
  recall.m_szExitLon = stone.m_szLon;
  // The flag makes the record a portal in spite of its type.
  recall.m_bRecallEntry = true;
  EXPECT_EQ(DescribeLocation(recall, Form::Label), "Lifestone Recall to Townsend Lifestone");
  EXPECT_EQ(DescribeLocation(recall, Form::Description),
            "Lifestone Recall to Townsend Lifestone (12.0N, 10.0E)");
  EXPECT_EQ(IconIndex(recall), 8);
  const CLocation& townsend = world.m_catalogue.m_aLocations[0];
  // Measured from the recall's exit, the lifestone at 12.0N, to the town at 10.0N on the same
  // longitude: 2.0 to the south. From the entrance at 40.0S, 40.0W both results would differ.
  EXPECT_EQ(Distance(recall, townsend, IsPortal(recall)), 2.0);
  EXPECT_EQ(Heading(recall, townsend, IsPortal(recall)), "S");
}

}  // namespace
}  // namespace wayfind
