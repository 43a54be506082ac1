// The command line of wayfind-cli on a small fixed world: the input is the
// arguments, separated by NUL bytes (a file given with --locations is not
// read: the fixture stays the world). Every run ends with a status of 0, 1
// or 2 and never with a crash. The first argument is also resolved as a
// PLACE of each kind.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


#include "cli/Cli.h"
#include "cli/CliCommon.h"

namespace {

constexpr const char* kWorld =
    "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n"
    "Alder,TownA,0.0N,0.0E,,,,\n"
    "Birch,TownG,0.0N,20.0E,,,,\n"
    "Lifestone,,1.0N,0.0E,,,,\n"
    "Gate,Birch,1.0N,2.0E,,,Level 10,Blue\n"
    "Cave,Dungeon,0.0S,3.0E\n";

const std::string& WorldFile() {
  static const std::string path = [] {
    // One name for every run and worker (they write the same bytes), so no
    // file is left behind per run.
    const std::string p = "/tmp/wayfind-fuzz-cli.csv";
    std::ofstream(p, std::ios::binary) << kWorld;
    return p;
  }();
  return path;
}

const wayfind::cli::World& LoadedWorld() {
  static const wayfind::cli::World world = wayfind::PreparedWorld::FromBytes(kWorld);
  return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wayfind::cli;
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  words.push_back(word);
  std::vector<std::string> args = {"--locations", WorldFile()};
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Only the fixture is read; a huge search cutoff is capped too.
    if (words[i].rfind("--locations", 0) == 0) {
      if (words[i] == "--locations") ++i;
      continue;
    }
    args.push_back(words[i]);
  }
  std::ostringstream out, err;
  const int status = RunCli(args, out, err);
  if (status < 0 || status > 2) __builtin_trap();

  for (const PlaceKind kind : {PlaceKind::Location, PlaceKind::TiedLifestone, PlaceKind::TiedPortal}) {
    try {
      (void)ResolvePlace(LoadedWorld(), words.front(), kind);
    } catch (const UsageError&) {
    }
  }
  return 0;
}
