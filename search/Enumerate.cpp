#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <new>

#include <sys/mman.h>

#include "search/Engine.h"
#include "search/WorkerPool.h"

namespace wayfind::engine {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Nodes between two looks at the cancel flag, the budget and the progress.
// At a few nanoseconds a node this keeps a stop well inside a millisecond.
constexpr std::uint64_t kTickEvery = 1024;

// Nodes one thread searches before what is left of the tree is split over
// every thread: half a millisecond of one thread. Below that, waking the
// threads and cutting the tree into pieces costs more than it saves.
constexpr std::uint64_t kDefaultSplitAfterNodes = std::uint64_t{1} << 14;

// Subtrees per thread aimed at when a search is first split, and the
// deepest that first split goes: a few suffice, as a piece that turns out
// large is cut again while the search runs.
constexpr std::size_t kTasksPerThread = 8;
constexpr std::size_t kMaxSplitRounds = 8;

// Nodes a thread searches of one piece before it cuts the rest into pieces
// for every thread to take: about a millisecond.
constexpr std::uint64_t kPieceNodes = std::uint64_t{1} << 15;

// Accounted bytes of one stored route taking `words` words: its distance
// and words, room for the growth of the first block, and the four words
// per route that putting the routes into result order may need (its sort
// key and place, and a spare copy of them while a bucket is sorted).
constexpr std::size_t RouteCost(std::size_t words) { return (8 + 4 * words) * 3 / 2 + 32; }
static_assert(RouteCost(5) - RouteCost(4) == RouteCost(1) - RouteCost(0), "the cost grows by the same for every word");

// Words in one block of a route store: filled blocks are never moved,
// so a growing store copies nothing.
constexpr std::size_t kBlockWords = std::size_t{1} << 22;
// Routes a full block holds at most: a route takes at least two words.
constexpr std::size_t kBlockRoutes = kBlockWords / 2;

// Routes found for one piece of the search tree, in found order, in
// blocks of at most kBlockWords words.
struct RouteStore {
  std::vector<CRouteList> m_aBlocks;

  bool Empty() const { return m_aBlocks.empty() || m_aBlocks.front().empty(); }
};

// The block of `store` the next route goes into, with room made in it
// for one route of at most `most` words.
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

// Stores a route whose first `shared` stops are those of the last route
// stored; returns the words it took.
std::size_t AddRoute(RouteStore& store, double distance, const LocIdx* stops, std::size_t count, std::size_t shared) {
  return BlockFor(store, CRouteList::MaxWords(count)).AddAfter(distance, std::span<const LocIdx>(stops, count), shared);
}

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

void MoveBlocks(RouteStore& store, std::vector<CRouteList>& out) {
  for (CRouteList& block : store.m_aBlocks) {
    if (!block.empty()) out.push_back(std::move(block));
  }
  store.m_aBlocks.clear();
}

// The memory budget of the stored routes, shared by every thread of one
// search. When it is reached, the longer half of the routes a thread can
// see is dropped and from then on only routes shorter than those kept are
// stored: what is kept is always every route up to some distance, so
// route 1 stays the true shortest.
class RouteBudget {
 public:
  explicit RouteBudget(std::size_t limit) : m_nLimit(limit), m_nBatch(std::clamp<std::size_t>(limit / 64, 1, 1 << 16)) {}

  bool Accepts(double distance) const { return distance <= m_dfAcceptMax.load(std::memory_order_relaxed); }
  bool Limited() const { return m_bLimited.load(std::memory_order_relaxed); }
  //! Routes longer than this have been dropped.
  double KeepMax() const { return m_dfKeepMax.load(std::memory_order_relaxed); }
  void MarkLimited() { m_bLimited.store(true, std::memory_order_relaxed); }

  // Charges one stored route of `words` words to `own` (the caller's store).
  void Charge(RouteStore& own, std::size_t words, std::size_t& pending, unsigned& seenGen) {
    pending += RouteCost(words);
    if (pending < m_nBatch) return;
    const std::size_t total = m_nBytes.fetch_add(pending, std::memory_order_relaxed) + pending;
    pending = 0;
    if (total > m_nLimit) Reduce(own, seenGen);
  }

  // Applies a reduction made by another thread to the caller's own store.
  void CatchUp(RouteStore& own, unsigned& seenGen) {
    if (m_nGeneration.load(std::memory_order_acquire) == seenGen) return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    CatchUpLocked(own, seenGen);
  }

  // Hands over a store whose subtree is done; others may then reduce it.
  void Finish(RouteStore& store, std::size_t& pending, unsigned& seenGen) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    CatchUpLocked(store, seenGen);
    m_nBytes.fetch_add(pending, std::memory_order_relaxed);
    pending = 0;
    m_aFinished.push_back(&store);
  }

