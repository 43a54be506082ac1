/*
 * Reports, by line number, where a locations file is not read as its text suggests. CheckLocations
 * finds where the load limits stop reading, has CheckRead examine the bytes before that point and
 * adds the stop as the last finding. CheckRead goes through the bytes twice: once by line, for
 * line numbers and raw fields, and once through a CCatalogue, so that coordinates, portals and
 * labels are judged on loaded records. The vector recordLine joins the two passes by giving each
 * record index its line. ReadFileBytes stands apart and fetches the bytes of a regular file.
 */
#include "catalogue/FileCheck.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "catalogue/CText.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Geometry.h"
#include "catalogue/Labels.h"
#include "catalogue/LevelLimit.h"
#include "catalogue/LocationLines.h"

namespace wayfind {
namespace {

constexpr std::size_t kQuotedBytes = 60;

// A file text inside single quotes: control bytes as \xHH, long texts cut.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  // The cut counts source bytes, so a control byte that prints as four characters still counts as
  // one.
  const std::size_t shown = std::min(text.size(), kQuotedBytes);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) {
      out += CFormat("\\x%02X", byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
  if (shown < text.size()) out += "...";
  return out + "'";
}

// Unlike isspace, this depends on no locale and accepts negative char values.
bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading blanks (skipped by the number conversion), an unsigned decimal
// number, and one direction letter of the axis in either case.
bool IsCompleteCoord(std::string_view text, Axis axis) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // Exactly one character must remain after the number. "12.5N" stops at index 4 of 5 and goes on
  // to the letter test; "12.5" has nothing left and "12.5 N" has two characters left, so both
  // fail. "-5N" fails because the sign stops the scan before a digit.
  if (digits == 0 || i + 1 != text.size()) return false;
  const char letter = AsciiLower(text[i]);
  return axis == Axis::NorthSouth ? letter == 'n' || letter == 's' : letter == 'e' || letter == 'w';
}

// The value as a coordinate text: the fewest decimals (one to six) that
// give back the value, and the letter of its sign.
std::string CoordText(double value, Axis axis) {
  const double magnitude = std::fabs(value);
  std::string number;
  for (int decimals = 1; decimals <= 6; ++decimals) {
    number = CFormat("%.*f", decimals, magnitude);
    // 12.25 prints as "12.2" first, which does not read back equal, then as "12.25", which does.
    // When no round gives the value back, the text with six decimals stays.
    if (CAtof(number) == magnitude) break;
  }
  // Zero, negative zero included, gets N or E.
  const char letter = axis == Axis::NorthSouth ? (value < 0 ? 'S' : 'N') : (value < 0 ? 'W' : 'E');
  return number + letter;
}

// Appends findings to a result it only refers to, so that result must outlive it. Findings are
// kept in the order of the calls; CheckRead sorts them at the end.
class Checker {
 public:
  explicit Checker(CFileCheck& result) : m_result(result) {}

  void Add(std::size_t line, std::string reason) { m_result.m_aFindings.push_back({line, std::move(reason)}); }

  // Gives at most one finding per coordinate. The finite test comes first because a NaN would slip
  // through the limit comparison, and it also keeps such values out of CoordText. Exactly 90 or
  // 180 is still on the map. The empty test precedes IsCompleteCoord, which would refuse an empty
  // text too, so that it gets its own wording.
  void CheckCoord(std::size_t line, std::string_view what, std::string_view text, Axis axis) {
    const double value = ParseCoord(text, axis);
    const std::string name(what);
    const double limit = axis == Axis::NorthSouth ? 90.0 : 180.0;
    if (!std::isfinite(value)) {
      Add(line, name + " " + Quoted(text) + " is not a finite number");
    } else if (std::fabs(value) > limit) {
      Add(line, name + " " + Quoted(text) + " is beyond the map (more than " + CFormat("%.0f", limit) + ")");
    } else if (text.empty()) {
      Add(line, name + " is empty, read as " + CoordText(value, axis));
    } else if (!IsCompleteCoord(text, axis)) {
      Add(line, name + " " + Quoted(text) + " read as " + CoordText(value, axis));
    }
  }

