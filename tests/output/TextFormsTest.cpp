/*
 * Compares the text forms of result rows with exact strings, so column widths, rounding, padding
 * and line ends are all fixed here. Rows built by a small helper go either straight to the plain
 * and plotmark writers or, inside a table, through the window and command-line writers, where the
 * table's shown-column flags decide which parts appear. The window's text comes out as UTF-8,
 * while the command line keeps the recorded bytes.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "output/Render.h"
#include "output/TextForms.h"

namespace wayfind {
namespace {

// Fills the two columns that the text forms leave out with a marker, so a form that copied them
// would fail the exact comparisons.
CResultRow Row(std::string dist, std::string heading, std::string location) {
  CResultRow row = test::RowWith(std::move(dist), std::move(location));
  row.m_aText[kColHeading] = std::move(heading);
  row.m_aText[kColRestrictions] = "never copied";
  row.m_aText[kColDescription] = "never copied";
  return row;
}

TEST(TextForms, PlainForm) {
  const std::vector<CResultRow> rows = {Row("0.0", "", "Start (1.0N, 1.0E)"), Row("12.3", "N", "Gate"),
                                        Row("123456.7", "WSW", "Far"), Row("", "E", "No dist"),
                                        Row("0.25", "NE", "Rounded"), Row("nan", "", "Odd")};
  // Distances are right-aligned to five characters with one decimal, headings to three; a longer
  // number widens its line instead of being cut. An empty distance counts as 0.0, and 0.25, an
  // exact tie in binary, becomes 0.2.
  EXPECT_EQ(PlainText(rows, true, true),
            "  0.0 :     : Start (1.0N, 1.0E)\r\n"
            " 12.3 :   N : Gate\r\n"
            "123456.7 : WSW : Far\r\n"
            "  0.0 :   E : No dist\r\n"
            "  0.2 :  NE : Rounded\r\n"
            "  nan :     : Odd\r\n");
  // Hidden columns leave their parts out; the CLI asks for "\n".
  EXPECT_EQ(PlainText(rows, false, false, "\n"), "Start (1.0N, 1.0E)\nGate\nFar\nNo dist\nRounded\nOdd\n");
  // The first line is 28 characters long: 5 for the distance, 3 for the separator, 18 for the
  // location and 2 for the line end.
  EXPECT_EQ(PlainText(rows, true, false).substr(0, 28), "  0.0 : Start (1.0N, 1.0E)\r\n");
  EXPECT_EQ(PlainText({}, true, true), "");
}

TEST(TextForms, PlainFormOfATableFollowsItsShownColumns) {
  CResultTable table;
  table.m_aRows = {Row("3.0", "S", "Here")};
  EXPECT_EQ(PlainText(table), "  3.0 :   S : Here\r\n");
  table.m_abShown[kColDist] = false;
  table.m_abShown[kColHeading] = false;
  EXPECT_EQ(PlainText(table), "Here\r\n");
}

TEST(TextForms, PlotmarkForm) {
  const std::vector<CResultRow> rows = {Row("12.3", "N", "Gate"), Row("", "", "Start"),
                                        Row("123456.7", "W", "Far"), Row("-1.5", "S", "Below"),
                                        Row("nan", "", "Odd")};
  // Here the padding is zeros and the minus sign takes one of the five places, so -1.5 gives
  // "-01.5"; "nan" is still padded with spaces.
  EXPECT_EQ(PlotmarkText(rows),
            "WAYFINDINFOFORPLOTMARK\r\n"
            "012.3 : Gate\r\n"
            "000.0 : Start\r\n"
            "123456.7 : Far\r\n"
            "-01.5 : Below\r\n"
            "  nan : Odd\r\n");
  EXPECT_EQ(PlotmarkText({}), "WAYFINDINFOFORPLOTMARK\r\n");
}

// The window's copy, print and map-link text: the cells as the list shows
// them (Windows-1252 "\xE9" decoded), "\r\n" line ends, hidden columns out.
TEST(TextForms, WindowTextIsWhatTheListShows) {
  CResultTable table;
  table.m_aRows = {Row("1.5", "NE", "Caf\xE9"), Row("12.0", "S", "Gate")};
  EXPECT_EQ(WindowText(table, OutputForm::Text), "  1.5 :  NE : Caf\xC3\xA9\r\n 12.0 :   S : Gate\r\n");
  EXPECT_EQ(WindowText(table, OutputForm::Plotmark),
            "WAYFINDINFOFORPLOTMARK\r\n001.5 : Caf\xC3\xA9\r\n012.0 : Gate\r\n");
  table.m_abShown[kColDist] = false;
  EXPECT_EQ(WindowText(table, OutputForm::Text), " NE : Caf\xC3\xA9\r\n  S : Gate\r\n");
  // The command line writes the same rows as recorded, with "\n".
  EXPECT_EQ(Render(OutputForm::Text, Answer{.m_pTable = &table}), " NE : Caf\xE9\n  S : Gate\n");
}

}  // namespace
}  // namespace wayfind
