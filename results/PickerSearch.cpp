/*
 * Search works on folded text: entries and query go through the same folding and are then compared
 * byte by byte. The constructor folds the whole list once and stores the entries in list order, so
 * an index into the stored entries is also a picker position. Find relies on that to return
 * positions without going back to the list. A change to the list or the catalogue needs a new
 * object, since the folded copies do not follow it.
 */
#include "results/PickerSearch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>

#include "catalogue/DisplayText.h"

namespace wayfind {
namespace {

//! Base letters of U+00C0..U+017F; an empty entry keeps the character.
constexpr std::array<const char*, 0x180 - 0xC0> kFolds = {
    // U+00C0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss",
    // U+00E0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",
    // U+0100
    "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",
    "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",
    "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",
    "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",
    "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",
    "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",
    "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",
    "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",
};

void AppendFolded(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp - 'A' + 'a' : cp);
    return;
  }
  // The table starts at U+00C0, so U+00E9 is looked up at 0xE9 - 0xC0 = 41 and gives "e". Some
  // entries append two letters, so folded text can hold more letters than the characters it came
  // from.
  if (cp >= 0xC0 && cp < 0x180 && *kFolds[cp - 0xC0] != '\0') {
    out += kFolds[cp - 0xC0];
    return;
  }
  // Kept as UTF-8, so that a query with the same character still matches.
  AppendUtf8(out, cp);
}

// Expects folded text, hence the test for lower-case letters alone. An apostrophe counts as part
// of the word, so the "s" in "o's" does not start one.
bool StartsWord(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  const char before = text[at - 1];
  return !((before >= 'a' && before <= 'z') || (before >= '0' && before <= '9') || before == '\'');
}

//! 0: the text starts with the query, 1: a word of it does, 2: elsewhere in
//! it, 3: no match.
int TextRank(std::string_view text, std::string_view query) {
  std::size_t at = text.find(query);
  if (at == std::string_view::npos) return 3;
  if (at == 0) return 0;
  // Later occurrences can improve the rank. "or" in "fort or" is first found at 1, inside a word,
  // and then at 5 after a blank, which gives 1 instead of 2.
  for (; at != std::string_view::npos; at = text.find(query, at + 1))
    if (StartsWord(text, at)) return 1;
  return 2;
}

}  // namespace

std::string FoldForSearch(std::string_view text) {
  // The text as the picker shows it, so that what is seen is what is found.
  const std::string shown = DecodeForDisplay(text);
  std::string out;
  out.reserve(shown.size());
  // NextCodePoint moves `at` forward; the loop has no step of its own.
  for (std::size_t at = 0; at < shown.size();) AppendFolded(out, NextCodePoint(shown, at));
  return out;
}

// The order of the tests matters for a location that satisfies more than one of them: the first
// match decides its kind.
PickerKind PickerKindOf(const CLocation& loc) {
  if (IsTown(loc)) return PickerKind::Towns;
  if (IsPortal(loc)) return PickerKind::Portals;
  if (IsLifestone(loc)) return PickerKind::Lifestones;
  return PickerKind::Other;
}

PickerSearch::PickerSearch(const PickerList& list, const CCatalogue& catalogue) {
  m_aEntries.reserve(list.Size());
  for (const PickerEntry& entry : list.Entries()) {
    Entry folded{FoldForSearch(entry.m_szText), {}, PickerKind::Other};
    if (entry.m_nIndex < catalogue.m_aLocations.size()) {
      const CLocation& loc = catalogue.m_aLocations[entry.m_nIndex];
      folded.m_szDescription = FoldForSearch(loc.m_szDescription);
      folded.m_kind = PickerKindOf(loc);
    }
    // An entry is stored even when its index lies beyond the catalogue, because leaving one out
    // would shift the positions of all that follow. Such an entry has kind Other.
    m_aEntries.push_back(std::move(folded));
  }
}

std::vector<std::size_t> PickerSearch::Find(std::string_view query, PickerKind kind) const {
  const std::string folded = FoldForSearch(query);
  // (rank, not a town, position): the order of the answer.
  std::vector<std::tuple<int, bool, std::size_t>> found;
  for (std::size_t i = 0; i < m_aEntries.size(); ++i) {
    const Entry& e = m_aEntries[i];
    if (kind != PickerKind::All && e.m_kind != kind) continue;
    int rank = folded.empty() ? 0 : TextRank(e.m_szText, folded);
    // Rank 3 is kept when the description matches, and so sorts behind the text matches.
    if (rank == 3 && e.m_szDescription.find(folded) == std::string::npos) continue;
    // False sorts before true, which puts towns first within a rank. With an empty query the first
    // two members are the same for every entry, so position alone decides.
    found.emplace_back(folded.empty() ? 0 : rank, folded.empty() ? false : e.m_kind != PickerKind::Towns, i);
  }
  // Positions are unique, so no two tuples are equal and a stable sort is not needed. A town at
  // position 7 comes before a portal at position 2 of the same rank, but after a portal of a
  // better rank.
  std::sort(found.begin(), found.end());
  std::vector<std::size_t> positions;
  positions.reserve(found.size());
  for (const auto& f : found) positions.push_back(std::get<2>(f));
  return positions;
}

}  // namespace wayfind
