#pragma once
//! What the window remembers between runs of the places and searches the
//! player used: the last source and destination, and the last ten searches.
//!
//! A place is remembered by its picker text (a location) or by its typed
//! numbers and directions, never by a catalogue index: the locations file
//! may change between runs. The stored forms are texts of one line per
//! search; a line that does not read back is skipped.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"
#include "catalogue/Place.h"

namespace wayfind {

struct RememberedPlace {
  std::string m_szLabel;  //!< the picker text of a location; empty for typed coordinates
  std::string m_szLat;    //!< typed numbers, as typed
  std::string m_szLon;
  std::optional<int> m_nLatDir;  //!< 0 "N", 1 "S"
  std::optional<int> m_nLonDir;  //!< 0 "E", 1 "W"

  bool IsTyped() const { return m_szLabel.empty(); }
  bool operator==(const RememberedPlace&) const = default;
};

//! The options of a search that a recent search carries.
struct RecentOptions {
  bool m_bQuickSearch = true;
  bool m_bUseTowns = false;
  bool m_bUseTiedLifestone = false;
  bool m_bUseTiedPortal = false;
  double m_dfCutOff = 30.0;
  //! Stored only when one of them is set, so that older lines read the same.
  bool m_bJumpChoices = false;
  double m_dfJumpCost = 0.0;
  double m_dfRecallCost = 0.0;

  bool operator==(const RecentOptions&) const = default;
};

struct RecentSearch {
  RememberedPlace m_source;
  RememberedPlace m_destination;
  RecentOptions m_options;

  bool operator==(const RecentSearch&) const = default;
};

//! How many searches "Recent" keeps.
inline constexpr std::size_t kRecentSearches = 10;

//! The place a panel's choice stands for: a picked entry by its text in
//! `picker`, typed coordinates as they are.
RememberedPlace RememberPlace(const PlaceChoice& choice, const PickerList& picker);
//! The entry of `picker` whose text is the remembered label (ignoring case);
//! nothing for typed coordinates or a label no longer in the list.
std::optional<std::size_t> FindRemembered(const RememberedPlace& place, const PickerList& picker);

std::string EncodePlace(const RememberedPlace& place);
std::optional<RememberedPlace> DecodePlace(std::string_view text);
std::string EncodeRecent(const std::vector<RecentSearch>& searches);
std::vector<RecentSearch> DecodeRecent(std::string_view text);

//! Puts `search` first, drops an equal one further down and keeps at most
//! kRecentSearches.
void AddRecent(std::vector<RecentSearch>& searches, RecentSearch search);

//! The text of a recent search in a menu: "source → destination", a typed
//! place as "40.1S, 20.2W" (a missing direction as "?"), then the options
//! that differ from the defaults in brackets.
std::string RecentTitle(const RecentSearch& search);

//! The entries a first start selects: the first town in `picker` and the
//! next town of another name (picker positions); without two towns the
//! first two entries, with one entry that entry twice.
std::pair<std::size_t, std::size_t> FirstStartPair(const PickerList& picker, const CCatalogue& catalogue);

}  // namespace wayfind
