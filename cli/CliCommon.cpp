/*
 * Supplies what the commands share: option lookup, the reading of places, numbers and kinds, and
 * the collecting and writing of messages. ResolvePlace tries the readings of a text in a fixed
 * order: index, coordinates, then picker label. The first that fits decides, and a text that fits
 * none ends in a UsageError.
 */
#include "cli/CliCommon.h"

#include <cmath>
#include <sstream>
#include <string_view>

#include "catalogue/CText.h"

namespace wayfind::cli {

std::optional<std::string> CommandLine::Get(const std::string& name) const {
  const auto it = m_options.find(name);
  if (it == m_options.end()) return std::nullopt;
  return it->second;
}

// An option that was not given yields an empty list, so callers can loop without a test. So does
// an option that is not repeatable, as its value is kept only in m_options.
std::vector<std::string> CommandLine::GetAll(const std::string& name) const {
  const auto it = m_repeated.find(name);
  return it == m_repeated.end() ? std::vector<std::string>{} : it->second;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One coordinate part: [blanks] NUMBER [letter] [blanks]. On success the
// number text (without letter and blanks) and the letter (0 when none).
bool ParseCoordPart(std::string_view part, std::string& number, char& letter) {
  std::size_t i = 0;
  const std::size_t n = part.size();
  while (i < n && IsBlank(part[i])) ++i;
  const std::size_t start = i;
  if (i < n && (part[i] == '+' || part[i] == '-')) ++i;
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "+" do not.
  std::size_t digits = 0;
  while (i < n && IsDigit(part[i])) ++i, ++digits;
  if (i < n && part[i] == '.') {
    ++i;
    while (i < n && IsDigit(part[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (part[i] == 'e' || part[i] == 'E')) {
    // Looks ahead with `j` and moves `i` only past a complete exponent: "45.6E" leaves E as the
    // letter, while "1e2E" reads 1e2 and then the letter.
    std::size_t j = i + 1;
    if (j < n && (part[j] == '+' || part[j] == '-')) ++j;
    std::size_t expDigits = 0;
    while (j < n && IsDigit(part[j])) ++j, ++expDigits;
    // An "e" or "E" not followed by exponent digits is the letter, if any.
    if (expDigits > 0) i = j;
  }
  number.assign(part.substr(start, i - start));
  letter = 0;
  // Takes whatever character follows; the caller decides which letters are valid. It must touch
  // the number: in "12 N" the N is left over and the part fails.
  if (i < n && !IsBlank(part[i])) letter = AsciiLower(part[i++]);
  while (i < n && IsBlank(part[i])) ++i;
  return i == n;
}

// "12.3N,45.6E" gives the texts "12.3" and "45.6" with both directions 0. Each letter is tied to
// its axis, so "45E,12N" is no coordinate pair and ResolvePlace goes on to the labels. A missing
// letter leaves that direction unset.
std::optional<PlaceChoice> ParseTypedPlace(const std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return std::nullopt;
  PlaceChoice choice;
  char latLetter = 0, lonLetter = 0;
  if (!ParseCoordPart(std::string_view(text).substr(0, comma), choice.m_szLat, latLetter) ||
      !ParseCoordPart(std::string_view(text).substr(comma + 1), choice.m_szLon, lonLetter)) {
    return std::nullopt;
  }
  if (latLetter != 0 && latLetter != 'n' && latLetter != 's') return std::nullopt;
  if (lonLetter != 0 && lonLetter != 'e' && lonLetter != 'w') return std::nullopt;
  if (latLetter != 0) choice.m_nLatDir = latLetter == 's' ? 1 : 0;
  if (lonLetter != 0) choice.m_nLonDir = lonLetter == 'w' ? 1 : 0;
  return choice;
}

const PickerList& PickerFor(const World& world, PlaceKind kind) {
  switch (kind) {
    case PlaceKind::TiedLifestone: return world.m_pickers.m_tiedLifestone;
    case PlaceKind::TiedPortal: return world.m_pickers.m_tiedPortal;
    case PlaceKind::Location: break;
  }
  return world.m_pickers.m_source;
}

}  // namespace

PlaceChoice ResolvePlace(const World& world, const std::string& text, PlaceKind kind) {
  if (text.size() > 1 && text[0] == '#' &&
      text.find_first_not_of("0123456789", 1) == std::string::npos) {
    const std::string digits = text.substr(1);
    const std::size_t total = world.m_catalogue.m_nTotal;
    // Compare as text first so a huge number cannot overflow.
    const std::size_t significant = digits.find_first_not_of('0');
    // "#007" becomes "7" and "#000" becomes "0". At most 18 digits reach stoull, which always fit.
    // In an empty catalogue even #0 is refused, as 0 >= 0.
    const std::string trimmed = significant == std::string::npos ? "0" : digits.substr(significant);
    if (trimmed.size() > 18 || std::stoull(trimmed) >= total) {
      throw UsageError{"no location " + text + ": the catalogue holds " + std::to_string(total) +
                       " locations"};
    }
    return PlaceChoice::Picked(static_cast<LocIdx>(std::stoull(trimmed)));
  }
  // A tied lifestone or portal must be a catalogue entry, so coordinates are not tried for those
  // kinds.
  if (kind == PlaceKind::Location) {
    if (auto typed = ParseTypedPlace(text)) return *typed;
  }
  const PickerList& picker = PickerFor(world, kind);
  if (const auto pos = picker.FindNoCase(text)) {
    // The position found is one within the picker; its entry holds the catalogue index.
    return PlaceChoice::Picked(picker.Entries()[*pos].m_nIndex);
  }
  throw UsageError{"no location matches \"" + text + "\""};
}

double ParseCutoff(const std::string& text) {
  // Blanks are taken on both sides (the number conversion skips leading
  // ones itself); a NaN compares with nothing, so it is no distance.
  std::string_view number = text;
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  while (!number.empty() && kBlanks.find(number.back()) != std::string_view::npos) number.remove_suffix(1);
  double value = 0;
  // No range is checked here; NaN is the only value refused after conversion.
  if (!CStrtodWhole(number, value) || std::isnan(value))
    throw UsageError{"--cutoff needs a number, not \"" + text + "\""};
  return value;
}

void Messages::Add(const std::string& text) {
  m_err << text << '\n';
  m_aTexts.push_back(text);
}

void WriteTable(std::ostream& out, OutputForm form, const World& world, const CResultTable& table,
                const Messages& messages) {
  // The messages are read at this point, so one added later reaches the error stream but not this
  // answer.
  Render(out, form, Answer{world.m_catalogue.m_nTotal, messages.All(), &table});
}

// Words must match exactly, in lower case, unlike place labels.
Listing ParseListing(const std::string& word, const std::string& what) {
  if (word == "towns") return Listing::Towns;
  if (word == "outposts") return Listing::Outposts;
  if (word == "halls") return Listing::MeetingHalls;
  if (word == "lifestones") return Listing::Lifestones;
  if (word == "portals") return Listing::Portals;
  throw UsageError{what + " needs one of towns, outposts, halls, lifestones, portals"};
}

}  // namespace wayfind::cli
