/*
 * Checks that parsed and formatted numbers come out the same under a comma-decimal locale as under
 * the starting one. NumberTexts joins the output of parsers, formatters, a distance query and
 * command-line listings into one string. The test builds that string before and after
 * ScopedNumericLocale switches the process-wide locale, then compares the two; the guard restores
 * the old locale when the scope ends.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

#include <unistd.h>

#include "catalogue/CText.h"
#include "cli/Cli.h"
#include "catalogue/Geometry.h"
#include "results/Queries.h"
#include "TestWorld.h"
#include "catalogue/PreparedWorld.h"
#include "output/TextForms.h"

namespace wayfind {
namespace {

// Every number the core reads or writes, gathered into one text.
std::string NumberTexts() {
  std::string out;
  out += CFormat("%.3f|", ParseCoord("12.5N", Axis::NorthSouth));
  // Reading stops at the first character that cannot continue the number, so this gives -32.5 and
  // the text -32.500.
  out += CFormat("%.3f|", CAtof("  -3.25e1xyz"));
  double cutoff = 0;
  out += CStrtodWhole("2.5", cutoff) ? CFormat("%.2f|", cutoff) : "rejected|";
  // The comma ends the number, so "0,5" reads as 0 and prints 0.0S in either locale.
  out += FormatCoord("7.89", 0, Axis::EastWest) + "|" + FormatCoord("0,5", 1, Axis::NorthSouth) + "|";
  out += FormatDist(1234.56) + "|";
  const PreparedWorld world = PreparedWorld::FromBytes(
      "h\n"
      "Riverside,TownA,10.5N,20.25E\n"
      "Lifestone,,12.5N,21.5E,,,,Well\n"
      "Gate,Riverside,1.5S,2.5W,,,,\n");
  const QueryOutcome within = Within(world.m_catalogue, PlaceChoice::Picked(0), 30.5, ShowFilter{true, true, true, true, true});
  out += PlainText(within.m_table) + PlotmarkText(within.m_table.m_aRows);
  out += world.m_catalogue.m_aLocations[1].m_szDescription + "|";
  std::ostringstream cliOut, cliErr;
  cli::RunCli({"--locations", WAYFIND_SAMPLE_WORLD, "--format", "json", "list", "lifestones"}, cliOut, cliErr);
  out += cliOut.str().substr(0, 600);
  // Counts of a thousand and more, whatever locale the streams carry.
  const std::string big =
      (std::filesystem::temp_directory_path() / ("wayfind-locale-" + std::to_string(::getpid()) + ".csv")).string();
  {
    // The enclosing block closes the stream, so all 1200 rows are written out before RunCli reads
    // the file.
    std::ofstream file(big, std::ios::binary);
    file << "h\n";
    for (int i = 0; i < 1200; ++i) file << "Lifestone,,1.5N,2.5E\n";
  }
  for (const char* format : {"json", "summary"}) {
    std::ostringstream bigOut, bigErr;
    cli::RunCli({"--locations", big, "--format", format, "list", "lifestones"}, bigOut, bigErr);
    out += bigOut.str().substr(0, 40) + "|";
  }
  std::filesystem::remove(big);
  return out;
}

// Sets LC_NUMERIC (and the global C++ locale) for one scope.
class ScopedNumericLocale {
 public:
  // The old name is copied into a string because a later setlocale call may overwrite the buffer
  // it came from.
  explicit ScopedNumericLocale(const char* name)
      : m_old(std::setlocale(LC_NUMERIC, nullptr)), m_oldCpp(std::locale()) {
    m_ok = std::setlocale(LC_NUMERIC, name) != nullptr;
    if (m_ok) {
      try {
        // Streams built after this carry the new locale, which is why NumberTexts makes its own on
        // each call. An unknown name throws; Ok() still reports the C locale's result.
        std::locale::global(std::locale(name));
      } catch (const std::runtime_error&) {
      }
    }
  }
  ~ScopedNumericLocale() {
    std::setlocale(LC_NUMERIC, m_old.c_str());
    std::locale::global(m_oldCpp);
  }
  bool Ok() const { return m_ok; }

 private:
  std::string m_old;
  std::locale m_oldCpp;
  bool m_ok = false;
};

TEST(Locale, GermanNumericLocaleGivesTheSameTexts) {
  const std::string inC = NumberTexts();
  ASSERT_NE(inC.find("12.500|-32.500|2.50|7.9E|0.0S|1234.6|"), std::string::npos) << inC;
  ASSERT_NE(inC.find("{\"total\": 1200,"), std::string::npos) << inC;
  ASSERT_NE(inC.find("1200 rows"), std::string::npos) << inC;
  const ScopedNumericLocale german("de_DE.UTF-8");
  if (!german.Ok()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/setup.sh adds it)";
  ASSERT_EQ(CFormat("%s", std::setlocale(LC_NUMERIC, nullptr)), "de_DE.UTF-8");
  char decimalPoint[8];
  std::snprintf(decimalPoint, sizeof decimalPoint, "%.1f", 0.5);
  ASSERT_STREQ(decimalPoint, "0,5");  // the locale is really in force
  EXPECT_EQ(NumberTexts(), inC);
}

}  // namespace
}  // namespace wayfind
