#pragma once
//! Points that leave one by one, and the exact question a forward
//! shortest-path search asks of the points still in: which one gives the
//! least value D + (d + P), d being `PointDistance` from a query point,
//! among equal values the lowest key.
//!
//! The value is the double a plain scan computes, so answers agree with one
//! to the bit, ties included. A 2-d tree with a count of the points still
//! in per subtree only decides which points need to be measured: a box's
//! distance is computed by the same formula from its gaps, and rounding is
//! monotone, so no point inside a box measures less than the box.

#include <cstdint>
#include <limits>
#include <vector>

#include "catalogue/Geometry.h"

namespace wayfind::engine {

class LivePoints {
 public:
  struct Item {
    MapPoint point;
    std::uint32_t key;  //!< unique; tie order and the value returned
  };
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  struct Best {
    double value = std::numeric_limits<double>::infinity();
    std::uint32_t key = kNone;  //!< kNone: no finite value
  };

  //! Points with a non-finite coordinate give no finite value and are left out.
  explicit LivePoints(std::vector<Item> items);

  //! The least finite D + (d + P) over the points still in, `skip` excepted.
  Best Least(MapPoint query, double base, double penalty, std::uint32_t skip = kNone) const;
  //! Takes the point of `key` out (no effect when it is not in).
  void Remove(std::uint32_t key);
  std::size_t Count() const { return m_aNodes.empty() ? 0 : m_aNodes[0].alive; }

 private:
  struct Node {
    double minLat, maxLat, minLon, maxLon;
    std::uint32_t lo, hi;  //!< items of a leaf
    std::int32_t left = -1, right = -1, parent = -1;
    std::uint32_t alive = 0;
  };
  struct Query;
  std::int32_t Build(std::uint32_t lo, std::uint32_t hi, std::int32_t parent);
  void Visit(Query& query, std::int32_t node) const;

  std::vector<Item> m_aItems;
  std::vector<bool> m_abIn;
  std::vector<std::int32_t> m_aLeafOf;  //!< per item
  std::vector<std::uint32_t> m_aItemOf;  //!< per key, kNone when absent
  std::vector<Node> m_aNodes;
};

}  // namespace wayfind::engine
