#pragma once
//! The forward shortest-path search from one waypoint over a waypoint set,
//! and the nearest targets by travel it answers.
//!
//! Leaving waypoint u for v weighs leg(u->v) + pen(u): the leg from u's
//! departure point (its exit when it is a portal) to v's own coordinates,
//! plus the penalty of the waypoint left (0 when no cost is set). Values
//! are summed forward, dist(v) = dist(u) + (leg + pen), and the search is
//! the plain one to the bit: the unsettled position with the smallest
//! value is settled next, the lowest position on ties, and a value is
//! replaced only by a strictly smaller one (so the predecessor kept is the
//! first settled one that gives it).
//!
//! A target x is reached from the waypoint w != x (the source included)
//! with the least dist(w) + (leg(w->x) + pen(w)), among equal values the
//! lowest position; targets are answered by that value, ties by their
//! order in the list given (catalogue order).
//!
//! Nothing is measured pair by pair: the unsettled waypoints and the
//! targets not yet answered are kept in 2-d trees that give each settled
//! waypoint its best next step exactly, and the search stops as soon as no
//! waypoint left can change the answers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Geometry.h"
#include "search/TravelRules.h"

namespace wayfind::engine {

using Pos = std::uint32_t;
inline constexpr Pos kNoPos = 0xFFFFFFFFu;

struct TravelGraph {
  std::vector<LocIdx> m_aNodeIdx;     //!< catalogue entry per position
  std::vector<MapPoint> m_aDeparture;  //!< per position
  std::vector<MapPoint> m_aOwn;        //!< per position
  std::vector<double> m_aPenalty;      //!< pen per position

  //! The graph of `nodes`, each waypoint weighing the jump cost of `rules`
  //! when it is a portal and the recall cost when it is a recall entry.
  static TravelGraph Of(const CLocationView& locations, std::span<const LocIdx> nodes, const TravelRules& rules);
  Pos Size() const { return static_cast<Pos>(m_aNodeIdx.size()); }
  double Leg(Pos from, MapPoint to) const { return PointDistance(m_aDeparture[from], to); }
};

struct TravelTarget {
  LocIdx m_nEntry = kNoLocation;  //!< catalogue entry (never skipped against itself)
  MapPoint m_own;
};

struct NearestPick {
  std::size_t m_nTarget = 0;  //!< into the target list
  Pos m_nVia = kNoPos;        //!< the waypoint it is reached from
  double m_dfValue = 0.0;     //!< dist(via) + (leg + pen(via))
};

struct NearestOutcome {
  std::vector<NearestPick> m_aPicks;  //!< in answer order
  std::vector<Pos> m_aPrev;           //!< predecessor per settled position (kNoPos: none)
};

//! The `count` first targets by travel from `source`.
NearestOutcome NearestByTravel(const TravelGraph& graph, Pos source, std::span<const TravelTarget> targets,
                               std::size_t count);

//! Positions from `source` to `to` by the predecessors.
std::vector<Pos> PathTo(const std::vector<Pos>& prev, Pos source, Pos to);

}  // namespace wayfind::engine
