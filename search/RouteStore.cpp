#include "search/RouteStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "search/LargeArrays.h"
#include "search/Spares.h"

namespace wayfind::engine {

namespace {

// Words of a store's first block: most pieces of a split search store a
// few hundred routes or none.
constexpr std::size_t kFirstBlockWords = 64;
// A block has room for a route per this many words, about what a route of
// a dense search takes; it is full when either runs out.
constexpr std::size_t kWordsPerRoute = 4;

// Whether `block` has room for one more route of at most `most` words.
bool HasRoom(const RouteStore& store, const CRouteList& block, std::size_t most) {
  const std::size_t routes = block.size();
  return block.m_aWords.size() + most <= std::min(block.m_aWords.capacity(), store.m_nBlockWords) &&
         routes < std::min(block.m_aDistance.capacity(), store.BlockRoutes()) &&
         (routes % CRouteList::kCheckpointEvery != 0 || block.m_aCheckpoint.size() < block.m_aCheckpoint.capacity());
}

}  // namespace

CRouteList& BlockFor(RouteStore& store, std::size_t most) {
  if (!store.m_aBlocks.empty() && HasRoom(store, store.m_aBlocks.back(), most)) return store.m_aBlocks.back();
  // A full block stays as it is and the next one is twice its size, up to
  // the store's block size: a store that grows copies nothing, and one of
  // a few routes takes little. Sizes are powers of two, as the large
  // arrays are mapped, so that no address space is left unused.
  const std::size_t last = store.m_aBlocks.empty() ? kFirstBlockWords / 2 : store.m_aBlocks.back().m_aWords.capacity();
  const std::size_t words = std::max(std::bit_floor(std::min(2 * last, store.m_nBlockWords)), most);
  const std::size_t routes = std::max<std::size_t>(words / kWordsPerRoute, 1);
  const std::size_t every = CRouteList::kCheckpointEvery;
  CRouteList& block = store.m_aBlocks.emplace_back(store.m_coding);
  ReserveLarge(block.m_aWords, words);
  ReserveLarge(block.m_aDistance, routes);
  ReserveLarge(block.m_aCheckpoint, (routes + every - 1) / every);
  return block;
}

std::size_t AddRoute(RouteStore& store, double distance, const CRouteList::Code* stops, std::size_t count,
                     std::size_t shared) {
  return BlockFor(store, CRouteList::MaxWords(count))
      .AddAfter(distance, std::span<const CRouteList::Code>(stops, count), shared);
}

namespace {

template <class Vector>
void ShrinkSmall(Vector& array) noexcept {
  if (array.capacity() > array.size() && array.capacity() * sizeof(array[0]) < kLargeBytes) array.shrink_to_fit();
}

}  // namespace

void FitSmall(CRouteList& list) noexcept {
  ShrinkSmall(list.m_aWords);
  ShrinkSmall(list.m_aDistance);
  ShrinkSmall(list.m_aCheckpoint);
}

void Finish(RouteStore& store) noexcept {
  if (!store.m_aBlocks.empty()) FitSmall(store.m_aBlocks.back());
}

void ReturnFreeMemory() noexcept {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void MoveBlocks(RouteStore& store, std::vector<CRouteList>& out) {
  for (CRouteList& block : store.m_aBlocks) {
    if (!block.empty()) out.push_back(std::move(block));
  }
  store.m_aBlocks.clear();
}

}  // namespace wayfind::engine
