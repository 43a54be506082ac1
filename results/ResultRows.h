#pragma once
//! The rows of the result list and the two sort orders.
//!
//! Every answer (a route leg by leg, Nearby, Within, a listing) is a table
//! of rows with six column texts: 0 the icon column (always empty), 1 "Dist"
//! ("%2.1f" or empty), 2 "Heading" (a compass word or empty),
//! 3 "Location/Coordinates", 4 "Restrictions", 5 "Description". A row also
//! carries its icon (0..15) and its item value (its position when made).

#include <array>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"

namespace wayfind {

enum Column : int {
  kColIcon = 0,
  kColDist = 1,
  kColHeading = 2,
  kColLocation = 3,
  kColRestrictions = 4,
  kColDescription = 5,
  kColumnCount = 6
};

//! Header texts of the six columns.
inline constexpr std::array<const char*, kColumnCount> kColumnHeaders = {
    "", "Dist", "Heading", "Location/Coordinates", "Restrictions", "Description"};

struct CResultRow {
  int m_nIcon = 0;
  int m_nItem = 0;
  std::array<std::string, kColumnCount> m_aText;
  LocIdx m_nEntry = kNoLocation;  //!< the catalogue entry the row shows
  bool m_bExitRow = false;        //!< the row stands for the entry's portal exit
};

//! A filled result list: its rows and which columns are shown. Listings
//! hide "Dist", "Heading" and "Restrictions"; everything else shows all six.
struct CResultTable {
  std::vector<CResultRow> m_aRows;
  std::array<bool, kColumnCount> m_abShown = {true, true, true, true, true, true};

  bool DistShown() const { return m_abShown[kColDist]; }
  bool HeadingShown() const { return m_abShown[kColHeading]; }
};

enum class RowMode { Leg, PortalExit };

//! One row for `entry` measured against `reference`. Leg mode: from the
//! reference's departure point to the entry's own coordinates. Portal-exit
//! mode (portals only): between the entry's exit and the reference's own
//! coordinates, described with "Exit for ".
CResultRow AddResultRow(const CLocationView& locations, int row, LocIdx entry, LocIdx reference,
                        RowMode mode);

//! Numeric key of a "Dist" text: its leading decimal number, 0 when none.
double DistanceKey(const CResultRow& row);

//! Ascending numeric "Dist"; a NaN key sorts after every number.
int CompareByDistance(const CResultRow& a, const CResultRow& b);
//! Ascending "Location/Coordinates", byte by byte as unsigned characters.
int CompareByDescription(const CResultRow& a, const CResultRow& b);

//! Sorts the rows; rows with equal keys keep their order.
void SortResults(std::vector<CResultRow>& rows, bool byDescription);

}  // namespace wayfind
