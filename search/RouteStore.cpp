#include "search/RouteStore.h"

#include <cmath>
#include <span>

#include "search/LargeArrays.h"
#include "search/Spares.h"

namespace wayfind::engine {
namespace {

// The accounted bytes of a list: what its routes were charged when stored.
std::size_t Accounted(const CRouteList& list) {
  return list.size() * RouteCost(0) + list.m_aWords.size() * (RouteCost(1) - RouteCost(0));
}

// Drops every route longer than `keepMax`; returns the accounted bytes freed.
std::size_t Compact(CRouteList& store, double keepMax) {
  CRouteList kept;
  std::vector<LocIdx> last;
  store.ForEach([&](std::size_t route, std::span<const LocIdx> stops) {
    if (store.m_aDistance[route] > keepMax) return;
    kept.AddAfter(store.m_aDistance[route], stops, CRouteList::SharedStops(last, stops));
    last.assign(stops.begin(), stops.end());
  });
  const std::size_t freed = Accounted(store) - Accounted(kept);
  store = std::move(kept);
  return freed;
}

std::size_t Compact(RouteStore& store, double keepMax) {
  std::size_t freed = 0;
  for (CRouteList& block : store.m_aBlocks) freed += Compact(block, keepMax);
  return freed;
}

void AppendDistances(const RouteStore& store, std::vector<double>& out) {
  for (const CRouteList& block : store.m_aBlocks) out.insert(out.end(), block.m_aDistance.begin(), block.m_aDistance.end());
}

}  // namespace

CRouteList& BlockFor(RouteStore& store, std::size_t most) {
  if (store.m_aBlocks.empty() || store.m_aBlocks.back().m_aWords.size() + most > kBlockWords ||
      store.m_aBlocks.back().size() >= kBlockRoutes) {
    const bool first = store.m_aBlocks.empty();
    CRouteList& block = store.m_aBlocks.emplace_back();
    if (!first) {
      // A store that filled one block is large: give the next its full size at once.
      ReserveLarge(block.m_aWords, kBlockWords);
      ReserveLarge(block.m_aDistance, kBlockRoutes);
      ReserveLarge(block.m_aCheckpoint, kBlockRoutes / CRouteList::kCheckpointEvery + 1);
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

std::size_t DefaultRouteBudget() { return QuarterOfPhysicalMemory(); }

void RouteBudget::Finish(RouteStore& store, std::size_t& pending, unsigned& seenGen) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  CatchUpLocked(store, seenGen);
  m_nBytes.fetch_add(pending, std::memory_order_relaxed);
  pending = 0;
  m_aFinished.push_back(&store);
}

void RouteBudget::CatchUpLocked(RouteStore& own, unsigned& seenGen) {
  const unsigned gen = m_nGeneration.load(std::memory_order_relaxed);
  if (gen == seenGen) return;
  seenGen = gen;
  Release(Compact(own, m_dfKeepMax.load(std::memory_order_relaxed)));
}

void RouteBudget::Release(std::size_t bytes) {
  std::size_t now = m_nBytes.load(std::memory_order_relaxed);
  while (!m_nBytes.compare_exchange_weak(now, now > bytes ? now - bytes : 0, std::memory_order_relaxed)) {
  }
}

void RouteBudget::Reduce(RouteStore& own, unsigned& seenGen) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  CatchUpLocked(own, seenGen);
  if (m_nBytes.load(std::memory_order_relaxed) <= m_nLimit) return;
  std::vector<double> seen;
  AppendDistances(own, seen);
  for (const RouteStore* s : m_aFinished) AppendDistances(*s, seen);
  MarkLimited();
  if (seen.empty()) return;
  const double shortest = *std::min_element(seen.begin(), seen.end());
  std::nth_element(seen.begin(), seen.begin() + seen.size() / 2, seen.end());
  const double median = seen[seen.size() / 2];
  double accept, keep;
  if (median > shortest) {
    accept = keep = std::nextafter(median, -kInf);
  } else {
    // At least half the routes share the shortest distance: keep those
    // and store nothing more of that length.
    accept = std::nextafter(shortest, -kInf);
    keep = shortest;
  }
  m_dfAcceptMax.store(std::min(accept, m_dfAcceptMax.load(std::memory_order_relaxed)), std::memory_order_relaxed);
  m_dfKeepMax.store(std::min(keep, m_dfKeepMax.load(std::memory_order_relaxed)), std::memory_order_relaxed);
  seenGen = m_nGeneration.fetch_add(1, std::memory_order_release) + 1;
  const double keepMax = m_dfKeepMax.load(std::memory_order_relaxed);
  std::size_t freed = Compact(own, keepMax);
  for (RouteStore* s : m_aFinished) freed += Compact(*s, keepMax);
  Release(freed);
}

}  // namespace wayfind::engine
