#pragma once
//! Room for the large arrays of a route store: a spare from a dropped
//! result when one is kept, else memory of the large-array pool (see
//! MapLarge in search/RouteList.h).

#include <algorithm>
#include <cstddef>

#include "search/Spares.h"

namespace wayfind::engine {

//! While one lives, the large arrays its thread frees leave the process at
//! once instead of staying for the next of their size: a trim frees far
//! more than it takes, and what it frees is not taken again soon.
class UnpooledFrees {
 public:
  UnpooledFrees();
  ~UnpooledFrees();
  UnpooledFrees(const UnpooledFrees&) = delete;
  UnpooledFrees& operator=(const UnpooledFrees&) = delete;

 private:
  const bool m_bBefore;
};

//! Makes `array` (empty) hold `capacity` elements without growing: a
//! large one in a spare when one is kept, else in pooled or fresh memory.
template <class Vector>
void ReserveLarge(Vector& array, std::size_t capacity) {
  if (capacity * sizeof(array[0]) >= Spares<Vector>::kFromBytes && Spares<Vector>::Take(array, capacity)) return;
  array.reserve(capacity);
}

}  // namespace wayfind::engine