 private:
  void CatchUpLocked(RouteStore& own, unsigned& seenGen) {
    const unsigned gen = m_nGeneration.load(std::memory_order_relaxed);
    if (gen == seenGen) return;
    seenGen = gen;
    Release(Compact(own, m_dfKeepMax.load(std::memory_order_relaxed)));
  }

  void Release(std::size_t bytes) {
    std::size_t now = m_nBytes.load(std::memory_order_relaxed);
    while (!m_nBytes.compare_exchange_weak(now, now > bytes ? now - bytes : 0, std::memory_order_relaxed)) {
    }
  }

  void Reduce(RouteStore& own, unsigned& seenGen) {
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

  const std::size_t m_nLimit;
  const std::size_t m_nBatch;
  std::atomic<std::size_t> m_nBytes{0};
  std::atomic<double> m_dfAcceptMax{kInf};
  std::atomic<double> m_dfKeepMax{kInf};
  std::atomic<unsigned> m_nGeneration{0};
  std::atomic<bool> m_bLimited{false};
  std::mutex m_mutex;
  std::vector<RouteStore*> m_aFinished;
};

// What a thread of a split search shows the coordinating thread.
struct alignas(64) WorkerSlot {
  std::atomic<double> m_dfDone{0.0};
  std::atomic<std::uint64_t> m_nFound{0};
};

// Candidates at most this many (barred ones included) are kept as a list
// per level; more as a bit set. Deep in the tree a stop has a handful, and
// a list is taken from without scanning words.
constexpr std::size_t kListMax = 32;
static_assert(kListMax >= 4, "the first four places of a list are sorted together");

std::size_t ListLimit(const EngineOptions& options) {
  return options.m_nListCandidates == 0 ? kListMax : std::min(options.m_nListCandidates, kListMax);
}

bool IsSet(const std::uint64_t* bits, Pos x) { return (bits[x / 64] >> (x % 64)) & 1; }

// Candidates after a stop at `from` with total `dist` whose leg plus
// shortest remainder can stay within the cutoff, less those `blocked`
// bars, in position order.
std::vector<Pos> CandidatesOf(const WaypointGraph& g, Pos from, double dist, const std::uint64_t* blocked) {
  const double* key = g.OrderKey(from);
  const Pos* order = g.Order(from);
  std::vector<Pos> out;
  for (Pos r = 0; r < g.Size() && !(dist + key[r] > g.PruneLimit()); ++r) {
    if (!IsSet(blocked, order[r])) out.push_back(order[r]);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A piece of the split search tree, in enumeration order: either a route
// found while splitting or a subtree still to search.
struct Piece {
  std::vector<Pos> m_aPath;
  double m_dfDist = 0.0;
  bool m_bRoute = false;
};

// What cutting the tree into pieces has searched itself.
struct Tally {
  std::uint64_t m_nNodes = 0;
  std::uint64_t m_nFound = 0;
  double m_dfDone = 0.0;
};

// Does with candidate `x` after `path` (total `dist`) what the search
// does: a route or a subtree becomes a piece, a candidate beyond the
// cutoff is done. `counted`: its node is already in the tally.
void AddChild(const WaypointGraph& g, const std::vector<Pos>& path, double dist, Pos x, bool counted,
              std::vector<Piece>& out, Tally& tally) {
  if (!counted) ++tally.m_nNodes;
  const std::size_t length = path.size() + 1;
  const double total = dist + g.Leg(path.back(), x);
  if (!(total <= g.Cutoff())) {
    tally.m_dfDone += g.Share(length);
    return;
  }
  const bool route = x == g.Destination();
  if (route) {
    tally.m_dfDone += g.Share(length);
    // The direct route is not one of the enumeration's.
    if (length <= 2) return;
    ++tally.m_nFound;
  }
  Piece child{path, total, route};
  child.m_aPath.push_back(x);
  out.push_back(std::move(child));
}

// Does AddChild for every candidate in `cand` (in position order) and
// credits what the path's level leaves of its share once they are pieces;
// `taken` children of that level were searched already.
void AddChildren(const WaypointGraph& g, const std::vector<Pos>& path, double dist, std::span<const Pos> cand,
                 std::uint64_t taken, std::vector<Piece>& out, Tally& tally) {
  for (const Pos x : cand) AddChild(g, path, dist, x, false, out, tally);
  const auto children = static_cast<double>(taken + cand.size());
  tally.m_dfDone += g.Share(path.size()) - children * g.Share(path.size() + 1);
}

enum class End { Done, Cancelled, NodeLimit };

constexpr std::size_t kBitsLevel = ~std::size_t{0};

// One thread's depth-first enumeration, on an explicit stack so that the
// depth is bounded by memory, not by the thread's stack.
class Searcher {
 public:
  Searcher(const WaypointGraph& g, std::size_t listLimit, RouteBudget& budget, const std::atomic<bool>& cancel)
      : m_g(g),
        m_nListLimit(static_cast<Pos>(listLimit)),
        m_budget(budget),
        m_cancel(cancel),
        m_aPath(g.Size() + 1),
        m_aPathIdx(g.Size() + 1),
        m_aDist(g.Size() + 1),
        m_aChildren(g.Size() + 1),
        m_aCursor(g.Size() + 1),
        m_aListEnd(g.Size() + 1),
        m_aList((g.Size() + 1) * kListMax),
        m_aListLeg((g.Size() + 1) * kListMax),
        m_aBlocked((g.Size() + 2) * g.Words()),
        m_aCand((g.Size() + 1) * g.Words()) {}

  void ReportTo(IProgressSink* sink) { m_pSink = sink; }
  void PublishTo(WorkerSlot* slot) { m_pSlot = slot; }
  //! Each run ends after this many nodes of its own.
  void LimitEachRun(std::uint64_t nodes) { m_nRunNodes = nodes; }
  //! Adds what was searched outside the runs.
  void Absorb(const Tally& tally) {
    m_nNodes += tally.m_nNodes;
    m_nFound += tally.m_nFound;
    m_dfDone += tally.m_dfDone;
  }

  std::uint64_t Nodes() const { return m_nNodes; }
  std::uint64_t Found() const { return m_nFound; }
  double Done() const { return m_dfDone; }

  // Explores everything below the path `prefix`, whose total is `dist`,
  // storing routes in `store`.
  End Run(std::span<const Pos> prefix, double dist, RouteStore& store) {
    // A level's candidate words are all zero again once it is used up, so
    // only a search that was stopped leaves bits behind.
    std::fill(m_aCand.begin(), m_aCand.end(), 0);
    m_nClean = 0;
    Unhook();
    if (m_nRunNodes != 0) {
      m_nNodeLimit = m_nNodes + m_nRunNodes;
      m_nNextTick = std::min(m_nNextTick, m_nNodeLimit);
    }
    const std::size_t top = prefix.size() - 1;
    for (std::size_t i = 0; i < top; ++i) {
      m_aPath[i] = prefix[i];
      m_aPathIdx[i] = m_g.Catalogue(prefix[i]);
      Block(i, Blocked(i - 1), m_g.BarredBy(prefix[i]));
    }
    Enter(top, prefix[top], dist);
    std::size_t level = top;
    const Pos destination = m_g.Destination();
    const double cutoff = m_g.Cutoff();
    for (;;) {
      Pos x;
      double leg;
      if (!NextCandidate(level, x, leg)) {
        // The subtree is done: credit what its children left of its share.
        m_dfDone += m_g.Share(level + 1) - static_cast<double>(m_aChildren[level]) * m_g.Share(level + 2);
        if (level == top) break;
        --level;
        continue;
      }
      ++m_aChildren[level];
      if (++m_nNodes >= m_nNextTick) {
        const End end = Tick(store);
        if (end != End::Done) {
          m_nStopLevel = level;
          m_nStopTop = top;
          m_nTaken = x;
          Flush(store);
          return end;
        }
      }
      const double total = m_aDist[level] + leg;
      const std::size_t length = level + 2;
      // Abandoned unless within the cutoff, so a NaN total never goes on.
      if (!(total <= cutoff)) {
        m_dfDone += m_g.Share(length);
        continue;
      }
      if (x == destination) {
        m_aPathIdx[level + 1] = m_g.Catalogue(x);
        if (length > 2) Store(store, length, total);
        m_dfDone += m_g.Share(length);
        continue;
      }
      if (Settle(store, level, x, total)) continue;
      ++level;
      Enter(level, x, total);
    }
    Flush(store);
    return End::Done;
  }

  void Flush(RouteStore& store) { m_budget.Finish(store, m_nPending, m_nSeenGen); }

  // After a run that reached its node limit: the rest of its tree as
  // pieces in enumeration order, the candidate taken last first, then what
  // is left at its level and at each level above. What the levels leave of
  // their shares goes to `tally`.
  std::vector<Piece> Remaining(Tally& tally) const {
    std::vector<Piece> pieces;
    for (std::size_t level = m_nStopLevel;; --level) {
      const std::vector<Pos> path(m_aPath.begin(), m_aPath.begin() + static_cast<std::ptrdiff_t>(level + 1));
      if (level == m_nStopLevel) AddChild(m_g, path, m_aDist[level], m_nTaken, true, pieces, tally);
      AddChildren(m_g, path, m_aDist[level], Untaken(level), m_aChildren[level], pieces, tally);
      if (level == m_nStopTop) break;
    }
    return pieces;
  }

 private:
  [[gnu::always_inline]] void Enter(std::size_t level, Pos at, double dist) {
    m_aPath[level] = at;
    m_aPathIdx[level] = m_g.Catalogue(at);
    m_nClean = std::min(m_nClean, level);
    m_aDist[level] = dist;
    m_aChildren[level] = 0;
    m_aCursor[level] = 0;
    // Barred: what the path above bars, and what this stop bars.
    const std::uint64_t* above = Blocked(level - 1);
    const std::uint64_t* bar = m_g.BarredBy(at);
    const RowHead& head = m_g.Head(at);
    const double limit = m_g.PruneLimit();
    const Pos n = m_g.Size();
    Pos* list = &m_aList[level * kListMax];
    double* legs = &m_aListLeg[level * kListMax];
    // The row is sorted by key, so the candidates within reach are a
    // prefix of it, and deep in the tree it is short: the four keys of its
    // head are looked at without a branch, and only a row with more within
    // reach is scanned.
    const Pos in0 = Pos{!(dist + head.m_aKey[0] > limit)};
    const Pos in1 = in0 & Pos{!(dist + head.m_aKey[1] > limit)};
    const Pos in2 = in1 & Pos{!(dist + head.m_aKey[2] > limit)};
    const Pos in3 = in2 & Pos{!(dist + head.m_aKey[3] > limit)};
    // With an infinite cutoff even the padding of a short row is within reach.
    const Pos within = std::min<Pos>(in0 + in1 + in2 + in3, n);
    if ((within == 4 && n > 4 && !(dist + m_g.OrderKey(at)[4] > limit)) || within > m_nListLimit) {
      EnterMany(level, at, dist, above, bar, list, legs);
      return;
    }
    Block(level, above, bar);
    const std::uint64_t* blocked = Blocked(level);
    // The unbarred ones are written one after the other, each written
    // where the next goes unless it counts, as its position times four
    // plus its place in the head (positions stay far below 2^30: the
    // tables grow with their square); the places left after them get a
    // value above all, and five exchanges sort the four by position.
    constexpr Pos kNone = std::numeric_limits<Pos>::max();
    Pos tag[4];
    std::size_t kept = 0;
    for (Pos r = 0; r < 4; ++r) {
      const Pos x = head.m_aOrder[r];
      tag[kept] = x << 2 | r;
      kept += static_cast<std::size_t>(r < within) & static_cast<std::size_t>(!IsSet(blocked, x));
    }
    for (std::size_t r = 0; r < 4; ++r) tag[r] |= kNone * Pos{r >= kept};
    const auto exchange = [&tag](std::size_t a, std::size_t b) {
      const Pos lo = std::min(tag[a], tag[b]);
      tag[b] = std::max(tag[a], tag[b]);
      tag[a] = lo;
    };
    exchange(0, 1);
    exchange(2, 3);
    exchange(0, 2);
    exchange(1, 3);
    exchange(1, 2);
    for (std::size_t r = 0; r < 4; ++r) {
      list[r] = tag[r] >> 2;
      legs[r] = head.m_aLeg[tag[r] & 3];
    }
    m_aListEnd[level] = kept;
  }

  // Does what entering `x` after `level` and searching below it would do
  // when at most one candidate is within reach of it and that one is the
  // destination or none: a stop this deep, most of them are. False (and
  // nothing done) otherwise, or when the destination's node would be the
  // one to look at the flags.
  bool Settle(RouteStore& store, std::size_t level, Pos x, double total) {
    const RowHead& head = m_g.Head(x);
    const double limit = m_g.PruneLimit();
    if (!(total + head.m_aKey[1] > limit) || m_nNodes + 1 >= m_nNextTick) return false;
    const bool reached = !(total + head.m_aKey[0] > limit);
    const Pos destination = m_g.Destination();
    if (reached && head.m_aOrder[0] != destination) return false;
    const std::size_t length = level + 3;
    m_dfDone += m_g.Share(length - 1);
    if (!reached || IsSet(Blocked(level), destination) || IsSet(m_g.BarredBy(x), destination)) return true;
    ++m_nNodes;
    const double routeTotal = total + head.m_aLeg[0];
    if (!(routeTotal <= m_g.Cutoff())) return true;
    m_aPathIdx[level + 1] = m_g.Catalogue(x);
    m_nClean = std::min(m_nClean, level + 1);
    m_aPathIdx[level + 2] = m_g.Catalogue(destination);
    Store(store, length, routeTotal);
    return true;
  }

  // Enter for a stop with more than four candidates within reach: up to
  // the list limit they become a list, more become bits.
  void EnterMany(std::size_t level, Pos at, double dist, const std::uint64_t* above, const std::uint64_t* bar,
                 Pos* list, double* legs) {
    const std::size_t words = m_g.Words();
    const double* key = m_g.OrderKey(at);
    const Pos* order = m_g.Order(at);
    const double limit = m_g.PruneLimit();
    const Pos n = m_g.Size();
    // The first five are within reach, or the list limit was passed sooner.
    Pos within = std::min<Pos>(n, std::min<Pos>(5, m_nListLimit + 1));
    while (within < n && !(dist + key[within] > limit)) ++within;
    Block(level, above, bar);
    const std::uint64_t* blocked = Blocked(level);
    if (within > m_nListLimit) {
      std::uint64_t* cand = &m_aCand[level * words];
      for (Pos r = 0; r < within; ++r) cand[order[r] / 64] |= std::uint64_t{1} << (order[r] % 64);
      for (std::size_t w = 0; w < words; ++w) cand[w] &= ~blocked[w];
      m_aListEnd[level] = kBitsLevel;
      return;
    }
    std::size_t kept = 0;
    for (Pos r = 0; r < within; ++r) {
      list[kept] = order[r];
      kept += static_cast<std::size_t>(!IsSet(blocked, order[r]));
    }
    // Into position order, one by one: a list is short.
    for (std::size_t i = 1; i < kept; ++i) {
      const Pos x = list[i];
      std::size_t j = i;
      for (; j > 0 && list[j - 1] > x; --j) list[j] = list[j - 1];
      list[j] = x;
    }
    for (std::size_t i = 0; i < kept; ++i) legs[i] = m_g.Leg(at, list[i]);
    m_aListEnd[level] = kept;
  }

  void Block(std::size_t level, const std::uint64_t* __restrict above, const std::uint64_t* __restrict bar) {
    std::uint64_t* __restrict blocked = Blocked(level);
    const std::size_t words = m_g.Words();
    for (std::size_t w = 0; w < words; ++w) blocked[w] = above[w] | bar[w];
  }

  // Bits of what the path up to `level` bars; level -1 bars nothing.
  std::uint64_t* Blocked(std::size_t level) { return &m_aBlocked[(level + 1) * m_g.Words()]; }

  // The next candidate of `level` and the leg to it.
  bool NextCandidate(std::size_t level, Pos& x, double& leg) {
    std::size_t& at = m_aCursor[level];
    if (m_aListEnd[level] != kBitsLevel) {
      if (at == m_aListEnd[level]) return false;
      x = m_aList[level * kListMax + at];
      leg = m_aListLeg[level * kListMax + at];
      ++at;
      return true;
    }
    const std::size_t words = m_g.Words();
    std::uint64_t* cand = &m_aCand[level * words];
    for (; at < words; ++at) {
      if (cand[at] != 0) {
        x = static_cast<Pos>(at * 64 + static_cast<std::size_t>(__builtin_ctzll(cand[at])));
        cand[at] &= cand[at] - 1;
        leg = m_g.Leg(m_aPath[level], x);
        return true;
      }
    }
    return false;
  }

  // The candidates of `level` not taken yet, in position order.
  std::vector<Pos> Untaken(std::size_t level) const {
    if (m_aListEnd[level] != kBitsLevel) {
      const Pos* list = &m_aList[level * kListMax];
      return std::vector<Pos>(list + m_aCursor[level], list + m_aListEnd[level]);
    }
    std::vector<Pos> out;
    const std::size_t words = m_g.Words();
    const std::uint64_t* cand = &m_aCand[level * words];
    for (std::size_t w = 0; w < words; ++w) {
      for (std::uint64_t bits = cand[w]; bits != 0; bits &= bits - 1) {
        out.push_back(static_cast<Pos>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
      }
    }
    return out;
  }

  void Store(RouteStore& store, std::size_t length, double total) {
    ++m_nFound;
    if (!m_budget.Accepts(total)) {
      m_budget.MarkLimited();
      return;
    }
    // The destination is written anew for every route.
    const std::size_t shared = std::min(m_nClean, length - 1);
    const std::size_t most = CRouteList::MaxWords(length);
    if (most > m_nWordsLeft || m_nRoutesLeft == 0) {
      try {
        Hook(store, most);
      } catch (const std::bad_alloc&) {
        // No memory for this one route: it is missing, the search goes on.
        m_budget.MarkLimited();
        return;
      }
    }
    const std::size_t words = m_pBlock->AddAfter(total, std::span<const LocIdx>(m_aPathIdx.data(), length), shared);
    m_nWordsLeft -= words;
    --m_nRoutesLeft;
    m_nClean = length;
    const unsigned generation = m_nSeenGen;
    m_budget.Charge(store, words, m_nPending, m_nSeenGen);
    // A reduction rewrote the store: its last route may be another one.
    if (m_nSeenGen != generation) Rewritten();
  }

  // Routes go into `block` of `store` until it has no room for one of at
  // most `most` words: the room is counted here, so a route stored
  // checks nothing else.
  void Hook(RouteStore& store, std::size_t most) {
    CRouteList& block = BlockFor(store, most);
    m_pBlock = &block;
    const std::size_t routes = block.size();
    m_nWordsLeft = std::min(block.m_aWords.capacity(), kBlockWords) - block.m_aWords.size();
    // A checkpoint is added at every 16th route.
    const std::size_t every = CRouteList::kCheckpointEvery;
    const std::size_t checkpoints = block.m_aCheckpoint.capacity() - block.m_aCheckpoint.size();
    m_nRoutesLeft = std::min({block.m_aDistance.capacity() - routes, kBlockRoutes - routes,
                              (routes + every - 1) / every * every - routes + every * checkpoints});
  }

  void Unhook() {
    m_pBlock = nullptr;
    m_nWordsLeft = 0;
    m_nRoutesLeft = 0;
  }

  // After a reduction rewrote the store: its last route may be another
  // one, and its blocks are new.
  void Rewritten() {
    m_nClean = 0;
    Unhook();
  }

  End Tick(RouteStore& store) {
    m_nNextTick = m_nNodes + kTickEvery;
    if (m_cancel.load(std::memory_order_relaxed)) return End::Cancelled;
    if (m_nNodeLimit != 0) {
      if (m_nNodes >= m_nNodeLimit) return End::NodeLimit;
      m_nNextTick = std::min(m_nNextTick, m_nNodeLimit);
    }
    const unsigned generation = m_nSeenGen;
    m_budget.CatchUp(store, m_nSeenGen);
    if (m_nSeenGen != generation) Rewritten();
    if (m_pSlot != nullptr) {
      m_pSlot->m_dfDone.store(m_dfDone, std::memory_order_relaxed);
      m_pSlot->m_nFound.store(m_nFound, std::memory_order_relaxed);
    }
    if (m_pSink != nullptr) m_pSink->Report(m_dfDone, m_nFound);
    return End::Done;
  }

  const WaypointGraph& m_g;
  const Pos m_nListLimit;
  RouteBudget& m_budget;
  const std::atomic<bool>& m_cancel;
  IProgressSink* m_pSink = nullptr;
  WorkerSlot* m_pSlot = nullptr;
  std::uint64_t m_nNodeLimit = 0;
  std::uint64_t m_nRunNodes = 0;
  std::uint64_t m_nNextTick = kTickEvery;
  // Where a run stopped: its level, its top level and the candidate taken.
  std::size_t m_nStopLevel = 0;
  std::size_t m_nStopTop = 0;
  Pos m_nTaken = 0;
  std::uint64_t m_nNodes = 0;
  std::uint64_t m_nFound = 0;
  double m_dfDone = 0.0;
  std::size_t m_nPending = 0;
  unsigned m_nSeenGen = 0;
  //! Leading stops of the path that are those of the last route stored.
  std::size_t m_nClean = 0;
  //! The block routes go into, and the room left in it.
  CRouteList* m_pBlock = nullptr;
  std::size_t m_nWordsLeft = 0;
  std::size_t m_nRoutesLeft = 0;
  std::vector<Pos> m_aPath;
  std::vector<LocIdx> m_aPathIdx;  //!< the path as catalogue indexes
  std::vector<double> m_aDist;
  std::vector<std::uint64_t> m_aChildren;
  //! Per level: the next candidate's place in its list, or the word its bits are scanned from.
  std::vector<std::size_t> m_aCursor;
  //! Per level: how many candidates its list holds, or kBitsLevel when it has bits instead.
  std::vector<std::size_t> m_aListEnd;
  std::vector<Pos> m_aList;        //!< kListMax places per level
  std::vector<double> m_aListLeg;  //!< the leg to each of them
  std::vector<std::uint64_t> m_aBlocked;
  std::vector<std::uint64_t> m_aCand;
};

class SplitSearch {
 public:
  // Searches `pieces` (the rest of a tree in enumeration order), with
  // what was searched before in `tally`.
  SplitSearch(const WaypointGraph& g, const EngineOptions& options, RouteBudget& budget, IProgressSink& sink,
              const std::atomic<bool>& cancel, std::vector<Piece> pieces, const Tally& tally)
      : m_g(g),
        m_nListLimit(ListLimit(options)),
        m_nThreads(options.m_nThreads),
        m_nPieceNodes(options.m_nPieceNodes != 0 ? options.m_nPieceNodes : kPieceNodes),
        m_budget(budget),
        m_sink(sink),
        m_cancel(cancel),
        m_aPieces(std::move(pieces)),
        m_tally(tally) {}

  EngineOutcome Run() {
    Split();
    std::vector<std::size_t> subtrees;
    for (std::size_t i = 0; i < m_aPieces.size(); ++i) {
      if (!m_aPieces[i].m_bRoute) subtrees.push_back(i);
    }
    // The larger subtrees first, so that no large one is left for the end;
    // their routes are joined in enumeration order all the same.
    std::stable_sort(subtrees.begin(), subtrees.end(),
                     [this](std::size_t a, std::size_t b) { return m_aPieces[a].m_dfDist < m_aPieces[b].m_dfDist; });
    const std::size_t cutPieces = m_aPieces.size();
    m_aAll.assign(std::make_move_iterator(m_aPieces.begin()), std::make_move_iterator(m_aPieces.end()));
    m_aStores.resize(m_aAll.size());
    m_aFollowers.resize(m_aAll.size());
    m_aQueue.assign(subtrees.begin(), subtrees.end());
    std::vector<WorkerSlot> slots(m_nThreads);
    std::vector<std::uint64_t> nodes(m_nThreads, 0), found(m_nThreads, 0);
    // The parts run on the pool's threads; this thread shows their progress.
    const auto batch = WorkerPool::Shared().Start(m_nThreads, [&](unsigned t) {
      Searcher searcher(m_g, m_nListLimit, m_budget, m_cancel);
      searcher.PublishTo(&slots[t]);
      searcher.LimitEachRun(m_nPieceNodes);
      Work(searcher);
      nodes[t] = searcher.Nodes();
      found[t] = searcher.Found();
      slots[t].m_dfDone.store(searcher.Done(), std::memory_order_relaxed);
      slots[t].m_nFound.store(searcher.Found(), std::memory_order_relaxed);
    });
    while (!batch->WaitFor(std::chrono::milliseconds(20))) Report(slots);
    EngineOutcome out;
    out.m_nNodes = m_tally.m_nNodes;
    out.m_nFound = m_tally.m_nFound;
    for (unsigned t = 0; t < m_nThreads; ++t) {
      out.m_nNodes += nodes[t];
      out.m_nFound += found[t];
    }
    out.m_bCancelled = m_bCancelled || m_cancel.load();
    // Each piece's routes, then those of the pieces cut from its rest.
    std::vector<std::size_t> stack;
    for (std::size_t i = cutPieces; i-- > 0;) stack.push_back(i);
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      const Piece& piece = m_aAll[i];
      // Routes found while splitting obey the budget's final bound too.
      if (piece.m_bRoute && piece.m_dfDist <= m_budget.KeepMax()) {
        std::vector<LocIdx> stops;
        for (const Pos p : piece.m_aPath) stops.push_back(m_g.Catalogue(p));
        AddRoute(m_aStores[i], piece.m_dfDist, stops.data(), stops.size(), 0);
      }
      MoveBlocks(m_aStores[i], out.m_aChunks);
      stack.insert(stack.end(), m_aFollowers[i].rbegin(), m_aFollowers[i].rend());
    }
    return out;
  }

 private:
  void Report(const std::vector<WorkerSlot>& slots) {
    double done = m_tally.m_dfDone;
    std::uint64_t found = m_tally.m_nFound;
    for (const WorkerSlot& s : slots) {
      done += s.m_dfDone.load(std::memory_order_relaxed);
      found += s.m_nFound.load(std::memory_order_relaxed);
    }
    m_sink.Report(done, found);
  }

  // One thread's share: takes subtrees until none is left and none is
  // being searched. A subtree larger than m_nPieceNodes is searched that far;
  // the rest of it becomes pieces of its own, after it in enumeration order.
  void Work(Searcher& searcher) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [this] { return !m_aQueue.empty() || m_nBusy == 0 || m_bCancelled; });
      if (m_cancel.load(std::memory_order_relaxed)) {
        // Stopped between two pieces: the others leave too.
        m_bCancelled = true;
        m_changed.notify_all();
      }
      if (m_aQueue.empty() || m_bCancelled) break;
      const std::size_t i = m_aQueue.front();
      m_aQueue.pop_front();
      ++m_nBusy;
      // Elements of a deque stay in place while others are added.
      const Piece& piece = m_aAll[i];
      RouteStore& store = m_aStores[i];
      lock.unlock();
      const End end = searcher.Run(piece.m_aPath, piece.m_dfDist, store);
      std::vector<Piece> rest;
      if (end == End::NodeLimit) {
        Tally cut;
        rest = searcher.Remaining(cut);
        searcher.Absorb(cut);
      }
      lock.lock();
      --m_nBusy;
      if (end == End::Cancelled) m_bCancelled = true;
      for (Piece& p : rest) {
        const std::size_t j = m_aAll.size();
        const bool route = p.m_bRoute;
        m_aAll.push_back(std::move(p));
        m_aStores.emplace_back();
        m_aFollowers.emplace_back();
        m_aFollowers[i].push_back(j);
        // The rest's last pieces, the ones nearest the top, are the largest: taken first.
        if (!route) m_aQueue.push_front(j);
      }
      m_changed.notify_all();
    }
  }

