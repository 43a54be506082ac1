/*
 * Fills the text cells of result rows and puts the rows in order. AddResultRow works out distance
 * and heading for one of two modes and leaves the filling to MakeRow. The distance is stored in
 * the row as text, and sorting parses that text again, so the order agrees with what the cell says
 * and depends on FormatDist writing something CAtof can read. Rows with equal keys keep the order
 * in which they were added.
 */
#include "results/ResultRows.h"

#include <algorithm>
#include <cmath>

#include "catalogue/CText.h"
#include "catalogue/Geometry.h"
#include "catalogue/Labels.h"

namespace wayfind {
namespace {

CResultRow MakeRow(const CLocation& loc, LocIdx entry, int row, std::string dist,
                   std::string heading, bool exitPrefix) {
  CResultRow result;
  result.m_nEntry = entry;
  result.m_bExitRow = exitPrefix;
  result.m_nIcon = IconIndex(loc);
  result.m_nItem = row;
  result.m_aText[kColDist] = std::move(dist);
  result.m_aText[kColHeading] = std::move(heading);
  result.m_aText[kColLocation] = DescribeLocation(loc, Form::Description, exitPrefix);
  result.m_aText[kColRestrictions] = loc.m_szRestrictions;
  result.m_aText[kColDescription] = loc.m_szDescription;
  return result;
}

}  // namespace

CResultRow AddResultRow(const CLocationView& locations, int row, LocIdx entry, LocIdx reference,
                        RowMode mode) {
  const CLocation& loc = locations[entry];
  const CLocation& ref = locations[reference];
  if (mode == RowMode::Leg) {
    if (entry == reference) return MakeRow(loc, entry, row, FormatDist(0.0), "", false);
    // A portal as reference is left through its exit, so distance and heading must both be given
    // the same flag.
    const bool fromExit = IsPortal(ref);
    const double distance = Distance(ref, loc, fromExit);
    std::string heading;
    // The heading stays empty for a distance of zero, where there is no direction, and for NaN,
    // which also fails this test.
    if (distance > 0) heading = std::string(Heading(ref, loc, fromExit));
    return MakeRow(loc, entry, row, FormatDist(distance), std::move(heading), false);
  }
  // The roles are swapped compared with a leg: the distance is measured from the listed portal, on
  // its exit side, to the reference.
  const double distance = Distance(loc, ref, IsPortal(loc));
  std::string heading;
  if (distance > 0) {
    // The direction runs from the reference's departure point to the exit.
    const MapPoint from = DeparturePoint(ref);
    const MapPoint exit = ParsePoint(loc.m_szExitLat, loc.m_szExitLon);
    // Longitude difference comes first, then latitude. From latitude 10, longitude 20 to an exit
    // at 12, 20 the arguments are 0 and 2.
    heading = std::string(CompassWord(exit.lon - from.lon, exit.lat - from.lat));
  }
  return MakeRow(loc, entry, row, FormatDist(distance), std::move(heading), true);
}

double DistanceKey(const CResultRow& row) { return CAtof(row.m_aText[kColDist]); }

int CompareByDistance(const CResultRow& a, const CResultRow& b) {
  const double ka = DistanceKey(a), kb = DistanceKey(b);
  const bool nanA = std::isnan(ka), nanB = std::isnan(kb);
  // Rows without a usable number go last and count as equal among themselves.
  if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? 1 : -1);
  if (ka < kb) return -1;
  if (ka > kb) return 1;
  return 0;
}

int CompareByDescription(const CResultRow& a, const CResultRow& b) {
  // The key is the location cell, not the description column. The comparison is by character
  // value, so "Zoo" comes before "apple".
  const int order = a.m_aText[kColLocation].compare(b.m_aText[kColLocation]);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The distance branch repeats the order of CompareByDistance on parsed keys; a change to one has
// to be made in the other.
void SortResults(std::vector<CResultRow>& rows, bool byDescription) {
  if (byDescription) {
    std::stable_sort(rows.begin(), rows.end(), [](const CResultRow& a, const CResultRow& b) {
      return CompareByDescription(a, b) < 0;
    });
  } else {
    // Keys are parsed once per row, not once per comparison.
    std::vector<std::pair<double, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) keys.emplace_back(DistanceKey(rows[i]), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
      const bool nanA = std::isnan(a.first), nanB = std::isnan(b.first);
      // Plain `<` is false both ways for NaN, which would make it equal to every number and break
      // the consistent ordering that the sort requires.
      if (nanA || nanB) return !nanA && nanB;
      return a.first < b.first;
    });
    std::vector<CResultRow> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in the keys, so no row is moved from twice.
    for (const auto& key : keys) sorted.push_back(std::move(rows[key.second]));
    rows = std::move(sorted);
  }
}

}  // namespace wayfind
