#pragma once
//! Which routes a search keeps when it finds more than its limits allow,
//! and how the threads of one search share those limits.
//!
//! Routes rank by distance, ties in found order (the result order counted
//! by route number). A search keeps the longest run of that ranking whose
//! routes' charges fit the kept bytes and whose length is at most the
//! route limit, and route 1 whatever the limits. A route's charge depends on the route alone (see
//! RouteCharge), so the kept set is the same on every run and on any
//! number of threads, and the threads can drop routes and prune subtrees
//! beyond the longest route that can still be kept (the threshold) long
//! before the search ends.
//!
//! While it runs, a search may hold more than it keeps: the stores are
//! trimmed when what they hold (the charges less the order entries, which
//! only the kept routes get once the search ends) nears the budget (or
//! the routes pass twice the route limit), down to what is kept. A trim stops every thread of the
//! search at its next look at the flags; each then histograms and
//! compacts a share of the stores. The exact cut is made once at the end.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "search/RouteList.h"
#include "search/RouteOrder.h"
#include "search/RouteStore.h"

namespace wayfind::engine {

//! What a stored route of `stops` stops is charged: its distance, its
//! entry in the result order, its share of the checkpoints, and for its
//! record a header, three stops and a sixteenth of its stops (one word each
//! when `narrow`, two otherwise). Routes found one after the other share
//! most of their stops, so a record holds a few of them, and every
//! sixteenth route (stored whole) all: on the dense searches a route takes
//! about its charge, spare room in its arrays included. The charge depends on the route alone,
//! so the routes kept do not depend on how the routes around them are
//! stored.
constexpr std::size_t RouteCharge(std::size_t stops, bool narrow) {
  const std::size_t word = sizeof(CRouteList::Word);
  return sizeof(double) + CRouteOrder::kEntryBytes + 1 + word * (1 + (3 + stops / 16) * (narrow ? 1 : 2));
}

//! The limits of what is kept: charged bytes and routes (0: no route limit).
struct KeepLimits {
  std::size_t m_nBytes = SIZE_MAX;
  std::uint64_t m_nRoutes = 0;
};

//! Charges and routes of a set of stored routes.
struct ChargeSum {
  std::size_t m_nBytes = 0;
  std::uint64_t m_nRoutes = 0;
};

//! What a search with a budget of `bytes` and a route limit keeps: three
//! quarters of the budget, so that a trim leaves room for a quarter more
//! before the next.
constexpr KeepLimits KeptWithin(std::size_t bytes, std::uint64_t maxRoutes) { return {bytes / 4 * 3, maxRoutes}; }

//! What a cut dropped routes for.
struct CutReasons {
  bool m_bBytes = false;
  bool m_bRoutes = false;
};

//! Which routes of `chunks` (in found order) the ranking keeps within
//! `limits`, as a cut of the result order (none when all fit, or when
//! `cancel` is set or memory runs out part way), and why routes are dropped.
struct RankedCut {
  std::shared_ptr<const CRouteOrder::Cut> m_pCut;
  CutReasons m_why;
};
//! The lists are shared out among up to `threads` threads; the cut drops
//! what it leaves out on as many.
RankedCut RankShortest(const std::vector<CRouteList>& chunks, const KeepLimits& limits, const std::atomic<bool>& cancel,
                       unsigned threads = 1);

//! Drops from `chunks` the routes `cut` leaves out; a list there is no
//! memory to rewrite keeps them.
void DropLeftOut(std::vector<CRouteList>& chunks, const CRouteOrder::Cut& cut, unsigned threads = 1);

//! Keeps of `chunks` exactly the routes the ranking keeps within `limits`
//! (RankShortest, then DropLeftOut); says why routes were dropped. Once
//! `cancel` is set, nothing is cut.
CutReasons KeepShortest(std::vector<CRouteList>& chunks, const KeepLimits& limits, const std::atomic<bool>& cancel,
                        unsigned threads = 1);

//! How full the stores of a search are and when its next trim is due.
struct StoreFill {
  std::size_t m_nStoredBytes = 0;  //!< charges less the order entries
  std::uint64_t m_nStoredRoutes = 0;
  std::size_t m_nTrimBytes = SIZE_MAX;  //!< a trim is due past these
  std::uint64_t m_nTrimRoutes = UINT64_MAX;
};

//! The limits of one search, shared by its threads.
class RouteBudget {
 public:
  static constexpr double kInf = std::numeric_limits<double>::infinity();

  //! `bytes`: the memory budget of the stored routes; `maxRoutes`: routes
  //! kept at most (0: no limit); `threads`: the searching threads.
  RouteBudget(std::size_t bytes, std::uint64_t maxRoutes, unsigned threads, const std::atomic<bool>& cancel);
  ~RouteBudget();
  RouteBudget(const RouteBudget&) = delete;
  RouteBudget& operator=(const RouteBudget&) = delete;

