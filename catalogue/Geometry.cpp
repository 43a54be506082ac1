/*
 * Turns coordinate texts into signed numbers and derives distances, compass words and display
 * texts from them. Distances and headings both read their texts through ParseCoord, so they agree
 * on what a text means. No function keeps state or reports an error.
 */
#include "catalogue/Geometry.h"

#include <cctype>
#include <cmath>

#include "catalogue/CText.h"

namespace wayfind {

// The text must end in its letter: the last byte is cut off before the number is read, and a
// letter other than the axis's positive one means negative, so "12.3s" gives -12.3.
double ParseCoord(std::string_view text, Axis axis) {
  if (text.empty()) return 0.0;
  // std::toupper is undefined for negative values, which a plain char above 0x7F can have.
  const auto last = static_cast<unsigned char>(text.back());
  const int letter = std::toupper(last);
  const int positive = axis == Axis::NorthSouth ? 'N' : 'E';
  const double sign = letter == positive ? 1.0 : -1.0;
  return CAtof(text.substr(0, text.size() - 1)) * sign;
}

MapPoint ParsePoint(std::string_view lat, std::string_view lon) {
  return MapPoint{ParseCoord(lat, Axis::NorthSouth), ParseCoord(lon, Axis::EastWest)};
}

double CoordDistance(std::string_view latA, std::string_view lonA, std::string_view latB,
                     std::string_view lonB) {
  return PointDistance(ParsePoint(latA, lonA), ParsePoint(latB, lonB));
}

double Distance(const CLocation& a, const CLocation& b, bool fromExit) {
  const MapPoint from = fromExit ? ParsePoint(a.m_szExitLat, a.m_szExitLon) : OwnPoint(a);
  return PointDistance(from, OwnPoint(b));
}

double CoordDelta(std::string_view first, std::string_view second, Axis axis) {
  return ParseCoord(second, axis) - ParseCoord(first, axis);
}

std::string_view CompassWord(double dx, double dy) {
  static constexpr std::string_view kWords[] = {"E",  "ENE", "NE", "NNE", "N",  "NNW",
                                                "NW", "WNW", "W",  "WSW", "SW", "SSW",
                                                "S",  "SSE", "SE", "ESE", "E"};
  // Absolute values fold the angle into 0 to 90 degrees and the signs unfold it below: dx -1, dy 1
  // gives 45, then 135, which is "NW". Two zero differences give 0, "E".
  const double theta = std::atan2(std::fabs(dy), std::fabs(dx)) * 57.29577951308232;
  double angle;
  if (dx >= 0 && dy >= 0) {
    angle = theta;
  } else if (dx < 0 && dy >= 0) {
    angle = 180 - theta;
  } else if (dx < 0 && dy < 0) {
    angle = 180 + theta;
  } else {
    angle = 360 - theta;
  }
  // Sector k covers (11.25 + 22.5 (k-1), 11.25 + 22.5 k]; the first also
  // holds 0. A boundary angle belongs to the sector below it.
  for (int k = 0; k < 16; ++k) {
    if (angle <= 11.25 + 22.5 * k) return kWords[k];
  }
  // Reached above 348.75 degrees, where the circle closes on east again, and for a NaN angle,
  // which fails every comparison.
  return kWords[16];
}

std::string_view Heading(const CLocation& from, const CLocation& to, bool fromExit) {
  const std::string& fromLat = fromExit ? from.m_szExitLat : from.m_szLat;
  const std::string& fromLon = fromExit ? from.m_szExitLon : from.m_szLon;
  const double dx = CoordDelta(fromLon, to.m_szLon, Axis::EastWest);
  const double dy = CoordDelta(fromLat, to.m_szLat, Axis::NorthSouth);
  return CompassWord(dx, dy);
}

std::string FormatCoord(std::string_view numberText, int choice, Axis axis) {
  char letter;
  if (axis == Axis::NorthSouth) {
    letter = choice != 0 ? 'S' : 'N';
  } else {
    letter = choice != 0 ? 'W' : 'E';
  }
  // One decimal is kept, so "12.34" with choice 0 on the north/south axis becomes "12.3N", a form
  // ParseCoord reads back.
  return CFormat("%2.1f%c", CAtof(numberText), letter);
}

MapPoint DeparturePoint(const CLocation& loc) {
  return IsPortal(loc) ? ParsePoint(loc.m_szExitLat, loc.m_szExitLon) : OwnPoint(loc);
}

MapPoint OwnPoint(const CLocation& loc) { return ParsePoint(loc.m_szLat, loc.m_szLon); }

}  // namespace wayfind
