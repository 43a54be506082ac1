#pragma once
//! How "Locations.csv" is cut into lines and a line into record fields,
//! shared by the loader and the file check so both see the same rows.
//!
//! A line ends at "\n"; a "\r" directly before it is dropped. The last line
//! may lack its line feed (a "\r" there is kept). A line is split at commas
//! into at most eight fields; the eighth keeps any further commas.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "catalogue/CLocation.h"

namespace wayfind {

inline constexpr std::size_t kFieldCount = 8;

//! The raw fields of one line, quotes still on; `m_nCount` of them are set.
struct RawFields {
  std::array<std::string_view, kFieldCount> m_aField{};
  std::size_t m_nCount = 0;
};

RawFields SplitFields(std::string_view line);

//! A field as stored: one leading and one trailing double quote dropped.
std::string Unquote(std::string_view field);

//! The record of one line, its fields unquoted, derived fields empty.
CLocation ParseRecord(std::string_view line);

//! Calls `onLine` for every line of a byte stream fed in chunks.
class LineSplitter {
 public:
  template <typename OnLine>
  void Feed(std::string_view chunk, OnLine&& onLine) {
    while (!chunk.empty()) {
      const std::size_t nl = chunk.find('\n');
      if (nl == std::string_view::npos) {
        m_szPending.append(chunk);
        return;
      }
      std::string_view line;
      if (m_szPending.empty()) {
        line = chunk.substr(0, nl);
      } else {
        m_szPending.append(chunk.substr(0, nl));
        line = m_szPending;
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      onLine(line);
      m_szPending.clear();
      chunk.remove_prefix(nl + 1);
    }
  }
  template <typename OnLine>
  void Finish(OnLine&& onLine) {
    if (!m_szPending.empty()) onLine(std::string_view(m_szPending));
    m_szPending.clear();
  }
  //! Bytes of the line not yet ended by a line feed.
  std::size_t PendingSize() const { return m_szPending.size(); }

 private:
  std::string m_szPending;
};

}  // namespace wayfind
