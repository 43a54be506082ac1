#include "search/RouteStore.h"

#include <cmath>
#include <span>

#include "search/LargeArrays.h"
#include "search/Spares.h"

namespace wayfind::engine {

CRouteList& BlockFor(RouteStore& store, std::size_t most) {
  if (store.m_aBlocks.empty() || store.m_aBlocks.back().m_aWords.size() + most > store.m_nBlockWords ||
      store.m_aBlocks.back().size() >= store.BlockRoutes()) {
    const bool first = store.m_aBlocks.empty();
    CRouteList& block = store.m_aBlocks.emplace_back();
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

std::size_t AddRoute(RouteStore& store, double distance, const LocIdx* stops, std::size_t count, std::size_t shared) {
  return BlockFor(store, CRouteList::MaxWords(count)).AddAfter(distance, std::span<const LocIdx>(stops, count), shared);
}

void MoveBlocks(RouteStore& store, std::vector<CRouteList>& out) {
  for (CRouteList& block : store.m_aBlocks) {
    if (!block.empty()) out.push_back(std::move(block));
  }
  store.m_aBlocks.clear();
}

}  // namespace wayfind::engine