  //! What the ranking keeps.
  KeepLimits Keep() const { return m_keep; }

  //! Charges not yet added to the shared totals, one per searcher.
  struct Pending {
    std::size_t m_nBytes = 0;
    std::uint64_t m_nRoutes = 0;
  };
  //! Bytes of charges a searcher gathers before it adds them.
  std::size_t Batch() const { return m_nBatch; }

  //! The longest distance a route may have to be kept: routes longer were
  //! dropped, and no route longer can be kept. Infinity until a trim.
  double Threshold() const { return m_flags.m_dfThreshold.load(std::memory_order_relaxed); }
  //! A trim waits for the caller to take part (see Trim).
  bool TrimWanted() const { return m_flags.m_bTrimWanted.load(std::memory_order_relaxed); }
  //! An allocation failed: every searcher stops with what it has.
  bool Failed() const { return m_flags.m_bFailed.load(std::memory_order_relaxed); }
  void Fail() { m_flags.m_bFailed.store(true, std::memory_order_relaxed); }
  //! Once every searcher has stopped: frees the memory held back for an
  //! allocation that fails, so that what follows (joining, cutting and
  //! ordering what was stored) has room.
  void ReleaseReserve() { delete[] m_pReserve.exchange(nullptr); }
  //! What trims dropped routes for.
  CutReasons Dropped() const;
  //! The stores' fill as the threads last added to it, for the estimate
  //! of the search's progress (the totals may be a batch behind).
  StoreFill Fill() const;

  //! A searcher begins storing into `own` (waits while a trim runs).
  void Begin(RouteStore& own);
  //! Adds `pending` to the totals; when they pass the limits, trims (with
  //! `own`, the caller's store). True when a trim rewrote the stores.
  bool Charge(RouteStore& own, Pending& pending);
  //! Takes part in the trim that is wanted, if any, with the caller's
  //! store `own`. True when the trim rewrote the stores.
  bool Trim(RouteStore& own, Pending& pending);
  //! The searcher storing into `own` is done with it; `own` stays until
  //! the search ends and later trims cut it too.
  void End(RouteStore& own, Pending& pending);

 private:
  enum class Phase { Idle, Gather, Histogram, Compact };

  bool OverLimits() const;
  bool TakePart(std::unique_lock<std::mutex>& lock, RouteStore& own, Pending& pending);
  void Arrive(std::unique_lock<std::mutex>& lock);
  void NextPhase();
  void Stores(std::vector<RouteStore*>& out) const;
  bool Stopped() const { return m_cancel.load(std::memory_order_relaxed) || Failed(); }

  const KeepLimits m_keep;
  const std::size_t m_nBatch;
  //! Memory held back while the search runs, freed when an allocation fails.
  std::atomic<char*> m_pReserve{nullptr};
  const std::atomic<bool>& m_cancel;
  const std::size_t m_nBlockWords;

  // Read at every look at the flags, written only by trims: a line of
  // their own, apart from the totals that batches are added to.
  struct alignas(64) Flags {
    std::atomic<double> m_dfThreshold{kInf};
    std::atomic<bool> m_bTrimWanted{false};
    std::atomic<bool> m_bFailed{false};
    // The totals past which a trim is due.
    std::atomic<std::size_t> m_nTriggerBytes{0};
    std::atomic<std::uint64_t> m_nTriggerRoutes{0};
  } m_flags;
  struct alignas(64) Totals {
    std::atomic<std::size_t> m_nBytes{0};
    std::atomic<std::uint64_t> m_nRoutes{0};
  } m_totals;

  // Guarded by m_mutex.
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  Phase m_phase = Phase::Idle;
  std::uint64_t m_nPhaseCount = 0;
  unsigned m_nActive = 0;
  unsigned m_nArrived = 0;
  std::vector<RouteStore*> m_aActive;
  std::vector<RouteStore*> m_aFinished;
  bool m_bDroppedBytes = false;
  bool m_bDroppedRoutes = false;
  // The trim under way: its stores, the key range and shift of its
  // buckets, the buckets, and the next store to take.
  std::vector<RouteStore*> m_aTrimStores;
  std::uint64_t m_nLowKey = 0;
  std::uint64_t m_nHighKey = 0;
  int m_nShift = 0;
  std::vector<ChargeSum> m_aBuckets;
  ChargeSum m_kept;  //!< what the trim keeps
  std::uint64_t m_nCutKey = UINT64_MAX;
  std::atomic<std::size_t> m_nNextStore{0};
};

}  // namespace wayfind::engine
