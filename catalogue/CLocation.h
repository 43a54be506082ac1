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
bool IsMeetingHall(const CLocation& loc);

//! "Aluvian ", "Gharu'ndim ", "Sho " or empty, for towns and outposts.
std::string_view HeritageWord(const CLocation& loc);

//! Position 0..15 of the location's picture in the icon strip; 0 for none.
int IconIndex(const CLocation* loc);
inline int IconIndex(const CLocation& loc) { return IconIndex(&loc); }

}  // namespace wayfind
