#pragma once
//! The enumeration: every route through the waypoints within the cutoff,
//! in the order a plain depth-first walk over the waypoint set finds them.
//! One thread searches first; a search too large for it goes on split over
//! every thread, its routes joined in the same found order.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/RouteBudget.h"
#include "search/RouteList.h"
#include "search/TreeEstimate.h"
#include "search/WaypointGraph.h"

namespace wayfind::engine {

//! Receives the running state of the enumeration, always on the thread
//! that called `Enumerate`; it decides itself how often to show it.
class IProgressSink {
 public:
  virtual ~IProgressSink() = default;
  //! Whether a report now would be shown: only then does the search
  //! estimate what is left of its tree.
  virtual bool Due() = 0;
  //! `nodes` of the search tree visited so far, `remaining` the estimate of
  //! those still to visit (see TreeEstimate.h; not a number when no new one
  //! was made), `storedRoutes` found so far.
  virtual void Report(std::uint64_t nodes, double remaining, std::uint64_t storedRoutes) = 0;
};

struct EngineOptions {
  unsigned m_nThreads = 1;
  std::uint64_t m_nSplitAfterNodes = 0;  //!< 0: the default
  std::uint64_t m_nPieceNodes = 0;       //!< 0: the default
  std::size_t m_nListCandidates = 0;     //!< 0: the default
  std::size_t m_nMaxRouteBytes = 0;       //!< already resolved, never 0
  std::uint64_t m_nMaxRoutes = 0;         //!< routes kept at most; 0: no limit
  //! How the size of what is left of the tree is estimated for progress.
  EstimateOptions m_estimate;
  //! Stops stored in two words even where the waypoints would allow one
  //! (as they are where there are 65,536 or more).
  bool m_bWideStops = false;
};

struct EngineOutcome {
  //! Routes through waypoints: the chunks in order, each in found order.
  std::vector<CRouteList> m_aChunks;
  std::uint64_t m_nFound = 0;  //!< routes within the cutoff found, kept or not
  std::uint64_t m_nNodes = 0;
  //! What the search dropped routes for while it ran; the exact cut to
  //! the limits (KeepShortest) is still to be made.
  CutReasons m_dropped;
  //! An allocation failed: the search ended with the routes stored so far.
  bool m_bFailed = false;
  bool m_bCancelled = false;
};

//! Every route within the cutoff, as the depth-first enumeration finds them
//! (once a limit is reached, at least those the limits keep).
EngineOutcome Enumerate(const WaypointGraph& graph, const EngineOptions& options, IProgressSink& sink,
                        const std::atomic<bool>& cancel);

}  // namespace wayfind::engine
