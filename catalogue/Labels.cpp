/*
 * Builds display texts for locations and sorts them into picker lists that can be searched by
 * text. DescribeLocation supplies the wording for the pickers and for the place named in a
 * lifestone note. LabelLocations works on a catalogue whose derived data is already there, since
 * it reads the nearest towns and the lifestone and portal index lists. PrepareCatalogue keeps that
 * order.
 */
#include "catalogue/Labels.h"

#include <algorithm>

#include "catalogue/CText.h"
#include "catalogue/Geometry.h"
#include "catalogue/NearestFinder.h"

namespace wayfind {
namespace {

std::string LifestoneLead(const CLocation& loc) {
  // Within 6.0 units of its nearest town a lifestone is named after it.
  const std::string name(kLifestoneName);
  // The bound is inclusive: at 6.0 the town name is put in front, at 6.1 the bare name is used.
  return loc.m_dfNearestTownDist <= 6.0 ? loc.m_szNearestTown + " " + name : name;
}

std::string WithCoords(const std::string& lead, const CLocation& loc) {
  return lead + " (" + loc.m_szLat + ", " + loc.m_szLon + ")";
}

}  // namespace

// The kinds are tested in order and the first match decides, so a portal never reaches the town or
// lifestone wording. The exit prefix has no effect on anything but portals.
std::string DescribeLocation(const CLocation& loc, Form form, bool exitPrefix) {
  const bool coords = form == Form::Description;
  if (IsPortal(loc)) {
    const std::string prefix = exitPrefix ? "Exit for " : "";
    if (IsRecall(loc)) {
      // A recall shows only its exit coordinates, while other portals show their own position as
      // well.
      std::string text = prefix + loc.m_szName + " to " + loc.m_szType;
      if (coords) text += " (" + loc.m_szExitLat + ", " + loc.m_szExitLon + ")";
      return text;
    }
    if (!coords) return prefix + loc.m_szName + " Portal to " + loc.m_szType;
    return prefix + loc.m_szName + " Portal (" + loc.m_szLat + ", " + loc.m_szLon + ") to " +
           loc.m_szType + " (" + loc.m_szExitLat + ", " + loc.m_szExitLon + ")";
  }
  std::string lead;
  if (IsTown(loc)) {
    lead = loc.m_szName + " " + std::string(HeritageWord(loc)) + "Town";
  } else if (IsOutpost(loc)) {
    lead = loc.m_szName + " " + std::string(HeritageWord(loc)) + "Outpost";
  } else if (IsLifestone(loc)) {
    lead = LifestoneLead(loc);
  } else if (loc.m_szName == kMeetingHallName) {
    lead = loc.m_szNearestTown + " Meeting Hall";
  } else {
    lead = loc.m_szName;
  }
  return coords ? WithCoords(lead, loc) : lead;
}

PickerList::PickerList(std::vector<PickerEntry> entries) : m_aEntries(std::move(entries)) {
  // The index breaks ties because std::sort does not keep equal elements in order; FindNoCase
  // relies on the lowest index coming first among equal texts.
  std::sort(m_aEntries.begin(), m_aEntries.end(), [](const PickerEntry& a, const PickerEntry& b) {
    const int order = CompareNoCase(a.m_szText, b.m_szText);
    return order != 0 ? order < 0 : a.m_nIndex < b.m_nIndex;
  });
}

std::optional<std::size_t> PickerList::FindNoCase(std::string_view text) const {
  // Entries equal ignoring case are adjacent and sorted first by index.
  const auto it = std::lower_bound(
      m_aEntries.begin(), m_aEntries.end(), text,
      [](const PickerEntry& e, std::string_view t) { return CompareNoCase(e.m_szText, t) < 0; });
  // The lower bound is merely the first entry not below the text, so it can be the end or a
  // different text. Looking up "b" among "a" and "c" lands on "c" and must give no result.
  if (it == m_aEntries.end() || !EqualNoCase(it->m_szText, text)) return std::nullopt;
  return static_cast<std::size_t>(it - m_aEntries.begin());
}

// Call this once per loaded catalogue: each run puts another note in front of the lifestone
// descriptions. The picker texts are unaffected by the notes, because DescribeLocation does not
// read the stored description.
PickerSet LabelLocations(CCatalogue& catalogue) {
  auto& locations = catalogue.m_aLocations;
  std::vector<PickerEntry> labels, lifestones, portals;
  labels.reserve(locations.size());
  for (std::size_t i = 0; i < locations.size(); ++i) {
    const CLocation& loc = locations[i];
    labels.push_back({DescribeLocation(loc, Form::Label), static_cast<LocIdx>(i)});
    if (IsLifestone(loc)) {
      lifestones.push_back({DescribeLocation(loc, Form::Description), static_cast<LocIdx>(i)});
    }
  }

  // Lifestone notes: the closest record that is not a lifestone, measured
  // between own coordinates; equal distances keep the lower index.
  const CLocationView view(catalogue);
  std::vector<NearestFinder::Item> places;
  for (std::size_t j = 0; j < locations.size(); ++j) {
    if (!IsLifestone(locations[j])) {
      // The catalogue index serves as the key, so the finder settles ties by index and its answer
      // can be used directly to look up the record.
      places.push_back({view.Points(static_cast<LocIdx>(j)).m_own, static_cast<std::uint32_t>(j)});
    }
  }
  const NearestFinder placeFinder(std::move(places));
  for (const LocIdx l : catalogue.m_aLifestoneIdx) {
    CLocation& stone = locations[l];
    double best = kNoTownDistance;
    // The limit is exclusive, so a place at kNoTownDistance or beyond is not found; a lifestone
    // with non-finite coordinates finds none either.
    const std::uint32_t j = placeFinder.Find(view.Points(l).m_own, kNoTownDistance, best);
    // With no other kind of record there is nothing to name: the
    // description stays as it is.
    if (j == NearestFinder::kNone) continue;
    const CLocation& place = locations[j];
    // The note goes in front and the loaded description is kept behind it.
    stone.m_szDescription = "Closest to " + DescribeLocation(place, Form::Label) + " (" +
                            FormatDist(best) + ", " +
                            std::string(Heading(stone, place, IsPortal(stone))) + ").  " +
                            stone.m_szDescription;
  }

  for (const LocIdx p : catalogue.m_aPortalIdx) {
    portals.push_back({DescribeLocation(locations[p], Form::Description), p});
  }
  PickerSet set;
  set.m_source = PickerList(std::move(labels));
  // Copied after sorting, so both lists have identical positions without a second sort.
  set.m_destination = set.m_source;
  set.m_tiedLifestone = PickerList(std::move(lifestones));
  set.m_tiedPortal = PickerList(std::move(portals));
  return set;
}

PickerSet PrepareCatalogue(CCatalogue& catalogue) {
  // Must come first: the labels use the nearest town, which a freshly parsed record does not have
  // yet.
  catalogue.DeriveLocations();
  return LabelLocations(catalogue);
}

}  // namespace wayfind
