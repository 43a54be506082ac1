#include <gtest/gtest.h>

#include "TestWorld.h"
#include "output/TextForms.h"

namespace wayfind {
namespace {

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
  EXPECT_EQ(PlainText(rows, true, true),
            "  0.0 :     : Start (1.0N, 1.0E)\r\n"
            " 12.3 :   N : Gate\r\n"
            "123456.7 : WSW : Far\r\n"
            "  0.0 :   E : No dist\r\n"
            "  0.2 :  NE : Rounded\r\n"
            "  nan :     : Odd\r\n");
  // Hidden columns leave their parts out; the CLI asks for "\n".
  EXPECT_EQ(PlainText(rows, false, false, "\n"), "Start (1.0N, 1.0E)\nGate\nFar\nNo dist\nRounded\nOdd\n");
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
  EXPECT_EQ(PlotmarkText(rows),
            "WAYFINDINFOFORPLOTMARK\r\n"
            "012.3 : Gate\r\n"
            "000.0 : Start\r\n"
            "123456.7 : Far\r\n"
            "-01.5 : Below\r\n"
            "  nan : Odd\r\n");
  EXPECT_EQ(PlotmarkText({}), "WAYFINDINFOFORPLOTMARK\r\n");
}

struct DecodeCase {
  const char* what;
  std::string bytes;
  std::string utf8;
};

TEST(TextForms, DecodeForDisplay) {
  using namespace std::string_literals;
  const DecodeCase cases[] = {
      {"ASCII", "Plain text", "Plain text"},
      {"valid UTF-8 stays", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"NUL stays", "a\0b"s, "a\0b"s},
      {"Windows-1252 letters", "Caf\xE9 \xFF", "Caf\xC3\xA9 \xC3\xBF"},
      {"Windows-1252 punctuation", "\x80\x85\x93\x94\x99\x9F", "\xE2\x82\xAC\xE2\x80\xA6\xE2\x80\x9C\xE2\x80\x9D\xE2\x84\xA2\xC5\xB8"},
      {"five unassigned bytes", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"one bad byte decodes the whole text", "\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
      {"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"truncated sequence", "\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeForDisplay(c.bytes), c.utf8) << c.what;
}

}  // namespace
}  // namespace wayfind
