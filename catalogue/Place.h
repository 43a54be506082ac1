#pragma once
//! A source or destination as the user chose it: a picked catalogue entry,
//! or typed number texts with a direction choice for each axis.

#include <optional>
#include <string>

#include "catalogue/CLocation.h"

namespace wayfind {

//! Shown when a typed source or destination lacks a direction choice.
inline constexpr const char* kSourceDirectionsMessage =
    "You must set the source coordinate directions to continue.";
inline constexpr const char* kDestDirectionsMessage =
    "You must set the destination coordinate directions to continue.";

struct PlaceChoice {
  LocIdx m_nPicked = kNoLocation;  //!< the picked entry; kNoLocation: typed
  std::string m_szLat;             //!< typed north/south number text
  std::string m_szLon;             //!< typed east/west number text
  std::optional<int> m_nLatDir;    //!< 0 "N", 1 "S", or none chosen
  std::optional<int> m_nLonDir;    //!< 0 "E", 1 "W", or none chosen

  bool IsTyped() const { return m_nPicked == kNoLocation; }
  bool HasDirections() const { return m_nLatDir.has_value() && m_nLonDir.has_value(); }
  static PlaceChoice Picked(LocIdx index) {
    PlaceChoice c;
    c.m_nPicked = index;
    return c;
  }
};

//! The run-time entry for typed coordinates ("Source Coordinates" or
//! "Destination Coordinates"): name and the two formatted coordinates.
//! Needs both directions.
CLocation MakeTypedLocation(std::string_view name, const PlaceChoice& choice);

}  // namespace wayfind
