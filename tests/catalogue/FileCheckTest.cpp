/*
 * Runs CheckLocations over small location files held in memory and compares its findings,
 * flattened to strings, with exact expected lists. The parameterised cases cover one kind of fault
 * each, and the later tests cover the header line, the optional notes and the byte limits at which
 * reading stops. The limits are also tried on the real loader, through a temporary file, so that
 * check and loader must agree on the number of records.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/FileCheck.h"

namespace wayfind {
namespace {

using Lines = std::vector<std::string>;  // "LINE: reason"

// One string per finding, in the order given, lets a single EXPECT_EQ compare line numbers,
// wording and order.
Lines Findings(const std::vector<CFileFinding>& findings) {
  Lines out;
  for (const CFileFinding& f : findings) out.push_back(std::to_string(f.m_nLine) + ": " + f.m_szReason);
  return out;
}

struct CheckCase {
  const char* what;
  std::string bytes;  // a header line is put in front
  // The complete list: an unexpected extra finding fails the case just as a missing one does.
  Lines findings;
};

// GoogleTest prints a failing parameter with this operator; without it the struct would be shown
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const CheckCase& c) { return os << c.what; }

class FileCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(FileCheckTest, ListsEachFindingAtItsLine) {
  EXPECT_EQ(Findings(CheckLocations("Name,Type,Lat,Lon\n" + GetParam().bytes).m_aFindings), GetParam().findings);
}

// Each fixture shows one finding; empty lines count as lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileCheckTest,
    ::testing::Values(
        CheckCase{"clean world", "Ashby,TownA,1.0N,1.0E\n\nGate,Ashby,5.0S,.5w\nLifestone,,1.5N,1.0E\n", {}},
        CheckCase{"letter of no axis", "A,TownA,12.3Q,1.0E\n", {"2: latitude '12.3Q' read as 12.3S"}},
        CheckCase{"blank after the letter", "A,TownA,1.0N,45.6E \n", {"2: longitude '45.6E ' read as 45.6W"}},
        CheckCase{"missing letter", "A,TownA,1.0N,45.6\n", {"2: longitude '45.6' read as 45.0W"}},
        CheckCase{"sign and letter", "A,TownA,-5.0S,1.0E\n", {"2: latitude '-5.0S' read as 5.0N"}},
        CheckCase{"empty coordinate", "A,TownA,,1.0E\n", {"2: latitude is empty, read as 0.0N"}},
        CheckCase{"CR of an unended last line", "A,TownA,1.0N,2.0E\r", {"2: longitude '2.0E\\x0D' read as 2.0W"}},
        CheckCase{"latitude beyond the map", "A,TownA,90.1N,1.0E\n",
                  {"2: latitude '90.1N' is beyond the map (more than 90)"}},
        CheckCase{"longitude beyond the map", "A,TownA,1.0N,180.5W\nB,TownA,90.0S,180.0E\n",
                  {"2: longitude '180.5W' is beyond the map (more than 180)"}},
        CheckCase{"not finite", "A,TownA,1e999N,1.0E\n", {"2: latitude '1e999N' is not a finite number"}},
        CheckCase{"dead-end portal", "Gate,Keep,1.0N,1.0E\nKeep,Castle,5.0N,5.0E\n",
                  {"2: the exit is empty and no town is named 'Keep': the exit is the entrance"}},
        CheckCase{"half an exit", "Ashby,TownA,5.0N,5.0E\nGate,Ashby,1.0N,1.0E,2.0N\n",
                  {"3: the exit has only its latitude: both exit coordinates are taken from the town 'Ashby' "
                   "(5.0N,5.0E)"}},
        CheckCase{"destination of no record", "Gate,Nowhere,1.0N,1.0E,2.0N,2.0E\n",
                  {"2: the destination 'Nowhere' names no location"}},
        CheckCase{"bad exit coordinate", "Gate,Keep,1.0N,1.0E,2.0X,2.0E\nKeep,Castle,2.0N,2.0E\n",
                  {"2: exit latitude '2.0X' read as 2.0S"}},
        CheckCase{"shared label", "Ashby,TownA,1.0N,1.0E\n\nashby,TownA,9.0N,9.0E\n",
                  {"4: the label 'ashby Aluvian Town' is also the label of line 2"}},
        CheckCase{"line of blanks", "Ashby,TownA,1.0N,1.0E\n  \n",
                  {"3: a line of blanks is not skipped: it becomes a location with no coordinates"}},
        CheckCase{"long line", "Ashby,TownA,1.0N,1.0E,,,," + std::string(4080, 'x') + "\n",
                  {"2: the line is 4105 bytes long (more than 4096)"}},
        CheckCase{"comma inside quotes",
                  "\"North, Gate\",TownA,1.0N,1.0E\n",
                  {"2: the name '\"North' ends at a comma inside quotes: the columns after it move right",
                   "2: latitude 'TownA' read as 0.0N", "2: longitude '1.0N' read as 1.0W",
                   "2: exit latitude '1.0E' read as 1.0S",
                   "2: the exit has only its latitude and no town is named ' Gate': the exit is the entrance",
                   "2: the destination ' Gate' names no location"}}));

TEST(FileCheck, HeaderThatReadsAsALocation) {
  const CFileCheck check = CheckLocations("Ashby,TownA,1.0N,1.0E\nBrill,TownA,2.0N,2.0E\n");
  EXPECT_EQ(Findings(check.m_aFindings),
            Lines{"1: the first line is always skipped as the header, but it reads as the location 'Ashby'"});
  // Ashby stands on the skipped first line and gives only the finding; Brill is the one record
  // counted.
  EXPECT_EQ(check.m_nRecords, 1u);
}

TEST(FileCheck, NotesNameOtherRestrictionsOfPortalsApartFromFindings) {
  const std::string bytes =
      "Name\nAshby,TownA,1.0N,1.0E,,,Guild members\nGate,Ashby,2.0N,2.0E,,,Guild members\n"
      "Arch,Ashby,3.0N,3.0E,,,Level 20+\nDoor,Ashby,4.0N,4.0E,,,None\nHatch,Ashby,5.0N,5.0E,,,1.5+\n";
  // Notes have to be asked for: the default options give none, although these bytes have two to
  // offer.
  EXPECT_EQ(Findings(CheckLocations(bytes).m_aNotes), Lines{});
  const CFileCheck check = CheckLocations(bytes, {.m_bNotes = true});
  EXPECT_EQ(Findings(check.m_aFindings), Lines{});
  EXPECT_EQ(Findings(check.m_aNotes),
            (Lines{"3: the restrictions 'Guild members' state no level range: other restrictions",
                   "6: the restrictions '1.5+' state no level range: other restrictions"}));
}

// Where the loader stops reading, the check stops too, and the loader of
// the same bytes in a file makes the records the check counts.
TEST(FileCheck, StopsWhereTheLoaderStops) {
  struct Case {
    std::size_t maxLine, maxFile;
    std::string finding;
    std::size_t records;
  };
  const std::string bytes = "Name\nAshby,TownA,1.0N,1.0E\nGate,Nowhere,1.0N,1.0E,2.0N,2.0E,,far\nBrill,TownA,2.0Q,2.0E\n\n";
  const Case cases[] = {
      {30, 1000, "3: the line is longer than 30 bytes: reading stops here, this line and the 2 lines after it are dropped", 1},
      {1000, 80, "4: the file is longer than 80 bytes: reading stops here, this line and the 1 line after it are dropped", 2},
  };
  const std::string path = (std::filesystem::temp_directory_path() / "wayfind-check-stop.csv").string();
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // loader opens the file. Binary mode keeps the byte count equal to that of the string.
  std::ofstream(path, std::ios::binary) << bytes;
  for (const Case& c : cases) {
    FileCheckOptions options;
    options.m_limits.m_nMaxLineBytes = c.maxLine;
    options.m_limits.m_nMaxFileBytes = c.maxFile;
    const CFileCheck check = CheckLocations(bytes, options);
    const Lines expected = c.records == 1 ? Lines{c.finding}
                                          : Lines{"3: the destination 'Nowhere' names no location", c.finding};
    EXPECT_EQ(Findings(check.m_aFindings), expected);
    CCatalogue loaded;
    // The loader reports a limit as a read error but keeps the records it read before it.
    EXPECT_TRUE(loaded.LoadLocations(path, options.m_limits).m_bReadError);
    EXPECT_EQ(check.m_nRecords, c.records);
    EXPECT_EQ(loaded.m_nTotal, c.records);
  }
  std::filesystem::remove(path);
}

TEST(FileCheck, SampleWorldIsClean) {
  std::string bytes, error;
  // An assertion, because the checks below mean nothing without the file's bytes.
  ASSERT_TRUE(ReadFileBytes(WAYFIND_SAMPLE_WORLD, bytes, error)) << error;
  const CFileCheck check = CheckLocations(bytes);
  EXPECT_EQ(Findings(check.m_aFindings), Lines{});
  // Keeps a nearly empty file from passing merely because it has nothing to find.
  EXPECT_GT(check.m_nRecords, 400u);
}

}  // namespace
}  // namespace wayfind
