/*
 * Turns result rows into text, one line per row: both functions append a formatted distance and
 * the recorded location text to one growing string.
 */
#include "output/TextForms.h"

#include "catalogue/CText.h"

namespace wayfind {

std::string PlainText(const std::vector<CResultRow>& rows, bool distShown, bool headingShown,
                      std::string_view lineEnd) {
  std::string text;
  for (const CResultRow& row : rows) {
    if (distShown) text += CFormat("%5.1f : ", CAtof(row.m_aText[kColDist]));
    if (headingShown) text += CFormat("%3s : ", row.m_aText[kColHeading].c_str());
    text += row.m_aText[kColLocation];
    text += lineEnd;
  }
  return text;
}

std::string PlotmarkText(const std::vector<CResultRow>& rows) {
  std::string text(kPlotmarkHeader);
  for (const CResultRow& row : rows) {
    // Pads with zeros where PlainText pads with blanks: 18.7 becomes "018.7" here, " 18.7" there.
    text += CFormat("%05.1f : ", CAtof(row.m_aText[kColDist]));
    text += row.m_aText[kColLocation];
    text += "\r\n";
  }
  return text;
}

}  // namespace wayfind
