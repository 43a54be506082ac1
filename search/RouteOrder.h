#pragma once
//! Found routes in result order, over the blocks they were stored in.
//!
//! Element 0 is the longest route; route number n of m (1 is the shortest)
//! is element m - n. Distances sort numerically with NaN as the longest;
//! among equal distances the route found later comes first, so counted by
//! route number the one found first gets the smaller number.
//!
//! Ordering moves no route: it sorts one 8-byte entry per route, the
//! route's number in found order below as much of its distance's sort key
//! as fits above it (routes whose entries cannot tell them apart are put
//! in order by their whole keys). A large set is sorted in the background:
//! route 1, the shortest, is known at once from one pass over the keys, so
//! the end of a large search (and a Stop) shows it without waiting; asking
//! for any other route waits for the sort.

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
  //! Of found routes, the first ones of the result order (counted by route
  //! number): those ranked before one route, by distance, then block,
  //! then place in the block. A cut that keeps them stays right after
  //! `m_compact` has dropped the others from their blocks (or some of
  //! them: the blocks it could not rewrite keep theirs).
  struct Cut {
    //! The first route left out: its sort key, block and place.
    std::uint64_t m_nKey = UINT64_MAX;
    std::size_t m_nBlock = SIZE_MAX;
    std::size_t m_nRoute = 0;
    //! The routes kept.
    std::size_t m_nKept = 0;
    //! Drops the routes left out, before the order is made.
    std::function<void(std::vector<CRouteList>&)> m_compact;

    //! Whether route `route` of block `block`, of sort key `key`, is kept.
    bool Keeps(std::size_t block, std::size_t route, std::uint64_t key) const {
      return key < m_nKey || (key == m_nKey && (block < m_nBlock || (block == m_nBlock && route < m_nRoute)));
    }
    //! Routes of block `block` at the first one's key are kept below this place.
    std::size_t TiesBelow(std::size_t block) const {
      return block < m_nBlock ? SIZE_MAX : block == m_nBlock ? m_nRoute : 0;
    }
  };

  //! Routes in found order, block after block, put into result order.
  //! Large sets are sorted on up to `threads` threads, in the background
  //! at once, or (`whole` false) only when a route other than route 1 is
  //! first asked for. Throws std::bad_alloc when there is no memory for
  //! the order; `found` is then as it was. With a `cut`, only the routes it
  //! keeps are in the order; the others are dropped from their blocks as
  //! the order is made, not before.
  static CRouteOrder Sort(std::vector<CRouteList>&& found, unsigned threads, bool whole = true,
                          std::shared_ptr<const Cut> cut = nullptr);

  //! Bytes the order takes per route.
  static constexpr std::size_t kEntryBytes = 8;

  std::size_t size() const { return m_pState ? m_pState->m_nSize : 0; }
  bool empty() const { return size() == 0; }
  double Distance(std::size_t element) const {
    const auto [block, route] = Where(element);
    return BlockOf(block).Distance(route);
  }
  std::vector<LocIdx> Stops(std::size_t element) const {
    const auto [block, route] = Where(element);
    return BlockOf(block).Stops(route);
  }
  //! Element of route number `number` (1-based), or SIZE_MAX outside 1..size().
  std::size_t ElementOf(long long number) const;

  //! Frees the memory of dropped orders kept for the next search to reuse
  //! (route stores and orders alike): a search calls it when it ends.
  static void ReleaseSpares();

 private:
  //! A route's entry: its number in found order in the low bits, above
  //! them its sort key less the smallest, shifted right as far as needed
  //! to fit. Entries compare as the routes do, except those whose keys
  //! differ only in the bits shifted out.
  using Entry = std::uint64_t;
  static_assert(sizeof(Entry) == kEntryBytes);
  using RankedArray = std::vector<Entry, NoInit<Entry>>;

  //! How the entries of one set of routes are made.
  struct Packing {
    std::uint64_t m_nMinKey = 0;
    int m_nKeyShift = 0;    //!< bits of the key shifted out
    int m_nNumberBits = 0;  //!< bits of the found number
    Entry Make(std::uint64_t key, std::size_t number) const {
      return ((key - m_nMinKey) >> m_nKeyShift) << m_nNumberBits | number;
    }
    std::size_t Number(Entry e) const {
      return static_cast<std::size_t>(e & ((Entry{1} << m_nNumberBits) - 1));
    }
    //! Whether two entries are tied on the key bits they hold.
    bool Tied(Entry a, Entry b) const { return (a >> m_nNumberBits) == (b >> m_nNumberBits); }
  };

  struct Place {
    std::size_t block;
    std::size_t route;
  };
  //! Block and route of the route found `number`th, `first` the found
  //! number of each block's first route (and the count of all at the end).
  static Place Locate(const std::vector<std::size_t>& first, std::size_t number);
  Place Where(std::size_t element) const;
  //! Block `block`, or route 1 alone for kRouteOne.
  const CRouteList& BlockOf(std::size_t block) const {
    return block == kRouteOne ? m_pState->m_routeOne : m_pState->m_aBlocks[block];
  }
  static constexpr std::size_t kRouteOne = SIZE_MAX;
  struct KeyRange;
  struct Sorting;
  template <class Visit>
  static void ForRoutes(const std::vector<CRouteList>& blocks, const std::vector<std::size_t>& first, const Cut* cut,
                        std::size_t lo, std::size_t hi, Visit&& visit);
  static void SortEntries(Entry* a, std::size_t m, std::vector<Entry>& spare);
  static void SortInPlace(Entry* a, std::size_t m, std::vector<Entry>& spare);
  static void SortBucket(const Sorting& s, Entry* a, std::size_t m, std::vector<Entry>& spare);
  static void SortTied(const Sorting& s, Entry* a, std::size_t m);
  static void SortAll(const Sorting& s, RankedArray& order, unsigned threads);
  static void SortFast(const Sorting& s, RankedArray& order, unsigned threads);

  struct State {
    std::vector<CRouteList> m_aBlocks;
    //! The found number of each block's first route, and the count of all.
    std::vector<std::size_t> m_aFirst;
    std::size_t m_nSize = 0;
    std::size_t m_nShortest = 0;  //!< the found number of route 1
    //! What is kept of the blocks' routes (none: all), and route 1 apart
    //! while the blocks are still to be cut.
    std::shared_ptr<const Cut> m_pCut;
    CRouteList m_routeOne;
    Packing m_packing;
    //! Per rank, ascending (distance, found order); written by the
    //! background sort until it has ended.
    RankedArray m_aOrder;
    //! The sort on the pool's threads, when it runs on its own.
    std::shared_ptr<WorkerPool::Batch> m_pSorting;
    //! The sort when it waits until it is needed, run once.
    std::function<void()> m_sortWhenAsked;
    std::once_flag m_sortedWhenAsked;
    void WaitSorted();
    //! Drops what the cut leaves out from the blocks, before the sort.
    void Compact();
    ~State();
  };
  std::shared_ptr<State> m_pState;
};

}  // namespace wayfind
