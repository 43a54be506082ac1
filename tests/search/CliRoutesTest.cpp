// The `routes` command of wayfind-cli, run in process on a small world.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/Cli.h"
#include "results/Queries.h"
#include "search/Search.h"
#include "SearchTestSupport.h"

namespace wayfind::cli {
namespace {

// The gate world of the search tests, as a file.
const std::string& GatesFile() {
  static const std::string path = [] {
    const std::string p = ::testing::TempDir() + "wayfind_routes_gates.csv";
    std::ofstream(p, std::ios::binary) << wayfind::testing::kGates;
    return p;
  }();
  return path;
}

struct CliCase {
  std::vector<std::string> m_aArgs;
  int m_nExit;
  std::string m_szOut;  //!< the whole output, or a part of it when m_bPart
  bool m_bPart;
  std::string m_szErrPart;
};

class RoutesCommand : public ::testing::TestWithParam<CliCase> {};

TEST_P(RoutesCommand, FollowsTheContract) {
  const CliCase& c = GetParam();
  std::vector<std::string> args = {"--locations", GatesFile()};
  args.insert(args.end(), c.m_aArgs.begin(), c.m_aArgs.end());
  std::ostringstream out, err;
  EXPECT_EQ(RunCli(args, out, err), c.m_nExit) << err.str();
  if (c.m_bPart) {
    EXPECT_NE(out.str().find(c.m_szOut), std::string::npos) << out.str();
  } else {
    EXPECT_EQ(out.str(), c.m_szOut);
  }
  EXPECT_NE(err.str().find(c.m_szErrPart), std::string::npos) << err.str();
}

const std::string kSourceMessage = kSourceDirectionsMessage;

INSTANTIATE_TEST_SUITE_P(
    Gates, RoutesCommand,
    ::testing::Values(
        CliCase{{"--format", "summary", "routes", "--from", "#0", "--to", "#1", "--all-routes", "--cutoff", "10"}, 0,
                "5 routes, shortest 4.0\n", false, ""},
        // Without --all-routes only the shortest route is looked for.
        CliCase{{"--format", "summary", "routes", "--from", "#0", "--to", "#1"}, 0, "2 routes, shortest 4.0\n", false, ""},
        // Places by picker text, ignoring case; the same place twice.
        CliCase{{"--format", "summary", "routes", "--from", "dest town gharu'ndim town", "--to", "#1"}, 0, "1 routes, shortest 0.0\n",
                false, kSameLocationMessage},
        CliCase{{"routes", "--from", "#0", "--to", "#1", "--all-routes", "--cutoff", "10"}, 0,
                "  0.0 :     : Source Town Aluvian Town (0.0N, 0.0E)\n"
                "  3.0 :   E : Gate One Portal (0.0N, 3.0E) to Far1 (0.0N, 9.0E)\n"
                "  1.0 :   E : Dest Town Gharu'ndim Town (0.0N, 10.0E)\n",
                false, ""},
        CliCase{{"--format", "json", "routes", "--from", "#0", "--to", "#1", "--all-routes", "--cutoff", "8"}, 0,
                "\"routes\": [{\"distance\": 4, \"stops\": [0, 2, 1]}, {\"distance\": 4, \"stops\": [0, 4, 1]}, "
                "{\"distance\": 8, \"stops\": [0, 3, 1]}, {\"distance\": 10, \"stops\": [0, 1]}], \"direct\": 10, "
                "\"shown\": {\"number\": 1, \"orig\": \"10.0\", \"route\": \"4.0\", \"savings\": \"6.0\"}",
                true, ""},
        // A route number beyond the routes shows route 1 under its number.
        CliCase{{"--format", "json", "routes", "--from", "#0", "--to", "#1", "--route", "99"}, 0,
                "\"shown\": {\"number\": 99, \"orig\": \"10.0\", \"route\": \"4.0\"", true, ""},
        CliCase{{"--format", "json", "routes", "--from", "#0", "--to", "#1", "--all-routes", "--route", "3",
                 "--cutoff", "8"},
                0, "\"shown\": {\"number\": 3, \"orig\": \"10.0\", \"route\": \"8.0\", \"savings\": \"2.0\"}", true, ""},
        CliCase{{"--format", "plotmark", "routes", "--from", "#0", "--to", "#1"}, 0,
                "WAYFINDINFOFORPLOTMARK\r\n000.0 : Source Town", true, ""},
        // A NaN cutoff enumerates nothing; the shortest route still comes.
        CliCase{{"--format", "summary", "routes", "--from", "#0", "--to", "#1", "--all-routes", "--cutoff", "nan"}, 0,
                "2 routes, shortest 4.0\n", false, ""},
        // No lifestones loaded: the option is ignored, whatever it names.
        CliCase{{"--format", "summary", "routes", "--from", "#0", "--to", "#1", "--lifestone", "#2"}, 0,
                "2 routes, shortest 4.0\n", false, ""},
        CliCase{{"--format", "summary", "routes", "--from", "#0", "--to", "#1", "--lifestone", "Nowhere"}, 0,
                "2 routes, shortest 4.0\n", false, ""},
        CliCase{{"--format", "summary", "routes", "--from", "#0", "--to", "#1", "--all-routes", "--cutoff", "10",
                 "--max-routes-memory", "1"},
                0, "routes, shortest 4.0\n", true, kMemoryBudgetMessage},
        // A typed place without its direction letter: the search's message.
        CliCase{{"--format", "summary", "routes", "--from", "1.0,2.0E", "--to", "#1"}, 1, "0 routes\n", false,
                kSourceMessage},
        CliCase{{"--format", "json", "routes", "--from", "1.0,2.0E", "--to", "#1"}, 1,
                "{\"total\": 6, \"messages\": [\"" + kSourceMessage +
                    "\"], \"routes\": [], \"direct\": 0, \"shown\": {\"number\": 1, \"orig\": \"\", \"route\": \"\", "
                    "\"savings\": \"\"}, \"rows\": []}\n",
                false, kSourceMessage},
        // Unknown places and bad numbers are usage errors.
        CliCase{{"routes", "--from", "#6", "--to", "#1"}, 2, "", false, "no location #6"},
        CliCase{{"routes", "--from", "#0", "--to", "Nowhere"}, 2, "", false, "no location matches"},
        CliCase{{"routes", "--from", "#0", "--to", "#1", "--portal", "Nowhere"}, 2, "", false, "no location matches"},
        CliCase{{"routes", "--from", "#0", "--to", "#1", "--cutoff", "ten"}, 2, "", false, "--cutoff"},
        CliCase{{"routes", "--from", "#0", "--to", "#1", "--route", "two"}, 2, "", false, "--route"},
        CliCase{{"routes", "--from", "#0"}, 2, "", false, "--to"}));

}  // namespace
}  // namespace wayfind::cli
