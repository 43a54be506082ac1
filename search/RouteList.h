#pragma once
//! Routes in found order, stored compactly: the list every search stores
//! its routes in and every result reads them from.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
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
//! Gives the pages of a large array from `used` bytes to `capacity` back
//! to the system; they read as zeros when next touched.
void ReleaseUnused(void* data, std::size_t used, std::size_t capacity) noexcept;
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

//! How a route list writes its stops. With a table (the search's
//! waypoints), a stop is its position in the table: one 16-bit word when
//! the table has fewer than 65,536 entries, else two; and every route ends
//! at one position (the destination), which is not written. Without a
//! table, a stop is its catalogue index, in two words, and every stop is
//! written.
class StopCoding {
 public:
  //! Catalogue indexes, two words each.
  StopCoding() = default;
  //! Positions in `table`, every route ending at position `last`; two
  //! words each when the table is too large for one, or when `wide` asks
  //! for it whatever the size.
  StopCoding(std::vector<LocIdx> table, std::uint32_t last, bool wide = false)
      : m_pTable(std::make_shared<const std::vector<LocIdx>>(std::move(table))),
        m_nLast(last),
        m_nImplied(1),
        m_bNarrow(!wide && m_pTable->size() < kNarrowBelow) {}
  //! Tables with fewer entries than this write a stop in one word.
  static constexpr std::size_t kNarrowBelow = std::size_t{1} << 16;

  bool Narrow() const { return m_bNarrow; }
  //! Stops at the end of every route that are not written: 0 or 1.
  std::size_t Implied() const { return m_nImplied; }
  //! The stop every route ends at, when there is one.
  std::uint32_t Last() const { return m_nLast; }
  //! The catalogue index of a stop as written.
  LocIdx Catalogue(std::uint32_t code) const { return m_pTable ? (*m_pTable)[code] : code; }

 private:
  std::shared_ptr<const std::vector<LocIdx>> m_pTable;
  std::uint32_t m_nLast = 0;
  std::size_t m_nImplied = 0;
  bool m_bNarrow = false;
};

//! Routes in the order they were added, stored compactly: a route is kept
//! as the number of leading stops it shares with the route before it and
//! the stops after those, and every 16th route whole, so that reading one
//! route decodes at most 16 records. Routes found one after the other by a
//! depth-first search share most of their stops, so a route takes a few
//! 16-bit words however many stops it has.
//!
//! Stops go in and out of the list as its coding writes them (`Code`: a
//! position in its table, or a catalogue index), the last one too (the
//! coding may leave it out of the records); `Stops` gives catalogue
//! indexes.
class CRouteList {
 public:
  using Code = std::uint32_t;
  using Word = std::uint16_t;
  static_assert(std::is_same_v<Code, LocIdx>, "a stop without a table is its catalogue index");

  CRouteList() = default;
  explicit CRouteList(StopCoding coding) : m_coding(std::move(coding)) {}
  const StopCoding& Coding() const { return m_coding; }

