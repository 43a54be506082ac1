#include "catalogue/Catalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include <sys/stat.h>

#include "catalogue/Geometry.h"
#include "catalogue/LocationLines.h"
#include "catalogue/NearestFinder.h"

namespace wayfind {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

class CCatalogue::LineReader {
 public:
  explicit LineReader(CCatalogue& owner) : m_owner(owner) {}
  void operator()(std::string_view line) {
    if (!m_bHeaderSeen) {
      m_bHeaderSeen = true;
      return;
    }
    if (line.empty()) return;
    try {
      m_owner.AddLine(line);
    } catch (const std::bad_alloc&) {
      // Out of memory for this record: the line is dropped, reading goes on.
    }
  }

 private:
  CCatalogue& m_owner;
  bool m_bHeaderSeen = false;
};

void CCatalogue::AddLine(std::string_view line) {
  CLocation loc = ParseRecord(line);
  const LocIdx index = static_cast<LocIdx>(m_aLocations.size());
  std::vector<LocIdx>* const list = IsPortal(loc) ? &m_aPortalIdx : IsTown(loc) ? &m_aTownIdx : nullptr;
  m_aLocations.push_back(std::move(loc));
  try {
    if (list != nullptr) list->push_back(index);
  } catch (...) {
    // Either the record and its index entry, or neither.
    m_aLocations.pop_back();
    throw;
  }
  m_nTotal = m_aLocations.size();
}

LoadReport CCatalogue::LoadLocations(const std::string& path) {
  LoadReport report;
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    report.m_szError = std::strerror(errno != 0 ? errno : ENOENT);
    return report;
  }
  // A directory opens for reading here but gives no bytes: it is no file.
  struct stat info {};
  if (fstat(fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode)) {
    report.m_szError = std::strerror(EISDIR);
    return report;
  }
  report.m_bOpened = true;
  LineSplitter splitter;
  LineReader reader(*this);
  std::string buffer(1 << 16, '\0');
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (got > 0) splitter.Feed(std::string_view(buffer.data(), got), reader);
    if (got < buffer.size()) {
      if (std::ferror(file.get())) {
        // A read error ends reading as if the file ended here.
        report.m_bReadError = true;
        report.m_szError = std::strerror(errno != 0 ? errno : EIO);
      }
      break;
    }
  }
  splitter.Finish(reader);
  return report;
}

void CCatalogue::LoadLocationsFromBytes(std::string_view bytes) {
  LineSplitter splitter;
  LineReader reader(*this);
  splitter.Feed(bytes, reader);
  splitter.Finish(reader);
}

void CCatalogue::DeriveLocations() {
  std::vector<NearestFinder::Item> towns;
  towns.reserve(m_aTownIdx.size());
  for (std::size_t pos = 0; pos < m_aTownIdx.size(); ++pos) {
    towns.push_back({OwnPoint(m_aLocations[m_aTownIdx[pos]]), static_cast<std::uint32_t>(pos)});
  }
  const NearestFinder townFinder(std::move(towns));

  // Pass 1: nearest town, meeting-hall heritage, lifestones.
  for (std::size_t i = 0; i < m_aLocations.size(); ++i) {
    CLocation& loc = m_aLocations[i];
    double best = kNoTownDistance;
    const std::uint32_t pos = townFinder.Find(OwnPoint(loc), kNoTownDistance, best);
    const CLocation* bestTown = nullptr;
    if (pos != NearestFinder::kNone) {
      bestTown = &m_aLocations[m_aTownIdx[pos]];
      loc.m_szNearestTown = bestTown->m_szName;
    }
    loc.m_dfNearestTownDist = best;
    if (loc.m_szName == kMeetingHallName) {
      // The type becomes "Hall" first; the letter then comes from the best
      // town as it now stands (which may be this very record).
      loc.m_szType = "Hall";
      if (bestTown != nullptr) {
        if (IsTownA(*bestTown)) {
          loc.m_szType += 'A';
        } else if (IsTownG(*bestTown)) {
          loc.m_szType += 'G';
        } else if (IsTownS(*bestTown)) {
          loc.m_szType += 'S';
        }
      }
    }
    if (IsLifestone(loc)) m_aLifestoneIdx.push_back(static_cast<LocIdx>(i));
  }

  // Pass 2: portal exits and the town nearest to each exit.
  std::unordered_map<std::string_view, LocIdx> firstTownByName;
  for (const LocIdx t : m_aTownIdx) firstTownByName.try_emplace(m_aLocations[t].m_szName, t);
  for (const LocIdx p : m_aPortalIdx) {
    CLocation& portal = m_aLocations[p];
    if (portal.m_szExitLat.empty() || portal.m_szExitLon.empty()) {
      const auto found = firstTownByName.find(portal.m_szType);
      const CLocation& from = found != firstTownByName.end() ? m_aLocations[found->second] : portal;
      const std::string lat = from.m_szLat, lon = from.m_szLon;
      portal.m_szExitLat = lat;
      portal.m_szExitLon = lon;
    }
    double best = kNoTownDistance;
    const std::uint32_t pos =
        townFinder.Find(ParsePoint(portal.m_szExitLat, portal.m_szExitLon), kNoTownDistance, best);
    if (pos != NearestFinder::kNone) portal.m_szExitNearestTown = m_aLocations[m_aTownIdx[pos]].m_szName;
  }
}

}  // namespace wayfind
