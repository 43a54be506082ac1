#include "search/SplitSearch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include "search/Searcher.h"
#include "search/TreeEstimate.h"
#include "search/WorkerPool.h"

namespace wayfind::engine {
namespace {

// Subtrees per thread aimed at when a search is first split, and the
// deepest that first split goes: a few suffice, as a piece that turns out
// large is cut again while the search runs.
constexpr std::size_t kTasksPerThread = 2;
constexpr std::size_t kMaxSplitRounds = 8;

// Nodes a thread searches of one piece before it may cut the rest into
// pieces for every thread to take: about a quarter of a millisecond. It
// cuts only while fewer pieces wait than there are threads, so that a
// thread done with its piece finds another at once; until then it goes
// on with its own. Every piece takes a store, its turns at the budget and
// the lock, and cutting only when pieces run short makes a fifth as many.
constexpr std::uint64_t kPieceNodes = std::uint64_t{1} << 13;

// A thread's mark for "no piece".
constexpr std::size_t kIdle = ~std::size_t{0};

class SplitSearch {
 public:
  // Searches `pieces` (the rest of a tree in enumeration order), with
  // what was searched before in `tally`.
  SplitSearch(const WaypointGraph& g, const EngineOptions& options, RouteBudget& budget, const StopCoding& coding,
              IProgressSink& sink, const std::atomic<bool>& cancel, std::vector<Piece> pieces, const Tally& tally)
      : m_g(g),
        m_nListLimit(ListLimit(options)),
        m_nThreads(options.m_nThreads),
        m_nPieceNodes(options.m_nPieceNodes != 0 ? options.m_nPieceNodes : kPieceNodes),
        m_budget(budget),
        m_coding(coding),
        m_sink(sink),
        m_cancel(cancel),
        m_aPieces(std::move(pieces)),
        m_tally(tally),
        m_estimator(g, options.m_estimate, budget.Keep()),
        m_frontier(g.Words()),
        m_aBarred(g.Words()),
        m_aRunning(m_nThreads, kIdle),
        m_aRunStart(m_nThreads, 0) {}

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
    m_aStores.resize(m_aAll.size(), RouteStore(m_coding));
    m_aFollowers.resize(m_aAll.size());
    m_aQueue.assign(subtrees.begin(), subtrees.end());
    Queued();
    std::vector<WorkerSlot> slots(m_nThreads);
    std::vector<std::uint64_t> nodes(m_nThreads, 0), found(m_nThreads, 0);
    // The parts run on the pool's threads; this thread shows their progress.
    const auto batch = WorkerPool::Shared().Start(m_nThreads, [&](unsigned t) {
      try {
        Searcher searcher(m_g, m_nListLimit, m_budget, m_cancel);
        searcher.PublishTo(&slots[t]);
        searcher.LimitEachRun(m_nPieceNodes);
        searcher.EndOnlyWhile(&m_bShort);
        Work(searcher, t, slots[t]);
        nodes[t] = searcher.Nodes();
        found[t] = searcher.Found();
      } catch (const std::bad_alloc&) {
        // The search ends with the routes stored so far; the others leave too.
        m_budget.Fail();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bCancelled = true;
        m_changed.notify_all();
      }
    });
    while (!batch->WaitFor(std::chrono::milliseconds(20))) Report(slots);
    if (m_budget.Failed()) m_budget.ReleaseReserve();
    EngineOutcome out;
    out.m_nNodes = m_tally.m_nNodes;
    out.m_nFound = m_tally.m_nFound;
    for (unsigned t = 0; t < m_nThreads; ++t) {
      out.m_nNodes += nodes[t];
      out.m_nFound += found[t];
    }
    out.m_bCancelled = m_cancel.load();
    // Each piece's routes, then those of the pieces cut from its rest
    // (room for all made at once: after an allocation failed, little is left).
    std::size_t blocks = 0;
    for (const RouteStore& store : m_aStores) blocks += store.m_aBlocks.size() + 1;
    out.m_aChunks.reserve(blocks);
    std::vector<std::size_t> stack;
    stack.reserve(m_aAll.size());
    for (std::size_t i = cutPieces; i-- > 0;) stack.push_back(i);
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      const Piece& piece = m_aAll[i];
      // Routes found while splitting obey the budget's threshold too.
      if (piece.m_bRoute && piece.m_dfDist <= m_budget.Threshold()) {
        try {
          AddRoute(m_aStores[i], piece.m_dfDist, piece.m_aPath.data(), piece.m_aPath.size(), 0);
        } catch (const std::bad_alloc&) {
          // No room for this one: the others are joined all the same.
          m_budget.Fail();
        }
      }
      MoveBlocks(m_aStores[i], out.m_aChunks);
      stack.insert(stack.end(), m_aFollowers[i].rbegin(), m_aFollowers[i].rend());
    }
    FreeLater();
    return out;
  }

