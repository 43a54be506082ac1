/*
 * Runs the command line tool against small location files and compares exit status, standard
 * output and standard error, mostly to the byte. Nearly all tests call RunCli in process with
 * string streams; the fixture writes one shared world before its first test and removes it after
 * the last, and Run puts that file in front of the arguments while RunBare passes them as they
 * are. The interrupt test is the exception: it starts the real program as a child process, because
 * a signal has to reach it while it searches.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/Cli.h"
#include "results/Queries.h"

namespace wayfind {
namespace {

// Rows are addressed by position, Alder as #0 to Cave as #4, so inserting a row shifts the numbers
// the tests use and #5 is the first that names nothing. The Birch row stops after four fields, and
// Gate has no exit coordinates of its own but names Birch, whose position is then shown as its
// exit. The blank after \xE9 also ends the escape, which would otherwise take in further hex
// digits.
constexpr const char* kCliWorld =
    "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n"
    "Alder,TownA,0.0N,0.0E,,,,Caf\xE9 \"corner\" spot\n"
    "Birch,TownG,0.0N,20.0E\n"
    "Lifestone,,1.0N,0.0E\n"
    "Gate,Birch,1.0N,2.0E,,,Level 10,Blue\ttab\n"
    "Cave,Dungeon,0.0S,3.0E\n";

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// The world file is shared by the whole suite, so tests only read it; those that need other
// content write a file of their own and remove it.
class Cli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time from writing to, or removing,
    // each other's file.
    s_path = new std::string((std::filesystem::temp_directory_path() /
                              ("wayfind-cli-test-" + std::to_string(::getpid()) + ".csv"))
                                 .string());
    std::ofstream(*s_path, std::ios::binary) << kCliWorld;
  }
  static void TearDownTestSuite() {
    std::filesystem::remove(*s_path);
    delete s_path;
  }
  // The arguments are taken by value, so the insertion changes only this copy. The file option
  // comes first, ahead of the command word.
  static CliRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--locations", *s_path});
    return RunBare(args);
  }
  static CliRun RunBare(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = cli::RunCli(args, out, err);
    return {status, out.str(), err.str()};
  }
  static std::string* s_path;
};

std::string* Cli::s_path = nullptr;

TEST_F(Cli, ListForms) {
  EXPECT_EQ(Run({"list", "towns"}).out, "Alder Aluvian Town (0.0N, 0.0E)\nBirch Gharu'ndim Town (0.0N, 20.0E)\n");
  // This format ends its lines with CR LF and prints 000.0 where a list has no distance to give.
  // The option is accepted after the command as well as before it.
  EXPECT_EQ(Run({"list", "towns", "--format", "plotmark"}).out,
            "WAYFINDINFOFORPLOTMARK\r\n000.0 : Alder Aluvian Town (0.0N, 0.0E)\r\n"
            "000.0 : Birch Gharu'ndim Town (0.0N, 20.0E)\r\n");
  EXPECT_EQ(Run({"--format=summary", "list", "portals"}).out, "1 rows\n");
  EXPECT_EQ(Run({"list", "halls", "--format", "summary"}).out, "0 rows\n");
  // The total counts the five loaded locations, not the two rows listed.
  const CliRun json = Run({"--format", "json", "list", "towns"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  // Texts decoded for display (Windows-1252 here) and escaped.
  EXPECT_EQ(json.out,
            "{\"total\": 5, \"messages\": [], \"rows\": ["
            "{\"icon\": 1, \"dist\": \"\", \"heading\": \"\", \"location\": \"Alder Aluvian Town (0.0N, 0.0E)\", "
            "\"restrictions\": \"\", \"description\": \"Caf\xC3\xA9 \\\"corner\\\" spot\"}, "
            "{\"icon\": 2, \"dist\": \"\", \"heading\": \"\", \"location\": \"Birch Gharu'ndim Town (0.0N, 20.0E)\", "
            "\"restrictions\": \"\", \"description\": \"\"}]}\n");
  EXPECT_NE(Run({"--format", "json", "list", "portals"}).out.find("\"description\": \"Blue\\ttab\""),
            std::string::npos);
  // The lifestone is shown under the name of Alder, which is 1.0 away from it, while Birch is
  // about 20 away.
  EXPECT_EQ(Run({"list", "lifestones"}).out, "Alder Lifestone (1.0N, 0.0E)\n");
}

TEST_F(Cli, SampleWorldPortalsListWithTheirExits) {
  const CliRun run = RunBare({"--locations", WAYFIND_SAMPLE_WORLD, "--format", "json", "list", "portals"});
  EXPECT_EQ(run.status, 0);
  std::size_t rows = 0;
  for (std::size_t at = run.out.find("\"location\": "); at != std::string::npos;
       at = run.out.find("\"location\": ", at + 1)) {
    ++rows;
    // The searched text is 12 characters long, so the value's opening quote is at offset 12 and
    // its content starts at 13. The next quote from there ends the location.
    const std::string location = run.out.substr(at, run.out.find('"', at + 13) - at);
    EXPECT_EQ(location.find("(, )"), std::string::npos) << location;
  }
  // The file is loaded a second time, directly through the catalogue, to get a portal count that
  // does not depend on the printed output.
  CCatalogue catalogue;
  catalogue.LoadLocations(WAYFIND_SAMPLE_WORLD);
  EXPECT_EQ(rows, catalogue.PortalCount());
  // Without a lower bound, a sample that loaded no portals would pass with 0 equal to 0.
  EXPECT_GE(rows, 120u);
  EXPECT_NE(RunBare({"--locations", WAYFIND_SAMPLE_WORLD, "--format", "json", "list", "lifestones"})
                .out.find("\"description\": \"Closest to "),
            std::string::npos);
}

TEST_F(Cli, HelpAndVersion) {
  const CliRun help = RunBare({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: wayfind-cli"), std::string::npos);
  const CliRun version = RunBare({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "wayfind-cli 1.6.0\n");
}

TEST_F(Cli, UnopenableFile) {
  // The directory itself does not exist, so the open fails with the system's "No such file or
  // directory", which must reach the user together with the path.
  const std::string missing = (std::filesystem::temp_directory_path() / "wayfind-none" / "Nowhere.csv").string();
  const CliRun run = RunBare({"--locations", missing, "list", "towns"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
}

// A file read only in part answers from what was read, says so as a
// message (stderr and JSON) and exits 1; what is no regular file is not
// opened at all (exit 2, the file and the reason on stderr).
TEST_F(Cli, PartlyReadAndSpecialFiles) {
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
  // kind of file therefore has to be found out before opening, or this test would hang.
  const std::string fifo = *s_path + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const CliRun special = RunBare({"--locations", fifo, "list", "towns"});
  // Removed before the checks, so that a failed one leaves nothing behind.
  std::filesystem::remove(fifo);
  EXPECT_EQ(special.status, 2);
  EXPECT_EQ(special.err, "wayfind-cli: cannot open " + fifo + ": it is a FIFO, not a regular file\n");
  const CliRun device = RunBare({"--locations", "/dev/zero", "list", "towns"});
  EXPECT_EQ(device.status, 2);
  EXPECT_EQ(device.err, "wayfind-cli: cannot open /dev/zero: it is a character device, not a regular file\n");

  // On Linux this file presents itself as a regular file and opens, but a read from its start
  // fails with an input/output error because nothing is mapped at address 0. That gives a read
  // failure after a successful open without any special setup.
  const std::string message =
      "Reading /proc/self/mem stopped early (Input/output error); only the locations read before that are used.";
  const CliRun json = RunBare({"--locations", "/proc/self/mem", "--format", "json", "list", "towns"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, message + "\n");
  EXPECT_EQ(json.out, "{\"total\": 0, \"messages\": [\"" + message + "\"], \"rows\": []}\n");
  const CliRun text = RunBare({"--locations", "/proc/self/mem", "list", "towns"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "");
}

// What the usage error says for an option-like word and a NaN cutoff.
TEST_F(Cli, UsageErrorsNameWhatIsWrong) {
  EXPECT_EQ(Run({"-x", "list", "towns"}).err, "wayfind-cli: unknown option -x\n(try wayfind-cli --help)\n");
  // After the command, the word must still be reported as an unknown option and not be taken for a
  // kind of place to list.
  EXPECT_EQ(Run({"list", "-x"}).err, "wayfind-cli: unknown option -x\n(try wayfind-cli --help)\n");
  EXPECT_EQ(Run({"within", "--from", "#0", "--cutoff", "nan"}).err,
            "wayfind-cli: --cutoff needs a number, not \"nan\"\n(try wayfind-cli --help)\n");
}

TEST_F(Cli, UsageErrorsExitTwo) {
  // Run adds the file option, so the empty case is a call with a valid file and no command. Other
  // cases sit just past a limit, such as #5 in a world that ends at #4, or give numbers with
  // trailing text such as "3km".
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"fly"},
      {"list"},
      {"list", "castles"},
      {"list", "towns", "extra"},
      {"--format", "xml", "list", "towns"},
      {"--bogus", "list", "towns"},
      {"--help=yes"},
      {"list", "towns", "--format"},
      {"within"},
      {"within", "--from", "#0", "--cutoff", "abc"},
      {"within", "--from", "#0", "--cutoff", "3km"},
      {"within", "--from", "#0", "--cutoff", "nan"},
      {"within", "--from", "#0", "--cutoff", "-NAN "},
      {"-x", "list", "towns"},
      {"within", "--from", "#0", "--show", "towns,ships"},
      {"nearby", "--from", "#5"},
      {"nearby", "--from", "#99999999999999999999999"},
      {"nearby", "--from", "#-1"},
      {"nearby", "--from", "#"},
      {"nearby", "--from", "Nowhere"},
      {"within", "--from", "12.3E,45.6N"},  // wrong-axis letters: picker text, no match
      {"within", "--from", "1.0N,2.0E,3.0E"},
      {"list", "towns", "--cutoff", "5"},
      {"nearby", "--from", "#0", "--cutoff", "5"},
      {"within", "--from", "#0", "--to", "#1"},
      {"check", "--show", "towns"},
      {"--format", "plotmark", "check"},
      {"routes", "--from", "#0", "--to", "#1", "--notes"},
  };
  for (const auto& args : cases) {
    const CliRun run = Run(args);
    std::string joined;
    // The arguments are joined only to tell in a failure message which case it was.
    for (const std::string& a : args) joined += a + " ";
    EXPECT_EQ(run.status, 2) << joined << "\n" << run.err;
    EXPECT_NE(run.err.find("wayfind-cli: "), std::string::npos) << joined;
    EXPECT_EQ(run.out, "") << joined;
  }
}

TEST_F(Cli, CheckListsFindingsAndExitsOneWhenThereAreAny) {
  const CliRun clean = Run({"check"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.out, "5 locations, 0 findings\n");
  const std::string broken =
      (std::filesystem::temp_directory_path() / ("wayfind-check-" + std::to_string(::getpid()) + ".csv")).string();
  std::ofstream(broken, std::ios::binary) << "Name\nAlder,TownA,1.0N,2.0Q\n\nGate,Nowhere,1.0N,1.0E,2.0N,2.0E\n";
  const CliRun text = RunBare({"--locations", broken, "check"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out,
            "2: longitude '2.0Q' read as 2.0W\n"
            "4: the destination 'Nowhere' names no location\n"
            "2 locations, 2 findings\n");
  const CliRun json = RunBare({"--locations", broken, "--format", "json", "check"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out,
            "{\"total\": 2, \"messages\": [], \"findings\": [{\"line\": 2, \"reason\": \"longitude '2.0Q' read as "
            "2.0W\"}, {\"line\": 4, \"reason\": \"the destination 'Nowhere' names no location\"}]}\n");
  EXPECT_EQ(RunBare({"--locations", broken, "--format", "summary", "check"}).out, "2 locations, 2 findings\n");
  EXPECT_EQ(RunBare({"--locations", broken, "--format", "summary", "check", "--notes"}).out,
            "2 locations, 2 findings, 0 notes\n");
  // The searched text joins the end of the findings to the notes, so it fixes their order as well
  // as the empty list.
  EXPECT_NE(RunBare({"--locations", broken, "--format", "json", "check", "--notes"}).out.find("\"}], \"notes\": []}\n"),
            std::string::npos);
  std::filesystem::remove(broken);
}

struct PlaceCase {
  std::vector<std::string> args;
  int status;
  std::string out;
};

// Distances are straight lines rounded to one decimal. From Alder to Gate it is the root of 1 + 4,
// about 2.236, shown as 2.2. From 0.0N, 1.0E both the lifestone and Gate are about 1.414 away,
// inside the cutoff of 1.5. From Birch an infinite cutoff gives 4 rows of 5, because the source
// itself is left out, while 1e1 gives none, the closest being Cave at 17.
TEST_F(Cli, NearbyAndWithinPlaces) {
  const std::string sourceMessage = kSourceDirectionsMessage;
  const PlaceCase cases[] = {
      {{"nearby", "--from", "alder aluvian TOWN"}, 0,
       "  1.0 :   N : Alder Lifestone (1.0N, 0.0E)\n"
       "  2.2 : ENE : Gate Portal (1.0N, 2.0E) to Birch (0.0N, 20.0E)\n"
       "  3.0 :   E : Cave (0.0S, 3.0E)\n"},
      {{"nearby", "--from", "#0", "--show", "rest"}, 0, "  3.0 :   E : Cave (0.0S, 3.0E)\n"},
      {{"nearby", "--from", "#0", "--show", ""}, 0, ""},
      {{"nearby", "--from", "#0", "--show", "rest,"}, 0, "  3.0 :   E : Cave (0.0S, 3.0E)\n"},
      {{"within", "--from", "#1", "--cutoff", "inf", "--show", ",towns,,"}, 0,
       " 20.0 :   W : Alder Aluvian Town (0.0N, 0.0E)\n"},
      {{"nearby", "--from", "#4", "--format", "summary"}, 0, "0 rows\n"},
      {{"nearby", "--from", "0.0N,0.0E", "--format", "summary"}, 0, "0 rows\n"},
      {{"nearby", "--from", "1.0,2.0E", "--format", "summary"}, 1, "0 rows\n"},
      {{"within", "--from", " 0.0n , 1.0e ", "--cutoff", "1.5"}, 0,
       "  1.0 :   W : Alder Aluvian Town (0.0N, 0.0E)\n"
       "  1.4 :  NW : Alder Lifestone (1.0N, 0.0E)\n"
       "  1.4 :  NE : Gate Portal (1.0N, 2.0E) to Birch (0.0N, 20.0E)\n"},
      {{"within", "--from", "+1e0N,2E", "--cutoff", "0x1", "--format", "plotmark"}, 0,
       "WAYFINDINFOFORPLOTMARK\r\n000.0 : Gate Portal (1.0N, 2.0E) to Birch (0.0N, 20.0E)\r\n"},
      {{"within", "--from", "#1", "--cutoff", "inf", "--format", "summary"}, 0, "4 rows\n"},
      {{"within", "--from", "#1", "--cutoff", "1e1", "--format", "summary"}, 0, "0 rows\n"},
      {{"within", "--from", "#1", "--cutoff", " inf\t ", "--format", "summary"}, 0, "4 rows\n"},
      {{"within", "--from", "1.0,2.0", "--format", "summary"}, 1, "0 rows\n"},
      {{"within", "--from", "1.0N,2.0", "--format", "json"}, 1,
       "{\"total\": 5, \"messages\": [\"" + sourceMessage + "\"], \"rows\": []}\n"},
  };
  for (const PlaceCase& c : cases) {
    const CliRun run = Run(c.args);
    // The third argument is the place given to --from in every case, which makes it a usable
    // label.
    EXPECT_EQ(run.status, c.status) << c.args[2] << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.args[2];
    // The only cases with status 1 are typed sources that lack a direction letter, so one message
    // serves them all; any other case must leave standard error empty.
    EXPECT_EQ(run.err, c.status == 1 ? sourceMessage + "\n" : "") << c.args[2];
  }
}

TEST_F(Cli, AnOptionOfAnotherCommandIsNamed) {
  // The option is a real one, of another command, so the error has to differ from the one for an
  // unknown option.
  const CliRun run = Run({"list", "towns", "--cutoff", "5"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "wayfind-cli: --cutoff is not an option of list\n(try wayfind-cli --help)\n");
}

// With no lifestone and no portal loaded, the two ties are ignored even
// when their PLACE names nothing or lies beyond the loaded rows.
TEST_F(Cli, TiesWithNothingToTieToAreIgnored) {
  const std::string path = *s_path + ".towns";
  std::ofstream(path) << "Name\nAlder,TownA,0.0N,0.0E\nBirch,TownA,0.0N,3.0E\n";
  const CliRun plain = RunBare({"--locations", path, "routes", "--from", "#0", "--to", "#1"});
  // The world has two rows, so #7 is out of range and "Nowhere" matches nothing; either would be a
  // usage error if the tie were looked up.
  const CliRun tied = RunBare(
      {"--locations", path, "routes", "--from", "#0", "--to", "#1", "--lifestone", "Nowhere", "--portal", "#7"});
  EXPECT_EQ(tied.status, 0) << tied.err;
  EXPECT_EQ(tied.out, plain.out);
  // Equal outputs alone would also hold if both runs printed nothing, so the destination must
  // appear.
  EXPECT_NE(tied.out.find("Birch"), std::string::npos);
  std::filesystem::remove(path);
}

TEST_F(Cli, EmptyCatalogueStopsBeforeTheSourceMessage) {
  const std::string path = *s_path + ".empty";
  std::ofstream(path) << "Name,Type\n";
  for (const char* command : {"nearby", "within"}) {
    std::ostringstream out, err;
    // The source has no direction letters, which would give exit 1 and a message on a world with
    // rows. With only a header loaded the command ends first, with 0 and no message.
    EXPECT_EQ(cli::RunCli({"--locations", path, command, "--from", "1,2"}, out, err), 0) << command;
    EXPECT_EQ(err.str(), "") << command;
  }
  std::filesystem::remove(path);
}

// Whether the process `pid` has a handler for `signo` (its SigCgt mask).
bool CatchesSignal(pid_t pid, int signo) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The mask is hexadecimal with signal n at bit n - 1. SIGINT is 2, so a mask of 4002 shifted
    // right by 1 is 2001, whose lowest bit is set. The tab after the colon is skipped by the
    // conversion.
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signo - 1) & 1) != 0;
  }
  return false;
}

// Ctrl-C during a long search stops it as Stop Search does: route 1 of
// what was found is printed and the exit status is 130.
TEST(CliInterrupt, StopsTheSearchAndPrintsRouteOne) {
  // The child's standard output goes into this pipe. The parent closes its own copy of the write
  // end after the fork, since the read below sees the end of the output only when no writer is
  // left.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // An ignored signal stays ignored across exec, whereas a caught one returns to its default, so
    // the state is set here before the program starts.
    std::signal(SIGINT, SIG_DFL);  // as on a terminal, whatever the test runner ignores
    ::dup2(pipeFds[1], STDOUT_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDERR_FILENO);
    ::close(pipeFds[0]);
    ::execl(WAYFIND_CLI, WAYFIND_CLI, "--locations", WAYFIND_SAMPLE_WORLD, "routes", "--from", "#0", "--to", "#1",
            "--all-routes", "--use-towns", "--cutoff", "1000", "--max-routes-memory", "50000000",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A SIGINT that arrives before the program has installed its handler would simply kill it, so
  // the signal waits until the handler shows up or the deadline passes.
  while (!CatchesSignal(child, SIGINT) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well into the search
  ::kill(child, SIGINT);
  std::string out;
  char buffer[4096];
  pollfd readable{pipeFds[0], POLLIN, 0};
  // Each poll waits one second at most, so a silent child cannot hold the loop past the deadline
  // for long. A hang-up counts as readable too, because the read that then returns 0 is what ends
  // the loop.
  while (std::chrono::steady_clock::now() < deadline && ::poll(&readable, 1, 1000) >= 0) {
    if ((readable.revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  // Once time has run out the child may still be running, and the wait below would never return
  // without this.
  if (std::chrono::steady_clock::now() >= deadline) ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A shell also reports 130 for a program killed by SIGINT, so a normal exit has to be
  // established first. The status is then 128 + 2, set by the program itself.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 130);
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // output begins with the first stop of a route.
  EXPECT_EQ(out.rfind("  0.0 :     : Fennick Aluvian Town (56.8N, 56.4W)\n", 0), 0u) << out;
}

}  // namespace
}  // namespace wayfind
