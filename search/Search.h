#pragma once
//! The route search: every route from a source to a destination through
//! portals, the two recall spells and (optionally) towns whose total does
//! not exceed the cutoff, or only the shortest route.
//!
//! The search is a function of the loaded catalogue, a request, a host that
//! shows it and a cancel flag. It never changes the catalogue: typed points
//! and recall spells become temporary entries of its own result, addressed
//! behind the loaded records (index m_nTotal and up, in the order made).
//!
//! Result order: element 0 is the longest route; route number n of m (1 is
//! the shortest) is element m - n. Equal distances: the route found first
//! gets the smaller number, so the direct route precedes an equal detour.
//! With a jump or recall cost set, that order is stably re-sorted by cost
//! (distance plus the penalty of the route's jumps), and the shortest
//! route looked for is the one of least cost.
//!
//! Memory: stored routes live within a budget, and a search may be asked
//! to keep at most some number of routes. When either is reached the
//! search goes on but keeps exactly the shortest routes in result order
//! (the direct route among them), the same ones on every run, so route 1
//! is always the true shortest; it no longer searches below a stop whose
//! routes would all be longer than every route kept. When even the search
//! tables would not fit, only the shortest route is looked for. An
//! allocation that fails ends the search with the routes kept so far.
//! Whenever memory limited the result the host is shown the budget message
//! once, after the search; the final count text says how many routes were
//! found and how many kept.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/Place.h"
#include "search/RouteOrder.h"
#include "search/TravelRules.h"

namespace wayfind {

inline constexpr const char* kSameLocationMessage = "Locations are the same, so you're already there!!!";
inline constexpr const char* kMemoryBudgetMessage =
    "Only the shortest routes were kept: the memory budget was reached.";

//! The cutoff distance the window and the command line start with, for a
//! route search and for Within.
inline constexpr double kDefaultCutOff = 30.0;

//! The memory budget message once routes were found: it says how many were
//! found and how many kept.
std::string MemoryBudgetMessage(std::uint64_t kept, std::uint64_t found);

struct SearchOptions {
  bool m_bUseTowns = false;
  bool m_bQuickSearch = true;  //!< "Shortest Route Only"
  bool m_bUseTiedLifestone = false;
  bool m_bUseTiedPortal = false;
  //! "Jump Choices": instead of the enumeration or the shortest route, the
  //! shortest route for each number of jumps that shortens it.
  bool m_bJumpChoices = false;
  double m_dfCutOff = kDefaultCutOff;
  //! Budget for stored routes in bytes; 0 means the default: the smallest
  //! of a quarter of physical memory and half the process's address-space
  //! or control group limit.
  std::size_t m_nMaxRouteBytes = 0;
  //! Routes kept at most, the shortest (ties as the result order says);
  //! 0 means no limit but the memory budget.
  std::uint64_t m_nMaxRoutes = 0;
  //! Sort the whole result order in the background at once (the window
  //! scrolls through it). Off, only route 1 is at hand and the order is
  //! sorted when another route is first asked for.
  bool m_bWholeOrder = true;
  //! Worker threads for large searches; 0 means every core.
  unsigned m_nThreads = 0;
  //! Search-tree nodes one thread visits before a search counts as large
  //! and the rest of it is split over the threads; 0 means the default
  //! (about sixteen thousand).
  std::uint64_t m_nSplitAfterNodes = 0;
  //! Nodes a thread visits of one piece of a split search before the rest
  //! of that piece may be cut into pieces again (it is, while fewer pieces
  //! wait than there are threads); 0 means the default (about eight
  //! thousand).
  std::uint64_t m_nPieceNodes = 0;
  //! Candidates a stop may have (barred ones included) for them to be
  //! kept as a list rather than as bits; 0 means the default (32), more
  //! than the default counts as the default.
  std::size_t m_nListCandidates = 0;
  //! Stored routes write each stop in two 16-bit words, as they do when
  //! there are 65,536 waypoints or more, instead of one.
  bool m_bWideStops = false;
};

struct SearchRequest {
  PlaceChoice m_source;
  PlaceChoice m_destination;
  LocIdx m_nTiedLifestone = kNoLocation;  //!< the tied lifestone picker's entry, or none
  LocIdx m_nTiedPortal = kNoLocation;     //!< the tied portal picker's entry, or none
  SearchOptions m_options;
  //! Portals to leave out of the waypoints (never the source or destination).
  TravelRules m_travel;
  //! Places to pass between the source and the destination, in order
  //! (see FindRoutes).
  std::vector<PlaceChoice> m_aVia;
};

//! What shows a running search. Called on the searching thread.
class ISearchHost {
 public:
  virtual ~ISearchHost() = default;
  //! Shows a message with one OK button and returns when it is closed.
  virtual void ShowMessage(const std::string& text) = 0;
  //! Progress bar position, 0..100 (throttled by the search).
  virtual void SetProgress(int position) = 0;
  //! "%d Route%s Found".
  virtual void SetCountText(const std::string& text) = 0;
  //! How long the search is estimated to run still ("about 2 min left",
  //! see TimeLeftText), empty while that is not known and at the end.
  virtual void SetTimeLeftText(const std::string& /*text*/) {}
};

struct SearchResult {
  std::vector<CLocation> m_aTemp;  //!< temporary entries behind the loaded records
  CRouteOrder m_aRoutes;           //!< in result order (see above)
  double m_dfOrigDistance = 0.0;   //!< direct distance; 0 when not measured
  bool m_bCancelled = false;       //!< stopped by the cancel flag
  bool m_bMemoryLimited = false;   //!< the budget was reached: only the shortest were kept
  bool m_bCountLimited = false;    //!< more than m_nMaxRoutes were found: the shortest were kept
  //! Routes found, kept or not (the direct route included). Once a limit
  //! is reached, subtrees that hold only routes longer than every kept one
  //! are not searched, and their routes are not counted.
  std::uint64_t m_nFound = 0;
  bool m_bStoppedByMessage = false;  //!< a directions message stopped the search
  std::uint64_t m_nNodes = 0;      //!< search-tree nodes visited (for measurements)
  //! Portal-like entries the travel rules left out (see CountLeftOut).
  std::size_t m_nLeftOut = 0;
};

//! The count text of a search: "%d Route%s Found".
std::string RoutesFoundText(std::uint64_t routes);

//! How many portal-like entries the travel rules of `request` leave out of
//! its waypoints: the loaded portals, and the "Portal Recall" entry when it
//! is used. A left-out source or destination counts too, though it stays a
//! waypoint as the route's end. Needs no search; a search says the same.
std::size_t CountLeftOut(const CCatalogue& catalogue, const SearchRequest& request);

//! The routes of `request`. With via places the answer is one route: the
//! shortest route of each segment (source -> via 1 -> ... -> destination),
//! each searched as "Shortest Route Only" with the request's options and
//! rules, its recall spells cast at the segment's own start, joined in
//! order (a segment from a place to itself is skipped). Each segment's
//! temporary entries follow those of the segments before it; the route's
//! stops are the first segment's, then each later one's without its first
//! stop; its distance is the segment distances summed left to right; the
//! direct distance is from the source to the destination.
SearchResult FindRoutes(const CCatalogue& catalogue, const SearchRequest& request, ISearchHost& host,
                        const std::atomic<bool>& cancel);

}  // namespace wayfind