 private:
  CFileCheck& m_result;
};

// Indexed by field position, so the order must be that of the fields in a line.
constexpr const char* kColumnNames[kFieldCount] = {"name",          "type",           "latitude",
                                                   "longitude",     "exit latitude",  "exit longitude",
                                                   "restrictions", "description"};

// A quoted text with a comma inside is split there: a field that opens a
// quote it does not close, with a later field that closes one.
void CheckQuotes(Checker& checker, std::size_t line, const RawFields& fields) {
  for (std::size_t i = 0; i + 1 < fields.m_nCount; ++i) {
    const std::string_view field = fields.m_aField[i];
    // A lone quote is both first and last character; the size test makes it count as opening only.
    if (field.empty() || field.front() != '"' || (field.size() > 1 && field.back() == '"')) continue;
    for (std::size_t j = i + 1; j < fields.m_nCount; ++j) {
      const std::string_view later = fields.m_aField[j];
      if (!later.empty() && later.back() == '"') {
        checker.Add(line, std::string("the ") + kColumnNames[i] + " " + Quoted(field) +
                              " ends at a comma inside quotes: the columns after it move right");
        // One finding per line is enough, since the first split already shifts the later columns.
        // For `"Inn, Old",Town` field 0 is `"Inn` and field 1 is ` Old"`, so the name is reported.
        return;
      }
    }
  }
}

// Tells a data line from a real header: a column title such as "latitude" has no digits and fails
// IsCompleteCoord. Quotes come off the coordinates first, as they do when a record is loaded.
bool LooksLikeLocation(std::string_view line) {
  const RawFields fields = SplitFields(line);
  return fields.m_nCount >= 4 && !fields.m_aField[0].empty() &&
         IsCompleteCoord(Unquote(fields.m_aField[2]), Axis::NorthSouth) &&
         IsCompleteCoord(Unquote(fields.m_aField[3]), Axis::EastWest);
}

// The type field of a portal holds the name of its destination. The tests for empty exits need the
// texts as read from the file, so this has to run before DeriveLocations fills exits in. Both
// lookup tables hold views into the catalogue's strings, whose records must stay in place and
// unchanged meanwhile.
void CheckPortal(Checker& checker, std::size_t line, const CLocation& portal, const CCatalogue& catalogue,
                 const std::unordered_map<std::string_view, LocIdx>& firstTownByName,
                 const std::unordered_set<std::string_view>& names) {
  if (!portal.m_szExitLat.empty()) checker.CheckCoord(line, "exit latitude", portal.m_szExitLat, Axis::NorthSouth);
  if (!portal.m_szExitLon.empty()) checker.CheckCoord(line, "exit longitude", portal.m_szExitLon, Axis::EastWest);
  const bool latGiven = !portal.m_szExitLat.empty(), lonGiven = !portal.m_szExitLon.empty();
  if (!latGiven || !lonGiven) {
    const auto town = firstTownByName.find(portal.m_szType);
    const std::string exit = !latGiven && !lonGiven ? std::string("the exit is empty")
                             : latGiven             ? std::string("the exit has only its latitude")
                                                    : std::string("the exit has only its longitude");
    if (town == firstTownByName.end()) {
      // Covers a wholly empty exit as well as a half-given one. With a matching town, a wholly
      // empty exit is the ordinary case and gets no finding.
      checker.Add(line, exit + " and no town is named " + Quoted(portal.m_szType) + ": the exit is the entrance");
    } else if (latGiven || lonGiven) {
      const CLocation& from = catalogue.m_aLocations[town->second];
      checker.Add(line, exit + ": both exit coordinates are taken from the town " + Quoted(from.m_szName) +
                            " (" + from.m_szLat + "," + from.m_szLon + ")");
    }
  }
  // Looks among all names, not just towns, and also when the exit is complete. A portal with an
  // empty exit and an unknown destination thus gets two findings.
  if (names.count(portal.m_szType) == 0) {
    checker.Add(line, "the destination " + Quoted(portal.m_szType) + " names no location");
  }
}

}  // namespace

