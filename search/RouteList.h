#pragma once
//! Routes in found order, stored compactly: the list every search stores
//! its routes in and every result reads them from.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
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
    const bool brief = shared < kShortField && count < kShortField;
    const std::size_t header = brief ? 1 : kLongHeaderWords;
    const bool narrow = m_coding.Narrow();
    const std::size_t words = header + (narrow ? count : 2 * count);
    const std::size_t at = m_aWords.size();
    m_aWords.resize(at + words);
    Word* out = m_aWords.data() + at;
    if (brief) {
      out[0] = static_cast<Word>(shared << 8 | count);
    } else {
      out[0] = kLongHeader;
      PutWide(out + 1, static_cast<Code>(shared));
      PutWide(out + 3, static_cast<Code>(count));
    }
    if (narrow) {
      CopyNarrow(stops.data() + shared, count, out + header);
    } else {
      for (std::size_t i = 0; i < count; ++i) PutWide(out + header + 2 * i, stops[shared + i]);
    }
    m_aDistance.push_back(distance);
    // The list's key range and route 1 are known without a pass over it.
    const std::uint64_t key = SortKey(distance);
    if (key < m_nMinKey) {
      m_nMinKey = key;
      m_nShortest = route;
    }
    m_nMaxKey = std::max(m_nMaxKey, key);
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
  //! Calls `visit(route, stops, shared)` for every route in order, with
  //! at most the leading stops it shares with the route before (all of
  //! them but where a record's header leaves some out); `shared` is 0 for
  //! the first. Compared afresh only for the routes stored whole.
  template <class Visit>
  void ForEachShared(Visit&& visit) const {
    std::vector<Code> path, whole;
    std::size_t at = 0;
    for (std::size_t route = 0; route < size(); ++route) {
      std::size_t shared = ReadHeader(at).m_nShared;
      if (route % kCheckpointEvery == 0 && route != 0) {
        whole.swap(path);
        at = Decode(at, path);
        shared = SharedStops(whole, path);
      } else {
        at = Decode(at, path);
      }
      visit(route, std::span<const Code>(path), shared);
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

}  // namespace wayfind
