#include "search/RouteStore.h"

#include <cmath>
#include <span>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "search/LargeArrays.h"
#include "search/Spares.h"

namespace wayfind::engine {

CRouteList& BlockFor(RouteStore& store, std::size_t most) {
  if (store.m_aBlocks.empty() || store.m_aBlocks.back().m_aWords.size() + most > store.m_nBlockWords ||
      store.m_aBlocks.back().size() >= store.BlockRoutes()) {
    const bool first = store.m_aBlocks.empty();
    CRouteList& block = store.m_aBlocks.emplace_back(store.m_coding);
    if (!first) {
      // A store that filled one block is large: give the next its full size at once.
      ReserveLarge(block.m_aWords, store.m_nBlockWords);
      ReserveLarge(block.m_aDistance, store.BlockRoutes());
      ReserveLarge(block.m_aCheckpoint, store.BlockRoutes() / CRouteList::kCheckpointEvery + 1);
    }
  }
  CRouteList& block = store.m_aBlocks.back();
  GrowFor(block.m_aWords, most);
  GrowFor(block.m_aCheckpoint, 1);
  GrowFor(block.m_aDistance, 1);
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
