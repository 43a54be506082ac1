#include "search/RouteBudget.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <new>

#include "search/LargeArrays.h"
#include "search/WorkerPool.h"

namespace wayfind::engine {
namespace {

// Buckets of a histogram of sort keys: fine enough that the bucket a cut
// falls in holds few routes, small enough to sum in the nearest caches.
constexpr int kBucketBits = 14;

// Memory held back for the end of a search whose allocation failed.
constexpr std::size_t kReserveBytes = std::size_t{64} << 20;

// Routes between two looks at the cancel flag while a store is cut.
constexpr std::size_t kLookEvery = 4096;

using Bucket = ChargeSum;

// What routes of `sum` charges take while the search runs: their
// charges less the order entries, made once it ends for what is kept.
std::size_t Stored(const ChargeSum& sum) {
  const std::uint64_t entries = sum.m_nRoutes * CRouteOrder::kEntryBytes;
  return sum.m_nBytes - static_cast<std::size_t>(std::min<std::uint64_t>(entries, sum.m_nBytes));
}

int ShiftFor(std::uint64_t low, std::uint64_t high) {
  const int width = static_cast<int>(std::bit_width(high - low));
  return width > kBucketBits ? width - kBucketBits : 0;
}

// The last key of bucket `j` of those from `low` by `shift`, at most `high`.
std::uint64_t BucketEnd(std::uint64_t low, std::uint64_t high, int shift, std::size_t j) {
  const std::uint64_t first = static_cast<std::uint64_t>(j) << shift;
  const std::uint64_t span = (std::uint64_t{1} << shift) - 1;
  return first + span > high - low || first + span < first ? high : low + first + span;
}

// The distance of a sort key (the keys of stored routes are never NaN's).
double FromKey(std::uint64_t key) {
  const std::uint64_t top = std::uint64_t{1} << 63;
  return std::bit_cast<double>((key & top) != 0 ? key & ~top : ~key);
}

// Calls `visit(key, charge, route)` for every route of `list` in order.
template <class Visit>
void ForEachCharge(const CRouteList& list, Visit&& visit) {
  const bool narrow = list.Coding().Narrow();
  list.ForEachLength([&](std::size_t route, std::size_t stops) {
    visit(CRouteList::SortKey(list.m_aDistance[route]), RouteCharge(stops, narrow), route);
  });
}

// Adds the routes of `list` with keys low..high to `buckets`; false when
// stopped part way.
bool AddToBuckets(const CRouteList& list, std::uint64_t low, std::uint64_t high, int shift, std::vector<Bucket>& buckets,
                  const std::atomic<bool>& stop) {
  if (list.empty() || list.m_nMaxKey < low || list.m_nMinKey > high) return true;
  std::size_t seen = 0;
  bool stopped = false;
  ForEachCharge(list, [&](std::uint64_t key, std::size_t charge, std::size_t) {
    if (stopped || (++seen % kLookEvery == 0 && (stopped = stop.load(std::memory_order_relaxed)))) return;
    if (key < low || key > high) return;
    Bucket& b = buckets[(key - low) >> shift];
    b.m_nBytes += charge;
    ++b.m_nRoutes;
  });
  return !stopped;
}

// Keeps the routes of `list` for which `keep(key, route)` holds, in order,
// its rewrite made in `scratch`; false (and `list` as it was) when memory
// runs out.
template <class Keep>
bool CompactList(CRouteList& list, const Keep& keep, CRouteList::Scratch& scratch) {
  if (list.empty() || (keep.All(list.m_nMinKey, list.m_nMaxKey))) return true;
  // What is cut leaves the process, so that what is mapped shrinks with what is kept.
  const UnpooledFrees unpooled;
  return list.Retain([&](std::size_t route) { return keep(CRouteList::SortKey(list.m_aDistance[route]), route); },
                     scratch);
}

// Keeps keys up to a cut key.
struct UpTo {
  std::uint64_t m_nCut;
  bool All(std::uint64_t, std::uint64_t high) const { return high <= m_nCut; }
  bool operator()(std::uint64_t key, std::size_t) const { return key <= m_nCut; }
};

// A route's place in the ranking: its key, then its list and its place in
// the list (found order).
struct Rank {
  std::uint64_t m_nKey;
  std::size_t m_nList;
  std::size_t m_nRoute;
  auto operator<=>(const Rank&) const = default;
};

// Keeps the routes of block `m_nBlock` that `m_cut` keeps.
struct KeptOf {
  const CRouteOrder::Cut& m_cut;
  std::size_t m_nBlock;
  bool All(std::uint64_t, std::uint64_t high) const {
    return high < m_cut.m_nKey || (high == m_cut.m_nKey && m_cut.TiesBelow(m_nBlock) == SIZE_MAX);
  }
  bool operator()(std::uint64_t key, std::size_t route) const { return m_cut.Keeps(m_nBlock, route, key); }
};

// A route of the bucket where the limits are crossed, and its charge.
struct RankedRoute {
  Rank m_rank;
  std::size_t m_nCharge;
};

// Whether all of `b` fits the limits after `below`; if so, adds it to `below`.
bool FitsWhole(const Bucket& b, const KeepLimits& keep, Bucket& below) {
  const std::uint64_t routes = keep.m_nRoutes == 0 ? UINT64_MAX : keep.m_nRoutes;
  if (b.m_nBytes > keep.m_nBytes - std::min(keep.m_nBytes, below.m_nBytes) ||
      b.m_nRoutes > routes - std::min(routes, below.m_nRoutes)) {
    return false;
  }
  below.m_nBytes += b.m_nBytes;
  below.m_nRoutes += b.m_nRoutes;
  return true;
}

// Where the ranking over the buckets first leaves the limits, the bytes
// and routes before `below` included: the bucket's index, or the number
// of buckets when everything fits. Adds the buckets before it to `below`.
std::size_t CrossingBucket(const std::vector<Bucket>& buckets, const KeepLimits& keep, Bucket& below) {
  for (std::size_t j = 0; j < buckets.size(); ++j) {
    if (!FitsWhole(buckets[j], keep, below)) return j;
  }
  return buckets.size();
}

// Which limit the next route (of `charge`) would leave, after `below`.
// Route 1 is always kept.
CutReasons Crossed(const KeepLimits& keep, const Bucket& below, std::size_t charge) {
  CutReasons why;
  if (below.m_nRoutes == 0) return why;
  why.m_bBytes = below.m_nBytes + charge > keep.m_nBytes;
  why.m_bRoutes = keep.m_nRoutes != 0 && below.m_nRoutes + 1 > keep.m_nRoutes;
  return why;
}

// Whether a route of `list` has a key in low..high.
bool AnyKeyIn(const CRouteList& list, std::uint64_t low, std::uint64_t high) {
  if (list.empty() || list.m_nMaxKey < low || list.m_nMinKey > high) return false;
  bool any = false;
  for (const double d : list.m_aDistance) {
    const std::uint64_t key = CRouteList::SortKey(d);
    any |= key >= low && key <= high;
  }
  return any;
}

// Runs `work(part, list)` for every list, shared out among `parts`
// threads; false when stopped, out of memory or `work` says so part way.
template <class Work>
bool ForEachList(std::size_t lists, unsigned parts, const std::atomic<bool>& cancel, Work&& work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> incomplete{false};
  WorkerPool::Shared().Run(parts, [&](unsigned part) {
    try {
      for (std::size_t c; !incomplete.load(std::memory_order_relaxed) && (c = next.fetch_add(1)) < lists;) {
        if (cancel.load(std::memory_order_relaxed) || !work(part, c)) incomplete.store(true);
      }
    } catch (const std::bad_alloc&) {
      incomplete.store(true);
    }
  });
  return !incomplete.load();
}

// Adds the routes of the ranking, in order, to `below` as long as they fit
// the limits; `first` becomes the first that does not and `why` says
// which limit it leaves.
bool Fits(const RankedRoute& route, const KeepLimits& limits, Bucket& below, Rank& first, CutReasons& why) {
  why = Crossed(limits, below, route.m_nCharge);
  if (why.m_bBytes || why.m_bRoutes) {
    first = route.m_rank;
    return false;
  }
  below.m_nBytes += route.m_nCharge;
  ++below.m_nRoutes;
  return true;
}

// The first route dropped, where the crossing bucket low..high holds few
// routes: they are gathered and ranked. False when stopped or out of memory.
bool FirstDroppedOfBucket(const std::vector<CRouteList>& chunks, std::uint64_t low, std::uint64_t high,
                          const KeepLimits& limits, Bucket& below, unsigned parts, const std::atomic<bool>& cancel,
                          Rank& first, CutReasons& why) {
  std::vector<std::vector<RankedRoute>> gathered(parts);
  const bool complete = ForEachList(chunks.size(), parts, cancel, [&](unsigned part, std::size_t c) {
    const CRouteList& list = chunks[c];
    if (!AnyKeyIn(list, low, high)) return true;
    ForEachCharge(list, [&](std::uint64_t key, std::size_t charge, std::size_t route) {
      if (key >= low && key <= high) gathered[part].push_back({{key, c, route}, charge});
    });
    return true;
  });
  if (!complete) return false;
  std::vector<RankedRoute> all;
  try {
    for (std::vector<RankedRoute>& mine : gathered) all.insert(all.end(), mine.begin(), mine.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::sort(all.begin(), all.end(), [](const RankedRoute& a, const RankedRoute& b) { return a.m_rank < b.m_rank; });
  for (const RankedRoute& route : all) {
    if (!Fits(route, limits, below, first, why)) break;
  }
  return true;
}

// The first route dropped, where the crossing bucket is the one key `key`
// with many routes: ranked by found order, list by list.
bool FirstDroppedOfKey(const std::vector<CRouteList>& chunks, std::uint64_t key, const KeepLimits& limits,
                       Bucket& below, unsigned parts, const std::atomic<bool>& cancel, Rank& first, CutReasons& why) {
  std::vector<Bucket> atKey;
  try {
    atKey.assign(chunks.size(), Bucket{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  const bool complete = ForEachList(chunks.size(), parts, cancel, [&](unsigned, std::size_t c) {
    if (AnyKeyIn(chunks[c], key, key)) {
      ForEachCharge(chunks[c], [&](std::uint64_t k, std::size_t charge, std::size_t) {
        if (k != key) return;
        atKey[c].m_nBytes += charge;
        ++atKey[c].m_nRoutes;
      });
    }
    return true;
  });
  if (!complete) return false;
  for (std::size_t c = 0; c < chunks.size(); ++c) {
    // A list whose routes at the key all fit is taken whole.
    if (FitsWhole(atKey[c], limits, below)) continue;
    bool full = false;
    ForEachCharge(chunks[c], [&](std::uint64_t k, std::size_t charge, std::size_t route) {
      if (full || k != key) return;
      full = !Fits(RankedRoute{{key, c, route}, charge}, limits, below, first, why);
    });
    if (full) break;
  }
  return true;
}
}  // namespace

RankedCut RankShortest(const std::vector<CRouteList>& chunks, const KeepLimits& limits, const std::atomic<bool>& cancel,
                       unsigned threads) {
  std::uint64_t low = UINT64_MAX, high = 0;
  for (const CRouteList& chunk : chunks) {
    if (chunk.empty()) continue;
    low = std::min(low, chunk.m_nMinKey);
    high = std::max(high, chunk.m_nMaxKey);
  }
  if (low > high) return {};
  const unsigned parts = std::clamp<unsigned>(threads, 1, static_cast<unsigned>(std::max<std::size_t>(chunks.size(), 1)));
  // Routes of the crossing bucket that are ranked one by one: few enough
  // that their list takes little beside what is kept.
  const std::uint64_t rankedMost =
      std::clamp<std::uint64_t>(limits.m_nBytes / 64 / sizeof(RankedRoute), 1024, std::uint64_t{1} << 16);
  // Narrow down, a histogram of the keys in the bucket where the limits
  // are crossed at a time, the lists shared out among the threads, until
  // that bucket holds few routes or one key; `below` sums what ranks
  // before it.
  Bucket below;
  std::uint64_t inBucket = 0;
  {
    std::vector<Bucket> buckets;
    for (bool first = true;; first = false) {
      const int shift = ShiftFor(low, high);
      const std::size_t count = static_cast<std::size_t>((high - low) >> shift) + 1;
      std::vector<std::vector<Bucket>> mine(parts);
      try {
        buckets.assign(count, Bucket{});
      } catch (const std::bad_alloc&) {
        // No room to count: nothing is cut.
        return {};
      }
      const bool complete = ForEachList(chunks.size(), parts, cancel, [&](unsigned part, std::size_t c) {
        // After the first round, most lists have no key in the bucket.
        if (!first && !AnyKeyIn(chunks[c], low, high)) return true;
        if (mine[part].empty()) mine[part].assign(count, Bucket{});
        return AddToBuckets(chunks[c], low, high, shift, mine[part], cancel);
      });
      if (!complete) return {};
      for (const std::vector<Bucket>& counted : mine) {
        for (std::size_t j = 0; j < counted.size(); ++j) {
          buckets[j].m_nBytes += counted[j].m_nBytes;
          buckets[j].m_nRoutes += counted[j].m_nRoutes;
        }
      }
      const std::size_t j = CrossingBucket(buckets, limits, below);
      // Everything fits: only the first round can get here.
      if (j == buckets.size()) return {};
      inBucket = buckets[j].m_nRoutes;
      const std::uint64_t end = BucketEnd(low, high, shift, j);
      low += static_cast<std::uint64_t>(j) << shift;
      high = end;
      if (shift == 0 || inBucket <= rankedMost) break;
    }
  }
  // The routes of the crossing bucket in ranking order, as far as they fit
  // after `below`: the first that does not is the first dropped.
  Rank first{high, SIZE_MAX, 0};
  CutReasons why;
  const bool ranked = inBucket <= rankedMost
                          ? FirstDroppedOfBucket(chunks, low, high, limits, below, parts, cancel, first, why)
                          : FirstDroppedOfKey(chunks, low, limits, below, parts, cancel, first, why);
  if (!ranked) return {};
  RankedCut out;
  try {
    auto cut = std::make_shared<CRouteOrder::Cut>();
    cut->m_nKey = first.m_nKey;
    cut->m_nBlock = first.m_nList;
    cut->m_nRoute = first.m_nRoute;
    cut->m_nKept = static_cast<std::size_t>(below.m_nRoutes);
    cut->m_compact = [keep = *cut, threads](std::vector<CRouteList>& lists) { DropLeftOut(lists, keep, threads); };
    out.m_pCut = std::move(cut);
  } catch (const std::bad_alloc&) {
    return {};
  }
  out.m_why = why;
  return out;
}

void DropLeftOut(std::vector<CRouteList>& chunks, const CRouteOrder::Cut& cut, unsigned threads) {
  const unsigned parts = std::clamp<unsigned>(threads, 1, static_cast<unsigned>(std::max<std::size_t>(chunks.size(), 1)));
  std::atomic<std::size_t> next{0};
  WorkerPool::Shared().Run(parts, [&](unsigned) {
    CRouteList::Scratch scratch;
    for (std::size_t c; (c = next.fetch_add(1)) < chunks.size();) CompactList(chunks[c], KeptOf{cut, c}, scratch);
  });
  ReturnFreeMemory();
}

CutReasons KeepShortest(std::vector<CRouteList>& chunks, const KeepLimits& limits, const std::atomic<bool>& cancel,
                        unsigned threads) {
  const RankedCut ranked = RankShortest(chunks, limits, cancel, threads);
  if (ranked.m_pCut && !cancel.load(std::memory_order_relaxed)) DropLeftOut(chunks, *ranked.m_pCut, threads);
  return ranked.m_why;
}

RouteBudget::RouteBudget(std::size_t bytes, std::uint64_t maxRoutes, unsigned threads, const std::atomic<bool>& cancel)
    : m_keep(KeptWithin(bytes, maxRoutes)),
      m_nBatch(std::clamp<std::size_t>(bytes / 32 / std::max(1u, threads), 1, std::size_t{1} << 16)),
      m_cancel(cancel),
      // A trim cuts a block at a time on each thread, the block's kept
      // routes written anew beside it: blocks of a sixty-fourth of the
      // budget per thread keep that small against the budget.
      m_nBlockWords(std::clamp<std::size_t>(bytes / 64 / std::max(1u, threads) / sizeof(CRouteList::Words::value_type),
                                            std::size_t{1} << 16, kBlockWords)) {
  // A trim is due when what the stores hold (their routes' charges less
  // the order entries, made only for what is kept once the search ends)
  // nears the budget: with room for what the threads gather between two
  // additions to the totals, the block a trim writes beside the one it
  // cuts, and the threads' and the world's own memory.
  m_flags.m_nTriggerBytes.store(bytes / 16 * 13, std::memory_order_relaxed);
  m_flags.m_nTriggerRoutes.store(maxRoutes == 0 ? UINT64_MAX : maxRoutes + std::max<std::uint64_t>(maxRoutes, 1 << 16),
                                 std::memory_order_relaxed);
  m_aActive.reserve(threads + 1);
  // Enough for the join of the pieces, a cut block by block and the order
  // of what is left; never touched, so it takes no memory until needed.
  m_pReserve.store(new (std::nothrow) char[std::clamp<std::size_t>(bytes / 16, 1 << 20, kReserveBytes)]);
}

RouteBudget::~RouteBudget() { ReleaseReserve(); }


CutReasons RouteBudget::Dropped() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return {m_bDroppedBytes, m_bDroppedRoutes};
}

StoreFill RouteBudget::Fill() const {
  const ChargeSum totals{m_totals.m_nBytes.load(std::memory_order_relaxed), m_totals.m_nRoutes.load(std::memory_order_relaxed)};
  return {Stored(totals), totals.m_nRoutes, m_flags.m_nTriggerBytes.load(std::memory_order_relaxed),
          m_flags.m_nTriggerRoutes.load(std::memory_order_relaxed)};
}

bool RouteBudget::OverLimits() const {
  const ChargeSum totals{m_totals.m_nBytes.load(std::memory_order_relaxed), m_totals.m_nRoutes.load(std::memory_order_relaxed)};
  return Stored(totals) > m_flags.m_nTriggerBytes.load(std::memory_order_relaxed) ||
         m_totals.m_nRoutes.load(std::memory_order_relaxed) > m_flags.m_nTriggerRoutes.load(std::memory_order_relaxed);
}

void RouteBudget::Begin(RouteStore& own) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return m_phase == Phase::Idle; });
  ++m_nActive;
  m_aActive.push_back(&own);
  own.m_nBlockWords = m_nBlockWords;
}

bool RouteBudget::Charge(RouteStore& own, Pending& pending) {
  m_totals.m_nBytes.fetch_add(pending.m_nBytes, std::memory_order_relaxed);
  m_totals.m_nRoutes.fetch_add(pending.m_nRoutes, std::memory_order_relaxed);
  pending = {};
  if (!OverLimits() || Stopped()) return false;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_phase == Phase::Idle) {
    if (!OverLimits()) return false;
    m_phase = Phase::Gather;
    m_flags.m_bTrimWanted.store(true, std::memory_order_relaxed);
  }
  return TakePart(lock, own, pending);
}

bool RouteBudget::Trim(RouteStore& own, Pending& pending) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_phase == Phase::Idle) return false;
  return TakePart(lock, own, pending);
}

