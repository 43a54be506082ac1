// The level limit of a restriction text: each shape, their order, the
// texts that restrict nothing, blanks, letter case and huge numbers.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "catalogue/LevelLimit.h"

namespace wayfind {
namespace {

using Kind = CLevelLimit::Kind;

std::string Shown(const CLevelLimit& l) {
  switch (l.m_kind) {
    case Kind::None: return "none";
    case Kind::Other: return "other";
    case Kind::Levels: break;
  }
  return (l.m_nMin == INT_MIN ? std::string("..") : std::to_string(l.m_nMin) + "..") +
         (l.m_nMax == INT_MAX ? std::string("") : std::to_string(l.m_nMax));
}

TEST(LevelLimit, ReadsEachShapeInItsOrder) {
  struct Case {
    std::string text;
    const char* want;  // "none", "other", "N..", "..M" or "N..M"; no bound shown for the int limits
  };
  const Case cases[] = {
      // The examples players write.
      {"Level 35+ only", "35.."},
      {"Levels 20-40", "20..40"},
      {"under level 15", "..14"},
      {"underlevel 15", "..14"},
      {"maxlevel 30", "..30"},
      {"20+", "20.."},
      {"1.5+", "other"},
      {"None", "none"},
      {"Guild members", "other"},
      // Nothing restricted: empty, blanks, the six words in any case.
      {"", "none"},
      {" \t ", "none"},
      {"\tNO ", "none"},
      {"FREE", "none"},
      {" open\t", "none"},
      {"Any", "none"},
      {"-", "none"},
      {"none at all", "other"},
      {"No level limit", "other"},
      // Ranges: "-" or "to", blanks and tabs optional, an empty range kept.
      {"LEVEL 10 TO 20", "10..20"},
      {"level\t5\t-\t9", "5..9"},
      {"Levels 20 to40", "20..40"},
      {"levels 40 - 20", "40..20"},
      {"Level 20-", "20.."},
      // And up.
      {"Level 20 and above", "20.."},
      {"level 20 Or Higher", "20.."},
      {"Level 20 and up", "20.."},
      {"level 20 or above", "20.."},
      {"levels12+", "12.."},
      // Below and maximum.
      {"Below level 30", "..29"},
      {"under levels 1", "..0"},
      {"Under level 0", "..-1"},
      {"Maximum level 50", "..50"},
      {"MAX LEVELS 50", "..50"},
      {"level 50 max", "..50"},
      {"Level 50 maximum", "..50"},
      {"Level 50 or lower", "..50"},
      {"level 50 and below", "..50"},
      {"maxi level 5", "5.."},
      // A bare "N+": not after a digit or a point.
      {"Rank 12 +", "12.."},
      {"x12+", "12.."},
      {"v2.5+ only", "other"},
      {"Lvl 5+", "5.."},
      {"Lvl 5", "other"},
      // A plain "level N".
      {"LeVeL 12", "12.."},
      {"level 007", "7.."},
      {"Level 0", "0.."},
      {"level", "other"},
      {"Level\xe9 5", "other"},
      // The first shape in the list wins, wherever in the text it stands.
      {"Level 10+ or level 5-8", "5..8"},
      {"30+, or under level 10", "..9"},
      {"Level 12, max level 40", "..40"},
      // Digit runs beyond the largest integer count as it.
      {"Level 99999999999+", "2147483647.."},
      {"levels 3-99999999999999999999", "3.."},
      {"under level 99999999999", "..2147483646"},
      {"maxlevel 2147483648", ".."},
      {"level 2147483647", "2147483647.."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(ReadLevelLimit(c.text)), c.want) << "text \"" << c.text << "\"";
  }
}

TEST(LevelLimit, AllowsTheLevelsOfItsRange) {
  const CLevelLimit range = ReadLevelLimit("Levels 20-40");
  EXPECT_FALSE(range.Allows(19));
  EXPECT_TRUE(range.Allows(20));
  EXPECT_TRUE(range.Allows(40));
  EXPECT_FALSE(range.Allows(41));
  EXPECT_FALSE(ReadLevelLimit("under level 1").Allows(1));
  EXPECT_TRUE(ReadLevelLimit("Guild members").Allows(1));
  EXPECT_TRUE(ReadLevelLimit("").Allows(1));
}

TEST(LevelLimit, LongTextsReadInOnePass) {
  // Long runs of near misses: each attempt stops where its shape fails.
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "level \t1234567under9.";
  text += "maxlevel 3";
  EXPECT_EQ(Shown(ReadLevelLimit(text)), "..3");
  EXPECT_EQ(Shown(ReadLevelLimit(std::string(1 << 18, '7'))), "other");
  EXPECT_EQ(Shown(ReadLevelLimit("level" + std::string(1 << 18, ' ') + "9+")), "9..");
}

}  // namespace
}  // namespace wayfind
