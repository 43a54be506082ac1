#pragma once
//! The split search: the rest of a search tree too large for one thread,
//! cut into pieces that every thread takes from, a piece that turns out
//! large cut again while the search runs. The pieces' routes are joined in
//! enumeration order, so the result is that of one thread.

#include <atomic>
#include <vector>

#include "search/Enumerate.h"
#include "search/RouteStore.h"
#include "search/TreePieces.h"
#include "search/WaypointGraph.h"

namespace wayfind::engine {

//! Searches `pieces` (the rest of a tree in enumeration order) on
//! `options.m_nThreads` threads, with what was searched before in `tally`,
//! storing routes as `coding` says; progress goes to `sink` on the calling
//! thread.
EngineOutcome SearchPieces(const WaypointGraph& g, const EngineOptions& options, RouteBudget& budget,
                           const StopCoding& coding, IProgressSink& sink, const std::atomic<bool>& cancel, std::vector<Piece> pieces,
                           const Tally& tally);

}  // namespace wayfind::engine