  // Cuts the pieces into smaller ones level by level, each subtree
  // replaced in place by its children, so the pieces stay in enumeration order.
  void Split() {
    const std::size_t target = std::size_t{m_nThreads} * kTasksPerThread;
    const std::size_t words = m_g.Words();
    std::vector<std::uint64_t> blocked(words);
    for (std::size_t round = 0; round < kMaxSplitRounds; ++round) {
      std::vector<double> dist;
      for (const Piece& p : m_aPieces) {
        if (!p.m_bRoute) dist.push_back(p.m_dfDist);
      }
      if (dist.empty() || dist.size() >= target || m_cancel.load()) break;
      // The subtrees with more of the cutoff left are the larger ones: the
      // half of them with the shorter totals is cut this round.
      std::nth_element(dist.begin(), dist.begin() + static_cast<std::ptrdiff_t>(dist.size() / 2), dist.end());
      const double cutFrom = dist[dist.size() / 2];
      std::vector<Piece> next;
      for (Piece& piece : m_aPieces) {
        if (piece.m_bRoute || piece.m_dfDist > cutFrom) {
          next.push_back(std::move(piece));
          continue;
        }
        std::fill(blocked.begin(), blocked.end(), 0);
        for (const Pos stop : piece.m_aPath) {
          const std::uint64_t* bar = m_g.BarredBy(stop);
          for (std::size_t w = 0; w < words; ++w) blocked[w] |= bar[w];
        }
        const std::vector<Pos> cand = CandidatesOf(m_g, piece.m_aPath.back(), piece.m_dfDist, blocked.data());
        AddChildren(m_g, piece.m_aPath, piece.m_dfDist, cand, 0, next, m_tally);
      }
      m_aPieces = std::move(next);
    }
  }

