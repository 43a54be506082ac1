#pragma once
//! Where a search stores the routes it finds: each piece of the search
//! tree stores its routes in found order, in blocks that are never moved
//! once filled. What they may take is in search/RouteBudget.h.

#include <cstddef>
#include <utility>
#include <vector>

#include "catalogue/CLocation.h"
#include "search/RouteList.h"

namespace wayfind::engine {

//! Words in one block of a route store at most: filled blocks are never
//! moved, so a growing store copies nothing.
constexpr std::size_t kBlockWords = std::size_t{1} << 22;
//! Routes a full block holds at most: a route takes at least two words.
constexpr std::size_t kBlockRoutes = kBlockWords / 2;

//! Routes found for one piece of the search tree, in found order, in
//! blocks of at most kBlockWords words.
struct RouteStore {
  //! A store whose routes' stops are written as `coding` says.
  explicit RouteStore(StopCoding coding = {}) : m_coding(std::move(coding)) {}

  StopCoding m_coding;
  std::vector<CRouteList> m_aBlocks;
  //! Words a block holds at most (a search with a small budget takes
  //! smaller blocks, so that a block cut in a trim takes little beside it).
  std::size_t m_nBlockWords = kBlockWords;
  std::size_t BlockRoutes() const { return m_nBlockWords / 2; }

  bool Empty() const { return m_aBlocks.empty() || m_aBlocks.front().empty(); }
};

//! The block of `store` the next route goes into, with room made in it
//! for one route of at most `most` words.
CRouteList& BlockFor(RouteStore& store, std::size_t most);

//! Stores a route whose first `shared` stops are those of the last route
//! stored; returns the words it took.
std::size_t AddRoute(RouteStore& store, double distance, const CRouteList::Code* stops, std::size_t count,
                     std::size_t shared);

//! Frees what a small list has room for beyond its routes. A split search
//! fills thousands of small stores, each grown by doubling, and a cut
//! writes their kept routes anew: that room would stay with the allocator.
void FitSmall(CRouteList& list) noexcept;

//! Once no more routes go into `store`: fits its last block.
void Finish(RouteStore& store) noexcept;

//! Gives the memory the allocator holds free back to the system: after a
//! cut has freed many small arrays, it would otherwise stay with the
//! process and count against the budget.
void ReturnFreeMemory() noexcept;

//! Moves the blocks of `store` that hold routes to the end of `out`,
//! leaving `store` empty.
void MoveBlocks(RouteStore& store, std::vector<CRouteList>& out);

}  // namespace wayfind::engine
