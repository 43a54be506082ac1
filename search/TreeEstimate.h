#pragma once
//! How many nodes the enumeration will still visit below a set of open
//! stops (the frontier of a running search): counted exactly when there
//! are few, otherwise estimated by stratified sampling.
//!
//! A node is what the search counts as one: a candidate of a stop that is
//! within the pruning limit (leg plus shortest remainder) and not barred by
//! the path. Below a node the search goes on unless its total exceeds the
//! cutoff or it is the destination.
//!
//! The sample walks the frontier level by level. Stops are sorted into
//! strata by the length of their path and by how much of the limit they
//! have left beyond their shortest way on (a subtree grows steeply with
//! the one and shrinks with the other); each stratum of a level keeps one
//! stop, drawn at random in proportion to what the stops it stands for
//! weigh, and carries their summed weight. The children of the kept stops
//! make up the next level. Summing the weights of all children seen gives
//! an unbiased estimate of the nodes below the frontier, and one far less
//! thrown by a few large subtrees than a plain random walk, since the large
//! ones have strata of their own. The mean of as many samples as a budget
//! allows is taken; they are seeded from the caller's seed, so the same
//! frontier always gets the same estimate.
//!
//! A search that keeps only the shortest routes prunes, once its stores
//! have been trimmed, beyond the longest route kept, and each trim lowers
//! that threshold. For such a search the samples also gather the routes
//! they meet by distance and the nodes by the least threshold that still
//! lets the search reach them (the largest lower bound on their path); the
//! estimate follows the threshold down as the search goes on (see
//! UnderFallingThreshold), where the tree under the threshold of the moment
//! would count, early on, the whole tree under the cutoff.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "search/RouteBudget.h"
#include "search/WaypointGraph.h"

namespace wayfind::engine {

struct EstimateOptions {
  //! A frontier with at most this many nodes below it is counted exactly.
  std::uint64_t m_nExactNodes = 4096;
  //! Strata per level.
  unsigned m_nStrata = 48;
  //! Nodes the search visits for each candidate the estimates may look at
  //! in all: a candidate looked at costs a third of what a node does, so
  //! 128 keeps their work under half a percent of the search's. 0: no limit.
  std::uint64_t m_nNodesPerStep = 128;
};

//! One open stop: the last stop of a path of `m_nLength` stops reached at
//! total `m_dfDist`, `m_pBarred` the bits (one per position) of what that
//! path bars.
struct OpenStop {
  Pos m_nLast = 0;
  std::size_t m_nLength = 1;
  double m_dfDist = 0.0;
  const std::uint64_t* m_pBarred = nullptr;
};

class SubtreeEstimator {
 public:
  //! `keep`: what the search keeps at most (no limit by default).
  SubtreeEstimator(const WaypointGraph& g, EstimateOptions options, KeepLimits keep = {});

  //! Nodes below all of `open`, under pruning limit `limit`: exact when
  //! they are few, otherwise the mean of samples taken until about `steps`
  //! candidates have been looked at (one sample at least). With a limit on
  //! what is kept, the nodes the search will reach as its trims lower the
  //! threshold, the stores filled as `fill` says.
  double Below(std::span<const OpenStop> open, double limit, std::uint64_t seed, std::uint64_t steps,
               const StoreFill& fill = {});

  //! The nodes below the open stops under the pruning limit of the last
  //! estimate, before the threshold's fall was allowed for.
  double LastUnderLimit() const { return m_dfUnderLimit; }

  //! The candidates an estimate may look at once the search has visited
  //! `nodes`; none while the estimates so far have taken their share.
  std::optional<std::uint64_t> Allowance(std::uint64_t nodes) const;

 private:
  struct Kept {
    Pos m_nLast = 0;
    std::size_t m_nLength = 0;
    double m_dfDist = 0.0;
    double m_dfWeight = 0.0;
    double m_dfNeed = 0.0;  //!< the largest lower bound on its path
  };
  // Nodes, routes and route charges by threshold, for a search whose
  // kept set is limited: a node's bin is that of the least threshold under
  // which it is reached, a route's that of its distance.
  struct Bins {
    std::vector<double> m_aNodes, m_aRoutes, m_aBytes;
  };
  // One level of a sample: the kept stop of each stratum in use, with the
  // bits its path bars, and where each stratum is kept.
  struct Strata {
    std::vector<Kept> m_aKept;
    std::vector<std::uint64_t> m_aBarred;
    std::vector<std::size_t> m_aUsed;
  };
  bool Count(Pos last, double dist, double need, std::size_t depth, double limit, std::uint64_t& left, double& nodes);
  double Sample(std::span<const OpenStop> open, double limit, std::uint64_t& rng);
  bool Limited() const { return !m_bins.m_aNodes.empty(); }
  std::size_t BinOf(double value) const;
  void Tally(double need, double weight, Pos y, std::size_t stops, double total);
  double UnderFallingThreshold(const StoreFill& fill);
  std::size_t StratumOf(std::size_t length, double slack) const;
  void Keep(Strata& level, std::size_t stratum, const Kept& stop, const std::uint64_t* from, const std::uint64_t* bar,
            std::uint64_t& rng);
  void Clear(Strata& level);
  std::uint64_t* Level(std::size_t depth);

  const WaypointGraph& m_g;
  EstimateOptions m_options;
  const double m_dfScale;  //!< the cutoff, or 1 when it is no finite positive number
  const KeepLimits m_keep;
  Bins m_bins;  //!< summed over the samples of one estimate; empty without a limit
  std::vector<double> m_aCumNodes, m_aCumRoutes, m_aCumBytes;  //!< the bins summed up to each
  std::vector<std::uint64_t> m_aBlocked;  //!< bits barred at each depth of an exact count
  Strata m_level, m_next;                 //!< a sample's strata, this level and the next
  std::vector<std::uint32_t> m_aPlace;    //!< per stratum: its place in m_next plus 1, or 0
  std::uint64_t m_nSteps = 0;
  std::size_t m_nCountLength = 0;  //!< the path length of the stop an exact count is below
  double m_dfUnderLimit = 0.0;
};

//! The stops below which a frontier lies, each with what its path bars.
class Frontier {
 public:
  explicit Frontier(std::size_t words) : m_nWords(words) {}
  void Clear() {
    m_aStops.clear();
    m_aBarred.clear();
  }
  //! Adds `last`, the end of a path of `length` stops at total `dist`,
  //! the path barring `above` and `bar`.
  void Add(Pos last, std::size_t length, double dist, const std::uint64_t* above, const std::uint64_t* bar);
  //! The stops (valid until the next Add or Clear).
  std::span<const OpenStop> Stops();

 private:
  std::size_t m_nWords;
  std::vector<OpenStop> m_aStops;
  std::vector<std::uint64_t> m_aBarred;
};

}  // namespace wayfind::engine
