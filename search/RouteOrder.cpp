#include "search/RouteOrder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <new>
#include <numeric>

#include "search/Spares.h"

namespace wayfind {

namespace {

// Bits of the first bucket pass: its write streams stay within a core's cache.
constexpr int kTopBits = 11;
// Most bits of a pass within one bucket.
constexpr int kBucketBits = 20;
// Ranges up to this size are finished by insertion.
constexpr std::size_t kInsertionMax = 24;
// Below this many routes one thread sorts faster than several, and the
// sort is done before the result is handed over.
constexpr std::size_t kParallelFrom = std::size_t{1} << 17;
constexpr std::size_t kBackgroundFrom = std::size_t{1} << 16;

// Runs `work(part)` for parts 0..parts-1, on several threads when there are several.
template <class Work>
void ForParts(unsigned parts, Work&& work) {
  WorkerPool::Shared().Run(parts, [&work](unsigned part) { work(part); });
}

// The shift that maps keys min..max to at most 2^bits buckets.
int ShiftFor(std::uint64_t min, std::uint64_t max, int bits) {
  const int width = static_cast<int>(std::bit_width(max - min));
  return width > bits ? width - bits : 0;
}

}  // namespace

CRouteOrder::CRouteOrder(CRouteList ordered) : m_pState(std::make_shared<State>()) {
  const std::size_t n = ordered.size();
  m_pState->m_aBlocks.push_back(std::move(ordered));
  m_pState->m_nSize = n;
  m_pState->m_aOrder.resize(n);
  for (std::size_t p = 0; p < n; ++p) m_pState->m_aOrder[p] = Ranked{0, Pack(0, n - 1 - p)};
  if (n != 0) m_pState->m_nShortest = Pack(0, n - 1);
}

void CRouteOrder::State::WaitSorted() {
  if (m_sortWhenAsked) std::call_once(m_sortedWhenAsked, m_sortWhenAsked);
  if (m_pSorting) m_pSorting->Wait();
}

CRouteOrder::State::~State() {
  // An order never asked for is never sorted.
  if (m_pSorting) m_pSorting->Wait();
  // The next search fills this memory again instead of fresh memory.
  for (CRouteList& block : m_aBlocks) {
    Spares<CRouteList::Words>::Give(block.m_aWords);
    Spares<CRouteList::Distances>::Give(block.m_aDistance);
    Spares<CRouteList::Checkpoints>::Give(block.m_aCheckpoint);
  }
  Spares<RankedArray>::Give(m_aOrder);
}

void CRouteOrder::ReleaseSpares() {
  Spares<CRouteList::Words>::Release();
  Spares<CRouteList::Distances>::Release();
  Spares<CRouteList::Checkpoints>::Release();
  Spares<RankedArray>::Release();
  // Last: the spares just freed went to the pool.
  ReleaseLargePool();
}

CRouteOrder::Place CRouteOrder::Where(std::size_t element) const {
  State& state = *m_pState;
  // Route 1 is known before the sort has ended.
  if (element + 1 == state.m_nSize) return Unpack(state.m_nShortest);
  state.WaitSorted();
  // The order is kept ascending: element 0 (the longest) is the last.
  return Unpack(state.m_aOrder[state.m_nSize - 1 - element].place);
}

std::size_t CRouteOrder::ElementOf(long long number) const {
  if (number < 1 || static_cast<unsigned long long>(number) > size()) return SIZE_MAX;
  return size() - static_cast<std::size_t>(number);
}

// Smallest and largest key of a set of routes, and its route 1.
struct CRouteOrder::KeyRange {
  std::uint64_t m_nMin = UINT64_MAX;
  std::uint64_t m_nMax = 0;
  std::uint64_t m_nShortestKey = UINT64_MAX;
  std::uint64_t m_nShortest = UINT64_MAX;  //!< its place