void RouteBudget::End(RouteStore& own, Pending& pending) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_totals.m_nBytes.fetch_add(pending.m_nBytes, std::memory_order_relaxed);
  m_totals.m_nRoutes.fetch_add(pending.m_nRoutes, std::memory_order_relaxed);
  pending = {};
  // Every trim begun while this searcher was active counts on it, the one
  // begun after the last it took part in too.
  while (m_phase != Phase::Idle) TakePart(lock, own, pending);
  m_aActive.erase(std::find(m_aActive.begin(), m_aActive.end(), &own));
  --m_nActive;
  try {
    m_aFinished.push_back(&own);
  } catch (const std::bad_alloc&) {
    Fail();
  }
}

void RouteBudget::Stores(std::vector<RouteStore*>& out) const {
  out.assign(m_aActive.begin(), m_aActive.end());
  out.insert(out.end(), m_aFinished.begin(), m_aFinished.end());
}

// Every searcher takes part in a trim: in turn it gathers, histograms a
// share of the stores, and compacts a share. The last to arrive at each
// step makes the next one ready.
bool RouteBudget::TakePart(std::unique_lock<std::mutex>& lock, RouteStore&, Pending& pending) {
  // The routes not yet charged are in the caller's store: the trim counts them.
  pending = {};
  Arrive(lock);
  lock.unlock();
  std::vector<Bucket> local;
  try {
    local.assign(m_aBuckets.size(), Bucket{});
  } catch (const std::bad_alloc&) {
    Fail();
  }
  if (!local.empty()) {
    for (std::size_t i; !Stopped() && (i = m_nNextStore.fetch_add(1, std::memory_order_relaxed)) < m_aTrimStores.size();) {
      for (const CRouteList& block : m_aTrimStores[i]->m_aBlocks) {
        if (!AddToBuckets(block, m_nLowKey, m_nHighKey, m_nShift, local, m_cancel)) break;
      }
    }
  }
  lock.lock();
  if (local.size() == m_aBuckets.size()) {
    for (std::size_t j = 0; j < local.size(); ++j) {
      m_aBuckets[j].m_nBytes += local[j].m_nBytes;
      m_aBuckets[j].m_nRoutes += local[j].m_nRoutes;
    }
  }
  Arrive(lock);
  const bool rewrite = m_nCutKey != UINT64_MAX;
  lock.unlock();
  if (rewrite) {
    const UpTo keep{m_nCutKey};
    CRouteList::Scratch scratch;
    for (std::size_t i; !Stopped() && (i = m_nNextStore.fetch_add(1, std::memory_order_relaxed)) < m_aTrimStores.size();) {
      for (CRouteList& block : m_aTrimStores[i]->m_aBlocks) {
        if (!CompactList(block, keep, scratch)) Fail();
      }
    }
  }
  lock.lock();
  Arrive(lock);
  return rewrite;
}

