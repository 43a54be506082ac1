// What the player types into the panel and the pickers: coordinate pairs,
// direction letters, field checks, and the picker search's match and order.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "catalogue/CText.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"
#include "results/PanelInput.h"
#include "results/PickerSearch.h"

using namespace wayfind;

namespace {

// Writes a pair as short text, latitude first, so the case tables can compare strings. A stored
// direction is an index into the letters, 0 for N or E and 1 for S or W; a missing one shows as
// "?".
std::string Shown(const std::optional<TypedPair>& pair) {
  if (!pair) return "none";
  const auto dir = [](const TypedAxis& a, const char* letters) {
    return a.m_szNumber + (a.m_nDir ? std::string(1, letters[*a.m_nDir]) : std::string("?"));
  };
  return dir(pair->m_lat, "NS") + " " + dir(pair->m_lon, "EW");
}

TEST(CoordinatePair, IsFoundInWhatIsPastedOrTyped) {
  // The letters decide which number is the latitude, not the order, so "20.2W, 40.1S" comes out
  // swapped. Only the first number may lack its letter: in "40.1, 20.2W" the W settles the second
  // axis, which leaves latitude for 40.1. Without a letter on the second number there is no pair.
  const struct {
    const char* text;
    const char* pair;
  } cases[] = {
      {"40.1S, 20.2W", "40.1S 20.2W"},
      {"40.1S 20.2W", "40.1S 20.2W"},
      {"40.1s;20.2w", "40.1S 20.2W"},
      {"40.1S20.2W", "40.1S 20.2W"},
      {"20.2W, 40.1S", "40.1S 20.2W"},  // longitude first
      {"12 N, 7.5 E", "12N 7.5E"},
      {"[Trade] Ulfa: meet me at 40.1S, 20.2W by the well, 3 pm", "40.1S 20.2W"},
      {"ring 2, gate at 1.0N 2.0E", "1.0N 2.0E"},      // the first pair, not the first number
      {"40.1, 20.2W", "40.1? 20.2W"},                 // being typed: first direction already chosen
      {"40.1S, 20.2", "none"},
      {"40.1S, 20.2S", "none"},                       // two of one axis
      {"12North 5East", "none"},                      // letters that run on into words
      {"40.1S and 20.2W", "none"},                    // a word between them
      {"x40.1S, 20.2W", "none"},
      {"", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(FindCoordinatePair(c.text)), c.pair) << c.text;
}

TEST(CoordinatePair, ADirectionLetterTypedWithANumberSetsItsAxisOnly) {
  // A result needs both a number and a letter of the asked axis. The letter is removed along with
  // the spaces around it, while the number stays text, so "12.34" is not rounded.
  const struct {
    const char* text;
    Axis axis;
    std::optional<TypedAxis> split;
  } cases[] = {
      {"12.3S", Axis::NorthSouth, TypedAxis{"12.3", 1}},
      {"12.3 n", Axis::NorthSouth, TypedAxis{"12.3", 0}},
      {"45.6W", Axis::EastWest, TypedAxis{"45.6", 1}},
      {"12.34e ", Axis::EastWest, TypedAxis{"12.34", 0}},  // the digits stay as typed
      {"12.3E", Axis::NorthSouth, std::nullopt},           // the other axis's letter
      {"S", Axis::NorthSouth, std::nullopt},
      {"abcS", Axis::NorthSouth, std::nullopt},
      {"12.3", Axis::NorthSouth, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitDirectionLetter(c.text, c.axis), c.split) << c.text;
}

TEST(CoordinatePair, FieldsThatCannotBeUsedAreNamed) {
  // The limits are 90 for latitude and 180 for longitude, both included: -90 and 180.0 pass, 90.05
  // and 181 do not. "nan" and "inf" must be refused by name, since common number parsers accept
  // them. A direction letter left in the field also makes it no number.
  const struct {
    const char* text;
    Axis axis;
    NumberProblem problem;
  } cases[] = {
      {"12.3", Axis::NorthSouth, NumberProblem::None},   {"90", Axis::NorthSouth, NumberProblem::None},
      {"-90", Axis::NorthSouth, NumberProblem::None},    {"180.0", Axis::EastWest, NumberProblem::None},
      {"95", Axis::NorthSouth, NumberProblem::OutOfRange}, {"90.05", Axis::NorthSouth, NumberProblem::OutOfRange},
      {"181", Axis::EastWest, NumberProblem::OutOfRange}, {"abc", Axis::NorthSouth, NumberProblem::NotANumber},
      {"", Axis::EastWest, NumberProblem::NotANumber},    {"12.3S", Axis::NorthSouth, NumberProblem::NotANumber},
      {"nan", Axis::EastWest, NumberProblem::NotANumber}, {"inf", Axis::EastWest, NumberProblem::NotANumber},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckTypedNumber(c.text, c.axis), c.problem) << c.text;
  // Text that is no number is quoted in the message; a number out of range is shown bare, together
  // with the limit of its axis.
  EXPECT_EQ(TypedNumberMessage("Source latitude", "abc", Axis::NorthSouth, NumberProblem::NotANumber),
            "Source latitude \"abc\" is not a number.");
  EXPECT_EQ(TypedNumberMessage("Destination longitude", "200", Axis::EastWest, NumberProblem::OutOfRange),
            "Destination longitude 200 is beyond 180.");
}

TEST(CountText, GroupsTheDigitsOfTheCount) {
  // Only the first run of digits is grouped, which is why 12345 stays as it is in the last
  // sentence. 4294967296 is 2 to the power 32, one more than an unsigned 32-bit count can hold.
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"12345678 Routes Found", "12,345,678 Routes Found"}, {"0", "0"}, {"999 Routes Found", "999 Routes Found"},
      {"1000", "1,000"}, {"4294967296 Routes Found", "4,294,967,296 Routes Found"},
      {"about 1234567 left, 12345 done", "about 1,234,567 left, 12345 done"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GroupDigits(c.text), c.shown) << c.text;
}

TEST(PickerSearchText, FoldsCaseAndAccentsInEitherEncoding) {
  // The literals are split because a hex escape swallows all hex digits that follow it, and both
  // "d" and "E" are hex digits. Folding can lengthen the text: the sharp s becomes "ss".
  EXPECT_EQ(FoldForSearch("\xC3\x89lan \xC3\x98stby \xC5\x81\xC3\xB3" "d\xC5\xBA STRA\xC3\x9F" "E"),
            "elan ostby lodz strasse");
  EXPECT_EQ(FoldForSearch("Caf\xE9 \xC6sir \x8A"), "cafe aesir s");  // Windows-1252 bytes
  EXPECT_EQ(FoldForSearch("\xE2\x82\xAC 5"), "\xE2\x82\xAC 5");       // no letter: kept
  // Not valid UTF-8 (an overlong form): folded as the picker shows it, "À¯".
  EXPECT_EQ(FoldForSearch("\xC0\xAF"), "a\xC2\xAF");
}

// Picker order: "Alder Aluvian Town", "Elmsworth Aluvian Town", "Elmsworth
// Lifestone", "Gate of Elms Portal to Alder", "Old Elm", "Ålmsted Gate Portal
// to Elm" (a byte beyond ASCII sorts last).
constexpr const char* kWorld = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Alder,TownA,10.0N,10.0E,,,,Market town by the elm wood
Elmsworth,TownA,20.0N,10.0E,,,,
Lifestone,,20.1N,10.0E,,,,
Gate of Elms,Alder,12.0N,12.0E,10.0N,10.0E,,
)" "\xC3\x85lmsted Gate,Elm,13.0N,12.0E,20.0N,10.0E,,\n"
                                   "Old Elm,Dungeon,14.0N,12.0E,,,,\n";

// Find returns positions in the picker's entries, so the list passed here must be the one the
// search was built from; otherwise the texts would belong to other entries.
std::vector<std::string> Found(const PickerList& list, const PickerSearch& search, const char* query,
                               PickerKind kind = PickerKind::All) {
  std::vector<std::string> texts;
  for (const std::size_t at : search.Find(query, kind)) texts.push_back(list.Entries()[at].m_szText);
  return texts;
}

TEST(PickerSearchOrder, StartsThenWordsThenAnywhereThenDescriptionsTownsFirstOnTies) {
  CCatalogue catalogue;
  catalogue.LoadLocationsFromBytes(kWorld);
  const PickerSet pickers = PrepareCatalogue(catalogue);
  const PickerSearch search(pickers.m_source, catalogue);
  using V = std::vector<std::string>;
  // Two entries start with "elm", then come the three with a later word that starts with it. Alder
  // is last because only its description mentions elm.
  EXPECT_EQ(Found(pickers.m_source, search, "elm"),
            V({"Elmsworth Aluvian Town", "Elmsworth Lifestone", "Gate of Elms Portal to Alder", "Old Elm",
               "\xC3\x85lmsted Gate Portal to Elm", "Alder Aluvian Town"}));
  // The query is folded like the entries, so the capitals match and the plain A finds the accented
  // one.
  EXPECT_EQ(Found(pickers.m_source, search, "ALMS"), V({"\xC3\x85lmsted Gate Portal to Elm"}));
  // The kind narrows the result without changing the ranking: the entry that starts with "gate"
  // precedes the one that has it as its second word.
  EXPECT_EQ(Found(pickers.m_source, search, "gate", PickerKind::Portals),
            V({"Gate of Elms Portal to Alder", "\xC3\x85lmsted Gate Portal to Elm"}));
  // An empty query matches everything of the chosen kind, so the picker can list a kind before
  // anything is typed.
  EXPECT_EQ(Found(pickers.m_source, search, "", PickerKind::Lifestones), V({"Elmsworth Lifestone"}));
  EXPECT_EQ(Found(pickers.m_source, search, "", PickerKind::Other), V({"Old Elm"}));
  EXPECT_EQ(Found(pickers.m_source, search, "zzz"), V{});
  EXPECT_EQ(search.Find("").size(), pickers.m_source.Size());
}

TEST(PickerSearchOrder, FindsTheTownFirstOnTheSampleWorld) {
  CCatalogue catalogue;
  ASSERT_TRUE(catalogue.LoadLocations(WAYFIND_SAMPLE_WORLD).m_bOpened);
  const PickerSet pickers = PrepareCatalogue(catalogue);
  const PickerSearch search(pickers.m_destination, catalogue);
  const std::vector<std::size_t> found = search.Find("sarv");
  // The check has to stop the test here, because reading the first element of an empty vector is
  // undefined behaviour.
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(pickers.m_destination.Entries()[found[0]].m_szText, "Sarvanth Gharu'ndim Town");
  // "vanth" stands in the middle of the name, so this covers the match inside a word, which must
  // also put the town first.
  const std::vector<std::size_t> inside = search.Find("vanth");
  ASSERT_FALSE(inside.empty());
  EXPECT_EQ(pickers.m_destination.Entries()[inside[0]].m_szText, "Sarvanth Gharu'ndim Town");
}

}  // namespace
