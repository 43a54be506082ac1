#pragma once
//! The player's travel rules: which portals the route search leaves out of
//! its waypoints. All rules are off by default, and then the search is
//! exactly what it is without them.
//!
//! A portal-like waypoint (a loaded portal or a recall entry) is left out
//! when the player's level (1 and up; 0 means no level rule) does not meet
//! the level limit of its restriction text, when other restrictions are
//! skipped and its text is one, or when its key is on the avoid list. The
//! "Portal Recall" entry is judged by the tied portal's restriction text
//! and key; the "Lifestone Recall" entry has no restriction text and no
//! key, so no rule leaves it out. The source and the destination
//! stay waypoints whatever the rules say.

#include <cmath>
#include <compare>
#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/CLocation.h"

namespace wayfind {

//! What names a portal across edits of the file: its name, type, latitude
//! and longitude texts as loaded (other rows and the row order may change).
struct CPortalKey {
  std::string m_szName;
  std::string m_szType;
  std::string m_szLat;
  std::string m_szLon;

  auto operator<=>(const CPortalKey&) const = default;
  bool operator==(const CPortalKey&) const = default;
};

CPortalKey PortalKeyOf(const CLocation& portal);

//! Whether `cost` may be a jump or recall cost: finite and 0 or more.
inline bool IsValidCost(double cost) { return std::isfinite(cost) && cost >= 0; }

struct TravelRules {
  int m_nMyLevel = 0;  //!< 1 and up: leave out portals this level may not use
  bool m_bSkipOtherRestrictions = false;
  std::set<CPortalKey> m_avoidPortals;
  //! What one portal jump and one recall jump cost, in map units added to
  //! a route's distance to give its cost; never negative, 0 by default.
  double m_dfJumpCost = 0.0;
  double m_dfRecallCost = 0.0;

  //! Whether a rule that leaves portals out is on.
  bool IsOn() const { return m_nMyLevel >= 1 || m_bSkipOtherRestrictions || !m_avoidPortals.empty(); }
  //! Whether a jump or recall cost is set.
  bool HasCosts() const { return m_dfJumpCost != 0.0 || m_dfRecallCost != 0.0; }
  //! Whether a loaded portal, judged by its own restriction text and key,
  //! is left out (and with it a "Portal Recall" tied to it).
  bool LeavesOut(const CLocation& portal) const;
};

//! The jumps of a route: its stops, the last one excepted, that are
//! portals (a route starting at a portal takes it); recall jumps are those
//! of the two recall entries, portal jumps the rest.
struct RouteJumps {
  std::size_t m_nPortal = 0;
  std::size_t m_nRecall = 0;
  std::size_t Total() const { return m_nPortal + m_nRecall; }
};
RouteJumps JumpsOf(const CLocationView& locations, std::span<const LocIdx> stops);

//! Jump cost times portal jumps plus recall cost times recall jumps (each
//! product rounded, then the sum).
double Penalty(const TravelRules& rules, const RouteJumps& jumps);
//! What leaving a waypoint costs on top of its leg, from its kept flags:
//! the jump cost for a portal, the recall cost for a recall entry, else 0.
double LeavingPenalty(const TravelRules& rules, const LocationPoints& points);

//! The avoid list as one text: a line per key, its four fields joined by
//! commas (loaded fields never hold a comma or a line feed). Keys in order.
std::string EncodeAvoidList(const std::set<CPortalKey>& keys);
//! The keys of such a text; a line that is not four fields is skipped.
std::set<CPortalKey> DecodeAvoidList(std::string_view text);

//! For each key in order, the first loaded portal that has it, or
//! kNoLocation when its record is no longer in the file.
std::vector<LocIdx> FindPortalKeys(const CCatalogue& catalogue, const std::set<CPortalKey>& keys);

//! One line of the avoided-portals list: the key, the portal's description
//! (for a key whose record is gone, "NAME Portal (LAT, LON) to TYPE" from
//! the key) and whether its record is in the catalogue.
struct AvoidedPortalRow {
  CPortalKey m_key;
  std::string m_szText;
  bool m_bPresent = false;
};

//! The lines of the list, ordered by text ignoring ASCII case, then by key.
std::vector<AvoidedPortalRow> AvoidedPortalRows(const CCatalogue& catalogue, const std::set<CPortalKey>& keys);

}  // namespace wayfind
