#pragma once
//! Where a search stores the routes it finds, and the memory budget they
//! share.
//!
//! Each piece of the search tree stores its routes in found order, in
//! blocks that are never moved once filled. The budget is shared by every
//! thread of one search: when it is reached, the longer half of the routes
//! a thread can see is dropped and from then on only routes shorter than
//! those kept are stored, so what is kept is always every route up to some
//! distance and route 1 stays the true shortest.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <mutex>
#include <vector>

#include "catalogue/CLocation.h"
#include "search/RouteList.h"

namespace wayfind::engine {

//! Accounted bytes of one stored route taking `words` words: its distance
//! and words, room for the growth of the first block, and the four words
//! per route that putting the routes into result order may need (its sort
//! key and place, and a spare copy of them while a bucket is sorted).
constexpr std::size_t RouteCost(std::size_t words) { return (8 + 4 * words) * 3 / 2 + 32; }
static_assert(RouteCost(5) - RouteCost(4) == RouteCost(1) - RouteCost(0), "the cost grows by the same for every word");

//! Words in one block of a route store: filled blocks are never moved,
//! so a growing store copies nothing.
constexpr std::size_t kBlockWords = std::size_t{1} << 22;
//! Routes a full block holds at most: a route takes at least two words.
constexpr std::size_t kBlockRoutes = kBlockWords / 2;

//! Routes found for one piece of the search tree, in found order, in
//! blocks of at most kBlockWords words.
struct RouteStore {
  std::vector<CRouteList> m_aBlocks;

  bool Empty() const { return m_aBlocks.empty() || m_aBlocks.front().empty(); }
};

//! The block of `store` the next route goes into, with room made in it
//! for one route of at most `most` words.
CRouteList& BlockFor(RouteStore& store, std::size_t most);

//! Stores a route whose first `shared` stops are those of the last route
//! stored; returns the words it took.
std::size_t AddRoute(RouteStore& store, double distance, const LocIdx* stops, std::size_t count, std::size_t shared);

//! Moves the blocks of `store` that hold routes to the end of `out`,
//! leaving `store` empty.
void MoveBlocks(RouteStore& store, std::vector<CRouteList>& out);

//! Bytes the route store may use by default: a quarter of physical memory.
std::size_t DefaultRouteBudget();

//! The memory budget of the stored routes, shared by every thread of one
//! search. Each thread passes its own running tallies (`pending` bytes not
//! yet counted, `seenGen` the last reduction it has applied).
class RouteBudget {
 public:
  explicit RouteBudget(std::size_t limit) : m_nLimit(limit), m_nBatch(std::clamp<std::size_t>(limit / 64, 1, 1 << 16)) {}

  bool Accepts(double distance) const { return distance <= m_dfAcceptMax.load(std::memory_order_relaxed); }
  bool Limited() const { return m_bLimited.load(std::memory_order_relaxed); }
  //! Routes longer than this have been dropped.
  double KeepMax() const { return m_dfKeepMax.load(std::memory_order_relaxed); }
  void MarkLimited() { m_bLimited.store(true, std::memory_order_relaxed); }

  //! Charges one stored route of `words` words to `own` (the caller's store).
  void Charge(RouteStore& own, std::size_t words, std::size_t& pending, unsigned& seenGen) {
    pending += RouteCost(words);
    if (pending < m_nBatch) return;
    const std::size_t total = m_nBytes.fetch_add(pending, std::memory_order_relaxed) + pending;
    pending = 0;
    if (total > m_nLimit) Reduce(own, seenGen);
  }

  //! Applies a reduction made by another thread to the caller's own store.
  void CatchUp(RouteStore& own, unsigned& seenGen) {
    if (m_nGeneration.load(std::memory_order_acquire) == seenGen) return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    CatchUpLocked(own, seenGen);
  }

  //! Hands over a store whose subtree is done; others may then reduce it.
  void Finish(RouteStore& store, std::size_t& pending, unsigned& seenGen);

 private:
  void CatchUpLocked(RouteStore& own, unsigned& seenGen);
  void Release(std::size_t bytes);
  void Reduce(RouteStore& own, unsigned& seenGen);

  static constexpr double kInf = std::numeric_limits<double>::infinity();

  const std::size_t m_nLimit;
  const std::size_t m_nBatch;
  std::atomic<std::size_t> m_nBytes{0};
  std::atomic<double> m_dfAcceptMax{kInf};
  std::atomic<double> m_dfKeepMax{kInf};
  std::atomic<unsigned> m_nGeneration{0};
  std::atomic<bool> m_bLimited{false};
  std::mutex m_mutex;
  std::vector<RouteStore*> m_aFinished;
};

}  // namespace wayfind::engine
