#pragma once
//! One thread's depth-first enumeration of the routes below a path, on an
//! explicit stack so that the depth is bounded by memory, not by the
//! thread's stack. A run may be limited to a number of nodes; what it left
//! of its tree is then handed back as pieces for other threads.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "search/Enumerate.h"
#include "search/RouteBudget.h"
#include "search/RouteStore.h"
#include "search/TreeEstimate.h"
#include "search/TreePieces.h"
#include "search/WaypointGraph.h"

namespace wayfind::engine {

//! Candidates at most this many (barred ones included) are kept as a list
//! per level; more as a bit set. Deep in the tree a stop has a handful, and
//! a list is taken from without scanning words.
constexpr std::size_t kListMax = 32;
static_assert(kListMax >= 4, "the first four places of a list are sorted together");

//! The list limit the options ask for, at most kListMax.
inline std::size_t ListLimit(const EngineOptions& options) {
  return options.m_nListCandidates == 0 ? kListMax : std::min(options.m_nListCandidates, kListMax);
}

//! What a thread of a split search shows the coordinating thread.
struct alignas(64) WorkerSlot {
  std::atomic<std::uint64_t> m_nNodes{0};
  std::atomic<std::uint64_t> m_nFound{0};
};

//! How a run ended.
enum class End { Done, Cancelled, NodeLimit };

class Searcher {
 public:
  Searcher(const WaypointGraph& g, std::size_t listLimit, RouteBudget& budget, const std::atomic<bool>& cancel)
      : m_g(g),
        m_nListLimit(static_cast<Pos>(listLimit)),
        m_budget(budget),
        m_cancel(cancel),
        m_dfLimit(g.PruneLimit()),
        m_aPath(g.Size() + 1),
        m_aDist(g.Size() + 1),
        m_aCursor(g.Size() + 1),
        m_aListEnd(g.Size() + 1),
        m_aList((g.Size() + 1) * kListMax),
        m_aListLeg((g.Size() + 1) * kListMax),
        m_aBlocked((g.Size() + 2) * g.Words()),
        m_aCand((g.Size() + 1) * g.Words()) {}

  //! Progress goes to `sink`, with an estimate of what is left of the run's tree.
  void ReportTo(IProgressSink* sink, const EstimateOptions& options) {
    m_pSink = sink;
    m_estimator.emplace(m_g, options, m_budget.Keep());
  }
  void PublishTo(WorkerSlot* slot) { m_pSlot = slot; }
  //! Each run ends after this many nodes of its own.
  void LimitEachRun(std::uint64_t nodes) { m_nRunNodes = nodes; }
  //! A run past its node limit ends only while `wanted` is set, looked
  //! at again every kTickEvery nodes (without it, at the limit).
  void EndOnlyWhile(const std::atomic<bool>* wanted) { m_pEndWanted = wanted; }
  //! Adds what was searched outside the runs.
  void Absorb(const Tally& tally) {
    m_nNodes += tally.m_nNodes;
    m_nFound += tally.m_nFound;
  }

  std::uint64_t Nodes() const { return m_nNodes; }
  std::uint64_t Found() const { return m_nFound; }

  //! Explores everything below the path `prefix`, whose total is `dist`,
  //! storing routes in `store`.
  End Run(std::span<const Pos> prefix, double dist, RouteStore& store);

  //! After a run that reached its node limit: the rest of its tree as
  //! pieces in enumeration order, the candidate taken last first, then what
  //! is left at its level and at each level above; what cutting them
  //! visits and finds goes to `tally`.
  std::vector<Piece> Remaining(Tally& tally) const;

 private:
  // Nodes between two looks at the cancel flag, the budget and the progress.
  // At a few nanoseconds a node this keeps a stop well inside a millisecond.
  static constexpr std::uint64_t kTickEvery = 1024;
  // The list end of a level whose candidates are bits.
  static constexpr std::size_t kBitsLevel = ~std::size_t{0};

  void Flush(RouteStore& store) {
    Unhook();
    Finish(store);
    m_budget.End(store, m_pending);
  }
  [[gnu::always_inline]] void Enter(std::size_t level, Pos at, double dist);
  bool Settle(RouteStore& store, std::size_t level, Pos x, double total);
  void EnterMany(std::size_t level, Pos at, double dist, const std::uint64_t* above, const std::uint64_t* bar,
                 Pos* list, double* legs);
  void Block(std::size_t level, const std::uint64_t* __restrict above, const std::uint64_t* __restrict bar);
  // Bits of what the path up to `level` bars; level -1 bars nothing.
  std::uint64_t* Blocked(std::size_t level) { return &m_aBlocked[(level + 1) * m_g.Words()]; }
  bool NextCandidate(std::size_t level, Pos& x, double& leg);
  std::vector<Pos> Untaken(std::size_t level) const;
  void Store(RouteStore& store, std::size_t length, double total);
  void Hook(RouteStore& store, std::size_t most);
  void Unhook();
  void Rewritten();
  void Refresh();
  End Tick(RouteStore& store, std::size_t level, Pos taken, double leg);
  double EstimateLeft(std::size_t level, Pos taken, double leg);
  double EstimateBelow(std::size_t level, Pos taken, double leg, std::uint64_t steps);

  const WaypointGraph& m_g;
  const Pos m_nListLimit;
  RouteBudget& m_budget;
  const std::atomic<bool>& m_cancel;
  IProgressSink* m_pSink = nullptr;
  WorkerSlot* m_pSlot = nullptr;
  std::uint64_t m_nNodeLimit = 0;
  const std::atomic<bool>* m_pEndWanted = nullptr;
  std::uint64_t m_nRunNodes = 0;
  std::uint64_t m_nNextTick = kTickEvery;
  // Where a run stopped: its level, its top level and the candidate taken.
  std::size_t m_nStopLevel = 0;
  std::size_t m_nStopTop = 0;
  Pos m_nTaken = 0;
  // The running run's top level.
  std::size_t m_nTop = 0;
  std::uint64_t m_nNodes = 0;
  std::uint64_t m_nFound = 0;
  //! Charges of stored routes not yet added to the budget's totals.
  RouteBudget::Pending m_pending;
  //! The thread's own copy of the budget's threshold: a route longer is
  //! not stored, and (widened like the cutoff) a subtree whose lower bound
  //! is beyond it is not entered.
  double m_dfAccept = RouteBudget::kInf;
  double m_dfLimit;
  //! Leading stops of the path that are those of the last route stored.
  std::size_t m_nClean = 0;
  //! The block routes go into, and the room left in it.
  CRouteList* m_pBlock = nullptr;
  std::size_t m_nWordsLeft = 0;
  std::size_t m_nRoutesLeft = 0;
  //! The path; past the level being searched, the stops of the route
  //! last stored.
  std::vector<Pos> m_aPath;
  std::vector<double> m_aDist;
  //! Per level: the next candidate's place in its list, or the word its bits are scanned from.
  std::vector<std::size_t> m_aCursor;
  //! Per level: how many candidates its list holds, or kBitsLevel when it has bits instead.
  std::vector<std::size_t> m_aListEnd;
  std::vector<Pos> m_aList;        //!< kListMax places per level
  std::vector<double> m_aListLeg;  //!< the leg to each of them
  std::vector<std::uint64_t> m_aBlocked;
  std::vector<std::uint64_t> m_aCand;

  // The estimate of what is left, for a searcher that reports progress.
  std::optional<SubtreeEstimator> m_estimator;
  Frontier m_frontier{m_g.Words()};
};

}  // namespace wayfind::engine
