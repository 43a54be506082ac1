#pragma once
// Result rows made by hand for the output tests.

#include <string>

#include "results/ResultRows.h"

namespace wayfind {

// A row with the three texts that reach the clipboard and the printer; the
// other two columns hold text that must never show up there.
inline CResultRow Row(const std::string& dist, const std::string& heading, const std::string& location) {
  CResultRow row;
  row.m_aText[kColDist] = dist;
  row.m_aText[kColHeading] = heading;
  row.m_aText[kColLocation] = location;
  row.m_aText[kColRestrictions] = "never copied";
  row.m_aText[kColDescription] = "never copied";
  return row;
}

}  // namespace wayfind