namespace {

// Where the loader stops reading: the start of the first line over the
// line limit, or of the first line that does not end within the file
// limit; npos when it reads everything.
struct StopPoint {
  std::size_t m_nOffset = std::string_view::npos;
  std::size_t m_nLine = 0;
  std::string m_szReason;
  std::size_t m_nLinesAfter = 0;
};

StopPoint FindStop(std::string_view bytes, const LoadLimits& limits) {
  StopPoint stop;
  std::size_t start = 0, line = 0;
  while (start < bytes.size()) {
    ++line;
    const std::size_t nl = bytes.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? bytes.size() : nl;
    std::size_t length = end - start;
    // The "\r" is left out of the length only when a "\n" follows; on an unterminated last line it
    // counts.
    if (nl != std::string_view::npos && length > 0 && bytes[end - 1] == '\r') --length;
    // Includes the "\n" itself: with a file limit of 10, a line whose "\n" is the tenth byte is
    // still read.
    const std::uint64_t endsAt = nl == std::string_view::npos ? bytes.size() : nl + 1;
    if (length > limits.m_nMaxLineBytes) {
      stop.m_szReason = "the line is longer than " + std::to_string(limits.m_nMaxLineBytes) + " bytes";
    } else if (endsAt > limits.m_nMaxFileBytes) {
      stop.m_szReason = "the file is longer than " + std::to_string(limits.m_nMaxFileBytes) + " bytes";
    }
    if (!stop.m_szReason.empty()) {
      stop.m_nOffset = start;
      stop.m_nLine = line;
      const std::string_view rest = bytes.substr(start);
      // Counting newlines from the stopping line on gives the lines after it: "abc\nde\nf" has two
      // newlines and two later lines. A final "\n" starts no further line, so "abc\nde\n" gives 2
      // - 1 = 1.
      stop.m_nLinesAfter = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n'));
      if (!rest.empty() && rest.back() == '\n') --stop.m_nLinesAfter;
      return stop;
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return stop;
}

CFileCheck CheckRead(std::string_view bytes, const FileCheckOptions& options);

}  // namespace

CFileCheck CheckLocations(std::string_view bytes, const FileCheckOptions& options) {
  const StopPoint stop = FindStop(bytes, options.m_limits);
  if (stop.m_nOffset == std::string_view::npos) return CheckRead(bytes, options);
  CFileCheck result = CheckRead(bytes.substr(0, stop.m_nOffset), options);
  result.m_aFindings.push_back(
      {stop.m_nLine, stop.m_szReason + ": reading stops here, " +
                         (stop.m_nLinesAfter == 0 ? std::string("this line is dropped")
                                                  : "this line and the " + std::to_string(stop.m_nLinesAfter) +
                                                        (stop.m_nLinesAfter == 1 ? " line" : " lines") +
                                                        " after it are dropped")});
  return result;
}

namespace {

CFileCheck CheckRead(std::string_view bytes, const FileCheckOptions& options) {
  CFileCheck result;
  Checker checker(result);
  std::vector<std::size_t> recordLine;  // line number of each record, by index
  std::vector<bool> blankLine;          // the record is a line of blanks
  std::size_t lineNo = 0;
  LineSplitter splitter;
  auto onLine = [&](std::string_view line) {
    // Counts every line, including the header and empty ones, while the two vectors grow only for
    // lines that become records. With a header, a record, an empty line and a record, recordLine
    // is {2, 4}. They must grow together and skip exactly what the loader skips.
    ++lineNo;
    if (line.size() > kLongLineBytes) {
      checker.Add(lineNo, "the line is " + std::to_string(line.size()) + " bytes long (more than " +
                              std::to_string(kLongLineBytes) + ")");
    }
    if (lineNo == 1) {
      if (LooksLikeLocation(line)) {
        checker.Add(lineNo, "the first line is always skipped as the header, but it reads as the location " +
                                Quoted(Unquote(SplitFields(line).m_aField[0])));
      }
      return;
    }
    if (line.empty()) return;
    recordLine.push_back(lineNo);
    blankLine.push_back(line.find_first_not_of(" \t") == std::string_view::npos);
    if (blankLine.back()) {
      checker.Add(lineNo, "a line of blanks is not skipped: it becomes a location with no coordinates");
      return;
    }
    CheckQuotes(checker, lineNo, SplitFields(line));
  };
  splitter.Feed(bytes, onLine);
  splitter.Finish(onLine);

  CCatalogue catalogue;
  catalogue.LoadLocationsFromBytes(bytes);
  // Set before the early return below, which thus still gives the count and the first pass's
  // findings, already in line order.
  result.m_nRecords = catalogue.m_nTotal;
  // A record dropped for lack of memory would shift every line after it.
  if (catalogue.m_aLocations.size() != recordLine.size()) return result;

  std::unordered_map<std::string_view, LocIdx> firstTownByName;
  // The town list is in file order and try_emplace keeps an existing entry, so a repeated name
  // leads to its first town.
  for (const LocIdx t : catalogue.m_aTownIdx) firstTownByName.try_emplace(catalogue.m_aLocations[t].m_szName, t);
  std::unordered_set<std::string_view> names;
  for (const CLocation& loc : catalogue.m_aLocations) names.insert(loc.m_szName);
  for (std::size_t i = 0; i < catalogue.m_aLocations.size(); ++i) {
    const CLocation& loc = catalogue.m_aLocations[i];
    const std::size_t line = recordLine[i];
    // Already reported as a line of blanks; its empty coordinates would only repeat that.
    if (blankLine[i]) continue;
    checker.CheckCoord(line, "latitude", loc.m_szLat, Axis::NorthSouth);
    checker.CheckCoord(line, "longitude", loc.m_szLon, Axis::EastWest);
    if (!IsPortal(loc)) continue;
    CheckPortal(checker, line, loc, catalogue, firstTownByName, names);
    if (options.m_bNotes && ReadLevelLimit(loc.m_szRestrictions).m_kind == CLevelLimit::Kind::Other) {
      result.m_aNotes.push_back(
          {line, "the restrictions " + Quoted(loc.m_szRestrictions) + " state no level range: other restrictions"});
    }
  }

  // Labels the pickers show for two records: the later one reports the first.
  const PickerSet pickers = PrepareCatalogue(catalogue);
  // Only neighbours are compared, so this relies on equal labels standing next to each other. The
  // variable first marks the start of the current run: for "A", "a", "B" entry 1 is reported
  // against entry 0, then entry 2 starts a new run. A third equal label is also reported against
  // the first, not the second.
  const auto& entries = pickers.m_source.Entries();
  std::size_t first = 0;
  for (std::size_t k = 1; k < entries.size(); ++k) {
    if (!EqualNoCase(entries[k].m_szText, entries[first].m_szText)) {
      first = k;
      continue;
    }
    const LocIdx later = entries[k].m_nIndex;
    if (blankLine[later]) continue;
    checker.Add(recordLine[later], "the label " + Quoted(entries[k].m_szText) + " is also the label of line " +
                                       std::to_string(recordLine[entries[first].m_nIndex]));
  }

  // Stable, so findings on one line stay in the order they were added: line and quote findings,
  // then coordinates, then labels.
  std::stable_sort(result.m_aFindings.begin(), result.m_aFindings.end(),
                   [](const CFileFinding& a, const CFileFinding& b) { return a.m_nLine < b.m_nLine; });
  return result;
}

}  // namespace

// Returns true when the end of the file or maxBytes is reached, without telling which. The error
// text is set only on failure; after a failed read, bytes holds what had arrived before it.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error, std::uint64_t maxBytes) {
  struct Closer {
    int m_nFd;
    ~Closer() {
      if (m_nFd >= 0) ::close(m_nFd);
    }
  };
  // Not blocking in open: a FIFO without a writer is refused, not waited on.
  const Closer file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  struct stat info {};
  // The descriptor is tested before fstat uses it, so errno belongs to whichever call failed.
  // Asking the descriptor rather than the path describes the very file that was opened.
  if (file.m_nFd < 0 || ::fstat(file.m_nFd, &info) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "it is not a regular file";
    return false;
  }
  const int flags = ::fcntl(file.m_nFd, F_GETFL);
  // Non-blocking mode was needed only for the open; the reads below run without it.
  if (flags >= 0) ::fcntl(file.m_nFd, F_SETFL, flags & ~O_NONBLOCK);
  bytes.clear();
  std::string buffer(std::size_t{1} << 16, '\0');
  while (bytes.size() < maxBytes) {
    // Capping the request keeps bytes from exceeding maxBytes: with a maximum of 100000, full
    // reads ask for 65536 and then 34464.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), maxBytes - bytes.size()));
    const ssize_t got = ::read(file.m_nFd, buffer.data(), want);
    // A signal interrupted the read before any data came; nothing is lost by asking again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace wayfind
