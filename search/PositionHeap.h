#pragma once
//! Waiting positions by value for a shortest-path search: the smallest
//! value comes first, equal values to the lowest rank (a position's own
//! number unless ranks are given: a search that numbers its positions anew
//! keeps the order of the old numbers for its ties). Each position
//! waits at most once and its value only goes down while it waits, so the
//! heap holds one entry per waiting position (4-ary, indexed by position)
//! instead of one per decrease. Values are never NaN.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "search/WaypointGraph.h"

namespace wayfind::engine {

class PositionHeap {
 public:
  //! Room for positions 0..n-1, none waiting; `rank`, when not empty,
  //! holds a distinct rank for each.
  explicit PositionHeap(std::size_t n, std::span<const Pos> rank = {}) : m_aSlot(n, kAbsent), m_aRank(rank) {}

  //! Makes `p` wait at `value` (it waits at none yet). Until `Start`, the
  //! entries are only gathered, in any order.
  void Add(Pos p, double value) {
    m_aSlot[p] = static_cast<std::uint32_t>(m_aEntry.size());
    m_aEntry.push_back({value, p, RankOf(p)});
  }
  //! Orders what `Add` gathered.
  void Start() {
    for (std::size_t i = m_aEntry.size() / kWays + 1; i-- > 0;) {
      if (i < m_aEntry.size()) SiftDown(i);
    }
  }

  bool Empty() const { return m_aEntry.empty(); }
  //! The position of the smallest value, ties to the lowest rank.
  Pos Top() const { return m_aEntry.front().m_nPos; }
  void Pop() {
    m_aSlot[m_aEntry.front().m_nPos] = kAbsent;
    const Entry last = m_aEntry.back();
    m_aEntry.pop_back();
    if (m_aEntry.empty()) return;
    m_aEntry.front() = last;
    m_aSlot[last.m_nPos] = 0;
    SiftDown(0);
  }
  //! `p` waits at `value` from now: added, or lowered to it (never raised).
  void Lower(Pos p, double value) {
    std::size_t at = m_aSlot[p];
    if (at == kAbsent) {
      at = m_aEntry.size();
      m_aEntry.push_back({value, p, RankOf(p)});
    } else {
      m_aEntry[at].m_dfValue = value;
    }
    SiftUp(at);
  }

 private:
  static constexpr std::uint32_t kAbsent = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::size_t kWays = 4;
  struct Entry {
    double m_dfValue;
    Pos m_nPos;
    Pos m_nRank;
  };
  static bool Before(const Entry& a, const Entry& b) {
    return a.m_dfValue < b.m_dfValue || (a.m_dfValue == b.m_dfValue && a.m_nRank < b.m_nRank);
  }
  Pos RankOf(Pos p) const { return m_aRank.empty() ? p : m_aRank[p]; }
  void Place(std::size_t at, const Entry& entry) {
    m_aEntry[at] = entry;
    m_aSlot[entry.m_nPos] = static_cast<std::uint32_t>(at);
  }
  void SiftUp(std::size_t at) {
    const Entry entry = m_aEntry[at];
    while (at > 0) {
      const std::size_t parent = (at - 1) / kWays;
      if (!Before(entry, m_aEntry[parent])) break;
      Place(at, m_aEntry[parent]);
      at = parent;
    }
    Place(at, entry);
  }
  void SiftDown(std::size_t at) {
    const Entry entry = m_aEntry[at];
    const std::size_t n = m_aEntry.size();
    for (;;) {
      const std::size_t first = at * kWays + 1;
      if (first >= n) break;
      std::size_t best = first;
      const std::size_t end = first + kWays < n ? first + kWays : n;
      for (std::size_t c = first + 1; c < end; ++c) {
        if (Before(m_aEntry[c], m_aEntry[best])) best = c;
      }
      if (!Before(m_aEntry[best], entry)) break;
      Place(at, m_aEntry[best]);
      at = best;
    }
    Place(at, entry);
  }

  std::vector<Entry> m_aEntry;
  std::vector<std::uint32_t> m_aSlot;  //!< index in m_aEntry of each waiting position
  std::span<const Pos> m_aRank;
};

}  // namespace wayfind::engine
