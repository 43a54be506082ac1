#pragma once
//! Found routes in result order, over the blocks they were stored in.
//!
//! Element 0 is the longest route; route number n of m (1 is the shortest)
//! is element m - n. Distances sort numerically with NaN as the longest;
//! among equal distances the route found later comes first, so counted by
//! route number the one found first gets the smaller number.
//!
//! Ordering moves no route: it sorts one key per route and keeps, per
//! element, where its route lies, adding two words per route. A large
//! set is sorted in the background: route 1, the shortest, is known at
//! once from one pass over the keys, so the end of a large search (and a
//! Stop) shows it without waiting; asking for any other route waits for
//! the sort.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "search/RouteList.h"
#include "search/WorkerPool.h"

namespace wayfind {

class CRouteOrder {
 public:
  CRouteOrder() = default;
  //! Routes already in result order (element 0 the longest).
  explicit CRouteOrder(CRouteList ordered);
  //! Routes in found order, block after block, put into result order.
  //! Large sets are sorted on up to `threads` threads, in the background
  //! at once, or (`whole` false) only when a route other than route 1 is
  //! first asked for. Throws std::bad_alloc when there is no memory for
  //! the order; `found` is then as it was.
  static CRouteOrder Sort(std::vector<CRouteList>&& found, unsigned threads, bool whole = true);

  //! Bytes the order takes per route.
  static constexpr std::size_t kEntryBytes = 16;

  std::size_t size() const { return m_pState ? m_pState->m_nSize : 0; }
  bool empty() const { return size() == 0; }
  double Distance(std::size_t element) const {
    const auto [block, route] = Where(element);
    return m_pState->m_aBlocks[block].Distance(route);
  }
  std::vector<LocIdx> Stops(std::size_t element) const {
    const auto [block, route] = Where(element);
    return m_pState->m_aBlocks[block].Stops(route);
  }
  //! Element of route number `number` (1-based), or SIZE_MAX outside 1..size().
  std::size_t ElementOf(long long number) const;

  //! Frees the memory of dropped orders kept for the next search to reuse
  //! (route stores and orders alike): a search calls it when it ends.
  static void ReleaseSpares();

 private:
  static constexpr int kRouteBits = 40;

  //! A route's sort key and its (block, route) place.
  struct Ranked {
    std::uint64_t key;
    std::uint64_t place;
  };
  static_assert(sizeof(Ranked) == kEntryBytes);
  using RankedArray = std::vector<Ranked, NoInit<Ranked>>;

  struct Place {
    std::size_t block;
    std::size_t route;
  };
  static Place Unpack(std::uint64_t v) {
    return {static_cast<std::size_t>(v >> kRouteBits),
            static_cast<std::size_t>(v & ((std::uint64_t{1} << kRouteBits) - 1))};
  }
  Place Where(std::size_t element) const;
  static std::uint64_t Pack(std::size_t block, std::size_t route) {
    return (static_cast<std::uint64_t>(block) << kRouteBits) | route;
  }
  struct KeyRange;
  template <class Visit>
  static void ForRoutes(const std::vector<CRouteList>& blocks, const std::vector<std::size_t>& first,
                        std::size_t lo, std::size_t hi, Visit&& visit);
  template <class Count>
  static void SortRanked(Ranked* a, std::size_t m, std::vector<Ranked>& spare);
  static void SortBucket(Ranked* a, std::size_t m, std::vector<Ranked>& spare);
  static void SortAll(const std::vector<CRouteList>& blocks, const std::vector<std::size_t>& first,
                      const KeyRange& range, RankedArray& order, unsigned threads);
  static void SortFast(const std::vector<CRouteList>& blocks, const std::vector<std::size_t>& first,
                       const KeyRange& range, RankedArray& order, unsigned threads);

  struct State {
    std::vector<CRouteList> m_aBlocks;
    std::size_t m_nSize = 0;
    std::uint64_t m_nShortest = 0;  //!< (block, route) of route 1
    //! Per rank, ascending (distance, found order); written by the
    //! background sort until it has ended.
    RankedArray m_aOrder;
    //! The sort on the pool's threads, when it runs on its own.
    std::shared_ptr<WorkerPool::Batch> m_pSorting;
    //! The sort when it waits until it is needed, run once.
    std::function<void()> m_sortWhenAsked;
    std::once_flag m_sortedWhenAsked;
    void WaitSorted();
    ~State();
  };
  std::shared_ptr<State> m_pState;
};

}  // namespace wayfind
