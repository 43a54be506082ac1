#pragma once
//! The location catalogue: the records of "Locations.csv" and the data
//! derived from them.
//!
//! File format: lines end at "\n" (a "\r" directly before it is dropped);
//! the first line is a header and always skipped; empty lines are skipped
//! and take no index. Each other line is split at commas into at most eight
//! fields (the eighth keeps any further commas); a non-empty field then
//! loses one leading and one trailing double quote. Nothing is trimmed.
//!
//! Indexes are positions in `m_aLocations` (file order) and stay valid for
//! the life of the catalogue; the index lists hold positions in file order.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CLocation.h"

namespace wayfind {

inline constexpr const char* kLocationsFileName = "Locations.csv";

//! What happened while reading the file.
struct LoadReport {
  bool m_bOpened = false;   //!< the file could be opened
  bool m_bReadError = false;  //!< a read error ended reading early
  std::string m_szError;    //!< the system's reason when not opened or cut short
};

class CCatalogue {
 public:
  std::vector<CLocation> m_aLocations;
  std::vector<LocIdx> m_aTownIdx;
  std::vector<LocIdx> m_aPortalIdx;
  std::vector<LocIdx> m_aLifestoneIdx;
  std::size_t m_nTotal = 0;  //!< number of records read from the file

  //! Reads the file at `path` (default: "Locations.csv" in the current
  //! directory) and classifies its records. An unopenable file loads nothing.
  LoadReport LoadLocations(const std::string& path = kLocationsFileName);
  //! The same from the bytes of a whole file.
  void LoadLocationsFromBytes(std::string_view bytes);

  //! Nearest towns, meeting-hall heritage, the lifestone list, portal exits
  //! and exit-side nearest towns. Runs once, after loading.
  void DeriveLocations();

  std::size_t TownCount() const { return m_aTownIdx.size(); }
  std::size_t PortalCount() const { return m_aPortalIdx.size(); }

 private:
  class LineReader;
  void AddLine(std::string_view line);
};

//! The loaded catalogue plus the temporary entries that one command
//! appends behind it, addressed by one index space: indexes below
//! `m_nTotal` are loaded records, the rest are the temporary entries in the
//! order they were appended.
class CLocationView {
 public:
  CLocationView(const CCatalogue& base, std::span<const CLocation> extra = {})
      : m_base(base), m_extra(extra) {}
  const CLocation& operator[](LocIdx i) const {
    return i < m_base.m_nTotal ? m_base.m_aLocations[i] : m_extra[i - m_base.m_nTotal];
  }
  std::size_t size() const { return m_base.m_nTotal + m_extra.size(); }

 private:
  const CCatalogue& m_base;
  std::span<const CLocation> m_extra;
};

}  // namespace wayfind
