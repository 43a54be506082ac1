#pragma once
//! Coordinates and geometry of the flat world map.
//!
//! A coordinate text is a decimal number whose last byte is the direction
//! letter ("12.3N", "45.6e"). North and east are positive. One map unit per
//! unit of the number on both axes; distances are Euclidean doubles,
//! computed as sqrt(dlat*dlat + dlon*dlon) with no fused multiply-add, so
//! exact ties and cutoffs agree to the last bit wherever they are computed.
//! Angles are degrees counterclockwise from east.

#include <string>
#include <string_view>

#include "catalogue/CLocation.h"

namespace wayfind {

enum class Axis { NorthSouth, EastWest };

//! A parsed point. Named axes, so a swapped pair fails to compile.
struct MapPoint {
  double lat = 0.0;  //!< north/south value, north positive
  double lon = 0.0;  //!< east/west value, east positive
};

double ParseCoord(std::string_view text, Axis axis);
MapPoint ParsePoint(std::string_view lat, std::string_view lon);

//! The one distance formula: latitude term first, then longitude.
inline double PointDistance(MapPoint a, MapPoint b);

double CoordDistance(std::string_view latA, std::string_view lonA, std::string_view latB,
                     std::string_view lonB);

//! From `a` (its exit when `fromExit`) to `b`'s own coordinates.
double Distance(const CLocation& a, const CLocation& b, bool fromExit);

//! Value of `second` minus value of `first` on `axis`.
double CoordDelta(std::string_view first, std::string_view second, Axis axis);

//! The 16-point compass word of an east/west and a north/south difference.
std::string_view CompassWord(double dx, double dy);

//! Direction in which `to` lies seen from `from` (its exit when `fromExit`).
std::string_view Heading(const CLocation& from, const CLocation& to, bool fromExit);

//! "%2.1f%c" of the typed number text and the chosen direction letter
//! (choice 0: "N" or "E"; any other: "S" or "W").
std::string FormatCoord(std::string_view numberText, int choice, Axis axis);

//! Where a traveller stands after using `loc`: its exit when it is a portal.
MapPoint DeparturePoint(const CLocation& loc);
MapPoint OwnPoint(const CLocation& loc);

inline double PointDistance(MapPoint a, MapPoint b) {
  const double dlat = a.lat - b.lat;
  const double dlon = a.lon - b.lon;
  const double lat2 = dlat * dlat;
  const double lon2 = dlon * dlon;
  return __builtin_sqrt(lat2 + lon2);
}

}  // namespace wayfind
