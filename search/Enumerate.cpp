#include "search/Enumerate.h"

#include <cstdint>
#include <new>

#include "search/RouteStore.h"
#include "search/Searcher.h"
#include "search/SplitSearch.h"

namespace wayfind::engine {
namespace {

// Nodes one thread searches before what is left of the tree is split over
// every thread: half a millisecond of one thread. Below that, waking the
// threads and cutting the tree into pieces costs more than it saves.
constexpr std::uint64_t kDefaultSplitAfterNodes = std::uint64_t{1} << 14;

// Routes are stored as positions in the waypoint set, each ending at the
// destination.
StopCoding CodingFor(const WaypointGraph& graph, bool wide) {
  std::vector<LocIdx> table(graph.Size());
  for (Pos p = 0; p < graph.Size(); ++p) table[p] = graph.Catalogue(p);
  return StopCoding(std::move(table), graph.Destination(), wide);
}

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
  RouteBudget budget(options.m_nMaxRouteBytes, options.m_nMaxRoutes, options.m_nThreads, cancel);
  RouteStore store;
  try {
    store.m_coding = CodingFor(graph, options.m_bWideStops);
    Searcher searcher(graph, ListLimit(options), budget, cancel);
    searcher.ReportTo(&sink, options.m_estimate);
    if (options.m_nThreads > 1) {
      searcher.LimitEachRun(options.m_nSplitAfterNodes != 0 ? options.m_nSplitAfterNodes : kDefaultSplitAfterNodes);
    }
    const Pos root[] = {graph.Source()};
    const End end = searcher.Run(root, 0.0, store);
    out.m_nNodes = searcher.Nodes();
    out.m_nFound = searcher.Found();
    if (budget.Failed()) budget.ReleaseReserve();
    if (end == End::NodeLimit) {
      // Too large for one thread: what is left of the tree goes on, split
      // over every thread, after the routes found so far.
      Tally tally{searcher.Nodes(), searcher.Found()};
      std::vector<Piece> rest = searcher.Remaining(tally);
      EngineOutcome more = SearchPieces(graph, options, budget, store.m_coding, sink, cancel, std::move(rest), tally);
      out.m_aChunks.reserve(store.m_aBlocks.size() + more.m_aChunks.size());
      MoveBlocks(store, out.m_aChunks);
      for (CRouteList& chunk : more.m_aChunks) out.m_aChunks.push_back(std::move(chunk));
      out.m_nNodes = more.m_nNodes;
      out.m_nFound = more.m_nFound;
    }
  } catch (const std::bad_alloc&) {
    // What was stored stays the result.
    budget.Fail();
    budget.ReleaseReserve();
  }
  MoveBlocks(store, out.m_aChunks);
  out.m_bCancelled = cancel.load();
  out.m_bFailed = budget.Failed();
  out.m_dropped = budget.Dropped();
  return out;
}

}  // namespace wayfind::engine
