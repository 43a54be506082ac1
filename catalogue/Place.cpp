/*
 * Builds a location from typed name and coordinates; an unset direction counts as north or east,
 * and other fields keep their defaults.
 */
#include "catalogue/Place.h"

#include "catalogue/Geometry.h"

namespace wayfind {

CLocation MakeTypedLocation(std::string_view name, const PlaceChoice& choice) {
  CLocation loc;
  loc.m_szName = std::string(name);
  loc.m_szLat = FormatCoord(choice.m_szLat, choice.m_nLatDir.value_or(0), Axis::NorthSouth);
  loc.m_szLon = FormatCoord(choice.m_szLon, choice.m_nLonDir.value_or(0), Axis::EastWest);
  return loc;
}

}  // namespace wayfind