  const WaypointGraph& m_g;
  const std::size_t m_nListLimit;
  const unsigned m_nThreads;
  const std::uint64_t m_nPieceNodes;
  RouteBudget& m_budget;
  IProgressSink& m_sink;
  const std::atomic<bool>& m_cancel;
  std::vector<Piece> m_aPieces;  //!< the pieces cut before the search
  Tally m_tally;
  // While the threads search, guarded by m_mutex: every piece, its store
  // and the pieces cut from its rest, and the subtrees still to search.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Piece> m_aAll;
  std::deque<RouteStore> m_aStores;
  std::deque<std::vector<std::size_t>> m_aFollowers;
  std::deque<std::size_t> m_aQueue;
  unsigned m_nBusy = 0;
  bool m_bCancelled = false;
};

}  // namespace

EngineOutcome Enumerate(const WaypointGraph& graph, const EngineOptions& options, IProgressSink& sink,
                        const std::atomic<bool>& cancel) {
  EngineOutcome out;
  // The source itself is the first stop, at total 0: a negative or NaN
  // cutoff abandons it and nothing is enumerated.
  if (!(0.0 <= graph.Cutoff())) return out;
  if (cancel.load()) {
    out.m_bCancelled = true;
    return out;
  }
  RouteBudget budget(options.m_nMaxRouteBytes);
  Searcher searcher(graph, ListLimit(options), budget, cancel);
  searcher.ReportTo(&sink);
  if (options.m_nThreads > 1) {
    searcher.LimitEachRun(options.m_nSplitAfterNodes != 0 ? options.m_nSplitAfterNodes : kDefaultSplitAfterNodes);
  }
  RouteStore store;
  const Pos root[] = {graph.Source()};
  const End end = searcher.Run(root, 0.0, store);
  if (end != End::NodeLimit) {
    out.m_nNodes = searcher.Nodes();
    out.m_nFound = searcher.Found();
    out.m_bCancelled = end == End::Cancelled;
    out.m_bMemoryLimited = budget.Limited();
    MoveBlocks(store, out.m_aChunks);
    return out;
  }
  // Too large for one thread: what is left of the tree goes on, split over
  // every thread, after the routes found so far.
  Tally tally{searcher.Nodes(), searcher.Found(), searcher.Done()};
  std::vector<Piece> rest = searcher.Remaining(tally);
  SplitSearch split(graph, options, budget, sink, cancel, std::move(rest), tally);
  EngineOutcome more = split.Run();
  MoveBlocks(store, out.m_aChunks);
  for (CRouteList& chunk : more.m_aChunks) out.m_aChunks.push_back(std::move(chunk));
  out.m_nNodes = more.m_nNodes;
  out.m_nFound = more.m_nFound;
  out.m_bCancelled = more.m_bCancelled;
  out.m_bMemoryLimited = budget.Limited();
  return out;
}

void AdviseLargePages(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  if (bytes < 2 * kLarge) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLarge - 1);
  // Only advice: where large pages are not to be had nothing changes.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::size_t DefaultRouteBudget() { return QuarterOfPhysicalMemory(); }

}  // namespace wayfind::engine
