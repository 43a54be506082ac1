/*
 * Each answer comes from one pass over the catalogue. Nearby compares town names, Within measures
 * distances, and the listings test the kind of each record. Nearby and Within build their rows
 * through AddResultRow, with the source as reference, and sort them by distance at the end. Row
 * entries are indexes into the loaded records, with a typed source of Within placed just behind
 * them, so the outcome's temporary entries have to be kept together with its table.
 */
#include "results/Queries.h"

#include "catalogue/Geometry.h"
#include "catalogue/Labels.h"

namespace wayfind {

// One enabled kind is enough for a location that counts as several: a town that is also a portal
// passes with towns off and portals on. The "rest" flag applies just to locations of none of the
// three kinds.
bool ShowFilter::Passes(const CLocation& loc) const {
  const bool lifestone = IsLifestone(loc);
  const bool portal = IsPortal(loc);
  const bool town = IsTown(loc);
  if (lifestone && m_bShowLifestones) return true;
  if (portal && m_bShowPortals) return true;
  if (town && m_bShowTowns) return true;
  return !town && !lifestone && !portal && m_bShowRest;
}

// A typed source has no record and so no town name to compare; it gives an empty table without a
// message.
QueryOutcome Nearby(const CCatalogue& catalogue, const PlaceChoice& source, const ShowFilter& filter) {
  QueryOutcome outcome;
  // A picked index must name a loaded record; anything else lists nothing.
  if (catalogue.m_nTotal == 0 || source.IsTyped() || source.m_nPicked >= catalogue.m_nTotal) {
    return outcome;
  }
  const CLocationView locations(catalogue);
  const LocIdx s = source.m_nPicked;
  const std::string& town = locations[s].m_szName;
  auto& rows = outcome.m_table.m_aRows;
  for (LocIdx i = 0; i < catalogue.m_nTotal; ++i) {
    if (i == s) continue;
    const CLocation& loc = locations[i];
    if (loc.m_szNearestTown == town && filter.Passes(loc)) {
      rows.push_back(AddResultRow(locations, static_cast<int>(rows.size()), i, s, RowMode::Leg));
    }
    // Independent of the test above, so one portal can give two rows: one for itself and one for
    // its exit. The exit row depends on m_bShowPortalExits and not on Passes.
    if (IsPortal(loc) && filter.m_bShowPortalExits && loc.m_szExitNearestTown == town) {
      rows.push_back(AddResultRow(locations, static_cast<int>(rows.size()), i, s, RowMode::PortalExit));
    }
  }
  SortResults(rows, false);
  return outcome;
}

QueryOutcome Within(const CCatalogue& catalogue, const PlaceChoice& source, double cutoff,
                    const ShowFilter& filter) {
  QueryOutcome outcome;
  if (catalogue.m_nTotal == 0) return outcome;
  LocIdx s = source.m_nPicked;
  if (source.IsTyped()) {
    if (!source.HasDirections()) {
      outcome.m_szMessage = kSourceDirectionsMessage;
      return outcome;
    }
    // Append before the view below is built, since the view is made from this vector. With 500
    // loaded records, at indexes 0 to 499, the typed source gets index 500.
    outcome.m_aTemp.push_back(MakeTypedLocation(kSourceCoordsName, source));
    s = static_cast<LocIdx>(catalogue.m_nTotal);
  } else if (s >= catalogue.m_nTotal) {
    return outcome;
  }
  const CLocationView locations(catalogue, outcome.m_aTemp);
  const CLocation& src = locations[s];
  // Two points of the source are needed: ordinary rows are measured from where one departs, exit
  // rows from the portal's exit to the source's own point.
  const MapPoint from = DeparturePoint(src);
  const MapPoint own = OwnPoint(src);
  auto& rows = outcome.m_table.m_aRows;
  for (LocIdx i = 0; i < locations.size(); ++i) {
    // Also passes over the typed source, which is the one temporary entry.
    if (i == s) continue;
    const CLocation& loc = locations[i];
    const double d = PointDistance(from, OwnPoint(loc));
    // The cutoff is inclusive. A NaN distance fails the comparison, so such a location is not
    // listed.
    if (d <= cutoff && filter.Passes(loc)) {
      rows.push_back(AddResultRow(locations, static_cast<int>(rows.size()), i, s, RowMode::Leg));
    }
    if (IsPortal(loc) && filter.m_bShowPortalExits) {
      const double e = PointDistance(ParsePoint(loc.m_szExitLat, loc.m_szExitLon), own);
      if (e <= cutoff) {
        rows.push_back(AddResultRow(locations, static_cast<int>(rows.size()), i, s, RowMode::PortalExit));
      }
    }
  }
  SortResults(rows, false);
  return outcome;
}

namespace {

bool IsListed(const CLocation& loc, Listing kind) {
  switch (kind) {
    case Listing::Towns: return IsTown(loc);
    case Listing::Outposts: return IsOutpost(loc);
    case Listing::MeetingHalls: return loc.m_szName == kMeetingHallName;
    case Listing::Lifestones: return IsLifestone(loc);
    case Listing::Portals: return IsPortal(loc);
  }
  // Reached for a value outside the enumerators; it lists nothing.
  return false;
}

}  // namespace

// Uses the same test as ListLocations but stays in catalogue order, so a position in this list is
// not a row number in that sorted table.
std::vector<LocIdx> ListedEntries(const CCatalogue& catalogue, Listing kind) {
  std::vector<LocIdx> entries;
  for (LocIdx i = 0; i < catalogue.m_nTotal; ++i) {
    if (IsListed(catalogue.m_aLocations[i], kind)) entries.push_back(i);
  }
  return entries;
}

CResultTable ListLocations(const CCatalogue& catalogue, Listing kind) {
  CResultTable table;
  for (LocIdx i = 0; i < catalogue.m_nTotal; ++i) {
    const CLocation& loc = catalogue.m_aLocations[i];
    if (!IsListed(loc, kind)) continue;
    CResultRow row;
    row.m_nIcon = IconIndex(loc);
    // This number is the row's place before sorting and is not updated by the sort; m_nEntry is
    // what leads back to the record.
    row.m_nItem = static_cast<int>(table.m_aRows.size());
    row.m_nEntry = i;
    row.m_aText[kColLocation] = DescribeLocation(loc, Form::Description);
    row.m_aText[kColRestrictions] = loc.m_szRestrictions;
    row.m_aText[kColDescription] = loc.m_szDescription;
    table.m_aRows.push_back(std::move(row));
  }
  // The distance and heading cells are left empty, as a listing has no source to measure from.
  table.m_abShown[kColDist] = false;
  table.m_abShown[kColHeading] = false;
  table.m_abShown[kColRestrictions] = false;
  SortResults(table.m_aRows, true);
  return table;
}

}  // namespace wayfind
