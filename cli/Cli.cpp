/*
 * Turns an argument list into one command run and an exit status. RunCli parses the arguments,
 * answers --help and --version at once, then checks the command name and that each option belongs
 * to it. Only after that does Dispatch load the locations file and pass the world to the command.
 * One option table serves both the parsing and the check of which command takes which option.
 * Usage errors are thrown as UsageError from whatever depth they occur at and caught in RunCli,
 * which prints them and returns status 2.
 */
#include "cli/Cli.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "cli/CliCommon.h"
#include "resources/Product.h"
#include "results/Queries.h"
#include "search/Search.h"

namespace wayfind::cli {
namespace {


constexpr const char* kUsage =
    "Usage: wayfind-cli [--locations FILE] [--format text|json|plotmark|summary] COMMAND ...\n"
    "\n"
    "Commands:\n"
    "  list towns|outposts|halls|lifestones|portals\n"
    "  routes --from PLACE --to PLACE [--cutoff D] [--all-routes] [--use-towns]\n"
    "         [--lifestone PLACE] [--portal PLACE] [--route N] [--max-routes K]\n"
    "         [--max-routes-memory BYTES] [--level N] [--skip-restricted] [--avoid PLACE]...\n"
    "         [--jump-cost J] [--recall-cost R] [--jump-choices] [--via PLACE]...\n"
    "  nearest --from PLACE --kind towns|outposts|halls|lifestones|portals [--count N]\n"
    "         [--use-towns] [--lifestone PLACE] [--portal PLACE] [--route N] [--level N]\n"
    "         [--skip-restricted] [--avoid PLACE]... [--jump-cost J] [--recall-cost R]\n"
    "  nearby --from PLACE [--show KINDS]\n"
    "  within --from PLACE [--cutoff D] [--show KINDS]\n"
    "  check [--notes]\n"
    "\n"
    "PLACE is #N (a catalogue index), LAT,LON such as 12.3N,45.6E, or a location's\n"
    "label (its description for --lifestone, --portal and --avoid), ignoring letter case.\n"
    "--level N leaves out the portals level N may not use, --skip-restricted those\n"
    "with other restrictions, --avoid the portal PLACE (repeatable). --jump-cost and\n"
    "--recall-cost add J per portal jump and R per recall jump to a route's cost, by\n"
    "which routes are ordered; --jump-choices finds the shortest route per number of jumps.\n"
    "--via PLACE (repeatable) passes the places in order, each leg the shortest route.\n"
    "nearest gives the N (default 5) nearest of a kind by travel, each as a route.\n"
    "KINDS is a comma list of towns,portals,lifestones,rest,exits\n"
    "(default towns,portals,lifestones,rest). D defaults to 30.\n"
    "\n"
    "Options:\n"
    "  --locations FILE  the locations file (default Locations.csv)\n"
    "  --format F        output form (default text)\n"
    "  --help            this text\n"
    "  --version         the program's version\n";

// Every option: whether it takes a value, and the commands it belongs to
// (none listed: every command).
struct CliOption {
  std::string_view m_szName;
  bool m_bTakesValue;
  std::vector<std::string_view> m_aCommands;
};

// Built on the first call and kept until the program ends, so the pointers FindOption returns into
// it stay valid. A new option also needs its text in kUsage, which is not derived from this table,
// and an entry in IsRepeatable if all its values count.
const std::vector<CliOption>& Options() {
  static const std::vector<CliOption> kOptions = {
      {"--locations", true, {}},
      {"--format", true, {}},
      {"--help", false, {}},
      {"--version", false, {}},
      {"--from", true, {"routes", "nearest", "nearby", "within"}},
      {"--to", true, {"routes"}},
      {"--cutoff", true, {"routes", "within"}},
      {"--show", true, {"nearby", "within"}},
      {"--all-routes", false, {"routes"}},
      {"--use-towns", false, {"routes", "nearest"}},
      {"--lifestone", true, {"routes", "nearest"}},
      {"--portal", true, {"routes", "nearest"}},
      {"--route", true, {"routes", "nearest"}},
      {"--max-routes", true, {"routes"}},
      {"--max-routes-memory", true, {"routes"}},
      {"--level", true, {"routes", "nearest"}},
      {"--skip-restricted", false, {"routes", "nearest"}},
      {"--avoid", true, {"routes", "nearest"}},
      {"--jump-cost", true, {"routes", "nearest"}},
      {"--recall-cost", true, {"routes", "nearest"}},
      {"--jump-choices", false, {"routes"}},
      {"--via", true, {"routes"}},
      {"--kind", true, {"nearest"}},
      {"--count", true, {"nearest"}},
      {"--notes", false, {"check"}},
  };
  return kOptions;
}

// The match is exact and respects letter case. Null means unknown, which ParseArgs turns into a
// usage error.
const CliOption* FindOption(std::string_view name) {
  for (const CliOption& known : Options()) {
    if (known.m_szName == name) return &known;
  }
  return nullptr;
}

// An option of another command is a usage error, not silently ignored.
void RejectForeignOptions(const CommandLine& line) {
  // ParseArgs stores only names found in the table, so FindOption cannot give null below. The map
  // is sorted by name, so `nearby --to X --kind Y` complains about --kind although --to was typed
  // first.
  for (const auto& [name, value] : line.m_options) {
    const auto& commands = FindOption(name)->m_aCommands;
    if (commands.empty()) continue;
    if (std::find(commands.begin(), commands.end(), line.m_szCommand) == commands.end()) {
      throw UsageError{name + " is not an option of " + line.m_szCommand};
    }
  }
}

// Options whose every value counts.
bool IsRepeatable(const std::string& name) { return name == "--avoid" || name == "--via"; }

OutputForm ParseFormat(const std::string& text) {
  if (const auto form = OutputFormNamed(text)) return *form;
  throw UsageError{"unknown format \"" + text + "\""};
}

// Options may stand before or after the command. The first plain word is the command, later ones
// are its words. A lone "-" counts as a plain word, while a bare "--" is looked up as an option
// and refused.
CommandLine ParseArgs(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) == 0) {
      std::string name = arg, value;
      // The split is at the first '=', so "--from=a=b" gives the value "a=b". "--show=" gives an
      // empty value and does not take the next argument.
      const std::size_t eq = arg.find('=');
      const bool inlineValue = eq != std::string::npos;
      if (inlineValue) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
      const CliOption* known = FindOption(name);
      // A flag with a value attached, such as --notes=1, is refused like an unknown name.
      if (known == nullptr || (!known->m_bTakesValue && inlineValue)) throw UsageError{"unknown option " + arg};
      if (known->m_bTakesValue && !inlineValue) {
        if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
        // The next argument is taken whatever it looks like, which lets `--route -1` through; for
        // the same reason `--from --to` makes "--to" the place.
        value = args[++i];
      }
      // A repeatable value goes into both maps: m_repeated serves GetAll, while m_options lets Has
      // and RejectForeignOptions see the option.
      if (IsRepeatable(name)) line.m_repeated[name].push_back(value);
      line.m_options[name] = value;
    } else if (arg.size() > 1 && arg.front() == '-') {
      throw UsageError{"unknown option " + arg};
    } else if (line.m_szCommand.empty()) {
      line.m_szCommand = arg;
    } else {
      line.m_aWords.push_back(arg);
    }
  }
  // Read after the loop, so only the last value counts: `--format bad --format json` passes. A bad
  // last value throws here, even when --help was given as well.
  if (auto f = line.Get("--format")) line.m_format = ParseFormat(*f);
  if (auto l = line.Get("--locations")) line.m_szLocations = *l;
  return line;
}


