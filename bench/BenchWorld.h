#pragma once
// What the benchmarks share: the generated large world, a host that shows nothing.

#include <random>
#include <string>
#include <vector>

#include "catalogue/CText.h"
#include "search/Search.h"

namespace wayfind {

class QuietHost final : public ISearchHost {
 public:
  void ShowMessage(const std::string&) override {}
  void SetProgress(int) override {}
  void SetCountText(const std::string&) override {}
};

inline std::string Coord(std::mt19937& rng, char positive, char negative) {
  std::uniform_int_distribution<int> tenths(-1000, 1000);
  const int v = tenths(rng);
  return CFormat("%.1f%c", (v < 0 ? -v : v) / 10.0, v < 0 ? negative : positive);
}

// A seeded world of about 10% towns, 10% lifestones, 25% portals (half of
// them with exits in the file, most leading to towns) and the rest
// outposts, halls, dungeons, houses, castles and landmarks.
inline std::string GenerateWorld(int rows, unsigned seed, bool farOutlier = false) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  static const char* const kHeritage[] = {"A", "G", "S"};
  static const char* const kOther[] = {"Dungeon", "House", "Castle", ""};
  std::string text = "Name,Type,Lat,Lon,ExitLat,ExitLon,Restrictions,Description\n";
  std::vector<std::string> towns;
  if (farOutlier) {
    // One town far beyond the map must not slow every nearest-town query.
    text += "Edge of the World,TownA,1e300N,1e300E\n";
    towns.push_back("Edge of the World");
  }
  for (int i = 0; i < rows; ++i) {
    const std::string lat = Coord(rng, 'N', 'S'), lon = Coord(rng, 'E', 'W');
    const int kind = percent(rng);
    std::string line;
    if (kind < 10 || towns.empty()) {
      towns.push_back("Town " + std::to_string(i));
      line = towns.back() + ",Town" + kHeritage[i % 3] + "," + lat + "," + lon + ",,,,A town, with commas";
    } else if (kind < 20) {
      line = "Lifestone,," + lat + "," + lon + ",,,,";
    } else if (kind < 45) {
      const bool toTown = percent(rng) < 80;
      const std::string dest = toTown ? towns[rng() % towns.size()] : "Ruin " + std::to_string(i);
      const bool withExit = percent(rng) < 50;
      line = "Portal " + std::to_string(i) + "," + dest + "," + lat + "," + lon + "," +
             (withExit ? Coord(rng, 'N', 'S') + "," + Coord(rng, 'E', 'W') : std::string(",")) +
             ",Level 20,";
    } else if (kind < 50) {
      line = "Camp " + std::to_string(i) + ",Outpost" + kHeritage[i % 3] + "," + lat + "," + lon;
    } else if (kind < 53) {
      line = "Meeting Hall,," + lat + "," + lon;
    } else {
      line = "Place " + std::to_string(i) + "," + kOther[i % 4] + "," + lat + "," + lon + ",,,,Somewhere";
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace wayfind
