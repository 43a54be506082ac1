/*
 * Turns a route's stops into table rows through AddResultRow and formats the caller's totals,
 * which are not checked against the legs.
 */
#include "results/RouteDisplay.h"

#include "catalogue/CText.h"

namespace wayfind {

RouteDisplay ShowRoute(const CLocationView& locations, std::span<const LocIdx> stops,
                       double routeDistance, double origDistance) {
  RouteDisplay display;
  display.m_szOrigDistance = FormatDist(origDistance);
  display.m_szRouteDistance = FormatDist(routeDistance);
  // Subtracted before rounding, so the three texts may disagree: 10.04 and 5.06 show as 10.0, 5.1
  // and 5.0.
  display.m_szSavings = FormatDist(origDistance - routeDistance);
  auto& rows = display.m_table.m_aRows;
  rows.reserve(stops.size());
  for (std::size_t i = 0; i < stops.size(); ++i) {
    // Stop 0 has no predecessor, so it is its own reference.
    const LocIdx reference = i == 0 ? stops[0] : stops[i - 1];
    rows.push_back(AddResultRow(locations, static_cast<int>(i), stops[i], reference, RowMode::Leg));
  }
  return display;
}

}  // namespace wayfind
