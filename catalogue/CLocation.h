#pragma once
//! One place of the world map and the text tests that decide its kind.
//!
//! A location's kind is never stored: it is decided from its name and type
//! texts each time it is asked. Texts are bytes, compared exactly and
//! case-sensitively, never trimmed. Catalogue indexes are `LocIdx`;
//! `kNoLocation` means "no location".

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace wayfind {

using LocIdx = std::uint32_t;
inline constexpr LocIdx kNoLocation = std::numeric_limits<LocIdx>::max();

inline constexpr std::string_view kLifestoneName = "Lifestone";
inline constexpr std::string_view kMeetingHallName = "Meeting Hall";
inline constexpr std::string_view kLifestoneRecallName = "Lifestone Recall";
inline constexpr std::string_view kPortalRecallName = "Portal Recall";
inline constexpr std::string_view kSourceCoordsName = "Source Coordinates";
inline constexpr std::string_view kDestCoordsName = "Destination Coordinates";
//! Part of a name that marks the one landmark with a picture of its own.
inline constexpr std::string_view kDunmarrowName = "Dunmarrow";

//! Type codes that are never portals.
inline constexpr std::string_view kDungeonType = "Dungeon";
inline constexpr std::string_view kHouseType = "House";
inline constexpr std::string_view kCastleType = "Castle";

//! The distance stored when there is no town at all (10 to the power 17).
inline constexpr double kNoTownDistance = 1e17;

struct CLocation {
  std::string m_szName;
  std::string m_szType;  //!< type code, or a portal's destination name
  std::string m_szLat;   //!< north/south coordinate text, e.g. "12.3N"
  std::string m_szLon;   //!< east/west coordinate text, e.g. "45.6E"
  std::string m_szExitLat;
  std::string m_szExitLon;
  std::string m_szRestrictions;
  std::string m_szDescription;
  std::string m_szNearestTown;
  std::string m_szExitNearestTown;
  double m_dfNearestTownDist = kNoTownDistance;
  //! Set only on the two recall entries that a search builds at run time:
  //! they are portals whenever their type is not empty, whatever the type
  //! text begins with (a tied lifestone labelled "Townsend Lifestone" must
  //! not turn the recall into a town).
  bool m_bRecallEntry = false;
};

bool IsTown(const CLocation& loc);
bool IsTownA(const CLocation& loc);
bool IsTownG(const CLocation& loc);
bool IsTownS(const CLocation& loc);
bool IsOutpost(const CLocation& loc);
bool IsOutpostA(const CLocation& loc);
bool IsOutpostG(const CLocation& loc);
bool IsOutpostS(const CLocation& loc);
bool IsHallA(const CLocation& loc);
bool IsHallG(const CLocation& loc);
bool IsHallS(const CLocation& loc);
bool IsPortal(const CLocation& loc);
bool IsRecall(const CLocation& loc);
bool IsLifestone(const CLocation& loc);

//! "Aluvian ", "Gharu'ndim ", "Sho " or empty, for towns and outposts.
std::string_view HeritageWord(const CLocation& loc);

//! The kind a location is shown as. The values are the positions of the
//! pictures in the icon strip, so a kind is also an icon index (0..15).
//! Heritage letters: A Aluvian, G Gharu'ndim, S Sho. `None` is a location
//! of no listed kind, a town or outpost without a heritage letter, or no
//! location at all.
enum class LocationKind : std::uint8_t {
  None = 0,
  TownA = 1,
  TownG = 2,
  TownS = 3,
  OutpostA = 4,
  OutpostG = 5,
  OutpostS = 6,
  Lifestone = 7,
  Portal = 8,
  Dungeon = 9,
  Dunmarrow = 10,
  House = 11,
  Castle = 12,
  HallA = 13,
  HallG = 14,
  HallS = 15,
};
inline constexpr int kLocationKindCount = 16;

//! The kind of a location; the first test that holds decides, in the
//! order of the values above except that a name containing "Dunmarrow"
//! comes last (a portal of that name stays a portal).
LocationKind KindOf(const CLocation* loc);
inline LocationKind KindOf(const CLocation& loc) { return KindOf(&loc); }

//! The three kinds of town with a heritage (drawn as towns on the map).
constexpr bool IsTownKind(LocationKind kind) {
  return kind == LocationKind::TownA || kind == LocationKind::TownG || kind == LocationKind::TownS;
}

//! Position 0..15 of the location's picture in the icon strip; 0 for none.
inline int IconIndex(const CLocation* loc) { return static_cast<int>(KindOf(loc)); }
inline int IconIndex(const CLocation& loc) { return IconIndex(&loc); }

}  // namespace wayfind
