#include "catalogue/Catalogue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/CText.h"
#include "catalogue/Geometry.h"
#include "catalogue/LocationLines.h"
#include "catalogue/NearestFinder.h"

namespace wayfind {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// Why a file that is not a regular one is refused, or empty for a regular file.
std::string NotRegularReason(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(mode)) return "it is a character device, not a regular file";
  if (S_ISBLK(mode)) return "it is a block device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

// Reads the next block, retrying when a signal interrupts; -1 on an error.
ssize_t ReadBlock(int fd, std::string& buffer) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

LocationPoints PointsOf(const CLocation& loc) {
  const MapPoint own = OwnPoint(loc);
  const bool portal = IsPortal(loc);
  return {own, portal ? ParsePoint(loc.m_szExitLat, loc.m_szExitLon) : own, portal, loc.m_bRecallEntry};
}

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

LoadReport CCatalogue::LoadLocations(const std::string& path, const LoadLimits& limits) {
  LoadReport report;
  // Opened without waiting: a FIFO with no writer would block in open.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (file.Get() < 0) {
    const int error = errno;
    // A socket cannot be opened at all; say what it is.
    const bool socket = error == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    report.m_szError = socket ? NotRegularReason(info.st_mode) : std::strerror(error);
    return report;
  }
  if (::fstat(file.Get(), &info) != 0) {
    report.m_szError = std::strerror(errno);
    return report;
  }
  if (report.m_szError = NotRegularReason(info.st_mode); !report.m_szError.empty()) return report;
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
  report.m_bOpened = true;

  const auto stop = [&report](std::string reason) {
    report.m_bReadError = true;
    report.m_szError = std::move(reason);
  };
  std::uint64_t lineNumber = 0;  // lines ended so far, header and empty ones included
  const auto lineTooLong = [&](std::uint64_t number) {
    stop(CFormat("line %llu is longer than %zu bytes", static_cast<unsigned long long>(number),
                 limits.m_nMaxLineBytes));
  };
  LineReader reader(*this);
  const auto onLine = [&](std::string_view line) {
    ++lineNumber;
    if (report.m_bReadError) return;
    if (line.size() > limits.m_nMaxLineBytes) {
      lineTooLong(lineNumber);
      return;
    }
    reader(line);
  };
  LineSplitter splitter;
  std::uint64_t total = 0;
  try {
    std::string buffer(limits.m_nBlockBytes, '\0');
    while (!report.m_bReadError) {
      const ssize_t got = ReadBlock(file.Get(), buffer);
      if (got < 0) {
        stop(std::strerror(errno));
        break;
      }
      if (got == 0) {
        if (total < static_cast<std::uint64_t>(info.st_size))
          stop(CFormat("the file became shorter while it was read (%llu of %llu bytes)",
                       static_cast<unsigned long long>(total), static_cast<unsigned long long>(info.st_size)));
        break;
      }
      // Lines that end within the first m_nMaxFileBytes bytes are used.
      const std::uint64_t usable = std::min<std::uint64_t>(static_cast<std::uint64_t>(got), limits.m_nMaxFileBytes - total);
      total += usable;
      splitter.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(usable)), onLine);
      if (usable < static_cast<std::uint64_t>(got)) {
        stop(CFormat("the file is longer than %llu bytes", static_cast<unsigned long long>(limits.m_nMaxFileBytes)));
        break;
      }
      // A line without its end yet is bounded too (a device of zeros has none).
      if (!report.m_bReadError && splitter.PendingSize() > limits.m_nMaxLineBytes) lineTooLong(lineNumber + 1);
      if (limits.m_onBlock) limits.m_onBlock(total);
    }
    if (!report.m_bReadError) splitter.Finish(onLine);
  } catch (const std::bad_alloc&) {
    stop("there was not enough memory to read it");
  }
  ReleaseSpareCapacity();
  return report;
}

std::string StoppedEarlyMessage(const std::string& path, const LoadReport& report) {
  return "Reading " + path + " stopped early (" + report.m_szError +
         "); only the locations read before that are used.";
}

void CCatalogue::LoadLocationsFromBytes(std::string_view bytes) {
  LineSplitter splitter;
  LineReader reader(*this);
  splitter.Feed(bytes, reader);
  splitter.Finish(reader);
  ReleaseSpareCapacity();
}

void CCatalogue::ReleaseSpareCapacity() {
  // The record list grew by doubling: up to half of it is spare, which on a
  // file of millions of rows is gigabytes held for the whole run. (A request
  // that cannot be met keeps the list as it is.)
  m_aLocations.shrink_to_fit();
}

void CCatalogue::DeriveLocations() {
  // The points, parsed in one pass over the loaded records; the exits
  // filled in below update theirs.
  m_aPoints.clear();
  m_aPoints.reserve(m_aLocations.size());
  for (const CLocation& loc : m_aLocations) m_aPoints.push_back(PointsOf(loc));
  std::vector<NearestFinder::Item> towns;
  towns.reserve(m_aTownIdx.size());
  for (std::size_t pos = 0; pos < m_aTownIdx.size(); ++pos) {
    towns.push_back({m_aPoints[m_aTownIdx[pos]].m_own, static_cast<std::uint32_t>(pos)});
  }
  const NearestFinder townFinder(std::move(towns));

  // Pass 1: nearest town, meeting-hall heritage, lifestones.
  for (std::size_t i = 0; i < m_aLocations.size(); ++i) {
    CLocation& loc = m_aLocations[i];
    double best = kNoTownDistance;
    const std::uint32_t pos = townFinder.Find(m_aPoints[i].m_own, kNoTownDistance, best);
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
      const LocIdx from = found != firstTownByName.end() ? found->second : p;
      const std::string lat = m_aLocations[from].m_szLat, lon = m_aLocations[from].m_szLon;
      portal.m_szExitLat = lat;
      portal.m_szExitLon = lon;
      // The same texts, so the same point.
      m_aPoints[p].m_departure = m_aPoints[from].m_own;
    }
    double best = kNoTownDistance;
    const std::uint32_t pos = townFinder.Find(m_aPoints[p].m_departure, kNoTownDistance, best);
    if (pos != NearestFinder::kNone) portal.m_szExitNearestTown = m_aLocations[m_aTownIdx[pos]].m_szName;
  }
}

}  // namespace wayfind
