#pragma once
//! The text forms in which results leave the program: the plain form (Copy
//! to Clipboard and Print) and the map-viewer form. (The decoding of record
//! bytes for display is catalogue/DisplayText.h, included here for the
//! callers that show rows.)
//!
//! Plain form, per row: "%5.1f : " of the "Dist" number while that column
//! is shown, "%3s : " of the heading while shown, the location text, "\r\n".
//! Map-viewer form: the header line, then per row "%05.1f : ", the location
//! text and "\r\n" (column widths are not consulted).

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/DisplayText.h"
#include "results/ResultRows.h"

namespace wayfind {

inline constexpr std::string_view kPlotmarkHeader = "WAYFINDINFOFORPLOTMARK\r\n";

std::string PlainText(const std::vector<CResultRow>& rows, bool distShown, bool headingShown,
                      std::string_view lineEnd = "\r\n");
inline std::string PlainText(const CResultTable& table, std::string_view lineEnd = "\r\n") {
  return PlainText(table.m_aRows, table.DistShown(), table.HeadingShown(), lineEnd);
}

std::string PlotmarkText(const std::vector<CResultRow>& rows);

}  // namespace wayfind
