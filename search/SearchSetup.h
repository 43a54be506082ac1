#pragma once
//! The pieces every search from one place builds its waypoints from: the
//! portals the travel rules keep, the recall entries cast where the player
//! stands, and the waypoint order (portals, recalls, towns, then the ends).

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "catalogue/Catalogue.h"
#include "search/Search.h"

namespace wayfind {

//! The loaded portals the travel rules keep, in catalogue order; each one
//! they leave out adds one to `leftOut`.
std::vector<LocIdx> UsablePortals(const CCatalogue& catalogue, const TravelRules& rules, std::size_t& leftOut);

//! Appends the recall entries the request asks for, cast at `source`:
//! "Lifestone Recall" before "Portal Recall". Each entry goes behind
//! `temp` (its index counts from the loaded records on) and its index
//! behind `portals`. A recall with nothing tied is skipped; a "Portal
//! Recall" whose tied portal the rules leave out gets no entry and adds one
//! to `leftOut`.
void AddRecalls(const CCatalogue& catalogue, const SearchRequest& request, LocIdx source,
                std::vector<CLocation>& temp, std::vector<LocIdx>& portals, std::size_t& leftOut);

//! The waypoint set: the portals (recalls included), the towns when used,
//! then each of `ends` unless already present.
std::vector<LocIdx> WaypointSet(const CCatalogue& catalogue, std::vector<LocIdx> portals, bool useTowns,
                                std::initializer_list<LocIdx> ends);

//! The index a typed place gets, or `choice.m_nPicked`. A typed place
//! without both directions shows `message`, sets `stopped` and gives
//! kNoLocation; one with them is appended to `temp` as `name`. A picked
//! index beyond the loaded records is no place (kNoLocation).
LocIdx PlaceEntry(const CCatalogue& catalogue, const PlaceChoice& choice, std::string_view name,
                  const char* message, ISearchHost& host, std::vector<CLocation>& temp, bool& stopped);

}  // namespace wayfind
