/*
 * Applies the travel rules and costs, and keeps the avoid list as text that can be matched to the
 * catalogue again. The avoid list is a sorted set, and encoding, lookup and the display rows all
 * walk it in that order, so FindPortalKeys can answer by position alone. No function here keeps
 * state between calls.
 */
#include "search/TravelRules.h"

#include <algorithm>
#include <map>

#include "catalogue/CText.h"
#include "catalogue/Labels.h"
#include "catalogue/LevelLimit.h"

namespace wayfind {

CPortalKey PortalKeyOf(const CLocation& portal) {
  return {portal.m_szName, portal.m_szType, portal.m_szLat, portal.m_szLon};
}

bool TravelRules::LeavesOut(const CLocation& portal) const {
  if (!m_avoidPortals.empty() && m_avoidPortals.count(PortalKeyOf(portal)) != 0) return true;
  // With neither rule on, no restriction text can leave the portal out, so it is not read.
  if (m_nMyLevel < 1 && !m_bSkipOtherRestrictions) return false;
  const CLevelLimit limit = ReadLevelLimit(portal.m_szRestrictions);
  if (limit.m_kind == CLevelLimit::Kind::Other) return m_bSkipOtherRestrictions;
  // The skip flag alone can lead here with level 0, which must not be held against the limit.
  return m_nMyLevel >= 1 && !limit.Allows(m_nMyLevel);
}

RouteJumps JumpsOf(const CLocationView& locations, std::span<const LocIdx> stops) {
  RouteJumps jumps;
  // Written as i + 1 < size because size - 1 would wrap on an empty route.
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const CLocation& stop = locations[stops[i]];
    if (!IsPortal(stop)) continue;
    ++(stop.m_bRecallEntry ? jumps.m_nRecall : jumps.m_nPortal);
  }
  return jumps;
}

// With a jump cost of 2.5 and a recall cost of 1, three portal jumps and one recall give 7.5 + 1 =
// 8.5.
double Penalty(const TravelRules& rules, const RouteJumps& jumps) {
  const double portal = rules.m_dfJumpCost * static_cast<double>(jumps.m_nPortal);
  const double recall = rules.m_dfRecallCost * static_cast<double>(jumps.m_nRecall);
  return portal + recall;
}

double LeavingPenalty(const TravelRules& rules, const LocationPoints& points) {
  if (!points.m_bPortal) return 0.0;
  return points.m_bRecallEntry ? rules.m_dfRecallCost : rules.m_dfJumpCost;
}

std::string EncodeAvoidList(const std::set<CPortalKey>& keys) {
  std::string text;
  for (const CPortalKey& key : keys) {
    text += key.m_szName + ',' + key.m_szType + ',' + key.m_szLat + ',' + key.m_szLon + '\n';
  }
  return text;
}

std::set<CPortalKey> DecodeAvoidList(std::string_view text) {
  std::set<CPortalKey> keys;
  while (!text.empty()) {
    // A last line without a line feed ends at the text's size.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    std::string_view fields[4];
    std::size_t count = 0;
    for (;;) {
      const std::size_t comma = line.find(',');
      // Fields past the fourth are counted but not stored: "a,b,c,d,e" counts 5 and is dropped,
      // while "a,b,c," counts 4 and keeps an empty last field.
      if (count < 4) fields[count] = line.substr(0, comma);
      ++count;
      if (comma == std::string_view::npos) break;
      line.remove_prefix(comma + 1);
    }
    if (count != 4) continue;
    keys.insert({std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), std::string(fields[3])});
  }
  return keys;
}

std::vector<LocIdx> FindPortalKeys(const CCatalogue& catalogue, const std::set<CPortalKey>& keys) {
  std::map<CPortalKey, LocIdx> first;
  // try_emplace leaves an existing entry alone, so the earliest portal wins a shared key.
  for (const LocIdx p : catalogue.m_aPortalIdx) first.try_emplace(PortalKeyOf(catalogue.m_aLocations[p]), p);
  std::vector<LocIdx> found;
  found.reserve(keys.size());
  for (const CPortalKey& key : keys) {
    const auto it = first.find(key);
    found.push_back(it == first.end() ? kNoLocation : it->second);
  }
  return found;
}

std::vector<AvoidedPortalRow> AvoidedPortalRows(const CCatalogue& catalogue, const std::set<CPortalKey>& keys) {
  const std::vector<LocIdx> found = FindPortalKeys(catalogue, keys);
  std::vector<AvoidedPortalRow> rows;
  rows.reserve(keys.size());
  std::size_t i = 0;
  for (const CPortalKey& key : keys) {
    const LocIdx at = found[i++];
    AvoidedPortalRow row{key, {}, at != kNoLocation};
    row.m_szText = row.m_bPresent ? DescribeLocation(catalogue.m_aLocations[at], Form::Description)
                                  : key.m_szName + " Portal (" + key.m_szLat + ", " + key.m_szLon + ") to " + key.m_szType;
    rows.push_back(std::move(row));
  }
  // Rows enter in key order, and the stable sort keeps that order among equal texts.
  std::stable_sort(rows.begin(), rows.end(), [](const AvoidedPortalRow& a, const AvoidedPortalRow& b) {
    return CompareNoCase(a.m_szText, b.m_szText) < 0;
  });
  return rows;
}

}  // namespace wayfind
