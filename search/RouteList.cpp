#include "search/RouteList.h"

#include <algorithm>

namespace wayfind {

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
