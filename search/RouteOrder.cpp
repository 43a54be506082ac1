#include "search/RouteOrder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <new>
#include <numeric>

#include "search/Spares.h"

namespace wayfind {

namespace {

// Bits of the first bucket pass: its write streams stay within a core's cache.
constexpr int kTopBits = 11;
// Ranges up to this size are finished by insertion.
constexpr std::size_t kInsertionMax = 24;
// Ranges larger than this are cut into buckets in place, by this many
// bits at a time: a sort on every thread at once then needs little memory
// of its own however many routes fall into one bucket.
constexpr std::size_t kInPlaceFrom = std::size_t{1} << 14;
constexpr int kInPlaceBits = 8;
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
  m_pState->m_aFirst = {0, n};
  m_pState->m_nSize = n;
  m_pState->m_packing.m_nNumberBits = n <= 1 ? 0 : static_cast<int>(std::bit_width(n - 1));
  m_pState->m_aOrder.resize(n);
  for (std::size_t p = 0; p < n; ++p) m_pState->m_aOrder[p] = n - 1 - p;
  if (n != 0) m_pState->m_nShortest = n - 1;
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

CRouteOrder::Place CRouteOrder::Locate(const std::vector<std::size_t>& first, std::size_t number) {
  const auto after = std::upper_bound(first.begin(), first.end(), number);
  const std::size_t block = static_cast<std::size_t>(after - first.begin()) - 1;
  return {block, number - first[block]};
}

CRouteOrder::Place CRouteOrder::Where(std::size_t element) const {
  State& state = *m_pState;
  // Route 1 is known before the sort has ended (and before a cut has
  // rewritten the blocks: it is kept apart then).
  if (element + 1 == state.m_nSize) {
    return state.m_pCut ? Place{kRouteOne, 0} : Locate(state.m_aFirst, state.m_nShortest);
  }
  state.WaitSorted();
  // The order is kept ascending: element 0 (the longest) is the last.
  return Locate(state.m_aFirst, state.m_packing.Number(state.m_aOrder[state.m_nSize - 1 - element]));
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
  std::size_t m_nShortest = SIZE_MAX;  //!< its found number

  void Add(std::uint64_t key, std::size_t number) {
    m_nMin = std::min(m_nMin, key);
    m_nMax = std::max(m_nMax, key);
    // Numbers grow in found order, so they break ties too.
    if (std::make_pair(key, number) < std::make_pair(m_nShortestKey, m_nShortest)) {
      m_nShortestKey = key;
      m_nShortest = number;
    }
  }
};

// What one sort works on: the routes, where each block's begin in found
// order, the range of their keys and how their entries are made.
struct CRouteOrder::Sorting {
  const std::vector<CRouteList>& m_aBlocks;
  const std::vector<std::size_t>& m_aFirst;
  KeyRange m_range;
  Packing m_packing;
  const Cut* m_pCut;   //!< what is kept (none: all)
  std::size_t m_nKept;  //!< the routes in the order

