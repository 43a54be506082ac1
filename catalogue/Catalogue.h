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
//! Each record's two points are parsed once, when it is derived, into
//! `m_aPoints`; searches read those instead of the coordinate texts.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CLocation.h"
#include "catalogue/Geometry.h"

namespace wayfind {

inline constexpr const char* kLocationsFileName = "Locations.csv";

//! What happened while reading the file.
struct LoadReport {
  bool m_bOpened = false;  //!< the file could be opened and is a regular file
  //! Reading stopped before the end: a read error, the file shortened while
  //! it was read, a limit of LoadLimits, or no memory for a line. The
  //! records before that point are loaded.
  bool m_bReadError = false;
  std::string m_szError;  //!< the reason when not opened or cut short
};

//! Bounds that keep an endless or absurd input (a device, a file of one
//! line) from taking all memory; far above any real locations file.
struct LoadLimits {
  std::size_t m_nMaxLineBytes = std::size_t{64} << 20;
  std::uint64_t m_nMaxFileBytes = std::uint64_t{2} << 30;
  std::size_t m_nBlockBytes = std::size_t{1} << 16;  //!< bytes asked of each read
  //! Called after each block with the bytes read so far; tests change the
  //! file under the reader here.
  std::function<void(std::uint64_t bytesRead)> m_onBlock;
};

//! The start-up and command-line message for a file whose reading stopped
//! early: names the file and the reason.
std::string StoppedEarlyMessage(const std::string& path, const LoadReport& report);

//! The points of one record, the same doubles OwnPoint and DeparturePoint
//! give for it: its own coordinates, and where a traveller stands after
//! using it (its exit when it is a portal, the same point otherwise); and
//! what leaving it is: IsPortal of it and its recall-entry flag.
struct LocationPoints {
  MapPoint m_own;
  MapPoint m_departure;
  bool m_bPortal = false;
  bool m_bRecallEntry = false;
};

//! Both points and the flags of `loc`, from its texts.
LocationPoints PointsOf(const CLocation& loc);

class CCatalogue {
 public:
  std::vector<CLocation> m_aLocations;
  //! The points of each record, parallel to `m_aLocations` once
  //! DeriveLocations has run (portal exits as it fills them in); none
  //! before. Records are never changed after that, so the points stay
  //! theirs.
  std::vector<LocationPoints> m_aPoints;
  std::vector<LocIdx> m_aTownIdx;
  std::vector<LocIdx> m_aPortalIdx;
  std::vector<LocIdx> m_aLifestoneIdx;
  std::size_t m_nTotal = 0;  //!< number of records read from the file

  //! Reads the file at `path` (default: "Locations.csv" in the current
  //! directory) and classifies its records. A file that cannot be opened,
  //! or is not a regular file (a directory, FIFO, device or socket), loads
  //! nothing; opening never waits (a FIFO without a writer).
  LoadReport LoadLocations(const std::string& path = kLocationsFileName, const LoadLimits& limits = {});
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
  void ReleaseSpareCapacity();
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
  //! The points of entry `i`: kept by the catalogue for a loaded record,
  //! parsed here for a temporary entry (or a catalogue without points).
  LocationPoints Points(LocIdx i) const {
    if (i < m_base.m_nTotal && m_base.m_aPoints.size() == m_base.m_aLocations.size()) return m_base.m_aPoints[i];
    return PointsOf((*this)[i]);
  }

 private:
  const CCatalogue& m_base;
  std::span<const CLocation> m_extra;
};

}  // namespace wayfind
