#pragma once
//! One found route shown leg by leg, with the three distance texts.
//!
//! Row i is stop i measured from stop i-1's departure point (the first row
//! is the source itself: 0.0 and no heading), so "Dist" is each leg's
//! length, not a running total.

#include <span>
#include <string>

#include "catalogue/Catalogue.h"
#include "results/ResultRows.h"

namespace wayfind {

struct RouteDisplay {
  CResultTable m_table;
  std::string m_szOrigDistance;   //!< "%2.1f" of the direct distance
  std::string m_szRouteDistance;  //!< "%2.1f" of the route's total
  std::string m_szSavings;        //!< "%2.1f" of direct minus total
};

RouteDisplay ShowRoute(const CLocationView& locations, std::span<const LocIdx> stops,
                       double routeDistance, double origDistance);

}  // namespace wayfind
