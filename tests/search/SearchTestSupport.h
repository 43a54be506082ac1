#pragma once
// Shared pieces of the route search tests: a host that records what it is
// shown, loading a world from CSV text, and comparing two results exactly.

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/PreparedWorld.h"
#include "search/Search.h"
#include "tests/search/RecordingHost.h"

namespace wayfind::testing {

// From Source Town (#0) to Dest Town (#1), direct 10: through Gate One 3+1,
// Gate Four 3+1 (found after Gate One), Gate Two 4+4, Gate Five 6+4.
inline constexpr const char* kGates = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Source Town,TownA,0.0N,0.0E,,,,
Dest Town,TownG,0.0N,10.0E,,,,
Gate One,Far1,0.0N,3.0E,0.0N,9.0E,,
Gate Two,Far2,4.0N,0.0E,4.0N,10.0E,,
Gate Four,Far3,3.0S,0.0E,1.0S,10.0E,,
Gate Five,Far4,0.0N,6.0W,4.0N,10.0E,,
)";

// From Source Town (#0) to Dest Town (#1), direct 10: through Gate One
// ("Level 20+") 3+1, Gate Four ("Levels 1-10") 3+2, Gate Two ("Guild
// members") 4+4, Gate Five (unrestricted) 6+4, as long as the direct route.
inline constexpr const char* kRestrictedGates = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Source Town,TownA,0.0N,0.0E,,,,
Dest Town,TownG,0.0N,10.0E,,,,
Gate One,Far1,0.0N,3.0E,0.0N,9.0E,Level 20+,
Gate Two,Far2,4.0N,0.0E,4.0N,10.0E,Guild members,
Gate Four,Far3,3.0S,0.0E,2.0S,10.0E,Levels 1-10,
Gate Five,Far4,0.0N,6.0W,4.0N,10.0E,,
)";

// Home (#0) has Lifestone A 3 east; the Home Gate (#2, "Level 20+") by the
// door leads to Far Field, 40 north, beside which stands Lifestone B (#4)
// 0.5 away; Lifestone C lies 8 west. Walking, A (3) and C (8) come before
// B (40.5); by the gate B is 1 + 0.5 away. The Shore Gate leads back
// home, 0.5 east of it.
inline constexpr const char* kHome = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Home,TownA,0.0N,0.0E,,,,
Lifestone,,0.0N,3.0E,,,,A
Home Gate,Far Field,0.0N,1.0E,40.0N,0.0E,Level 20+,
Far Field,TownG,40.0N,0.0E,,,,
Lifestone,,40.5N,0.0E,,,,B
Lifestone,,0.0N,8.0W,,,,C
Shore Gate,Home,0.0N,2.0E,0.0N,0.5E,,
)";

inline std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

inline std::vector<std::vector<LocIdx>> StopsOf(const CRouteOrder& routes) {
  std::vector<std::vector<LocIdx>> all;
  for (std::size_t r = 0; r < routes.size(); ++r) {
    const auto stops = routes.Stops(r);
    all.emplace_back(stops.begin(), stops.end());
  }
  return all;
}

inline std::vector<std::uint64_t> DistanceBitsOf(const CRouteOrder& routes) {
  std::vector<std::uint64_t> all;
  for (std::size_t r = 0; r < routes.size(); ++r) all.push_back(Bits(routes.Distance(r)));
  return all;
}

inline std::vector<std::string> TempTexts(const std::vector<CLocation>& temp) {
  std::vector<std::string> texts;
  for (const CLocation& l : temp) {
    texts.push_back(l.m_szName + "|" + l.m_szType + "|" + l.m_szLat + "|" + l.m_szLon + "|" + l.m_szExitLat +
                    "|" + l.m_szExitLon + "|" + l.m_szRestrictions + "|" + l.m_szDescription + "|" +
                    (l.m_bRecallEntry ? "recall" : "-"));
  }
  return texts;
}

// Everything a user can see of a search, exactly.
inline void ExpectSameSearch(const SearchResult& want, const RecordingHost& wantHost, const SearchResult& got,
                             const RecordingHost& gotHost) {
  EXPECT_EQ(StopsOf(want.m_aRoutes), StopsOf(got.m_aRoutes));
  EXPECT_EQ(DistanceBitsOf(want.m_aRoutes), DistanceBitsOf(got.m_aRoutes));
  EXPECT_EQ(Bits(want.m_dfOrigDistance), Bits(got.m_dfOrigDistance));
  EXPECT_EQ(TempTexts(want.m_aTemp), TempTexts(got.m_aTemp));
  EXPECT_EQ(want.m_bStoppedByMessage, got.m_bStoppedByMessage);
  EXPECT_EQ(wantHost.m_aMessages, gotHost.m_aMessages);
  EXPECT_EQ(wantHost.m_szCount, gotHost.m_szCount);
  EXPECT_EQ(wantHost.m_nProgress, gotHost.m_nProgress);
}

}  // namespace wayfind::testing
