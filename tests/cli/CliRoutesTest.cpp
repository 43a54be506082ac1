// The `routes` command of wayfind-cli, run in process on a small world.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "catalogue/Place.h"
#include "cli/Cli.h"
#include "search/Search.h"
#include "SearchTestSupport.h"

namespace wayfind::cli {
namespace {

// A world of the search tests, as a file.
std::string WorldFile(const char* name, const char* csv) {
  const std::string p = ::testing::TempDir() + name;
  std::ofstream(p, std::ios::binary) << csv;
  return p;
}

const std::string& GatesFile() {
  static const std::string path = WorldFile("wayfind_routes_gates.csv", wayfind::testing::kGates);
  return path;
}

struct CliCase {
  std::vector<std::string> m_aArgs;
  int m_nExit;
  std::string m_szOut;  //!< the whole output, or a part of it when m_bPart
  bool m_bPart;
  std::string m_szErrPart;
};

void ExpectCase(const std::string& file, const CliCase& c) {
  std::vector<std::string> args = {"--locations", file};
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

class RoutesCommand : public ::testing::TestWithParam<CliCase> {};

TEST_P(RoutesCommand, FollowsTheContract) { ExpectCase(GatesFile(), GetParam()); }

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
        // The whole answer: route 1 first in "routes", route 2 shown leg by leg.
        CliCase{{"--format", "json", "routes", "--from", "#0", "--to", "#1", "--route", "2"}, 0,
                "{\"total\": 6, \"messages\": [], \"routes\": [{\"distance\": 4, \"stops\": [0, 2, 1]}, "
                "{\"distance\": 10, \"stops\": [0, 1]}], \"direct\": 10, \"shown\": {\"number\": 2, \"orig\": "
                "\"10.0\", \"route\": \"10.0\", \"savings\": \"0.0\"}, \"rows\": [{\"icon\": 1, \"dist\": \"0.0\", "
                "\"heading\": \"\", \"location\": \"Source Town Aluvian Town (0.0N, 0.0E)\", \"restrictions\": \"\", "
                "\"description\": \"\"}, {\"icon\": 2, \"dist\": \"10.0\", \"heading\": \"E\", \"location\": "
                "\"Dest Town Gharu'ndim Town (0.0N, 10.0E)\", \"restrictions\": \"\", \"description\": \"\"}]}\n",
                false, ""},
        // A route number beyond the routes shows route 1 under its number.
        CliCase{{"--format", "json", "routes", "--from", "#0", "--to", "#1", "--route", "99"}, 0,
                "\"shown\": {\"number\": 99, \"orig\": \"10.0\", \"route\": \"4.0\"", true, ""},
        // Numbers that fit are kept exactly; larger ones saturate.
        CliCase{{"--format", "json", "routes", "--from", "#0", "--to", "#1", "--route", "9223372036854775800"}, 0,
                "\"shown\": {\"number\": 9223372036854775800,", true, ""},
        CliCase{{"--format", "json", "routes", "--from", "#0", "--to", "#1", "--route", "-99999999999999999999"}, 0,
                "\"shown\": {\"number\": -9223372036854775807,", true, ""},
        CliCase{{"--format", "json", "routes", "--from", "#0", "--to", "#1", "--all-routes", "--route", "3",
                 "--cutoff", "8"},
                0, "\"shown\": {\"number\": 3, \"orig\": \"10.0\", \"route\": \"8.0\", \"savings\": \"2.0\"}", true, ""},
        CliCase{{"--format", "plotmark", "routes", "--from", "#0", "--to", "#1"}, 0,
                "WAYFINDINFOFORPLOTMARK\r\n000.0 : Source Town", true, ""},
        // Blanks around the cutoff are taken on both sides.
        CliCase{{"--format", "summary", "routes", "--from", "#0", "--to", "#1", "--all-routes", "--cutoff", " 10 "}, 0,
                "routes, shortest 4.0\n", true, ""},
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
        CliCase{{"routes", "--from", "#0", "--to", "#1", "--cutoff", "nan"}, 2, "", false, "--cutoff needs a number"},
        CliCase{{"routes", "--from", "#0", "--to", "#1", "--route", "two"}, 2, "", false, "--route"},
        CliCase{{"routes", "--from", "#0"}, 2, "", false, "--to"}));

// Gate One "Level 20+" (route 4), Gate Two "Guild members" (8), Gate Four
// "Levels 1-10" (5), Gate Five unrestricted (10, as the direct route).
class TravelOptions : public ::testing::TestWithParam<CliCase> {};

TEST_P(TravelOptions, LeaveOutPortals) {
  static const std::string file = WorldFile("wayfind_routes_restricted.csv", wayfind::testing::kRestrictedGates);
  ExpectCase(file, GetParam());
}

const std::vector<std::string> kSummary = {"--format", "summary", "routes", "--from", "#0", "--to", "#1"};

std::vector<std::string> Summary(std::vector<std::string> more) {
  std::vector<std::string> args = kSummary;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

INSTANTIATE_TEST_SUITE_P(
    RestrictedGates, TravelOptions,
    ::testing::Values(
        CliCase{Summary({}), 0, "2 routes, shortest 4.0\n", false, ""},
        CliCase{Summary({"--level", "5"}), 0, "2 routes, shortest 5.0\n", false, ""},
        CliCase{Summary({"--level", "15"}), 0, "2 routes, shortest 8.0\n", false, ""},
        CliCase{Summary({"--level", "15", "--skip-restricted"}), 0, "1 routes, shortest 10.0\n", false, ""},
        CliCase{Summary({"--level", "0", "--skip-restricted"}), 0, "2 routes, shortest 4.0\n", false, ""},
        // Huge levels count as the largest.
        CliCase{Summary({"--level", "99999999999999999999"}), 0, "2 routes, shortest 4.0\n", false, ""},
        // Avoided by number and by description, ignoring case.
        CliCase{Summary({"--avoid", "#2", "--avoid", "gate four portal (3.0s, 0.0e) to far3 (2.0S, 10.0E)"}), 0,
                "2 routes, shortest 8.0\n", false, ""},
        // The source and the destination stay, whatever the rules say.
        CliCase{{"--format", "summary", "routes", "--from", "#2", "--to", "#1", "--avoid", "#2"}, 0,
                "1 routes, shortest 1.0\n", false, ""},
        CliCase{Summary({"--avoid", "#0"}), 2, "", false, "--avoid \"#0\" is not a portal"},
        CliCase{Summary({"--avoid", "#9"}), 2, "", false, "no location #9"},
        CliCase{Summary({"--avoid", "0.0N,3.0E"}), 2, "", false, "--avoid \"0.0N,3.0E\" is not a portal"},
        CliCase{Summary({"--avoid", "Gate One"}), 2, "", false, "--avoid \"Gate One\" is not a portal"},
        CliCase{Summary({"--level", "-1"}), 2, "", false, "--level"},
        CliCase{Summary({"--level", "five"}), 2, "", false, "--level"},
        CliCase{Summary({"--level"}), 2, "", false, "--level needs a value"},
        // JSON names the count left out only while a rule is on.
        CliCase{{"--format", "json", "routes", "--from", "#0", "--to", "#1", "--level", "15", "--skip-restricted"}, 0,
                "\"direct\": 10, \"left_out\": 3, \"shown\": {\"number\": 1", true, ""},
        CliCase{{"--format", "json", "routes", "--from", "#0", "--to", "#1", "--avoid", "#5"}, 0,
                "\"direct\": 10, \"left_out\": 1, \"shown\"", true, ""},
        CliCase{{"--format", "json", "routes", "--from", "#0", "--to", "#1", "--level", "0"}, 0,
                "\"direct\": 10, \"shown\"", true, ""}));

// Start Town (#0) to End Town (#1), direct 100: Gate C (#4) in one jump
// 2 + 10, Gate A (#2) then Gate B (#3) in two jumps 1 + 1 + 1; a recall of
// Gate B from the start is 0 + 1.
constexpr const char* kJumpWorld = R"(Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description
Start Town,TownA,0.0N,0.0E,,,,
End Town,TownG,0.0N,100.0E,,,,
Gate A,Far1,0.0N,1.0E,0.0N,60.0E,,
Gate B,Far2,0.0N,61.0E,0.0N,99.0E,,
Gate C,Far3,0.0N,2.0E,0.0N,90.0E,,
)";

class JumpOptions : public ::testing::TestWithParam<CliCase> {};

TEST_P(JumpOptions, WeighJumpsAndListTheFront) {
  static const std::string file = WorldFile("wayfind_routes_jumps.csv", kJumpWorld);
  ExpectCase(file, GetParam());
}

std::vector<std::string> Jumps(std::vector<std::string> more, const char* format = "summary") {
  std::vector<std::string> args = {"--format", format, "routes", "--from", "#0", "--to", "#1"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

INSTANTIATE_TEST_SUITE_P(
    JumpWorld, JumpOptions,
    ::testing::Values(
        CliCase{Jumps({}), 0, "2 routes, shortest 3.0\n", false, ""},
        CliCase{Jumps({"--jump-cost", "5"}), 0, "2 routes, shortest 3.0\n", false, ""},
        CliCase{Jumps({"--jump-cost", "10"}), 0, "2 routes, shortest 12.0\n", false, ""},
        CliCase{Jumps({"--portal", "#3"}), 0, "2 routes, shortest 1.0\n", false, ""},
        CliCase{Jumps({"--portal", "#3", "--recall-cost", "50"}), 0, "2 routes, shortest 3.0\n", false, ""},
        // All routes keep their set and are ordered by cost.
        CliCase{Jumps({"--all-routes", "--cutoff", "200", "--jump-cost", "10", "--route", "2"}, "json"), 0,
                "\"shown\": {\"number\": 2, \"orig\": \"100.0\", \"route\": \"3.0\"", true, ""},
        CliCase{Jumps({"--jump-choices"}), 0, "3 routes, shortest 3.0\n", false, ""},
        CliCase{Jumps({"--jump-choices"}, "text"), 0,
                "Direct 100.0 \u00b7 1 jump 12.0 \u00b7 2 jumps 3.0\n  0.0 :     : Start Town", true, ""},
        CliCase{Jumps({"--jump-choices", "--jump-cost", "10"}, "json"), 0,
                "\"routes\": [{\"distance\": 12, \"stops\": [0, 4, 1], \"jumps\": 1, \"recall_jumps\": 0, \"cost\": 22}, "
                "{\"distance\": 3, \"stops\": [0, 2, 3, 1], \"jumps\": 2, \"recall_jumps\": 0, \"cost\": 23}, "
                "{\"distance\": 100, \"stops\": [0, 1], \"jumps\": 0, \"recall_jumps\": 0, \"cost\": 100}]",
                true, ""},
        // Asked for at 0, the cost is the distance; not asked for, no such fields.
        CliCase{Jumps({"--portal", "#3", "--jump-cost", "0"}, "json"), 0,
                "{\"distance\": 1, \"stops\": [0, 5, 1], \"jumps\": 1, \"recall_jumps\": 1, \"cost\": 1}", true, ""},
        CliCase{Jumps({}, "json"), 0, "\"routes\": [{\"distance\": 3, \"stops\": [0, 2, 3, 1]}, ", true, ""},
        CliCase{Jumps({"--jump-cost", "-1"}), 2, "", false, "--jump-cost needs a number 0 or more, not \"-1\""},
        CliCase{Jumps({"--recall-cost", "nan"}), 2, "", false, "--recall-cost needs a number 0 or more"},
        CliCase{Jumps({"--jump-cost", "inf"}), 2, "", false, "--jump-cost needs a number 0 or more"},
        CliCase{Jumps({"--jump-cost", "five"}), 2, "", false, "--jump-cost needs a number 0 or more"}));

// The README's example: at level 15 the sample world's shortest route
// between these towns takes none of the level portals the route without a
// level takes.
TEST(TravelOptions, SampleWorldRouteAtLevel15AvoidsLevelPortals) {
  const std::vector<std::string> args = {"--locations", WAYFIND_SAMPLE_WORLD, "--format", "json", "routes", "--from",
                                         "Hollin's Rest Aluvian Town", "--to", "Orrin's Landing Aluvian Town"};
  std::ostringstream any, atLevel, err;
  ASSERT_EQ(RunCli(args, any, err), 0) << err.str();
  std::vector<std::string> level = args;
  level.insert(level.end(), {"--level", "15"});
  ASSERT_EQ(RunCli(level, atLevel, err), 0) << err.str();
  EXPECT_NE(any.str().find("\"restrictions\": \"Level 20+\""), std::string::npos) << any.str();
  for (const char* text : {"Level 20+", "Level 35+ only", "Level 50+", "Level 80+ only"}) {
    EXPECT_EQ(atLevel.str().find(text), std::string::npos) << atLevel.str();
  }
}

// The README's example: the sample world's shortest route between these
// towns takes seven portals; at a jump cost of 5 the route takes five.
TEST(JumpOptions, SampleWorldRouteTakesFewerPortalsAtAJumpCost) {
  const auto firstRouteJumps = [](const char* cost) {
    const std::vector<std::string> args = {"--locations", WAYFIND_SAMPLE_WORLD, "--format", "json", "routes", "--from",
                                           "Hollin's Rest Aluvian Town", "--to", "Tamarqesh Gharu'ndim Town",
                                           "--jump-cost", cost};
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(args, out, err), 0) << err.str();
    const std::string json = out.str();
    const std::size_t at = json.find("\"jumps\": ");
    return at == std::string::npos ? -1 : std::stoi(json.substr(at + 9));
  };
  EXPECT_EQ(firstRouteJumps("0"), 7);
  EXPECT_EQ(firstRouteJumps("5"), 5);
}

}  // namespace
}  // namespace wayfind::cli
