#include "search/RouteList.h"

#include <algorithm>

namespace wayfind {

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
