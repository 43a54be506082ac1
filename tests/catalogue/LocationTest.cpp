/*
 * Checks how a location's kind follows from its name and type. A table sets those two fields and
 * compares the town, outpost and portal predicates, the icon and the heritage word together, so
 * that the answers cannot drift apart. The tests after it cover the predicates for one heritage,
 * recall names, the run-time flag that overrides the type, and a null record.
 */
#include <gtest/gtest.h>

#include "catalogue/CLocation.h"

namespace wayfind {
namespace {

struct KindCase {
  const char* name;
  const char* type;
  bool town;
  bool outpost;
  bool portal;
  int icon;
  // The word brings its own trailing blank and is empty without a heritage, so it can be put in
  // front of another word either way.
  const char* heritage;
};

std::ostream& operator<<(std::ostream& os, const KindCase& c) {
  return os << "name \"" << c.name << "\" type \"" << c.type << "\"";
}

class KindTest : public ::testing::TestWithParam<KindCase> {};

// Portal is what remains for a non-empty type that fits no other kind. The prefixes are matched
// exactly, so "Tow", "town" and " TownA" all end up as portals. A town type outranks the name
// "Lifestone", while "Lifestone" with type "Hilltop" remains a lifestone.
TEST_P(KindTest, PredicatesIconAndHeritage) {
  const KindCase& c = GetParam();
  CLocation loc;
  loc.m_szName = c.name;
  loc.m_szType = c.type;
  EXPECT_EQ(IsTown(loc), c.town);
  EXPECT_EQ(IsOutpost(loc), c.outpost);
  EXPECT_EQ(IsPortal(loc), c.portal);
  EXPECT_EQ(IconIndex(loc), c.icon);
  EXPECT_EQ(HeritageWord(loc), c.heritage);
}

// "Dunmarrow" anywhere in the name, in that letter case, gives icon 10 where the icon would
// otherwise be 0; a dungeon keeps 9 and a portal keeps 8.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindTest,
    ::testing::Values(
        // name, type, town, outpost, portal, icon, heritage
        KindCase{"Riverside", "TownA", true, false, false, 1, "Aluvian "},
        KindCase{"Dunes", "TownG", true, false, false, 2, "Gharu'ndim "},
        KindCase{"Shrine", "TownS", true, false, false, 3, "Sho "},
        KindCase{"Plain", "Town", true, false, false, 0, ""},
        KindCase{"Oddity", "TownX", true, false, false, 0, ""},
        KindCase{"Dunmarrow Keep", "TownX", true, false, false, 10, ""},
        KindCase{"Short", "Tow", false, false, true, 8, ""},
        KindCase{"Lower", "town", false, false, true, 8, ""},
        KindCase{"Blank", " TownA", false, false, true, 8, ""},
        KindCase{"Camp", "OutpostA", false, true, false, 4, "Aluvian "},
        KindCase{"Dunes", "OutpostG", false, true, false, 5, "Gharu'ndim "},
        KindCase{"Post", "OutpostS", false, true, false, 6, "Sho "},
        KindCase{"Bare", "Outpost", false, true, false, 0, ""},
        KindCase{"Lifestone", "", false, false, false, 7, ""},
        KindCase{"Lifestone", "TownA", true, false, false, 1, "Aluvian "},
        KindCase{"Lifestone", "Hilltop", false, false, false, 7, ""},
        KindCase{"Meeting Hall", "Hilltop", false, false, false, 0, ""},
        KindCase{"Meeting Hall", "HallA", false, false, false, 13, ""},
        KindCase{"Meeting Hall", "HallG", false, false, false, 14, ""},
        KindCase{"Meeting Hall", "HallS", false, false, false, 15, ""},
        KindCase{"Meeting Hall", "Hall", false, false, false, 0, ""},
        KindCase{"Gate", "HallA", false, false, true, 8, ""},
        KindCase{"Cave", "Dungeon", false, false, false, 9, ""},
        KindCase{"Dunmarrow Deeps", "Dungeon", false, false, false, 9, ""},
        KindCase{"Hut", "House", false, false, false, 11, ""},
        KindCase{"Keep", "Castle", false, false, false, 12, ""},
        KindCase{"Dunmarrow Gate", "Hilltop", false, false, true, 8, ""},
        KindCase{"Old Dunmarrow Field", "", false, false, false, 10, ""},
        KindCase{"dunmarrow", "", false, false, false, 0, ""},
        KindCase{"Standing Stone", "", false, false, false, 0, ""},
        // A loaded row named like a recall keeps what its type makes it.
        KindCase{"Portal Recall", "", false, false, false, 0, ""},
        KindCase{"Portal Recall", "Hilltop", false, false, true, 8, ""},
        KindCase{"Lifestone Recall", "TownA", true, false, false, 1, "Aluvian "}));

// The letter counts only together with the kind before it. IsHallS needs no name here, whereas the
// hall icons in the table go with the name "Meeting Hall".
TEST(Kinds, HeritagePredicatesNeedTheirPrefix) {
  CLocation loc;
  loc.m_szType = "TownA";
  EXPECT_TRUE(IsTownA(loc));
  EXPECT_FALSE(IsOutpostA(loc));
  EXPECT_FALSE(IsHallA(loc));
  loc.m_szType = "HallS";
  EXPECT_TRUE(IsHallS(loc));
  EXPECT_FALSE(IsTownS(loc));
  loc.m_szType = "";
  EXPECT_FALSE(IsTownA(loc) || IsTownG(loc) || IsTownS(loc));
}

// The name must match exactly, including case. It does not make a portal by itself: the table has
// "Portal Recall" with an empty type as no portal.
TEST(Kinds, RecallNamesAreRecallsWhateverTheType) {
  CLocation loc;
  loc.m_szName = "Portal Recall";
  EXPECT_TRUE(IsRecall(loc));
  loc.m_szName = "Lifestone Recall";
  EXPECT_TRUE(IsRecall(loc));
  loc.m_szName = "portal recall";
  EXPECT_FALSE(IsRecall(loc));
}

TEST(Kinds, RunTimeRecallEntryIsAlwaysAPortal) {
  // The lifestone recall's type is the tied lifestone's label, which may
  // begin with "Town" or "Outpost"; the entry still departs as a portal.
  for (const char* type : {"Townsend Lifestone", "Outpost Hill Lifestone", "HallA", "Lifestone"}) {
    CLocation recall;
    recall.m_szName = "Lifestone Recall";
    recall.m_szType = type;
    // This flag decides the result: the table's "Lifestone Recall" of type "TownA" lacks it and is
    // a town with icon 1.
    recall.m_bRecallEntry = true;
    EXPECT_TRUE(IsPortal(recall)) << type;
    EXPECT_FALSE(IsTown(recall)) << type;
    EXPECT_FALSE(IsOutpost(recall)) << type;
    EXPECT_EQ(IconIndex(recall), 8) << type;
    EXPECT_EQ(HeritageWord(recall), "") << type;
  }
  CLocation empty;
  empty.m_szName = "Portal Recall";
  empty.m_bRecallEntry = true;
  // The flag does not replace a destination: with an empty type the entry is no portal.
  EXPECT_FALSE(IsPortal(empty));
}

// Null is accepted and gives 0, the same icon as a record of no special kind, so 0 does not tell
// the two apart.
TEST(Kinds, NoRecordHasIconZero) { EXPECT_EQ(IconIndex(nullptr), 0); }

}  // namespace
}  // namespace wayfind
