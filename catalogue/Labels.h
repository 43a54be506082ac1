#pragma once
//! The two text forms of a location and the texts built once from the
//! loaded catalogue: the lifestone notes and the entries of the four pickers.
//!
//! Picker entries are in picker order: texts compared ignoring ASCII letter
//! case, equal texts by catalogue index. A lookup by text ignoring case
//! finds the first entry in that order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/CLocation.h"

namespace wayfind {

enum class Form { Label, Description };

//! The label (`Form::Label`) or the description with coordinates of `loc`;
//! with `exitPrefix` the portal forms begin with "Exit for ".
std::string DescribeLocation(const CLocation& loc, Form form, bool exitPrefix = false);

struct PickerEntry {
  std::string m_szText;
  LocIdx m_nIndex = kNoLocation;
};

//! One sorted picker: its entries and the lookups the window needs.
class PickerList {
 public:
  PickerList() = default;
  explicit PickerList(std::vector<PickerEntry> entries);  //!< sorts them

  const std::vector<PickerEntry>& Entries() const { return m_aEntries; }
  std::size_t Size() const { return m_aEntries.size(); }
  bool Empty() const { return m_aEntries.empty(); }
  //! Position of the first entry whose whole text equals `text` ignoring case.
  std::optional<std::size_t> FindNoCase(std::string_view text) const;

 private:
  std::vector<PickerEntry> m_aEntries;
};

struct PickerSet {
  PickerList m_source;         //!< every loaded record, by label
  PickerList m_destination;    //!< the same entries
  PickerList m_tiedLifestone;  //!< every lifestone, by description
  PickerList m_tiedPortal;     //!< every portal, by description with its exit
};

//! Writes the lifestone notes into the catalogue and builds the four pickers.
PickerSet LabelLocations(CCatalogue& catalogue);

//! What every front end does at start-up: derive and label a loaded catalogue.
PickerSet PrepareCatalogue(CCatalogue& catalogue);

}  // namespace wayfind