  //! The routes in the blocks, those the cut leaves out included.
  std::size_t Size() const { return m_aFirst.back(); }
  //! Whether some entries may be tied while their routes' keys differ.
  bool Lossy() const { return m_packing.m_nKeyShift > 0; }
  std::uint64_t KeyOf(Entry e) const {
    const Place p = Locate(m_aFirst, m_packing.Number(e));
    return CRouteList::SortKey(m_aBlocks[p.block].Distance(p.route));
  }
};

// Calls `visit(key, number)` for the routes lo..hi-1 in found order that
// `cut` keeps (all without one).
template <class Visit>
void CRouteOrder::ForRoutes(const std::vector<CRouteList>& blocks, const std::vector<std::size_t>& first,
                            const Cut* cut, std::size_t lo, std::size_t hi, Visit&& visit) {
  std::size_t b = Locate(first, lo).block;
  for (std::size_t i = lo; i < hi; ++b) {
    const double* distance = blocks[b].m_aDistance.data();
    const std::size_t end = std::min(hi, first[b + 1]);
    if (cut == nullptr) {
      for (std::size_t r = i - first[b]; i < end; ++i, ++r) visit(CRouteList::SortKey(distance[r]), i);
      continue;
    }
    const std::size_t ties = cut->TiesBelow(b);
    for (std::size_t r = i - first[b]; i < end; ++i, ++r) {
      const std::uint64_t key = CRouteList::SortKey(distance[r]);
      if (key < cut->m_nKey || (key == cut->m_nKey && r < ties)) visit(key, i);
    }
  }
}

// Sorts the distinct entries `a`. A most-significant-digit radix sort over
// the range the entries span, with about as many buckets as elements so
// that most buckets hold one or two: a range of one element is done, and
// one insertion pass finishes the short buckets. `spare` is room for one
// copy of the range; a large range is first cut into buckets in place.
void CRouteOrder::SortEntries(Entry* a, std::size_t m, std::vector<Entry>& spare) {
  if (m > kInPlaceFrom) {
    SortInPlace(a, m, spare);
    return;
  }
  if (m > kInsertionMax) {
    Entry min = UINT64_MAX, max = 0;
    for (std::size_t i = 0; i < m; ++i) {
      min = std::min(min, a[i]);
      max = std::max(max, a[i]);
    }
    const int shift = ShiftFor(min, max, static_cast<int>(std::bit_width(m)));
    const std::size_t buckets = static_cast<std::size_t>((max - min) >> shift) + 1;
    std::vector<std::uint32_t> start(buckets + 1, 0);
    for (std::size_t i = 0; i < m; ++i) ++start[((a[i] - min) >> shift) + 1];
    for (std::size_t d = 1; d <= buckets; ++d) start[d] += start[d - 1];
    if (spare.size() < m) spare.resize(m);
    for (std::size_t i = 0; i < m; ++i) spare[start[(a[i] - min) >> shift]++] = a[i];
    std::copy(spare.begin(), spare.begin() + static_cast<std::ptrdiff_t>(m), a);
    // Each bucket's start has moved on to the next one's. Large buckets
    // are sorted on their own; the insertion below finishes the rest.
    std::size_t from = 0;
    for (std::size_t d = 0; d < buckets; ++d) {
      const std::size_t to = start[d];
      if (to - from > kInsertionMax) SortEntries(a + from, to - from, spare);
      from = to;
    }
  }
  // Every element is at most kInsertionMax places from where it belongs.
  for (std::size_t i = 1; i < m; ++i) {
    if (!(a[i - 1] > a[i])) continue;
    const Entry v = a[i];
    std::size_t j = i;
    for (; j > 0 && a[j - 1] > v; --j) a[j] = a[j - 1];
    a[j] = v;
  }
}

// One pass of SortEntries for a large range, without a copy: the entries
// are counted into buckets by their top bits and swapped into place; then
// each bucket is sorted on its own.
void CRouteOrder::SortInPlace(Entry* a, std::size_t m, std::vector<Entry>& spare) {
  Entry min = UINT64_MAX, max = 0;
  for (std::size_t i = 0; i < m; ++i) {
    min = std::min(min, a[i]);
    max = std::max(max, a[i]);
  }
  const int shift = ShiftFor(min, max, kInPlaceBits);
  const std::size_t buckets = static_cast<std::size_t>((max - min) >> shift) + 1;
  const auto bucket = [min, shift](Entry e) { return static_cast<std::size_t>((e - min) >> shift); };
  constexpr std::size_t kMost = std::size_t{1} << kInPlaceBits;
  std::array<std::size_t, kMost + 1> end{};
  for (std::size_t i = 0; i < m; ++i) ++end[bucket(a[i]) + 1];
  for (std::size_t d = 1; d <= buckets; ++d) end[d] += end[d - 1];
  // Below next[d], bucket d holds its own entries. Each entry of a
  // bucket's rest is swapped to the next place of its own bucket, which
  // places it for good; the entry it displaces is looked at in the next
  // round. The swaps of one round do not wait for one another.
  std::array<std::size_t, kMost> next{};
  std::array<std::size_t, kMost> open{};
  std::copy(end.begin(), end.begin() + static_cast<std::ptrdiff_t>(buckets), next.begin());
  std::size_t opened = 0;
  for (std::size_t d = 0; d < buckets; ++d) {
    if (next[d] < end[d + 1]) open[opened++] = d;
  }
  while (opened > 0) {
    std::size_t still = 0;
    for (std::size_t k = 0; k < opened; ++k) {
      const std::size_t d = open[k];
      for (std::size_t i = next[d]; i < end[d + 1]; ++i) std::swap(a[i], a[next[bucket(a[i])]++]);
      if (next[d] < end[d + 1]) open[still++] = d;
    }
    opened = still;
  }
  for (std::size_t d = 0; d < buckets; ++d) SortEntries(a + end[d], end[d + 1] - end[d], spare);
}

// Puts the runs of tied entries of the sorted `a` in order by their
// routes' whole keys, equal keys in found order (as they are).
void CRouteOrder::SortTied(const Sorting& s, Entry* a, std::size_t m) {
  for (std::size_t i = 0, j; i < m; i = j) {
    for (j = i + 1; j < m && s.m_packing.Tied(a[i], a[j]);) ++j;
    const std::size_t len = j - i;
    if (len < 2) continue;
    Entry* run = a + i;
    if (len > kInsertionMax) {
      try {
        std::vector<std::pair<std::uint64_t, Entry>> keyed(len);
        for (std::size_t k = 0; k < len; ++k) keyed[k] = {s.KeyOf(run[k]), run[k]};
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (std::size_t k = 0; k < len; ++k) run[k] = keyed[k].second;
        continue;
      } catch (const std::bad_alloc&) {
        // Sorted in place below, more slowly.
      }
    }
    for (std::size_t k = 1; k < len; ++k) {
      const Entry v = run[k];
      const std::uint64_t key = s.KeyOf(v);
      std::size_t at = k;
      for (; at > 0 && s.KeyOf(run[at - 1]) > key; --at) run[at] = run[at - 1];
      run[at] = v;
    }
  }
}

void CRouteOrder::SortBucket(const Sorting& s, Entry* a, std::size_t m, std::vector<Entry>& spare) {
  SortEntries(a, m, spare);
  if (s.Lossy()) SortTied(s, a, m);
}

// Puts every route into `order`, ascending (key, found number): one stable
// bucket pass over the routes by the top bits of their entries, split over
// the threads by position with per-thread counts, then each bucket sorted
// on its own, the buckets shared out among the threads.
void CRouteOrder::SortAll(const Sorting& s, RankedArray& order, unsigned threads) {
  const std::size_t n = s.m_nKept;
  // The room was made before: this does not allocate.
  order.resize(n);
  if (n == 0) return;
  try {
    SortFast(s, order, threads);
  } catch (const std::bad_alloc&) {
    // No memory for the counts or a bucket's copy: the same order by a
    // sort that needs none.
    Entry* out = order.data();
    ForRoutes(s.m_aBlocks, s.m_aFirst, s.m_pCut, 0, s.Size(),
              [&out, &s](std::uint64_t key, std::size_t number) { *out++ = s.m_packing.Make(key, number); });
    std::sort(order.begin(), order.end());
    if (s.Lossy()) SortTied(s, order.data(), n);
  }
}

void CRouteOrder::SortFast(const Sorting& s, RankedArray& order, unsigned threads) {
  // Found numbers run over every route in the blocks; the order holds the kept.
  const std::size_t n = s.Size();
  const unsigned parts = n < kParallelFrom ? 1u : std::max(1u, threads);
  const Packing packing = s.m_packing;
  const Entry max = packing.Make(s.m_range.m_nMax, n - 1);
  int shift = ShiftFor(0, max, kTopBits);
  // Tied entries fall into one bucket, so each bucket puts its own in order.
  if (s.Lossy()) shift = std::max(shift, packing.m_nNumberBits);
  const std::size_t buckets = static_cast<std::size_t>(max >> shift) + 1;
  std::vector<std::size_t> count(static_cast<std::size_t>(parts) * buckets, 0);
  auto bound = [n, parts](unsigned p) { return n * p / parts; };
  ForParts(parts, [&](unsigned p) {
    std::size_t* mine = count.data() + static_cast<std::size_t>(p) * buckets;
    ForRoutes(s.m_aBlocks, s.m_aFirst, s.m_pCut, bound(p), bound(p + 1),
              [&](std::uint64_t key, std::size_t number) { ++mine[packing.Make(key, number) >> shift]; });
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
  start[buckets] = s.m_nKept;
  ForParts(parts, [&](unsigned p) {
    std::size_t* at = count.data() + static_cast<std::size_t>(p) * buckets;
    Entry* out = order.data();
    ForRoutes(s.m_aBlocks, s.m_aFirst, s.m_pCut, bound(p), bound(p + 1), [&](std::uint64_t key, std::size_t number) {
      const Entry e = packing.Make(key, number);
      out[at[e >> shift]++] = e;
    });
  });
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  ForParts(parts, [&](unsigned) {
    // A part on a pool thread must not throw: it says so instead.
    try {
      std::vector<Entry> spare;
      for (std::size_t d; (d = next.fetch_add(1, std::memory_order_relaxed)) < buckets;) {
        SortBucket(s, order.data() + start[d], start[d + 1] - start[d], spare);
      }
    } catch (const std::bad_alloc&) {
      failed.store(true);
    }
  });
  if (failed.load()) throw std::bad_alloc();
}

void CRouteOrder::State::Compact() {
  if (m_pCut->m_compact) m_pCut->m_compact(m_aBlocks);
  for (std::size_t b = 0; b < m_aBlocks.size(); ++b) m_aFirst[b + 1] = m_aFirst[b] + m_aBlocks[b].size();
}

CRouteOrder CRouteOrder::Sort(std::vector<CRouteList>&& found, unsigned threads, bool whole,
                              std::shared_ptr<const Cut> cut) {
  CRouteOrder order;
  order.m_pState = std::make_shared<State>();
  State& state = *order.m_pState;
  state.m_aFirst.assign(found.size() + 1, 0);
  for (std::size_t b = 0; b < found.size(); ++b) state.m_aFirst[b + 1] = state.m_aFirst[b] + found[b].size();
  const std::size_t n = state.m_aFirst.back();
  const std::size_t kept = cut ? std::min(cut->m_nKept, n) : n;
  state.m_nSize = kept;
  // Each list knows its key range and its route 1.
  KeyRange range;
  for (std::size_t b = 0; b < found.size(); ++b) {
    if (found[b].empty()) continue;
    range.Add(found[b].m_nMinKey, state.m_aFirst[b] + found[b].m_nShortest);
    range.m_nMax = std::max(range.m_nMax, found[b].m_nMaxKey);
  }
  state.m_nShortest = range.m_nShortest;
  // The found number below, as much of the key as fits above it.
  Packing& packing = state.m_packing;
  packing.m_nMinKey = range.m_nMin;
  packing.m_nNumberBits = n <= 1 ? 0 : static_cast<int>(std::bit_width(n - 1));
  const int keyBits = n == 0 ? 0 : static_cast<int>(std::bit_width(range.m_nMax - range.m_nMin));
  packing.m_nKeyShift = std::max(0, keyBits - (64 - packing.m_nNumberBits));
  // The room for the order first: without it the routes stay the caller's.
  if (!Spares<RankedArray>::Take(state.m_aOrder, kept)) state.m_aOrder.reserve(kept);
  if (cut && n != 0) {
    const Place one = Locate(state.m_aFirst, range.m_nShortest);
    state.m_routeOne.Add(found[one.block].Distance(one.route), found[one.block].Stops(one.route));
    state.m_pCut = std::move(cut);
  }
  state.m_aBlocks = std::move(found);
  auto sort = [&state, range](unsigned threads) {
    if (state.m_pCut) state.Compact();
    SortAll(Sorting{state.m_aBlocks, state.m_aFirst, range, state.m_packing, state.m_pCut.get(), state.m_nSize},
            state.m_aOrder, threads);
  };
  if (n < kBackgroundFrom) {
    sort(1);
    return order;
  }
  if (!whole) {
    state.m_sortWhenAsked = [sort, threads] { sort(threads); };
    return order;
  }
  // The sort runs on its own; only the state it writes is shared, and
  // every reader of the order waits for its end first.
  state.m_pSorting = WorkerPool::Shared().Start(1, [sort, threads](unsigned) { sort(threads); });
  return order;
}

}  // namespace wayfind
