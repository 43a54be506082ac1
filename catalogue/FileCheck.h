#pragma once
//! A check of the bytes of a locations file: the rows that are silently
//! dropped or read other than they look. It only reports; loading the same
//! bytes gives the catalogue it always gives.
//!
//! Each finding names its line (1 is the header line, counted as the file's
//! editor counts them: every "\n" ends a line) and gives a short reason.
//! Findings come in line order; on one line, in the order of the columns.
//! Notes are listed apart and are not findings: they point at rows the
//! travel rules read in a way the file's keeper may want to see.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Catalogue.h"

namespace wayfind {

//! Lines longer than this are hard to read and edit on one screen.
inline constexpr std::size_t kLongLineBytes = 4096;

struct CFileFinding {
  std::size_t m_nLine = 0;  //!< 1-based line number in the file
  std::string m_szReason;   //!< bytes of the file are quoted, control bytes as \xHH
};

struct CFileCheck {
  std::size_t m_nRecords = 0;  //!< records the loader makes of the same bytes
  std::vector<CFileFinding> m_aFindings;
  std::vector<CFileFinding> m_aNotes;  //!< filled only when asked for
};

struct FileCheckOptions {
  //! Also list the portals whose restriction text the travel rules read as
  //! "other restrictions" (no level range), such as "Guild members".
  bool m_bNotes = false;
  //! The loader's bounds: a line over its line limit, or past its file
  //! limit, ends reading, and the check reports it and stops there too.
  LoadLimits m_limits{};
};

//! Checks the bytes of a whole locations file.
CFileCheck CheckLocations(std::string_view bytes, const FileCheckOptions& options = {});

//! Reads a regular file into `bytes`, at most `maxBytes` of it (by default
//! one more than the loader reads, so a file too long for it shows as one);
//! false (and the reason in `error`) when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error,
                   std::uint64_t maxBytes = LoadLimits{}.m_nMaxFileBytes + 1);

}  // namespace wayfind