  void Add(std::uint64_t key, std::uint64_t place) {
    m_nMin = std::min(m_nMin, key);
    m_nMax = std::max(m_nMax, key);
    // Places grow in found order, so they break ties too.
    if (std::make_pair(key, place) < std::make_pair(m_nShortestKey, m_nShortest)) {
      m_nShortestKey = key;
      m_nShortest = place;
    }
  }
};

// Calls `visit(key, place)` for the routes lo..hi-1 in found order.
template <class Visit>
void CRouteOrder::ForRoutes(const std::vector<CRouteList>& blocks, const std::vector<std::size_t>& first,
                            std::size_t lo, std::size_t hi, Visit&& visit) {
  std::size_t b = static_cast<std::size_t>(std::upper_bound(first.begin(), first.end(), lo) - first.begin()) - 1;
  for (std::size_t i = lo; i < hi; ++b) {
    const double* distance = blocks[b].m_aDistance.data();
    const std::size_t end = std::min(hi, first[b + 1]);
    for (std::size_t r = i - first[b]; i < end; ++i, ++r) visit(CRouteList::SortKey(distance[r]), Pack(b, r));
  }
}

// Sorts `a` by key; elements with equal keys are in place order on entry
// and stay so. A most-significant-digit radix sort over the range the keys
// span, with about as many buckets as elements so that most buckets hold
// one or two: each pass is stable, a range of one key is done, and one
// insertion pass finishes the short buckets. `spare` is room for one copy
// of the range.
template <class Count>
void CRouteOrder::SortRanked(Ranked* a, std::size_t m, std::vector<Ranked>& spare) {
  if (m > kInsertionMax) {
    std::uint64_t min = UINT64_MAX, max = 0;
    for (std::size_t i = 0; i < m; ++i) {
      min = std::min(min, a[i].key);
      max = std::max(max, a[i].key);
    }
    if (min == max) return;
    const int shift = ShiftFor(min, max, std::min(static_cast<int>(std::bit_width(m)), kBucketBits));
    const std::size_t buckets = static_cast<std::size_t>((max - min) >> shift) + 1;
    std::vector<Count> start(buckets + 1, 0);
    for (std::size_t i = 0; i < m; ++i) ++start[((a[i].key - min) >> shift) + 1];
    for (std::size_t d = 1; d <= buckets; ++d) start[d] += start[d - 1];
    if (spare.size() < m) spare.resize(m);
    for (std::size_t i = 0; i < m; ++i) spare[start[(a[i].key - min) >> shift]++] = a[i];
    std::copy(spare.begin(), spare.begin() + static_cast<std::ptrdiff_t>(m), a);
    // Each bucket's start has moved on to the next one's. Large buckets
    // are sorted on their own; the insertion below finishes the rest.
    std::size_t from = 0;
    for (std::size_t d = 0; d < buckets; ++d) {
      const std::size_t to = start[d];
      if (to - from > kInsertionMax) SortRanked<Count>(a + from, to - from, spare);
      from = to;
    }
  }
  // Every element is at most kInsertionMax places from where it belongs.
  for (std::size_t i = 1; i < m; ++i) {
    if (!(a[i - 1].key > a[i].key)) continue;
    const Ranked v = a[i];
    std::size_t j = i;
    for (; j > 0 && a[j - 1].key > v.key; --j) a[j] = a[j - 1];
    a[j] = v;
  }
}

void CRouteOrder::SortBucket(Ranked* a, std::size_t m, std::vector<Ranked>& spare) {
  if (m <= UINT32_MAX) {
    SortRanked<std::uint32_t>(a, m, spare);
  } else {
    SortRanked<std::size_t>(a, m, spare);
  }
}

// Puts every route into `order`, ascending (key, place): one stable bucket
// pass over the routes by the top bits of the key range, split over the
// threads by position with per-thread counts, then each bucket sorted on
// its own, the buckets shared out among the threads.
void CRouteOrder::SortAll(const std::vector<CRouteList>& blocks, const std::vector<std::size_t>& first,
                          const KeyRange& range, RankedArray& order, unsigned threads) {
  const std::size_t n = first.back();
  // The room was made before: this does not allocate.
  order.resize(n);
  if (n == 0) return;
  try {
    SortFast(blocks, first, range, order, threads);
  } catch (const std::bad_alloc&) {
    // No memory for the counts or a bucket's copy: the same order by a
    // sort that needs none (places are unique, so it is stable too).
    Ranked* out = order.data();
    ForRoutes(blocks, first, 0, n, [&out](std::uint64_t key, std::uint64_t place) { *out++ = Ranked{key, place}; });
    std::sort(order.begin(), order.end(), [](const Ranked& a, const Ranked& b) {
      return a.key != b.key ? a.key < b.key : a.place < b.place;
    });
  }
}

void CRouteOrder::SortFast(const std::vector<CRouteList>& blocks, const std::vector<std::size_t>& first,
                           const KeyRange& range, RankedArray& order, unsigned threads) {
  const std::size_t n = first.back();
  const unsigned parts = n < kParallelFrom ? 1u : std::max(1u, threads);
  const int shift = ShiftFor(range.m_nMin, range.m_nMax, kTopBits);
  const std::size_t buckets = static_cast<std::size_t>((range.m_nMax - range.m_nMin) >> shift) + 1;
  const std::uint64_t min = range.m_nMin;
  std::vector<std::size_t> count(static_cast<std::size_t>(parts) * buckets, 0);
  auto bound = [n, parts](unsigned p) { return n * p / parts; };
  ForParts(parts, [&](unsigned p) {
    std::size_t* mine = count.data() + static_cast<std::size_t>(p) * buckets;
    ForRoutes(blocks, first, bound(p), bound(p + 1), [&](std::uint64_t key, std::uint64_t) { ++mine[(key - min) >> shift]; });
  });
  // Write positions: by bucket, then by part, in position order.
  std::vector<std::size_t> start(buckets + 1, 0);
  std::size_t sum = 0;
  for (std::size_t d = 0; d < buckets; ++d) {
    start[d] = sum;
    for (unsigned p = 0; p < parts; ++p) {
      std::size_t& c = count[static_cast<std::size_t>(p) * buckets + d];
      const std::size_t here = c;
      c = sum;
      sum += here;
    }
  }
  start[buckets] = n;
  ForParts(parts, [&](unsigned p) {
    std::size_t* at = count.data() + static_cast<std::size_t>(p) * buckets;
    Ranked* out = order.data();
    ForRoutes(blocks, first, bound(p), bound(p + 1),
              [&](std::uint64_t key, std::uint64_t place) { out[at[(key - min) >> shift]++] = Ranked{key, place}; });
  });
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  ForParts(parts, [&](unsigned) {
    // A part on a pool thread must not throw: it says so instead.
    try {
      std::vector<Ranked> spare;
      for (std::size_t d; (d = next.fetch_add(1, std::memory_order_relaxed)) < buckets;) {
        SortBucket(order.data() + start[d], start[d + 1] - start[d], spare);
      }
    } catch (const std::bad_alloc&) {
      failed.store(true);
    }
  });
  if (failed.load()) throw std::bad_alloc();
}

CRouteOrder CRouteOrder::Sort(std::vector<CRouteList>&& found, unsigned threads, bool whole) {
  CRouteOrder order;
  order.m_pState = std::make_shared<State>();
  State& state = *order.m_pState;
  auto first = std::make_shared<std::vector<std::size_t>>(found.size() + 1, 0);
  for (std::size_t b = 0; b < found.size(); ++b) (*first)[b + 1] = (*first)[b] + found[b].size();
  const std::size_t n = first->back();
  state.m_nSize = n;
  // Each list knows its key range and its route 1.
  KeyRange range;
  for (std::size_t b = 0; b < found.size(); ++b) {
    if (found[b].empty()) continue;
    range.Add(found[b].m_nMinKey, Pack(b, found[b].m_nShortest));
    range.m_nMax = std::max(range.m_nMax, found[b].m_nMaxKey);
  }
  state.m_nShortest = range.m_nShortest;
  // The room for the order first: without it the routes stay the caller's.
  if (!Spares<RankedArray>::Take(state.m_aOrder, n)) state.m_aOrder.reserve(n);
  state.m_aBlocks = std::move(found);
  if (n < kBackgroundFrom) {
    SortAll(state.m_aBlocks, *first, range, state.m_aOrder, 1);
    return order;
  }
  if (!whole) {
    state.m_sortWhenAsked = [&state, first, range, threads] {
      SortAll(state.m_aBlocks, *first, range, state.m_aOrder, threads);
    };
    return order;
  }
  // The sort runs on its own; only the state it writes is shared, and
  // every reader of the order waits for its end first.
  state.m_pSorting = WorkerPool::Shared().Start(
      1, [&state, first, range, threads](unsigned) { SortAll(state.m_aBlocks, *first, range, state.m_aOrder, threads); });
  return order;
}

}  // namespace wayfind