  std::size_t size() const { return m_aDistance.size(); }
  bool empty() const { return m_aDistance.empty(); }
  double Distance(std::size_t route) const { return m_aDistance[route]; }
  //! The route's stops as catalogue indexes.
  std::vector<LocIdx> Stops(std::size_t route) const;
  //! Adds a route (stops as written), sharing what it can with the last one.
  void Add(double distance, std::span<const Code> stops);
  //! Adds a route whose first `shared` stops are those of the last route
  //! added (the caller knows it; it is not checked), ending at the
  //! coding's last stop when it has one; returns the words it took.
  std::size_t AddAfter(double distance, std::span<const Code> stops, std::size_t shared) {
    const std::size_t route = m_aDistance.size();
    if (route % kCheckpointEvery == 0) {
      m_aCheckpoint.push_back(m_aWords.size());
      shared = 0;
    }
    const std::size_t written = stops.size() - m_coding.Implied();
    shared = std::min(shared, written);
    const std::size_t count = written - shared;
    const std::size_t at = m_aWords.size();
    m_aWords.resize(at + HeaderWords(shared, count) + (m_coding.Narrow() ? count : 2 * count));
    const std::size_t words = WriteRecord(m_aWords.data() + at, stops.data(), shared, count);
    m_aDistance.push_back(distance);
    // The list's key range and route 1 are known without a pass over it.
    Span span{m_nMinKey, m_nMaxKey, m_nShortest};
    span.Add(SortKey(distance), route);
    SetSpan(span);
    return words;
  }
  //! Sort key of a distance: unsigned order equals numeric order, both
  //! zeros are the same, NaN is the last.
  static std::uint64_t SortKey(double d) {
    if (d != d) return UINT64_MAX;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(d == 0.0 ? 0.0 : d);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
  }
  //! Leading stops two routes share.
  static std::size_t SharedStops(std::span<const Code> a, std::span<const Code> b);
  //! Calls `visit(route, stops)` for every route in order, the stops as written.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    std::vector<Code> path;
    std::size_t at = 0;
    for (std::size_t route = 0; route < size(); ++route) {
      at = Decode(at, path);
      visit(route, std::span<const Code>(path));
    }
  }
  //! Calls `visit(route, stops)` with the number of stops of every route
  //! in order, reading only the records' headers.
  template <class Visit>
  void ForEachLength(Visit&& visit) const {
    const std::size_t width = m_coding.Narrow() ? 1 : 2;
    std::size_t at = 0;
    for (std::size_t route = 0; route < size(); ++route) {
      const Header h = ReadHeader(at);
      at += h.m_nWords + h.m_nCount * width;
      visit(route, h.m_nShared + h.m_nCount + m_coding.Implied());
    }
  }
  //! Words a route of `stops` stops takes at most beyond its distance.
  static constexpr std::size_t MaxWords(std::size_t stops) { return kLongHeaderWords + 2 * stops; }

  static constexpr std::size_t kCheckpointEvery = 16;
  using Distances = std::vector<double, NoInit<double>>;
  using Checkpoints = std::vector<std::uint64_t, NoInit<std::uint64_t>>;
  using Words = std::vector<Word, NoInit<Word>>;
  //! Room a rewrite of a list takes before its routes replace the list's
  //! own: kept by the caller for the next list, so that rewriting
  //! thousands of lists allocates little.
  struct Scratch {
    Words m_aWords;
    Distances m_aDistance;
    Checkpoints m_aCheckpoint;
    std::vector<Code> m_aPath;
  };
  //! Keeps the routes for which `keep(route)` holds (asked once for each,
  //! in order), in order, and frees what the others took. False, and the
  //! list as it was, when there is no memory for it.
  template <class Keep>
  bool Retain(Keep&& keep, Scratch& scratch);

  Distances m_aDistance;
  Checkpoints m_aCheckpoint;  //!< where the records of routes 0, 16, 32... begin
  Words m_aWords;             //!< the records, one after the other
  // The smallest and largest sort key of the routes, and the first route
  // with the smallest.
  std::uint64_t m_nMinKey = UINT64_MAX;
  std::uint64_t m_nMaxKey = 0;
  std::size_t m_nShortest = 0;

 private:
  // A header is one word (shared stops in the upper byte, new stops in the
  // lower) unless a count does not fit in a byte; then it is this word and
  // the two counts in two words each.
  static constexpr std::size_t kShortField = 0xFF;
  static constexpr Word kLongHeader = 0xFFFF;
  static constexpr std::size_t kLongHeaderWords = 5;

  struct Header {
    std::size_t m_nShared;
    std::size_t m_nCount;
    std::size_t m_nWords;  //!< the header's own
  };
  static std::size_t HeaderWords(std::size_t shared, std::size_t count) {
    return shared < kShortField && count < kShortField ? 1 : kLongHeaderWords;
  }
  //! Writes the record of a route that shares `shared` stops with the one
  //! before and has `count` more, `stops[shared]` on; returns its words.
  std::size_t WriteRecord(Word* out, const Code* stops, std::size_t shared, std::size_t count) const {
    const std::size_t header = HeaderWords(shared, count);
    if (header == 1) {
      out[0] = static_cast<Word>(shared << 8 | count);
    } else {
      out[0] = kLongHeader;
      PutWide(out + 1, static_cast<Code>(shared));
      PutWide(out + 3, static_cast<Code>(count));
    }
    if (m_coding.Narrow()) {
      CopyNarrow(stops + shared, count, out + header);
      return header + count;
    }
    for (std::size_t i = 0; i < count; ++i) PutWide(out + header + 2 * i, stops[shared + i]);
    return header + 2 * count;
  }
  //! Stop `i` of a record's stops, written `width` words each.
  static Code ReadStop(const Word* stops, std::size_t i, std::size_t width) {
    return width == 1 ? Code{stops[i]} : GetWide(stops + 2 * i);
  }
  //! The key range of a list and its first route with the smallest key.
  struct Span {
    std::uint64_t m_nMin = UINT64_MAX;
    std::uint64_t m_nMax = 0;
    std::size_t m_nShortest = 0;
    void Add(std::uint64_t key, std::size_t route) {
      if (key < m_nMin) {
        m_nMin = key;
        m_nShortest = route;
      }
      m_nMax = std::max(m_nMax, key);
    }
  };
  void SetSpan(const Span& span) {
    m_nMinKey = span.m_nMin;
    m_nMaxKey = span.m_nMax;
    m_nShortest = span.m_nShortest;
  }
  //! Makes the first `routes` routes and `words` words of `scratch` the
  //! list's own; false (and the list as it was) when there is no room.
  bool Replace(Scratch& scratch, std::size_t routes, std::size_t words, const Span& span);
  Header ReadHeader(std::size_t at) const {
    const Word* w = m_aWords.data() + at;
    if (w[0] == kLongHeader) return {GetWide(w + 1), GetWide(w + 3), kLongHeaderWords};
    return {std::size_t{w[0]} >> 8, std::size_t{w[0]} & kShortField, 1};
  }
  static void PutWide(Word* to, Code code) {
    to[0] = static_cast<Word>(code);
    to[1] = static_cast<Word>(code >> 16);
  }
  static Code GetWide(const Word* from) { return Code{from[0]} | Code{from[1]} << 16; }
  //! Routes are short: four at a time and the rest one by one beats a
  //! library copy call.
  static void CopyNarrow(const Code* from, std::size_t count, Word* to) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      const Code a = from[i], b = from[i + 1], c = from[i + 2], d = from[i + 3];
      to[i] = static_cast<Word>(a);
      to[i + 1] = static_cast<Word>(b);
      to[i + 2] = static_cast<Word>(c);
      to[i + 3] = static_cast<Word>(d);
    }
    for (; i < count; ++i) to[i] = static_cast<Word>(from[i]);
  }
  //! Applies the record at `at` to `path`; returns where the next begins.
  std::size_t Decode(std::size_t at, std::vector<Code>& path) const;

  StopCoding m_coding;
};


