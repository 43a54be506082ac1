#include "search/SearchSetup.h"

#include <algorithm>

#include "catalogue/Labels.h"

namespace wayfind {
namespace {

// The run-time entry for a recall spell cast at `source`.
CLocation MakeRecall(std::string_view name, const CLocation& source) {
  CLocation recall;
  recall.m_szName = std::string(name);
  recall.m_szLat = source.m_szLat;
  recall.m_szLon = source.m_szLon;
  recall.m_bRecallEntry = true;
  return recall;
}

// A recall needs a tied entry; with none (an empty picker) it is skipped.
bool Tied(const CCatalogue& catalogue, LocIdx tied) { return tied < catalogue.m_nTotal; }

}  // namespace

std::vector<LocIdx> UsablePortals(const CCatalogue& catalogue, const TravelRules& rules, std::size_t& leftOut) {
  if (!rules.IsOn()) return catalogue.m_aPortalIdx;
  std::vector<LocIdx> portals;
  for (const LocIdx p : catalogue.m_aPortalIdx) {
    if (rules.LeavesOut(catalogue.m_aLocations[p])) {
      ++leftOut;
    } else {
      portals.push_back(p);
    }
  }
  return portals;
}

void AddRecalls(const CCatalogue& catalogue, const SearchRequest& request, LocIdx source,
                std::vector<CLocation>& temp, std::vector<LocIdx>& portals, std::size_t& leftOut) {
  const SearchOptions& options = request.m_options;
  auto append = [&](CLocation recall) {
    portals.push_back(static_cast<LocIdx>(catalogue.m_nTotal + temp.size()));
    temp.push_back(std::move(recall));
  };
  // Copied: appending to `temp` may move a typed source.
  const CLocation at = CLocationView(catalogue, temp)[source];
  // No rule leaves the lifestone recall out: it has no restriction text and no key.
  if (options.m_bUseTiedLifestone && Tied(catalogue, request.m_nTiedLifestone)) {
    const CLocation& tied = catalogue.m_aLocations[request.m_nTiedLifestone];
    CLocation recall = MakeRecall(kLifestoneRecallName, at);
    recall.m_szType = DescribeLocation(tied, Form::Label);
    recall.m_szExitLat = tied.m_szLat;
    recall.m_szExitLon = tied.m_szLon;
    append(std::move(recall));
  }
  if (options.m_bUseTiedPortal && Tied(catalogue, request.m_nTiedPortal)) {
    const CLocation& tied = catalogue.m_aLocations[request.m_nTiedPortal];
    // Left out by the tied portal's text and key, it gets no entry at all,
    // as if it were not used.
    if (request.m_travel.IsOn() && request.m_travel.LeavesOut(tied)) {
      ++leftOut;
      return;
    }
    CLocation recall = MakeRecall(kPortalRecallName, at);
    recall.m_szType = tied.m_szType;
    recall.m_szExitLat = tied.m_szExitLat;
    recall.m_szExitLon = tied.m_szExitLon;
    recall.m_szRestrictions = tied.m_szRestrictions;
    append(std::move(recall));
  }
}

std::vector<LocIdx> WaypointSet(const CCatalogue& catalogue, std::vector<LocIdx> portals, bool useTowns,
                                std::initializer_list<LocIdx> ends) {
  std::vector<LocIdx> nodes = std::move(portals);
  if (useTowns) nodes.insert(nodes.end(), catalogue.m_aTownIdx.begin(), catalogue.m_aTownIdx.end());
  for (const LocIdx end : ends) {
    if (std::find(nodes.begin(), nodes.end(), end) == nodes.end()) nodes.push_back(end);
  }
  return nodes;
}

LocIdx PlaceEntry(const CCatalogue& catalogue, const PlaceChoice& choice, std::string_view name,
                  const char* message, ISearchHost& host, std::vector<CLocation>& temp, bool& stopped) {
  if (!choice.IsTyped()) {
    // Only loaded entries can be picked; anything else is no place.
    return choice.m_nPicked < catalogue.m_nTotal ? choice.m_nPicked : kNoLocation;
  }
  if (!choice.HasDirections()) {
    host.ShowMessage(message);
    stopped = true;
    return kNoLocation;
  }
  temp.push_back(MakeTypedLocation(name, choice));
  return static_cast<LocIdx>(catalogue.m_nTotal + temp.size() - 1);
}

}  // namespace wayfind
