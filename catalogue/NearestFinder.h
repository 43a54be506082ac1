#pragma once
//! Exact nearest-point queries over a fixed set of points.
//!
//! The answer is the point with the smallest `PointDistance` to the query,
//! among equal distances the one with the lowest order key, and only a
//! distance strictly below `limit` counts: exactly what a linear scan with
//! a strict "less than" over the points in key order gives. A uniform grid
//! only decides which points need to be measured.

#include <cstdint>
#include <vector>

#include "Geometry.h"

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
  std::vector<Item> m_aItems;           // sorted by cell, then key
  std::vector<std::uint32_t> m_aCellStart;  // per cell, first item; one extra at the end
  int CellIndex(double value, double origin, int count) const;

  double m_dfX0 = 0, m_dfY0 = 0, m_dfCell = 1, m_dfMargin = 0;
  int m_nCols = 0, m_nRows = 0;
};

}  // namespace wayfind
