#include "search/RouteList.h"

#include <algorithm>
#include <new>

namespace wayfind {
namespace {

// Makes the first `count` elements of `from` the elements of `own`: in an
// array of their size when `own` is small (the allocator takes back the
// rest), else in the room `own` has, what it no longer uses given back to
// the system. False, and `own` as it was, when they need more room than
// `own` has and there is none.
template <class Vector>
bool Adopt(Vector& own, const Vector& from, std::size_t count) {
  constexpr std::size_t kBytes = sizeof(typename Vector::value_type);
  const auto begin = from.begin(), end = from.begin() + static_cast<std::ptrdiff_t>(count);
  if (own.capacity() * kBytes < kLargeBytes || count > own.capacity()) {
    try {
      Vector exact;
      exact.reserve(count);
      exact.assign(begin, end);
      own.swap(exact);
      return true;
    } catch (const std::bad_alloc&) {
      if (count > own.capacity()) return false;
    }
  }
  own.resize(count);
  std::copy(begin, end, own.begin());
  if (own.capacity() * kBytes >= kLargeBytes) ReleaseUnused(own.data(), count * kBytes, own.capacity() * kBytes);
  return true;
}

}  // namespace

bool CRouteList::Replace(Scratch& scratch, std::size_t routes, std::size_t words, const Span& span) {
  // The records first: the one array that may need more room than it had.
  if (!Adopt(m_aWords, scratch.m_aWords, words)) return false;
  // Fewer routes than there were, and as few checkpoints: these fit.
  Adopt(m_aDistance, scratch.m_aDistance, routes);
  Adopt(m_aCheckpoint, scratch.m_aCheckpoint, (routes + kCheckpointEvery - 1) / kCheckpointEvery);
  SetSpan(span);
  return true;
}

void CRouteList::Add(double distance, std::span<const Code> stops) {
  if (empty() || size() % kCheckpointEvery == 0) {
    AddAfter(distance, stops, 0);
    return;
  }
  std::vector<Code> last;
  std::size_t at = m_aCheckpoint[(size() - 1) / kCheckpointEvery];
  for (std::size_t r = (size() - 1) / kCheckpointEvery * kCheckpointEvery; r < size(); ++r) at = Decode(at, last);
  AddAfter(distance, stops, SharedStops(last, stops));
}

std::size_t CRouteList::SharedStops(std::span<const Code> a, std::span<const Code> b) {
  const std::size_t most = std::min(a.size(), b.size());
  std::size_t shared = 0;
  while (shared < most && a[shared] == b[shared]) ++shared;
  return shared;
}

std::size_t CRouteList::Decode(std::size_t at, std::vector<Code>& path) const {
  const Header h = ReadHeader(at);
  at += h.m_nWords;
  path.resize(h.m_nShared);
  const Word* w = m_aWords.data() + at;
  if (m_coding.Narrow()) {
    path.insert(path.end(), w, w + h.m_nCount);
    at += h.m_nCount;
  } else {
    for (std::size_t i = 0; i < h.m_nCount; ++i) path.push_back(GetWide(w + 2 * i));
    at += 2 * h.m_nCount;
  }
  if (m_coding.Implied() != 0) path.push_back(m_coding.Last());
  return at;
}

std::vector<LocIdx> CRouteList::Stops(std::size_t route) const {
  std::vector<Code> path;
  std::size_t at = m_aCheckpoint[route / kCheckpointEvery];
  for (std::size_t r = route - route % kCheckpointEvery; r <= route; ++r) at = Decode(at, path);
  for (Code& stop : path) stop = m_coding.Catalogue(stop);
  return path;
}

}  // namespace wayfind