template <class Keep>
bool CRouteList::Retain(Keep&& keep, Scratch& scratch) {
  const std::size_t n = size();
  const std::size_t width = m_coding.Narrow() ? 1 : 2;
  const std::size_t implied = m_coding.Implied();
  try {
    // Kept routes usually take fewer words than all did; more are made
    // room for as they come.
    scratch.m_aWords.resize(std::max(scratch.m_aWords.size(), m_aWords.size() + 64));
    scratch.m_aDistance.resize(std::max(scratch.m_aDistance.size(), n));
    scratch.m_aCheckpoint.resize(std::max(scratch.m_aCheckpoint.size(), n / kCheckpointEvery + 1));
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::vector<Code>& path = scratch.m_aPath;
  path.clear();
  const Word* in = m_aWords.data();
  Word* out = scratch.m_aWords.data();
  std::size_t room = scratch.m_aWords.size();
  std::size_t at = 0, written = 0, kept = 0;
  // Stops the route shares with the last one kept: the fewest any route
  // since shares with the one before it (routes of one subtree lie
  // together in found order, so exactly that).
  std::size_t shared = 0;
  Span span;
  for (std::size_t route = 0; route < n; ++route) {
    const Header h = ReadHeader(at);
    const Word* stops = in + at + h.m_nWords;
    at += h.m_nWords + h.m_nCount * width;
    std::size_t withBefore = h.m_nShared;
    if (route % kCheckpointEvery == 0) {
      // Stored whole: what it shares with the route before is compared
      // (at most its written stops; fewer than it shares is never wrong).
      withBefore = 0;
      const std::size_t most = std::min(path.size(), h.m_nCount);
      while (withBefore < most && path[withBefore] == ReadStop(stops, withBefore, width)) ++withBefore;
    }
    shared = std::min(shared, withBefore);
    // The path as Decode makes it, the implied last stop included.
    path.resize(h.m_nShared + h.m_nCount + implied);
    for (std::size_t i = 0; i < h.m_nCount; ++i) path[h.m_nShared + i] = ReadStop(stops, i, width);
    if (implied != 0) path.back() = m_coding.Last();
    if (!keep(route)) continue;
    const std::size_t stopsWritten = path.size() - implied;
    if (kept % kCheckpointEvery == 0) {
      scratch.m_aCheckpoint[kept / kCheckpointEvery] = written;
      shared = 0;
    }
    shared = std::min(shared, stopsWritten);
    if (written + kLongHeaderWords + width * (stopsWritten - shared) > room) {
      try {
        scratch.m_aWords.resize(2 * room + kLongHeaderWords + width * stopsWritten);
      } catch (const std::bad_alloc&) {
        return false;
      }
      out = scratch.m_aWords.data();
      room = scratch.m_aWords.size();
    }
    written += WriteRecord(out + written, path.data(), shared, stopsWritten - shared);
    const double distance = m_aDistance[route];
    scratch.m_aDistance[kept] = distance;
    span.Add(SortKey(distance), kept);
    ++kept;
    shared = path.size();
  }
  return Replace(scratch, kept, written, span);
}

}  // namespace wayfind
