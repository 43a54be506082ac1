#pragma once
//! The waypoint set of one search: legs parsed once, the revisit rule and
//! the lower bounds the enumeration prunes with, and the shortest route.
//!
//! Waypoints are addressed by their position in the waypoint set (0..N-1);
//! the position order is the order in which candidates are tried, so the
//! enumeration finds routes in the same order as a plain depth-first walk
//! over the set. Legs run from a waypoint's departure point (its exit when
//! it is a portal) to another's own coordinates; their doubles are exactly
//! those of `Distance`, and totals are summed leg by leg in route order.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Geometry.h"

namespace wayfind::engine {

using Pos = std::uint32_t;

//! The first four candidates of a stop's sorted row, with their keys and
//! legs: deep in the tree a stop has no more within reach, and the heads
//! of all rows together stay in the nearest cache where the rows do not.
struct RowHead {
  double m_aKey[4];
  double m_aLeg[4];
  Pos m_aOrder[4];  //!< positions; a row shorter than four is padded with 0
};

//! Legs, the revisit rule and the lower bounds of one search.
class WaypointGraph {
 public:
  //! `forEnumeration` also builds what only the enumeration needs (the
  //! leg matrix, the revisit sets, the shortest remainders and the
  //! candidate rows); without it legs are computed when asked for.
  WaypointGraph(const CLocationView& locations, std::span<const LocIdx> nodeIdx, LocIdx source,
                LocIdx destination, double cutoff, bool forEnumeration);

  //! Bytes the enumeration's tables take for `waypoints` waypoints.
  static double EnumerationBytes(std::size_t waypoints);

  Pos Size() const { return m_nSize; }
  std::size_t Words() const { return m_nWords; }
  Pos Source() const { return m_nSource; }
  Pos Destination() const { return m_nDest; }
  double Cutoff() const { return m_dfCutOff; }
  //! The cutoff widened by a margin far above the rounding of a sum, so a
  //! lower bound never prunes a route whose total is exactly the cutoff.
  double PruneLimit() const { return m_dfPruneLimit; }
  //! `limit` widened by the same margin.
  static double Widened(double limit);
  LocIdx Catalogue(Pos p) const { return m_aNodeIdx[p]; }
  MapPoint DeparturePointOf(Pos p) const { return m_aDeparture[p]; }
  MapPoint OwnPointOf(Pos p) const { return m_aOwn[p]; }

  //! The leg from the matrix (enumeration only).
  double Leg(Pos from, Pos to) const { return m_aLeg[std::size_t(from) * m_nSize + to]; }
  //! The same leg with or without the matrix.
  double AnyLeg(Pos from, Pos to) const;
  //! Bits of the candidates barred while `stop` is on the path.
  const std::uint64_t* BarredBy(Pos stop) const { return &m_aBarredBy[std::size_t(stop) * m_nWords]; }
  //! Candidates seen from `from`, sorted by leg plus shortest remainder
  //! (sorted when first asked for: a tight search reaches few stops).
  //! Safe to call from several threads.
  const Pos* Order(Pos from) const {
    SortRow(from);
    return &m_aOrder[std::size_t(from) * m_nSize];
  }
  const double* OrderKey(Pos from) const {
    SortRow(from);
    return &m_aOrderKey[std::size_t(from) * m_nSize];
  }
  //! The head of that row (keys of a row shorter than four padded with
  //! infinity).
  const RowHead& Head(Pos from) const {
    SortRow(from);
    return m_aHead[from];
  }

 private:
  void BuildRevisitSets(const CLocationView& locations);
  void BuildBounds();
  void SortRow(Pos from) const {
    // The flag spares the hot path the cost of a call_once.
    if (m_aRowReady[from].load(std::memory_order_acquire)) return;
    std::call_once(m_aRowSorted[from], [this, from] { SortRowOnce(from); });
    m_aRowReady[from].store(true, std::memory_order_release);
  }
  void SortRowOnce(Pos from) const;

  Pos m_nSize = 0;
  std::size_t m_nWords = 0;
  Pos m_nSource = 0;
  Pos m_nDest = 0;
  double m_dfCutOff = 0.0;
  double m_dfPruneLimit = 0.0;
  std::vector<LocIdx> m_aNodeIdx;
  std::vector<MapPoint> m_aDeparture;
  std::vector<MapPoint> m_aOwn;
  std::vector<double> m_aLeg;
  std::vector<std::uint64_t> m_aBarredBy;
  std::vector<double> m_aBound;
  mutable std::unique_ptr<std::once_flag[]> m_aRowSorted;
  mutable std::unique_ptr<std::atomic<bool>[]> m_aRowReady;
  mutable std::vector<Pos> m_aOrder;
  mutable std::vector<double> m_aOrderKey;
  mutable std::vector<RowHead> m_aHead;
};

//! Whether bit `x` of a bit set (one bit per position) is set.
inline bool IsSet(const std::uint64_t* bits, Pos x) { return (bits[x / 64] >> (x % 64)) & 1; }

struct ShortestPath {
  std::vector<LocIdx> m_aStops;
  double m_dfDistance = 0.0;
};

//! Each waypoint's shortest remainder to the destination over the complete
//! graph of legs (the revisit rule ignored), and the waypoint it goes on to.
struct Remainders {
  std::vector<double> m_aDist;
  std::vector<Pos> m_aNext;  //!< the destination where no waypoint shortens the start value
};

//! Dijkstra towards the destination from the start values `dist`, the
//! positions marked in `settled` being final already (they shorten
//! nothing). The unsettled position with the smallest finite remainder is
//! settled next, ties to the lowest position, and shortens each unsettled
//! j for which (leg(j, p) + penalty[j]) + dist[p] is strictly smaller than
//! dist[j] (no penalty term when `penalty` is empty: the same doubles as a
//! penalty of 0). A NaN remainder or leg shortens nothing and a NaN
//! remainder is never shortened; an infinite one is never settled.
//! Results are those of the plain quadratic loop, bit for bit; a 2-d tree
//! over the departure points visits only waypoints a settled one might
//! shorten. With `until`, the search stops once that position is settled:
//! its remainder and the next waypoints from it on are final (each was
//! settled before it), the other remainders maybe not.
inline constexpr Pos kAllSettled = static_cast<Pos>(-1);
Remainders ShortestRemainders(const WaypointGraph& graph, std::vector<double> dist, std::vector<unsigned char> settled,
                              std::span<const double> penalty, Pos until = kAllSettled);

//! The single shortest route (backwards Dijkstra, ties to the lowest
//! position), or none when walking straight is the shortest.
//! With `penalty` (one value per position: what leaving it costs) the
//! route of least cost instead: each weight is (leg + penalty of the stop
//! left) + the rest, and the route's distance is its legs summed from the
//! destination backwards. Zero penalties give the plain search to the bit.
std::optional<ShortestPath> ShortestRoute(const WaypointGraph& graph, std::span<const double> penalty = {});

}  // namespace wayfind::engine
