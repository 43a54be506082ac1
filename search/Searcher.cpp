#include "search/Searcher.h"

#include <limits>
#include <new>

namespace wayfind::engine {

// The helpers of a run are inline: they run at every node, and only here.

End Searcher::Run(std::span<const Pos> prefix, double dist, RouteStore& store) {
  // A level's candidate words are all zero again once it is used up, so
  // only a search that was stopped leaves bits behind.
  std::fill(m_aCand.begin(), m_aCand.end(), 0);
  m_nClean = 0;
  Unhook();
  m_budget.Begin(store);
  Refresh();
  if (m_nRunNodes != 0) {
    m_nNodeLimit = m_nNodes + m_nRunNodes;
    m_nNextTick = std::min(m_nNextTick, m_nNodeLimit);
  }
  const std::size_t top = prefix.size() - 1;
  m_nTop = top;
  for (std::size_t i = 0; i < top; ++i) {
    m_aPath[i] = prefix[i];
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
      if (level == top) break;
      --level;
      continue;
    }
    if (++m_nNodes >= m_nNextTick) {
      const End end = Tick(store, level, x, leg);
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
    if (!(total <= cutoff)) continue;
    if (x == destination) {
      m_aPath[level + 1] = x;
      if (length > 2) Store(store, length, total);
      continue;
    }
    if (Settle(store, level, x, total)) continue;
    ++level;
    Enter(level, x, total);
  }
  Flush(store);
  return End::Done;
}

std::vector<Piece> Searcher::Remaining(Tally& tally) const {
  std::vector<Piece> pieces;
  for (std::size_t level = m_nStopLevel;; --level) {
    const std::vector<Pos> path(m_aPath.begin(), m_aPath.begin() + static_cast<std::ptrdiff_t>(level + 1));
    if (level == m_nStopLevel) AddChild(m_g, path, m_aDist[level], m_nTaken, true, pieces, tally);
    AddChildren(m_g, path, m_aDist[level], Untaken(level), pieces, tally);
    if (level == m_nStopTop) break;
  }
  return pieces;
}

inline void Searcher::Enter(std::size_t level, Pos at, double dist) {
  m_aPath[level] = at;
  m_nClean = std::min(m_nClean, level);
  m_aDist[level] = dist;
  m_aCursor[level] = 0;
  // Barred: what the path above bars, and what this stop bars.
  const std::uint64_t* above = Blocked(level - 1);
  const std::uint64_t* bar = m_g.BarredBy(at);
  const RowHead& head = m_g.Head(at);
  const double limit = m_dfLimit;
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
inline bool Searcher::Settle(RouteStore& store, std::size_t level, Pos x, double total) {
  const RowHead& head = m_g.Head(x);
  const double limit = m_dfLimit;
  if (!(total + head.m_aKey[1] > limit) || m_nNodes + 1 >= m_nNextTick) return false;
  const bool reached = !(total + head.m_aKey[0] > limit);
  const Pos destination = m_g.Destination();
  if (reached && head.m_aOrder[0] != destination) return false;
  const std::size_t length = level + 3;
  if (!reached || IsSet(Blocked(level), destination) || IsSet(m_g.BarredBy(x), destination)) return true;
  ++m_nNodes;
  const double routeTotal = total + head.m_aLeg[0];
  if (!(routeTotal <= m_g.Cutoff())) return true;
  m_aPath[level + 1] = x;
  m_nClean = std::min(m_nClean, level + 1);
  m_aPath[level + 2] = destination;
  Store(store, length, routeTotal);
  return true;
}

// Enter for a stop with more than four candidates within reach: up to
// the list limit they become a list, more become bits.
inline void Searcher::EnterMany(std::size_t level, Pos at, double dist, const std::uint64_t* above,
                               const std::uint64_t* bar, Pos* list, double* legs) {
  const std::size_t words = m_g.Words();
  const double* key = m_g.OrderKey(at);
  const Pos* order = m_g.Order(at);
  const double limit = m_dfLimit;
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

inline void Searcher::Block(std::size_t level, const std::uint64_t* __restrict above,
                            const std::uint64_t* __restrict bar) {
  std::uint64_t* __restrict blocked = Blocked(level);
  const std::size_t words = m_g.Words();
  for (std::size_t w = 0; w < words; ++w) blocked[w] = above[w] | bar[w];
}

// The next candidate of `level` and the leg to it.
inline bool Searcher::NextCandidate(std::size_t level, Pos& x, double& leg) {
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
inline std::vector<Pos> Searcher::Untaken(std::size_t level) const {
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

inline void Searcher::Store(RouteStore& store, std::size_t length, double total) {
  ++m_nFound;
  // Longer than every route that can still be kept.
  if (!(total <= m_dfAccept)) return;
  // The destination ends every route: the coding does not write it.
  const std::size_t shared = std::min(m_nClean, length - 1);
  const std::size_t most = CRouteList::MaxWords(length);
  if (most > m_nWordsLeft || m_nRoutesLeft == 0) {
    // After a failed allocation no new block is taken: what memory is left
    // is for the end of the search.
    if (m_budget.Failed()) return;
    try {
      Hook(store, most);
    } catch (const std::bad_alloc&) {
      // No memory for this route: the search ends with what it has.
      m_budget.Fail();
      return;
    }
  }
  const std::size_t words = m_pBlock->AddAfter(total, std::span<const Pos>(m_aPath.data(), length), shared);
  m_nWordsLeft -= words;
  --m_nRoutesLeft;
  m_nClean = length;
  m_pending.m_nBytes += RouteCharge(length, m_pBlock->Coding().Narrow());
  ++m_pending.m_nRoutes;
  if (m_pending.m_nBytes >= m_budget.Batch()) {
    if (m_budget.Charge(store, m_pending)) Rewritten();
    Refresh();
  }
}

// Routes go into `block` of `store` until it has no room for one of at
// most `most` words: the room is counted here, so a route stored
// checks nothing else.
inline void Searcher::Hook(RouteStore& store, std::size_t most) {
  // Unhooked first: when no room can be made (BlockFor throws), the block
  // hooked before may have moved with the store's others, and no route
  // may go into it.
  Unhook();
  CRouteList& block = BlockFor(store, most);
  m_pBlock = &block;
  const std::size_t routes = block.size();
  m_nWordsLeft = std::min(block.m_aWords.capacity(), store.m_nBlockWords) - block.m_aWords.size();
  // A checkpoint is added at every 16th route.
  const std::size_t every = CRouteList::kCheckpointEvery;
  const std::size_t checkpoints = block.m_aCheckpoint.capacity() - block.m_aCheckpoint.size();
  m_nRoutesLeft = std::min({block.m_aDistance.capacity() - routes, store.BlockRoutes() - routes,
                            (routes + every - 1) / every * every - routes + every * checkpoints});
}

inline void Searcher::Unhook() {
  m_pBlock = nullptr;
  m_nWordsLeft = 0;
  m_nRoutesLeft = 0;
}

// Takes up the threshold the budget has now.
inline void Searcher::Refresh() {
  const double threshold = m_budget.Threshold();
  if (!(threshold < m_dfAccept)) return;
  m_dfAccept = threshold;
  m_dfLimit = std::min(m_g.PruneLimit(), WaypointGraph::Widened(threshold));
}

// After a trim rewrote the store: its last route may be another
// one, and its blocks are new.
inline void Searcher::Rewritten() {
  m_nClean = 0;
  Unhook();
}

inline End Searcher::Tick(RouteStore& store, std::size_t level, Pos taken, double leg) {
  m_nNextTick = m_nNodes + kTickEvery;
  if (m_cancel.load(std::memory_order_relaxed) || m_budget.Failed()) return End::Cancelled;
  if (m_nNodeLimit != 0) {
    if (m_nNodes >= m_nNodeLimit) {
      if (m_pEndWanted == nullptr || m_pEndWanted->load(std::memory_order_relaxed)) return End::NodeLimit;
    } else {
      m_nNextTick = std::min(m_nNextTick, m_nNodeLimit);
    }
  }
  if (m_budget.TrimWanted() && m_budget.Trim(store, m_pending)) Rewritten();
  Refresh();
  if (m_pSlot != nullptr) {
    m_pSlot->m_nNodes.store(m_nNodes, std::memory_order_relaxed);
    m_pSlot->m_nFound.store(m_nFound, std::memory_order_relaxed);
  }
  if (m_pSink != nullptr && m_pSink->Due()) m_pSink->Report(m_nNodes, EstimateLeft(level, taken, leg), m_nFound);
  return End::Done;
}

// The nodes still to come in this run: below the candidate just taken at
// `level` (its own node is counted), and each candidate not taken yet at
// that level and above with what lies below it. Not a number while the
// estimates have taken their share of the work, or when there is no
// memory for one (the search goes on all the same).
double Searcher::EstimateLeft(std::size_t level, Pos taken, double leg) {
  const std::optional<std::uint64_t> steps = m_estimator->Allowance(m_nNodes);
  if (!steps) return std::numeric_limits<double>::quiet_NaN();
  try {
    return EstimateBelow(level, taken, leg, *steps);
  } catch (const std::bad_alloc&) {
    return std::numeric_limits<double>::quiet_NaN();
  }
}

double Searcher::EstimateBelow(std::size_t level, Pos taken, double leg, std::uint64_t steps) {
  m_frontier.Clear();
  double untaken = 0.0;
  const auto add = [this](std::size_t l, Pos y, double legTo) {
    const double total = m_aDist[l] + legTo;
    if (total <= m_g.Cutoff() && y != m_g.Destination()) {
      m_frontier.Add(y, l + 2, total, Blocked(l), m_g.BarredBy(y));
    }
  };
  for (std::size_t l = m_nTop; l <= level; ++l) {
    for (const Pos y : Untaken(l)) {
      untaken += 1.0;
      add(l, y, m_g.Leg(m_aPath[l], y));
    }
  }
  add(level, taken, leg);
  return untaken + m_estimator->Below(m_frontier.Stops(), m_dfLimit, m_nNodes, steps, m_budget.Fill());
}

}  // namespace wayfind::engine
