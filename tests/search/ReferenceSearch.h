#pragma once
//! The route search written plainly, step by step: recursive enumeration,
//! coordinates parsed from their texts at every leg, the revisit test
//! rescanning the path, factorials recomputed, result order by insertion.
//! Slow by design; the tests and benchmarks hold the real engine to it.

#include <atomic>

#include "search/Search.h"

namespace wayfind::reference {

SearchResult FindRoutes(const CCatalogue& catalogue, const SearchRequest& request, ISearchHost& host,
                        const std::atomic<bool>& cancel);

}  // namespace wayfind::reference
