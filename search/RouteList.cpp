#include "search/RouteList.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace wayfind {

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

std::uintptr_t RoundUp(std::uintptr_t n, std::uintptr_t to) { return (n + to - 1) & ~(to - 1); }

}  // namespace

void* MapLarge(std::size_t bytes) {
  const std::uintptr_t length = RoundUp(bytes, kPage);
  // Room to start on a large page boundary; the rest is given back.
  void* raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = RoundUp(begin, kLargePage);
  if (start > begin) munmap(raw, start - begin);
  const std::uintptr_t tail = begin + length + kLargePage - (start + length);
  if (tail > 0) munmap(reinterpret_cast<void*>(start + length), tail);
  // Only advice: where large pages are not to be had nothing changes.
  if (length >= kLargePage) madvise(reinterpret_cast<void*>(start), length & ~(kLargePage - 1), MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

void UnmapLarge(void* data, std::size_t bytes) noexcept { munmap(data, RoundUp(bytes, kPage)); }

void CRouteList::Add(double distance, std::span<const LocIdx> stops) {
  const bool whole = empty() || size() % kCheckpointEvery == 0;
  AddAfter(distance, stops, whole ? 0 : SharedStops(Stops(size() - 1), stops));
}

std::size_t CRouteList::SharedStops(std::span<const LocIdx> a, std::span<const LocIdx> b) {
  const std::size_t most = std::min(a.size(), b.size());
  std::size_t shared = 0;
  while (shared < most && a[shared] == b[shared]) ++shared;
  return shared;
}

std::size_t CRouteList::Decode(std::size_t at, std::vector<LocIdx>& path) const {
  std::size_t shared = m_aWords[at] >> 16, count = m_aWords[at] & kShortField;
  ++at;
  if (m_aWords[at - 1] == kLongHeader) {
    shared = m_aWords[at];
    count = m_aWords[at + 1];
    at += 2;
  }
  path.resize(shared);
  path.insert(path.end(), m_aWords.begin() + static_cast<std::ptrdiff_t>(at),
              m_aWords.begin() + static_cast<std::ptrdiff_t>(at + count));
  return at + count;
}

std::vector<LocIdx> CRouteList::Stops(std::size_t route) const {
  std::vector<LocIdx> path;
  std::size_t at = m_aCheckpoint[route / kCheckpointEvery];
  for (std::size_t r = route - route % kCheckpointEvery; r <= route; ++r) at = Decode(at, path);
  return path;
}

}  // namespace wayfind
