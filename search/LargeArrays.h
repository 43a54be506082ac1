#pragma once
//! Room for the large arrays of a route store: a spare from a dropped
//! result when one is kept, else fresh memory backed by large pages.

#include <algorithm>
#include <cstddef>

#include "search/Spares.h"

namespace wayfind::engine {

//! Asks the system to back a large array with large pages: the route
//! arrays are written and read all over, and small pages would spend
//! much of that time on address translation and page faults.
void AdviseLargePages(const void* data, std::size_t bytes);

//! Makes `array` (empty) hold `capacity` elements without growing: in a
//! spare when one is kept, else in fresh memory on large pages.
template <class Vector>
void ReserveLarge(Vector& array, std::size_t capacity) {
  if (Spares<Vector>::Take(array, capacity)) return;
  array.reserve(capacity);
  AdviseLargePages(array.data(), array.capacity() * sizeof(array[0]));
}

//! Makes room for `more` elements, doubling the capacity; a large array
//! moves into a spare when one is kept.
template <class Vector>
void GrowFor(Vector& array, std::size_t more) {
  if (array.size() + more <= array.capacity()) return;
  const std::size_t want = std::max({array.capacity() * 2, array.size() + more, std::size_t{32}});
  if (Vector grown; want * sizeof(array[0]) >= Spares<Vector>::kFromBytes && Spares<Vector>::Take(grown, want)) {
    grown.assign(array.begin(), array.end());
    array.swap(grown);
    return;
  }
  array.reserve(want);
  AdviseLargePages(array.data(), array.capacity() * sizeof(array[0]));
}

}  // namespace wayfind::engine