void RouteBudget::Arrive(std::unique_lock<std::mutex>& lock) {
  if (++m_nArrived == m_nActive) {
    m_nArrived = 0;
    NextPhase();
    ++m_nPhaseCount;
    m_changed.notify_all();
    return;
  }
  const std::uint64_t phase = m_nPhaseCount;
  m_changed.wait(lock, [this, phase] { return m_nPhaseCount != phase; });
}

// The step of the last searcher to arrive, under the lock.
void RouteBudget::NextPhase() {
  switch (m_phase) {
    case Phase::Idle: break;
    case Phase::Gather: {
      m_nCutKey = UINT64_MAX;
      m_nNextStore.store(0, std::memory_order_relaxed);
      std::uint64_t low = UINT64_MAX, high = 0;
      try {
        Stores(m_aTrimStores);
        for (const RouteStore* store : m_aTrimStores) {
          for (const CRouteList& block : store->m_aBlocks) {
            if (block.empty()) continue;
            low = std::min(low, block.m_nMinKey);
            high = std::max(high, block.m_nMaxKey);
          }
        }
        m_aBuckets.clear();
        if (low <= high) {
          m_nLowKey = low;
          m_nHighKey = high;
          m_nShift = ShiftFor(low, high);
          m_aBuckets.assign(static_cast<std::size_t>((high - low) >> m_nShift) + 1, Bucket{});
        }
      } catch (const std::bad_alloc&) {
        Fail();
        m_aBuckets.clear();
      }
      m_phase = Phase::Histogram;
      break;
    }
    case Phase::Histogram: {
      m_nNextStore.store(0, std::memory_order_relaxed);
      Bucket below;
      const std::size_t j = Stopped() || m_aBuckets.empty() ? m_aBuckets.size() : CrossingBucket(m_aBuckets, m_keep, below);
      Bucket kept = below;
      if (j < m_aBuckets.size()) {
        const Bucket& at = m_aBuckets[j];
        kept.m_nBytes += at.m_nBytes;
        kept.m_nRoutes += at.m_nRoutes;
        const bool beyond = std::any_of(m_aBuckets.begin() + static_cast<std::ptrdiff_t>(j) + 1, m_aBuckets.end(),
                                        [](const Bucket& b) { return b.m_nRoutes != 0; });
        const std::uint64_t end = BucketEnd(m_nLowKey, m_nHighKey, m_nShift, j);
        double threshold = FromKey(end);
        // Routes of one distance that alone pass the limits: later ones of
        // that distance are no longer stored.
        const bool ties = end == m_nLowKey + (static_cast<std::uint64_t>(j) << m_nShift) &&
                          (Stored(kept) > m_flags.m_nTriggerBytes.load(std::memory_order_relaxed) ||
                           kept.m_nRoutes > m_flags.m_nTriggerRoutes.load(std::memory_order_relaxed));
        if (ties) threshold = std::nextafter(threshold, -kInf);
        if (beyond) m_nCutKey = end;
        if (beyond || ties) {
          m_bDroppedBytes = m_bDroppedBytes || below.m_nBytes + at.m_nBytes > m_keep.m_nBytes;
          m_bDroppedRoutes = m_bDroppedRoutes || (m_keep.m_nRoutes != 0 && below.m_nRoutes + at.m_nRoutes > m_keep.m_nRoutes);
        }
        if (threshold < m_flags.m_dfThreshold.load(std::memory_order_relaxed)) {
          m_flags.m_dfThreshold.store(threshold, std::memory_order_relaxed);
        }
      } else {
        for (const Bucket& b : m_aBuckets) {
          kept.m_nBytes += b.m_nBytes;
          kept.m_nRoutes += b.m_nRoutes;
        }
      }
      m_kept = kept;
      m_phase = Phase::Compact;
      break;
    }
    case Phase::Compact:
      // What the rewrite freed goes back before the stores grow again (a
      // stopped search leaves at once instead).
      if (m_nCutKey != UINT64_MAX && !Stopped()) ReturnFreeMemory();
      if (!Stopped()) {
        m_totals.m_nBytes.store(m_kept.m_nBytes, std::memory_order_relaxed);
        m_totals.m_nRoutes.store(m_kept.m_nRoutes, std::memory_order_relaxed);
        // Only routes of one distance can keep a trim from going below the
        // limits; the next is due once an eighth more has come, not at once.
        const std::size_t bytes = m_flags.m_nTriggerBytes.load(std::memory_order_relaxed);
        const std::uint64_t routes = m_flags.m_nTriggerRoutes.load(std::memory_order_relaxed);
        m_flags.m_nTriggerBytes.store(std::max(bytes, Stored(m_kept) + bytes / 8), std::memory_order_relaxed);
        if (routes != UINT64_MAX) {
          m_flags.m_nTriggerRoutes.store(std::max(routes, m_kept.m_nRoutes + routes / 8), std::memory_order_relaxed);
        }
      }
      m_aTrimStores.clear();
      m_phase = Phase::Idle;
      m_flags.m_bTrimWanted.store(false, std::memory_order_relaxed);
      break;
  }
}

}  // namespace wayfind::engine
