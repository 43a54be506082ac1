#pragma once
// Small helpers shared by the core tests: loading a fixture from a raw
// string and short renderings of records and rows that print well in a
// failed comparison.

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Catalogue.h"
#include "results/ResultRows.h"

namespace wayfind::test {

inline CCatalogue LoadOnly(std::string_view csv) {
  CCatalogue catalogue;
  catalogue.LoadLocationsFromBytes(csv);
  return catalogue;
}

//! The eight file fields joined with "|".
inline std::string Fields(const CLocation& loc) {
  return loc.m_szName + "|" + loc.m_szType + "|" + loc.m_szLat + "|" + loc.m_szLon + "|" +
         loc.m_szExitLat + "|" + loc.m_szExitLon + "|" + loc.m_szRestrictions + "|" +
         loc.m_szDescription;
}

inline std::vector<std::string> AllFields(const CCatalogue& catalogue) {
  std::vector<std::string> out;
  for (const CLocation& loc : catalogue.m_aLocations) out.push_back(Fields(loc));
  return out;
}

//! "Dist|Heading|Location/Coordinates" of each row.
inline std::vector<std::string> RowTexts(const std::vector<CResultRow>& rows) {
  std::vector<std::string> out;
  for (const CResultRow& row : rows) {
    out.push_back(row.m_aText[kColDist] + "|" + row.m_aText[kColHeading] + "|" +
                  row.m_aText[kColLocation]);
  }
  return out;
}

inline CResultRow RowWith(std::string dist, std::string location) {
  CResultRow row;
  row.m_aText[kColDist] = std::move(dist);
  row.m_aText[kColLocation] = std::move(location);
  return row;
}

}  // namespace wayfind::test
