/*
 * Converts remembered places and searches to text and back, and maintains the list of recent ones.
 * The text is nested: lines hold searches, a search has three parts, and places and options are
 * split into fields. Decoding takes the levels apart from the outside in and drops a line as soon
 * as a part fails its checks. Picker entries pass through here as label text: RememberPlace turns
 * an index into its label and FindRemembered looks the label up again. Encoder and decoder have to
 * be changed together, because field counts and flag positions are their sole agreement on the
 * format.
 */
#include "results/RecentSearches.h"

#include <algorithm>

#include "catalogue/CText.h"
#include "search/TravelRules.h"

namespace wayfind {
namespace {

// Fields of a place are parted by unit separators, the two places and the
// options of a search by record separators, searches by line feeds; none of
// them can be typed into a field or comes from a picker text that is read
// back (a text holding one is not remembered).
constexpr char kField = '\x1f';
constexpr char kPart = '\x1e';

// Gives at least one part: an empty text yields one empty part, and a trailing separator yields an
// empty last part. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

bool HasSeparator(std::string_view text) { return text.find_first_of("\x1e\x1f\n") != std::string_view::npos; }

// The choice is used as an index into the two letters, so it must be 0 or 1 when set.
std::string DirText(const std::optional<int>& dir, const char* letters) {
  return dir ? std::string(1, letters[*dir]) : std::string("-");
}

//! A stored direction: true and `dir` set (none for "-") when it reads.
bool ReadDir(std::string_view text, const char* letters, std::optional<int>& dir) {
  dir.reset();
  if (text == "-") return true;
  // Case matters here, as DirText writes the capital letters: a stored "s" does not read.
  if (text.size() != 1 || (text[0] != letters[0] && text[0] != letters[1])) return false;
  dir = text[0] == letters[0] ? 0 : 1;
  return true;
}

std::string PlaceTitle(const RememberedPlace& place) {
  if (!place.IsTyped()) return place.m_szLabel;
  const auto dir = [](const std::optional<int>& d, const char* letters) {
    // The menu shows a missing direction as "?", while the stored form uses "-".
    return d ? std::string(1, letters[*d]) : std::string("?");
  };
  return place.m_szLat + dir(place.m_nLatDir, "NS") + ", " + place.m_szLon + dir(place.m_nLonDir, "EW");
}

}  // namespace

RememberedPlace RememberPlace(const PlaceChoice& choice, const PickerList& picker) {
  RememberedPlace place;
  if (!choice.IsTyped()) {
    for (const PickerEntry& entry : picker.Entries())
      if (entry.m_nIndex == choice.m_nPicked) place.m_szLabel = entry.m_szText;
    // A picked index that is not in the picker leaves the label empty. The code then goes on to
    // copy the typed fields, and the place counts as typed.
    if (!place.m_szLabel.empty()) return place;
  }
  place.m_szLat = choice.m_szLat;
  place.m_szLon = choice.m_szLon;
  place.m_nLatDir = choice.m_nLatDir;
  place.m_nLonDir = choice.m_nLonDir;
  return place;
}

std::optional<std::size_t> FindRemembered(const RememberedPlace& place, const PickerList& picker) {
  if (place.IsTyped()) return std::nullopt;
  return picker.FindNoCase(place.m_szLabel);
}

// A label gives two fields and typed coordinates give five, for example C, 40.1, S, 20.2 and "-"
// when the longitude has no direction. Texts are written as they are; EncodeRecent does the check
// for separators.
std::string EncodePlace(const RememberedPlace& place) {
  if (!place.IsTyped()) return "L" + std::string(1, kField) + place.m_szLabel;
  return "C" + std::string(1, kField) + place.m_szLat + kField + DirText(place.m_nLatDir, "NS") + kField +
         place.m_szLon + kField + DirText(place.m_nLonDir, "EW");
}

std::optional<RememberedPlace> DecodePlace(std::string_view text) {
  const std::vector<std::string_view> f = Split(text, kField);
  RememberedPlace place;
  // An empty label is refused because IsTyped would take the place for typed coordinates.
  if (f.size() == 2 && f[0] == "L" && !f[1].empty()) {
    place.m_szLabel = f[1];
    return place;
  }
  if (f.size() != 5 || f[0] != "C") return std::nullopt;
  // The number texts are not checked here, just the directions, so a half-typed number comes back
  // as it was.
  if (!ReadDir(f[2], "NS", place.m_nLatDir) || !ReadDir(f[4], "EW", place.m_nLonDir)) return std::nullopt;
  place.m_szLat = f[1];
  place.m_szLon = f[3];
  return place;
}

std::string EncodeRecent(const std::vector<RecentSearch>& searches) {
  std::string text;
  for (const RecentSearch& s : searches) {
    const std::string source = EncodePlace(s.m_source), destination = EncodePlace(s.m_destination);
    // Tests the raw texts, since the encoded places contain separators by design. One separator
    // inside a text would shift the fields when the line is read back, so the whole search is left
    // out.
    if (HasSeparator(s.m_source.m_szLabel + s.m_source.m_szLat + s.m_source.m_szLon) ||
        HasSeparator(s.m_destination.m_szLabel + s.m_destination.m_szLat + s.m_destination.m_szLon))
      continue;
    const RecentOptions& o = s.m_options;
    // DecodeRecent reads these flags by position, so their order is part of the stored format.
    text += source + kPart + destination + kPart + (o.m_bQuickSearch ? '1' : '0') + (o.m_bUseTowns ? '1' : '0') +
            (o.m_bUseTiedLifestone ? '1' : '0') + (o.m_bUseTiedPortal ? '1' : '0');
    // The jump options follow only when one is set: a fifth flag and two costs.
    const bool jumps = o.m_bJumpChoices || o.m_dfJumpCost != 0.0 || o.m_dfRecallCost != 0.0;
    if (jumps) text += o.m_bJumpChoices ? '1' : '0';
    // Seventeen significant digits bring a double back exactly, so a reloaded search still
    // compares equal to the same search made anew. Default options are stored as "1000" and 30; a
    // jump cost of 5 alone makes that "10000", 30, 5 and 0.
    text += kField + CFormat("%.17g", o.m_dfCutOff);
    if (jumps) text += kField + CFormat("%.17g", o.m_dfJumpCost) + kField + CFormat("%.17g", o.m_dfRecallCost);
    text += '\n';
  }
  return text;
}

std::vector<RecentSearch> DecodeRecent(std::string_view text) {
  std::vector<RecentSearch> searches;
  for (const std::string_view line : Split(text, '\n')) {
    const std::vector<std::string_view> parts = Split(line, kPart);
    // Also drops the empty piece that Split returns after the last line feed.
    if (parts.size() != 3) continue;
    const auto source = DecodePlace(parts[0]);
    const auto destination = DecodePlace(parts[1]);
    const std::vector<std::string_view> options = Split(parts[2], kField);
    double cutoff = 0, jumpCost = 0, recallCost = 0;
    // Four flags and the cutoff, or five flags, the cutoff and the two costs.
    const bool jumps = options.size() == 4;
    // The order of these tests matters: the field count is confirmed before options[1] is read,
    // and fields 2 and 3 are read further down just for the long form.
    if (!source || !destination || options.size() != (jumps ? 4u : 2u) || options[0].size() != (jumps ? 5u : 4u) ||
        options[0].find_first_not_of("01") != std::string_view::npos || !CStrtodWhole(options[1], cutoff))
      continue;
    if (jumps && !(CStrtodWhole(options[2], jumpCost) && IsValidCost(jumpCost) && CStrtodWhole(options[3], recallCost) &&
                   IsValidCost(recallCost)))
      continue;
    const auto flag = [&](std::size_t i) { return options[0][i] == '1'; };
    // The fifth flag is read behind `jumps`, because the short form has four characters and no
    // index 4.
    searches.push_back(
        {*source, *destination, {flag(0), flag(1), flag(2), flag(3), cutoff, jumps && flag(4), jumpCost, recallCost}});
    // Counts the searches that were read, so skipped lines do not use up places.
    if (searches.size() == kRecentSearches) break;
  }
  return searches;
}

// Taking `search` by value lets a caller pass an element of the same list: the copy is made before
// the erase moves the elements.
void AddRecent(std::vector<RecentSearch>& searches, RecentSearch search) {
  // Equality includes the options, so the same two places with another cutoff stay as a separate
  // entry.
  searches.erase(std::remove(searches.begin(), searches.end(), search), searches.end());
  searches.insert(searches.begin(), std::move(search));
  if (searches.size() > kRecentSearches) searches.resize(kRecentSearches);
}

std::string RecentTitle(const RecentSearch& search) {
  std::string title = PlaceTitle(search.m_source) + " \xE2\x86\x92 " + PlaceTitle(search.m_destination);
  const RecentOptions& o = search.m_options;
  // Comparing with a default-built object keeps the notes in step with the initial values in the
  // struct. Quick search is on by default, so "all routes" appears when it is off.
  const RecentOptions defaults;
  std::vector<std::string> notes;
  if (o.m_bQuickSearch != defaults.m_bQuickSearch) notes.push_back("all routes");
  if (o.m_bUseTowns) notes.push_back("towns");
  if (o.m_bUseTiedLifestone) notes.push_back("lifestone");
  if (o.m_bUseTiedPortal) notes.push_back("portal");
  if (o.m_dfCutOff != defaults.m_dfCutOff) notes.push_back("cutoff " + CFormat("%g", o.m_dfCutOff));
  if (o.m_bJumpChoices) notes.push_back("jump choices");
  if (o.m_dfJumpCost != 0.0) notes.push_back("jump cost " + CFormat("%g", o.m_dfJumpCost));
  if (o.m_dfRecallCost != 0.0) notes.push_back("recall cost " + CFormat("%g", o.m_dfRecallCost));
  if (!notes.empty()) {
    title += " (";
    for (std::size_t i = 0; i < notes.size(); ++i) title += (i == 0 ? "" : ", ") + notes[i];
    title += ")";
  }
  return title;
}

std::pair<std::size_t, std::size_t> FirstStartPair(const PickerList& picker, const CCatalogue& catalogue) {
  const std::vector<PickerEntry>& entries = picker.Entries();
  std::optional<std::size_t> first, second;
  // Stops at the second town found. With a portal, two entries of one town and then another town
  // at positions 0 to 3, the result is 1 and 3.
  for (std::size_t i = 0; i < entries.size() && !second; ++i) {
    const LocIdx index = entries[i].m_nIndex;
    // The bounds check comes first, because IsTown needs an existing record.
    if (index >= catalogue.m_aLocations.size() || !IsTown(catalogue.m_aLocations[index])) continue;
    if (!first)
      first = i;
    else if (catalogue.m_aLocations[index].m_szName != catalogue.m_aLocations[entries[*first].m_nIndex].m_szName)
      second = i;
  }
  if (first && second) return {*first, *second};
  // A single town is not enough: its position is dropped and the first two entries are used,
  // whatever they are.
  if (entries.size() >= 2) return {0, 1};
  // An empty picker also gives 0 and 0, so the caller must know that an entry exists before using
  // the positions.
  return {0, 0};
}

}  // namespace wayfind