 private:
  // What the pieces leave once their routes are joined (their paths, the
  // emptied stores, the pieces cut from each: after a long search,
  // hundreds of thousands of small arrays) is freed on a pool thread, so
  // that the search, a stopped one above all, returns without waiting
  // for it. Freed here when there is no memory to hand it over.
  void FreeLater() noexcept {
    struct Left {
      std::deque<Piece> m_aAll;
      std::deque<RouteStore> m_aStores;
      std::deque<std::vector<std::size_t>> m_aFollowers;
    };
    try {
      auto left = std::make_shared<Left>(Left{std::move(m_aAll), std::move(m_aStores), std::move(m_aFollowers)});
      WorkerPool::Shared().Start(1, [left](unsigned) { const Left freed = std::move(*left); });
    } catch (const std::exception&) {
      // No memory or no thread for it: what is left is freed here.
    }
  }

  // The nodes visited, the routes found, and the estimate of the nodes in
  // the pieces queued and in those being searched (less what is visited of
  // them), all taken at one moment; the estimate is not a number while the
  // estimates have taken their share of the work.
  void Report(const std::vector<WorkerSlot>& slots) {
    if (!m_sink.Due()) return;
    std::uint64_t nodes = m_tally.m_nNodes;
    std::uint64_t found = m_tally.m_nFound;
    double visited = 0.0;  // of the pieces being searched
    m_aOpen.clear();
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      for (const std::size_t i : m_aQueue) m_aOpen.push_back(&m_aAll[i]);
      for (unsigned t = 0; t < m_nThreads; ++t) {
        const std::uint64_t n = slots[t].m_nNodes.load(std::memory_order_relaxed);
        nodes += n;
        found += slots[t].m_nFound.load(std::memory_order_relaxed);
        if (m_aRunning[t] == kIdle) continue;
        m_aOpen.push_back(&m_aAll[m_aRunning[t]]);
        visited += static_cast<double>(n - m_aRunStart[t]);
      }
    }
    double left = std::numeric_limits<double>::quiet_NaN();
    if (const std::optional<std::uint64_t> steps = m_estimator.Allowance(nodes)) {
      left = Left(*steps, nodes, visited);
    }
    m_sink.Report(nodes, left, found);
  }

  // The estimate of the nodes below m_aOpen less those `visited`; not a
  // number when there is no memory for it (the search goes on all the same).
  double Left(std::uint64_t steps, std::uint64_t nodes, double visited) {
    try {
      // A piece does not change once made, so it is read without the lock.
      m_frontier.Clear();
      for (const Piece* piece : m_aOpen) {
        std::fill(m_aBarred.begin(), m_aBarred.end(), 0);
        for (const Pos stop : piece->m_aPath) {
          const std::uint64_t* bar = m_g.BarredBy(stop);
          for (std::size_t w = 0; w < m_aBarred.size(); ++w) m_aBarred[w] |= bar[w];
        }
        const std::size_t length = piece->m_aPath.size();
        m_frontier.Add(piece->m_aPath.back(), length, piece->m_dfDist, m_aBarred.data(), m_aBarred.data());
      }
      const double limit = std::min(m_g.PruneLimit(), WaypointGraph::Widened(m_budget.Threshold()));
      const double left = m_estimator.Below(m_frontier.Stops(), limit, nodes, steps, m_budget.Fill());
      // What the pieces being searched have visited was visited under the
      // limits of the time: it leaves the tree under the limit of now, and
      // what is left of that shrinks as the threshold falls, as the rest does.
      const double underLimit = m_estimator.LastUnderLimit();
      if (!(underLimit > 0.0)) return 0.0;
      return std::max(0.0, underLimit - visited) * (left / underLimit);
    } catch (const std::bad_alloc&) {
      return std::numeric_limits<double>::quiet_NaN();
    }
  }

  // One thread's share: takes subtrees until none is left and none is
  // being searched. A subtree larger than m_nPieceNodes is searched that far
  // or, while enough pieces wait, further; the rest of it becomes pieces of
  // its own, after it in enumeration order.
  void Work(Searcher& searcher, unsigned t, WorkerSlot& slot) {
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
      Queued();
      ++m_nBusy;
      // Elements of a deque stay in place while others are added.
      const Piece& piece = m_aAll[i];
      RouteStore& store = m_aStores[i];
      m_aRunning[t] = i;
      m_aRunStart[t] = searcher.Nodes();
      slot.m_nNodes.store(searcher.Nodes(), std::memory_order_relaxed);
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
      // What the piece visited leaves the estimate with its rest.
      m_aRunning[t] = kIdle;
      slot.m_nNodes.store(searcher.Nodes(), std::memory_order_relaxed);
      slot.m_nFound.store(searcher.Found(), std::memory_order_relaxed);
      if (end == End::Cancelled) m_bCancelled = true;
      std::size_t queued = 0;
      for (Piece& p : rest) {
        const std::size_t j = m_aAll.size();
        const bool route = p.m_bRoute;
        m_aAll.push_back(std::move(p));
        m_aStores.emplace_back(m_coding);
        m_aFollowers.emplace_back();
        m_aFollowers[i].push_back(j);
        // The rest's last pieces, the ones nearest the top, are the largest: taken first.
        if (!route) {
          m_aQueue.push_front(j);
          ++queued;
        }
      }
      Queued();
      if (m_bCancelled || (m_nBusy == 0 && m_aQueue.empty())) {
        // The search is over: every waiting thread leaves.
        m_changed.notify_all();
      } else {
        // A waiting thread for each new piece but the one this thread takes
        // next, so that the others are not woken only to wait again.
        for (std::size_t k = 1; k < queued; ++k) m_changed.notify_one();
      }
    }
  }

  // After the queue changed (under m_mutex): whether pieces run short.
  void Queued() { m_bShort.store(m_aQueue.size() < m_nThreads, std::memory_order_relaxed); }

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
        AddChildren(m_g, piece.m_aPath, piece.m_dfDist, cand, next, m_tally);
      }
      m_aPieces = std::move(next);
    }
  }

  const WaypointGraph& m_g;
  const std::size_t m_nListLimit;
  const unsigned m_nThreads;
  const std::uint64_t m_nPieceNodes;
  RouteBudget& m_budget;
  const StopCoding& m_coding;
  IProgressSink& m_sink;
  const std::atomic<bool>& m_cancel;
  std::vector<Piece> m_aPieces;  //!< the pieces cut before the search
  Tally m_tally;
  // The estimate of what is left, made on the coordinating thread: the
  // pieces it is made of, their stops.
  SubtreeEstimator m_estimator;
  std::vector<const Piece*> m_aOpen;
  Frontier m_frontier;
  std::vector<std::uint64_t> m_aBarred;
  // While the threads search, guarded by m_mutex: every piece, its store
  // and the pieces cut from its rest, and the subtrees still to search.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Piece> m_aAll;
  std::deque<RouteStore> m_aStores;
  std::deque<std::vector<std::size_t>> m_aFollowers;
  std::deque<std::size_t> m_aQueue;
  //! Fewer subtrees wait in m_aQueue than there are threads: a piece past
  //! m_nPieceNodes is cut. Read by the searching threads without the lock.
  std::atomic<bool> m_bShort{true};
  unsigned m_nBusy = 0;
  bool m_bCancelled = false;
  // Per thread: the piece it searches (kIdle for none) and its node count
  // when it took it.
  std::vector<std::size_t> m_aRunning;
  std::vector<std::uint64_t> m_aRunStart;
};

}  // namespace

EngineOutcome SearchPieces(const WaypointGraph& g, const EngineOptions& options, RouteBudget& budget,
                           const StopCoding& coding, IProgressSink& sink, const std::atomic<bool>& cancel,
                           std::vector<Piece> pieces, const Tally& tally) {
  return SplitSearch(g, options, budget, coding, sink, cancel, std::move(pieces), tally).Run();
}

}  // namespace wayfind::engine
