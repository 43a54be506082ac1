#pragma once
//! Finding an entry of a location picker by what the player types.
//!
//! A query matches an entry when it is part of the entry's text or of its
//! location's free description, compared after folding: letters to lower
//! case and accented Latin letters to their base letter (record texts are
//! UTF-8, or Windows-1252 when not valid UTF-8). Matches come best first:
//! texts that start with the query, then texts with a word that starts with
//! it, then the rest of the text matches, then description-only matches;
//! within each, towns before other kinds, then picker order. An empty
//! query matches every entry, in picker order.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"

namespace wayfind {

//! The kind filter of a picker's search.
enum class PickerKind { All, Towns, Portals, Lifestones, Other };

//! Lower-case ASCII of `text` with accented Latin letters folded to their
//! base letter ("Æ" gives "ae", "ß" gives "ss"); other characters kept.
std::string FoldForSearch(std::string_view text);

//! The kind an entry counts as for the filter.
PickerKind PickerKindOf(const CLocation& loc);

class PickerSearch {
 public:
  PickerSearch() = default;
  //! Folds the texts of `list` once; `catalogue` gives each entry's
  //! description and kind (an entry beyond it matches by its text only).
  PickerSearch(const PickerList& list, const CCatalogue& catalogue);

  //! Positions in the picker list of the entries that match, best first.
  std::vector<std::size_t> Find(std::string_view query, PickerKind kind = PickerKind::All) const;

 private:
  struct Entry {
    std::string m_szText;         //!< folded entry text
    std::string m_szDescription;  //!< folded free description
    PickerKind m_kind = PickerKind::Other;
  };
  std::vector<Entry> m_aEntries;
};

}  // namespace wayfind
