// The `nearest` command and `routes --via` of wayfind-cli, run in process.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "catalogue/Place.h"
#include "cli/Cli.h"
#include "SearchTestSupport.h"

namespace wayfind::cli {
namespace {

struct CliCase {
  // The text "home" selects the home world; any other text selects the gates world.
  const char* m_szFile;
  std::vector<std::string> m_aArgs;
  int m_nExit;
  // This and the error part are searched for, not compared whole. An empty text is found at
  // position 0 of any output, so a case that leaves a part empty checks nothing about that stream.
  std::string m_szOut;  //!< a part of the output
  std::string m_szErrPart;
};

std::string WorldFile(const char* name, const char* csv) {
  const std::string p = ::testing::TempDir() + name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the path is handed to the command. Binary mode keeps the line ends as the text has them.
  std::ofstream(p, std::ios::binary) << csv;
  return p;
}

class NearestCommand : public ::testing::TestWithParam<CliCase> {};

TEST_P(NearestCommand, FollowsTheContract) {
  const CliCase& c = GetParam();
  const bool home = std::string(c.m_szFile) == "home";
  // The two worlds have their own file names, so a case on one never overwrites the file of the
  // other. The file is written anew for every case.
  const std::string file = WorldFile(home ? "wayfind_nearest_home.csv" : "wayfind_nearest_gates.csv",
                                     home ? wayfind::testing::kHome : wayfind::testing::kGates);
  std::vector<std::string> args = {"--locations", file};
  args.insert(args.end(), c.m_aArgs.begin(), c.m_aArgs.end());
  std::ostringstream out, err;
  // The three checks are independent expectations, so a wrong exit status still lets both streams
  // be checked and shown.
  EXPECT_EQ(RunCli(args, out, err), c.m_nExit) << err.str();
  EXPECT_NE(out.str().find(c.m_szOut), std::string::npos) << out.str();
  EXPECT_NE(err.str().find(c.m_szErrPart), std::string::npos) << err.str();
}

// The cases expect exit 0 for an answer, 1 for a source without its direction letter and 2 for a
// usage error. In the home world the way through the gate is 1.0 + 0.5 = 1.5 long and the direct
// way 3.0. At a jump cost of 2 the gate route costs 3.5, so the direct one leads and the summary
// says 3.0. Tests are numbered by position, so a case put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Worlds, NearestCommand,
    ::testing::Values(
        CliCase{"home", {"nearest", "--from", "#0", "--kind", "lifestones", "--count", "2"}, 0,
                "  0.0 :     : Home Aluvian Town (0.0N, 0.0E)\n"
                "  1.0 :   E : Home Gate Portal (0.0N, 1.0E) to Far Field (40.0N, 0.0E)\n"
                "  0.5 :   N : Far Field Lifestone (40.5N, 0.0E)\n",
                ""},
        CliCase{"home", {"--format", "summary", "nearest", "--from", "#0", "--kind", "lifestones"}, 0,
                "3 routes, nearest 1.5\n", ""},
        // Ordered by cost, which the summary names.
        CliCase{"home", {"--format", "summary", "nearest", "--from", "#0", "--kind", "lifestones", "--jump-cost", "2"}, 0,
                "3 routes, nearest 3.0\n", ""},
        // The direct distance is the shown route's.
        CliCase{"home", {"--format", "json", "nearest", "--from", "#0", "--kind", "lifestones", "--route", "2"}, 0,
                "\"direct\": 3, \"shown\": {\"number\": 2, \"orig\": \"3.0\", \"route\": \"3.0\", \"savings\": \"0.0\"}", ""},
        CliCase{"home", {"--format", "json", "nearest", "--from", "#0", "--kind", "portals", "--level", "10"}, 0,
                "\"routes\": [{\"distance\": 2, \"stops\": [0, 6]}], \"direct\": 2, \"left_out\": 1,", ""},
        CliCase{"home", {"nearest", "--from", "1.0,2.0E", "--kind", "towns"}, 1, "",
                kSourceDirectionsMessage},
        CliCase{"home", {"nearest", "--from", "#0", "--kind", "caves"}, 2, "",
                "--kind needs one of towns, outposts, halls, lifestones, portals"},
        CliCase{"home", {"nearest", "--from", "#0"}, 2, "", "nearest needs --kind"},
        CliCase{"home", {"nearest", "--from", "#0", "--kind", "towns", "--count", "0"}, 2, "",
                "--count needs a whole number 1 or more"},
        CliCase{"home", {"nearest", "--from", "#0", "--kind", "towns", "--via", "#1"}, 2, "",
                "--via is not an option of nearest"},
        // Through Gate Two: 4 to it, 4 from its exit; the direct distance is 10.
        CliCase{"gates", {"routes", "--from", "#0", "--to", "#1", "--via", "#3"}, 0,
                "  0.0 :     : Source Town Aluvian Town (0.0N, 0.0E)\n"
                "  4.0 :   N : Gate Two Portal (4.0N, 0.0E) to Far2 (4.0N, 10.0E)\n"
                "  4.0 :   S : Dest Town Gharu'ndim Town (0.0N, 10.0E)\n",
                ""},
        CliCase{"gates", {"--format", "json", "routes", "--from", "#0", "--to", "#1", "--via", "#3", "--via", "#3"}, 0,
                "\"routes\": [{\"distance\": 8, \"stops\": [0, 3, 1]}], \"direct\": 10, \"shown\": {\"number\": 1, "
                "\"orig\": \"10.0\", \"route\": \"8.0\", \"savings\": \"2.0\"}",
                ""}));

}  // namespace
}  // namespace wayfind::cli
