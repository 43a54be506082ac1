// The places and searches the window remembers between runs.

#include <gtest/gtest.h>

#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"
#include "results/RecentSearches.h"

using namespace wayfind;

namespace {

// A remembered place holds either a picker text or typed fields; the unused half stays empty. For
// the directions 0 is N or E, 1 is S or W, and no value means none was chosen.
RememberedPlace Label(const char* text) { return {text, "", "", std::nullopt, std::nullopt}; }
RememberedPlace Typed(const char* lat, std::optional<int> ns, const char* lon, std::optional<int> ew) {
  return {"", lat, lon, ns, ew};
}

TEST(RecentSearches, ReadBackWhatWasStoredAndSkipBrokenLines) {
  const std::vector<RecentSearch> searches = {
      {Label("Sarvanth Gharu'ndim Town"), Typed("40.1", 1, "20.2", 1), {false, true, false, true, 45.5}},
      {Typed("abc", std::nullopt, "", 0), Label("Caf\xE9 Portal to Elm"), {}},  // typed texts kept as typed
      {Label("A"), Label("B"), {true, false, false, false, 30, true, 2.5, 0.1}},
      {Label("A"), Label("B"), {true, false, false, false, 30, false, 0, 4}},
  };
  // A stored line is source, destination and options with \x1e between them, \x1f between the
  // fields of each and a newline at the end. The text from the last \x1e is therefore the options
  // alone: four flags as digits, then a number.
  const std::string stored = EncodeRecent(searches);
  // Without jump options a line is what it always was.
  EXPECT_EQ(EncodeRecent({searches[1]}).substr(EncodeRecent({searches[1]}).rfind('\x1e')), "\x1e" "1000\x1f" "30\n");
  EXPECT_EQ(DecodeRecent(stored), searches);
  // Broken lines before and after the good ones are dropped singly, so one damaged line doesn't
  // cost the rest of the list. The last one here has no destination.
  EXPECT_EQ(DecodeRecent("garbage\n" + stored + "C\x1f" "1\x1fX\x1f" "2\x1f" "E\x1e\x1e" "1111\x1f" "1\n"), searches);
  EXPECT_TRUE(DecodeRecent("").empty());
  // A cost that is no cost, or costs without the fifth flag, is a broken line.
  for (const char* options : {"10000\x1f" "30\x1f-1\x1f" "0", "1000\x1f" "30\x1f" "1\x1f" "0", "10000\x1f" "30\x1fnan\x1f" "0"})
    EXPECT_TRUE(DecodeRecent(std::string("L\x1f" "A\x1e" "L\x1f" "B\x1e") + options + "\n").empty()) << options;
  for (const RememberedPlace& place : {Label("Alder Aluvian Town"), Typed("1", 0, "2", std::nullopt)})
    EXPECT_EQ(DecodePlace(EncodePlace(place)), place);
  // A label with no text is not a place, so it can't come back as an empty one.
  EXPECT_EQ(DecodePlace("L\x1f"), std::nullopt);
}

TEST(RecentSearches, KeepTheLastTenNewestFirstWithoutRepeats) {
  std::vector<RecentSearch> searches;
  // Twelve searches are added with latitudes 0 to 11; the newest is put in front and the oldest
  // two, 0 and 1, fall off the end.
  for (int i = 0; i < 12; ++i) AddRecent(searches, {Label("A"), Typed(std::to_string(i).c_str(), 0, "1", 0), {}});
  ASSERT_EQ(searches.size(), kRecentSearches);
  EXPECT_EQ(searches.front().m_destination.m_szLat, "11");
  EXPECT_EQ(searches.back().m_destination.m_szLat, "2");
  // The list reads 11, 10, 9, 8, 7 from the front, so element 4 is 7. Adding it again moves it to
  // the front, and 8 slides from place 3 to place 4.
  AddRecent(searches, searches[4]);
  EXPECT_EQ(searches.size(), kRecentSearches);
  EXPECT_EQ(searches.front().m_destination.m_szLat, "7");
  EXPECT_EQ(searches[4].m_destination.m_szLat, "8");
  // A direction that wasn't chosen shows as "?", and the title names only the options that differ
  // from the defaults, so the 30 is left out.
  EXPECT_EQ(RecentTitle({Label("Alder Aluvian Town"), Typed("40.1", 1, "20.2", std::nullopt), {false, true, false, false, 30}}),
            "Alder Aluvian Town \xE2\x86\x92 40.1S, 20.2? (all routes, towns)");
  EXPECT_EQ(RecentTitle({Label("A"), Label("B"), {true, false, false, false, 30, true, 2.5, 0}}),
            "A \xE2\x86\x92 B (jump choices, jump cost 2.5)");
}

TEST(RecentSearches, AFirstStartPicksTwoDifferentTowns) {
  // Picker order: "Aldergate Portal to Birch", "Birch Gharu'ndim Town",
  // "Birch Sho Town", "Cedar Aluvian Town".
  CCatalogue catalogue;
  catalogue.LoadLocationsFromBytes(R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Cedar,TownA,10.0N,10.0E,,,,
Birch,TownG,10.0N,20.0E,,,,
Birch,TownS,11.0N,20.0E,,,,
Aldergate,Birch,12.0N,12.0E,10.0N,20.0E,,
)");
  const PickerSet pickers = PrepareCatalogue(catalogue);
  // The portal is passed over although it sorts first, and so is the second Birch, since a pair
  // needs two different town names.
  const auto [source, destination] = FirstStartPair(pickers.m_source, catalogue);
  EXPECT_EQ(pickers.m_source.Entries()[source].m_szText, "Birch Gharu'ndim Town");
  EXPECT_EQ(pickers.m_source.Entries()[destination].m_szText, "Cedar Aluvian Town");
  // A picked entry is remembered by its text and found again by it.
  const RememberedPlace place = RememberPlace(PlaceChoice::Picked(0), pickers.m_source);
  EXPECT_EQ(place, Label("Cedar Aluvian Town"));
  // The match ignores case. The result 3 is Cedar's place in the sorted picker, whereas the 0
  // picked above is its row in the catalogue; the two numberings must not be mixed.
  EXPECT_EQ(FindRemembered(Label("cedar aluvian town"), pickers.m_source), std::optional<std::size_t>(3));
  EXPECT_EQ(FindRemembered(Label("Gone Town"), pickers.m_source), std::nullopt);
}

}  // namespace