// Without --show the filter keeps its own defaults. With it all five kinds start switched off and
// each item switches one on. Blanks are not trimmed, so "towns, portals" fails on " portals".
ShowFilter ParseShow(const CommandLine& line) {
  ShowFilter filter;
  const auto show = line.Get("--show");
  if (!show) return filter;
  filter = ShowFilter{false, false, false, false, false};
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = show->find(',', start);
    // For "towns,,exits" the items start at 0, 6 and 7: "towns", an empty one and "exits", which
    // has no comma after it and ends the loop. After a trailing comma `start` equals the length,
    // where substr still gives an empty text and does not throw.
    const std::string kind = show->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (kind.empty()) {
      // An empty item shows nothing more: "" shows no kind at all.
    } else if (kind == "towns") {
      filter.m_bShowTowns = true;
    } else if (kind == "portals") {
      filter.m_bShowPortals = true;
    } else if (kind == "lifestones") {
      filter.m_bShowLifestones = true;
    } else if (kind == "rest") {
      filter.m_bShowRest = true;
    } else if (kind == "exits") {
      filter.m_bShowPortalExits = true;
    } else {
      throw UsageError{"unknown kind \"" + kind + "\" in --show"};
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return filter;
}

// Only absence is an error here; `--from=` counts as given and passes on an empty text.
std::string RequiredOption(const CommandLine& line, const std::string& name) {
  auto value = line.Get(name);
  if (!value) throw UsageError{line.m_szCommand + " needs " + name};
  return *value;
}

void RejectWords(const CommandLine& line) {
  if (!line.m_aWords.empty()) throw UsageError{"unexpected argument \"" + line.m_aWords[0] + "\""};
}

// Serves both `nearby` and `within`. The place, cutoff and filter are parsed before the query
// runs, so a usage error leaves `out` untouched.
int RunQuery(const CommandLine& line, const World& world, std::ostream& out, Messages& messages) {
  RejectWords(line);
  const bool within = line.m_szCommand == "within";
  const PlaceChoice source = ResolvePlace(world, RequiredOption(line, "--from"), PlaceKind::Location);
  const double cutoff = line.Has("--cutoff") ? ParseCutoff(*line.Get("--cutoff")) : kDefaultCutOff;
  const ShowFilter filter = ParseShow(line);
  QueryOutcome outcome;
  if (within) {
    outcome = Within(world.m_catalogue, source, cutoff, filter);
  } else {
    outcome = Nearby(world.m_catalogue, source, filter);
    // A typed source without its directions is reported once the catalogue
    // is known not to be empty, as Within and the search do.
    if (world.m_catalogue.m_nTotal != 0 && source.IsTyped() && !source.HasDirections()) {
      outcome.m_szMessage = kSourceDirectionsMessage;
    }
  }
  // The message must be added before WriteTable, which hands the collected messages to the answer.
  // The table is written even when there is a message; only the status tells the two cases apart.
  if (outcome.m_szMessage) messages.Add(*outcome.m_szMessage);
  WriteTable(out, line.m_format, world, outcome.m_table, messages);
  return outcome.m_szMessage ? kExitMessage : kExitOk;
}

// RunCli has already checked the name, so what reaches the last line is `routes`. A new command
// needs its own branch above it as well as an entry in kCommands, or it would run as a route
// search.
int RunCommand(const CommandLine& line, const World& world, std::ostream& out, Messages& messages) {
  if (line.m_szCommand == "list") {
    if (line.m_aWords.size() != 1) throw UsageError{"list needs one kind"};
    const CResultTable table = ListLocations(world.m_catalogue, ParseListing(line.m_aWords[0], "list"));
    WriteTable(out, line.m_format, world, table, messages);
    return kExitOk;
  }
  if (line.m_szCommand == "nearby" || line.m_szCommand == "within") {
    return RunQuery(line, world, out, messages);
  }
  if (line.m_szCommand == "check") {
    RejectWords(line);
    return RunCheck(line, world, out, messages);
  }
  RejectWords(line);
  if (line.m_szCommand == "nearest") return RunNearest(line, world, out, messages);
  return RunRoutes(line, world, out, messages);
}


int Dispatch(const CommandLine& line, std::ostream& out, std::ostream& err) {
  World world;
  const LoadReport report = world.Load(line.m_szLocations);
  // Stops before a command sees an empty world, which would otherwise look like a valid answer
  // with no entries.
  if (!report.m_bOpened) {
    err << "wayfind-cli: cannot open " << line.m_szLocations << ": " << report.m_szError << '\n';
    return kExitUsage;
  }
  Messages messages(err);
  // The command still answers from the records read, and the message says
  // the answer is partial: the status is 1 whatever the command gives.
  if (report.m_bReadError) messages.Add(StoppedEarlyMessage(line.m_szLocations, report));
  const int status = RunCommand(line, world, out, messages);
  // Taking the larger status turns 0 into 1 after a read error but keeps a higher one, such as 130
  // from an interrupted route search.
  return report.m_bReadError ? std::max(status, kExitMessage) : status;
}
}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const CommandLine line = ParseArgs(args);
    // Tested before the command name, so help and version work without a command and without a
    // locations file. Help wins when both are given.
    if (line.Has("--help")) {
      out << kUsage;
      return kExitOk;
    }
    if (line.Has("--version")) {
      out << "wayfind-cli " << kVersion << '\n';
      return kExitOk;
    }
    // `list` and the others must match the names RunCommand compares with, letter case included.
    static const char* const kCommands[] = {"list", "routes", "nearest", "nearby", "within", "check"};
    bool known = false;
    for (const char* c : kCommands) known = known || line.m_szCommand == c;
    if (!known) {
      throw UsageError{line.m_szCommand.empty() ? "no command given"
                                                : "unknown command \"" + line.m_szCommand + "\""};
    }
    // Needs a known command, since the table is searched for its name, and runs before Dispatch so
    // that a misplaced option is reported without loading the file.
    RejectForeignOptions(line);
    return Dispatch(line, out, err);
  } catch (const UsageError& e) {
    err << "wayfind-cli: " << e.m_szText << "\n(try wayfind-cli --help)\n";
    return kExitUsage;
  }
}

}  // namespace wayfind::cli
