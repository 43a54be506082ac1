#pragma once
//! Directions as numbers that grow around the circle, and buckets of them,
//! for finding the points seen from a centre within a small angle of a
//! direction without measuring angles.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace wayfind::engine {

//! A number for the direction of (dx, dy) that grows around the circle,
//! from -2 (towards negative x, from below) to 2 (the same, from above): in
//! each quadrant a function of the angle whose slope is 1 / (|cos| +
//! |sin|)^2, at most 1, so two directions an angle d apart are at most d
//! apart here (around the circle, whose length here is 4). (0, 0), and a
//! difference that is no number, give 0.
inline double PseudoAngle(double dx, double dy) {
  const double sum = std::fabs(dx) + std::fabs(dy);
  if (!(sum > 0.0)) return 0.0;
  const double r = dy / sum;
  if (dx >= 0.0) return r;
  return dy >= 0.0 ? 2.0 - r : -2.0 - r;
}

//! The bucket of `direction` when [-2, 2] is cut into `buckets` (at least
//! one) equal stretches; it only grows with the direction.
inline std::uint32_t DirectionBucket(double direction, std::uint32_t buckets) {
  const double place = (direction + 2.0) * (buckets / 4.0);
  if (!(place > 0.0)) return 0;
  if (place >= buckets - 1) return buckets - 1;
  return static_cast<std::uint32_t>(place);
}

//! Calls `span(first, last)` for the one or two runs of buckets (first to
//! last, both in) that hold every direction within `half` of `centre`
//! around the circle; `half` below 1, so the two never share a bucket
//! when there are 4 buckets or more.
template <typename Span>
void ForEachBucketSpan(double centre, double half, std::uint32_t buckets, Span&& span) {
  const std::uint32_t low = DirectionBucket(centre - half, buckets);
  const std::uint32_t high = DirectionBucket(centre + half, buckets);
  span(low, high);
  if (centre - half < -2.0) {
    const std::uint32_t from = std::max(DirectionBucket(centre - half + 4.0, buckets), high + 1);
    if (from < buckets) span(from, buckets - 1);
  }
  if (centre + half > 2.0) {
    const std::uint32_t to = DirectionBucket(centre + half - 4.0, buckets);
    if (low > 0) span(0, std::min(to, low - 1));
  }
}

}  // namespace wayfind::engine
