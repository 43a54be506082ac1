#include "RouteOrder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <thread>

namespace wayfind {

void CRouteList::Add(double distance, std::span<const LocIdx> stops) {
  // Routes are short: element by element beats a library copy call.
  for (const LocIdx stop : stops) m_aStops.push_back(stop);
  m_aStart.push_back(m_aStops.size());
  m_aDistance.push_back(distance);
}

void CRouteList::Clear() {
  m_aDistance.clear();
  m_aStart.assign(1, 0);
  m_aStops.clear();
}

namespace {

// Sort key of a distance: unsigned order equals numeric order, NaN last.
std::uint64_t DistanceKey(double d) {
  if (std::isnan(d)) return UINT64_MAX;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

constexpr int kDigitBits = 8;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
constexpr std::uint64_t kDigitMask = kBuckets - 1;
// Below this many routes one thread sorts faster than several.
constexpr std::size_t kParallelFrom = std::size_t{1} << 17;

// Runs `work(part)` for parts 0..parts-1, on threads when there are several.
template <class Work>
void ForParts(unsigned parts, Work&& work) {
  if (parts <= 1) {
    work(0u);
    return;
  }
  std::vector<std::jthread> workers;
  workers.reserve(parts);
  for (unsigned p = 0; p < parts; ++p) workers.emplace_back([&work, p] { work(p); });
}

}  // namespace

CRouteOrder::CRouteOrder(CRouteList ordered) : m_pState(std::make_shared<State>()) {
  const std::size_t n = ordered.size();
  m_pState->m_aBlocks.push_back(std::move(ordered));
  m_pState->m_nSize = n;
  m_pState->m_aOrder.resize(n);
  for (std::size_t p = 0; p < n; ++p) m_pState->m_aOrder[p] = Pack(0, n - 1 - p);
  if (n != 0) m_pState->m_nShortest = Pack(0, n - 1);
}

void CRouteOrder::State::WaitSorted() {
  std::call_once(m_joined, [this] {
    if (m_sorter.joinable()) m_sorter.join();
  });
}

CRouteOrder::State::~State() { WaitSorted(); }

CRouteOrder::Place CRouteOrder::Where(std::size_t element) const {
  State& state = *m_pState;
  // Route 1 is known before the sort has ended.
  if (element + 1 == state.m_nSize) return Unpack(state.m_nShortest);
  state.WaitSorted();
  // The order is kept ascending: element 0 (the longest) is the last.
  return Unpack(state.m_aOrder[state.m_nSize - 1 - element]);
}

std::size_t CRouteOrder::ElementOf(long long number) const {
  if (number < 1 || static_cast<unsigned long long>(number) > size()) return SIZE_MAX;
  return size() - static_cast<std::size_t>(number);
}

// A least-significant-digit radix sort of the keys, carrying the values:
// stable, so equal keys keep their found order. Each pass is split over
// the threads by position; per-thread bucket counts keep it stable. Digits
// that every key shares are skipped.
void CRouteOrder::SortKeys(Packed& keys, Packed& values, unsigned threads) {
  const std::size_t n = keys.size();
  const unsigned parts = n < kParallelFrom ? 1u : std::max(1u, threads);
  Packed keysTo(n), valuesTo(n);
  std::vector<std::size_t> count(static_cast<std::size_t>(parts) * kBuckets);
  auto bound = [n, parts](unsigned p) { return n * p / parts; };
  for (int shift = 0; shift < 64; shift += kDigitBits) {
    std::fill(count.begin(), count.end(), 0);
    ForParts(parts, [&](unsigned p) {
      std::size_t* mine = count.data() + static_cast<std::size_t>(p) * kBuckets;
      const std::uint64_t* key = keys.data();
      const std::size_t lo = bound(p), hi = bound(p + 1);
      for (std::size_t i = lo; i < hi; ++i) ++mine[(key[i] >> shift) & kDigitMask];
    });
    // Write positions: by digit, then by part, in position order.
    std::size_t sum = 0;
    bool allInOne = false;
    for (std::size_t d = 0; d < kBuckets; ++d) {
      std::size_t inDigit = 0;
      for (unsigned p = 0; p < parts; ++p) {
        std::size_t& c = count[static_cast<std::size_t>(p) * kBuckets + d];
        const std::size_t here = c;
        c = sum;
        sum += here;
        inDigit += here;
      }
      if (inDigit == n) allInOne = true;
    }
    if (allInOne) continue;
    ForParts(parts, [&](unsigned p) {
      std::size_t* at = count.data() + static_cast<std::size_t>(p) * kBuckets;
      const std::uint64_t* key = keys.data();
      const std::uint64_t* value = values.data();
      std::uint64_t* keyTo = keysTo.data();
      std::uint64_t* valueTo = valuesTo.data();
      const std::size_t lo = bound(p), hi = bound(p + 1);
      for (std::size_t i = lo; i < hi; ++i) {
        const std::size_t to = at[(key[i] >> shift) & kDigitMask]++;
        keyTo[to] = key[i];
        valueTo[to] = value[i];
      }
    });
    keys.swap(keysTo);
    values.swap(valuesTo);
  }
}

CRouteOrder CRouteOrder::Sort(std::vector<CRouteList> found, unsigned threads) {
  CRouteOrder order;
  order.m_pState = std::make_shared<State>();
  State& state = *order.m_pState;
  std::vector<std::size_t> first(found.size() + 1, 0);
  for (std::size_t b = 0; b < found.size(); ++b) first[b + 1] = first[b] + found[b].size();
  const std::size_t n = first.back();
  state.m_nSize = n;
  auto keys = std::make_shared<Packed>(n);
  state.m_aOrder.resize(n);
  // Keys in found order, and per part the smallest (key, found order):
  // the smallest of those is route 1.
  const unsigned parts = n < kParallelFrom ? 1u : std::max(1u, threads);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> least(parts, {UINT64_MAX, UINT64_MAX});
  ForParts(parts, [&](unsigned p) {
    std::pair<std::uint64_t, std::uint64_t> mine{UINT64_MAX, UINT64_MAX};
    for (std::size_t b = p; b < found.size(); b += parts) {
      const CRouteList& block = found[b];
      for (std::size_t r = 0; r < block.size(); ++r) {
        const std::uint64_t key = DistanceKey(block.m_aDistance[r]);
        const std::uint64_t where = Pack(b, r);
        (*keys)[first[b] + r] = key;
        state.m_aOrder[first[b] + r] = where;
        // Packed places grow in found order, so they break ties too.
        mine = std::min(mine, std::make_pair(key, where));
      }
    }
    least[p] = mine;
  });
  state.m_nShortest = std::min_element(least.begin(), least.end())->second;
  state.m_aBlocks = std::move(found);
  if (n < 2) return order;
  if (n < 4096) {
    std::vector<std::size_t> rank(n);
    std::iota(rank.begin(), rank.end(), std::size_t{0});
    std::stable_sort(rank.begin(), rank.end(), [&](std::size_t a, std::size_t b) { return (*keys)[a] < (*keys)[b]; });
    Packed sorted(n);
    for (std::size_t i = 0; i < n; ++i) sorted[i] = state.m_aOrder[rank[i]];
    state.m_aOrder.swap(sorted);
    return order;
  }
  // The sort runs on its own; only the state it writes is shared, and
  // every reader of the order joins it first.
  state.m_sorter = std::thread([&state, keys, threads] { SortKeys(*keys, state.m_aOrder, threads); });
  return order;
}

}  // namespace wayfind
