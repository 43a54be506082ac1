#pragma once
//! Routes in found order, stored compactly: the list every search stores
//! its routes in and every result reads them from.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "catalogue/CLocation.h"

namespace wayfind {

//! Memory of at least kLargeBytes for a large array, mapped on its own
//! (sizes of 2 MiB and more backed by large pages where the system has
//! them), and its release: it never stays with the allocator, whose
//! arenas would grow, and the kernel maps it in 2 MiB pages rather than
//! 4 KiB ones. Defined in search/LargeArrays.cpp.
//! Throws std::bad_alloc when there is none.
inline constexpr std::size_t kLargeBytes = std::size_t{1} << 17;
void* MapLarge(std::size_t bytes);
void UnmapLarge(void* data, std::size_t bytes) noexcept;
//! Freed large arrays stay mapped for the next of their size (mapping
//! and unmapping hold up the page faults of every thread), up to a
//! quarter of physical memory; this gives them back to the system.
void ReleaseLargePool() noexcept;

//! An allocator that leaves the elements it makes room for uninitialised:
//! route arrays are written before they are read, and zeroing millions of
//! elements first would be wasted. Large arrays are mapped on their own.
template <class T>
struct NoInit : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = NoInit<U>;
  };
  NoInit() = default;
  template <class U>
  NoInit(const NoInit<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n * sizeof(T) >= kLargeBytes) return static_cast<T*>(MapLarge(n * sizeof(T)));
    return std::allocator<T>::allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) >= kLargeBytes) {
      UnmapLarge(p, n * sizeof(T));
    } else {
      std::allocator<T>::deallocate(p, n);
    }
  }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

//! Routes in the order they were added, stored compactly: a route is kept
//! as the number of leading stops it shares with the route before it and
//! the stops after those, and every 16th route whole, so that reading one
//! route decodes at most 16 records. Routes found one after the other by a
//! depth-first search share most of their stops, so a route takes a few
//! words however many stops it has.
class CRouteList {
 public:
  std::size_t size() const { return m_aDistance.size(); }
  bool empty() const { return m_aDistance.empty(); }
  double Distance(std::size_t route) const { return m_aDistance[route]; }
  std::vector<LocIdx> Stops(std::size_t route) const;
  //! Adds a route, sharing what it can with the last one.
  void Add(double distance, std::span<const LocIdx> stops);
  //! Adds a route whose first `shared` stops are those of the last route
  //! added (the caller knows it; it is not checked); returns the words
  //! it took.
  std::size_t AddAfter(double distance, std::span<const LocIdx> stops, std::size_t shared) {
    const std::size_t route = m_aDistance.size();
    if (route % kCheckpointEvery == 0) {
      m_aCheckpoint.push_back(m_aWords.size());
      shared = 0;
    }
    const std::size_t count = stops.size() - shared;
    const bool brief = shared < kShortField && count < kShortField;
    const std::size_t header = brief ? 1 : 3;
    const std::size_t at = m_aWords.size();
    m_aWords.resize(at + header + count);
    LocIdx* out = m_aWords.data() + at;
    if (brief) {
      out[0] = static_cast<LocIdx>(shared << 16 | count);
    } else {
      out[0] = kLongHeader;
      out[1] = static_cast<LocIdx>(shared);
      out[2] = static_cast<LocIdx>(count);
    }
    CopyStops(stops.data() + shared, count, out + header);
    m_aDistance.push_back(distance);
    // The list's key range and route 1 are known without a pass over it.
    const std::uint64_t key = SortKey(distance);
    if (key < m_nMinKey) {
      m_nMinKey = key;
      m_nShortest = route;
    }
    m_nMaxKey = std::max(m_nMaxKey, key);
    return header + count;
  }
  //! Sort key of a distance: unsigned order equals numeric order, both
  //! zeros are the same, NaN is the last.
  static std::uint64_t SortKey(double d) {
    if (d != d) return UINT64_MAX;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(d == 0.0 ? 0.0 : d);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
  }
  //! Leading stops two routes share.
  static std::size_t SharedStops(std::span<const LocIdx> a, std::span<const LocIdx> b);
  //! Calls `visit(route, stops)` for every route in order.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    std::vector<LocIdx> path;
    std::size_t at = 0;
    for (std::size_t route = 0; route < size(); ++route) {
      at = Decode(at, path);
      visit(route, std::span<const LocIdx>(path));
    }
  }
  //! Calls `visit(route, stops)` with the number of stops of every route
  //! in order, reading only the records' headers.
  template <class Visit>
  void ForEachLength(Visit&& visit) const {
    std::size_t at = 0, length = 0;
    for (std::size_t route = 0; route < size(); ++route) {
      std::size_t shared = m_aWords[at] >> 16, count = m_aWords[at] & kShortField;
      if (m_aWords[at] == kLongHeader) {
        shared = m_aWords[at + 1];
        count = m_aWords[at + 2];
        at += 2;
      }
      at += 1 + count;
      length = shared + count;
      visit(route, length);
    }
  }
  //! Words a route of `stops` stops takes at most beyond its distance.
  static constexpr std::size_t MaxWords(std::size_t stops) { return stops + 3; }

  static constexpr std::size_t kCheckpointEvery = 16;
  using Distances = std::vector<double, NoInit<double>>;
  using Checkpoints = std::vector<std::uint64_t, NoInit<std::uint64_t>>;
  using Words = std::vector<LocIdx, NoInit<LocIdx>>;
  Distances m_aDistance;
  Checkpoints m_aCheckpoint;  //!< where the records of routes 0, 16, 32... begin
  Words m_aWords;             //!< the records, one after the other
  // The smallest and largest sort key of the routes, and the first route
  // with the smallest.
  std::uint64_t m_nMinKey = UINT64_MAX;
  std::uint64_t m_nMaxKey = 0;
  std::size_t m_nShortest = 0;

 private:
  // A header is one word (shared stops above, new stops below) unless a
  // count does not fit in half a word; then it is this word and the two counts.
  static constexpr std::size_t kShortField = 0xFFFF;
  static constexpr LocIdx kLongHeader = 0xFFFFFFFF;
  //! Routes are short: four at a time and the rest one by one beats a
  //! library copy call.
  static void CopyStops(const LocIdx* from, std::size_t count, LocIdx* to) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      const LocIdx a = from[i], b = from[i + 1], c = from[i + 2], d = from[i + 3];
      to[i] = a;
      to[i + 1] = b;
      to[i + 2] = c;
      to[i + 3] = d;
    }
    for (; i < count; ++i) to[i] = from[i];
  }
  //! Applies the record at `at` to `path`; returns where the next begins.
  std::size_t Decode(std::size_t at, std::vector<LocIdx>& path) const;
};

}  // namespace wayfind
