#pragma once
//! Exact nearest-point queries over a fixed set of points.
//!
//! The answer is the point with the smallest `PointDistance` to the query,
//! among equal distances the one with the lowest order key, and only a
//! distance strictly below `limit` counts: exactly what a linear scan with
//! a strict "less than" over the points in key order gives. A balanced 2-d
//! tree only decides which points need to be measured; it stays balanced
//! whatever the points are, so far outliers or piles of duplicates cannot
//! make every query measure every point.

#include <cstdint>
#include <vector>

#include "catalogue/Geometry.h"

namespace wayfind {

class NearestFinder {
 public:
  struct Item {
    MapPoint point;
    std::uint32_t key;  //!< tie order and the value returned
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  explicit NearestFinder(std::vector<Item> items);

  //! Key of the nearest item (kNone when no distance is below `limit`);
  //! `distance` receives the best distance, or `limit` when there is none.
  std::uint32_t Find(MapPoint query, double limit, double& distance) const;
  //! The same, skipping the item whose key is `skip`.
  std::uint32_t FindExcept(MapPoint query, double limit, std::uint32_t skip,
                           double& distance) const;

 private:
  struct Search;
  void Build(std::size_t lo, std::size_t hi);
  void Visit(Search& search, std::size_t lo, std::size_t hi) const;

  // The tree is implicit: a range [lo, hi) of more than a few items has
  // its splitting item at (lo + hi) / 2, the smaller side before it and the
  // larger after it.
  std::vector<Item> m_aItems;
  std::vector<bool> m_abSplitsLat;  // per splitting item: its axis
};

}  // namespace wayfind
