/*
 * Checks how location text becomes a catalogue and what is derived from it. The loading tests feed
 * CSV text in as bytes or through a temporary file and compare the records, joined with bars, and
 * the load report, including limits, read errors and lack of memory. The later tests load a small
 * world, call DeriveLocations and check nearest towns, hall types, portal exits and the points
 * kept for searches. Expected indices count records from 0 in file order, without the header line.
 * Several tests rely on Linux files under /proc and /dev.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AllocationLimit.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"
#include "TestWorld.h"

namespace wayfind {
namespace {

using test::AllFields;
using test::LoadOnly;
using Records = std::vector<std::string>;

TEST(Catalogue, HeaderOnlyFileIsEmpty) {
  CCatalogue catalogue;
  catalogue.LoadLocationsFromBytes("Name,Type,Lat,Lon\n");
  EXPECT_EQ(catalogue.m_nTotal, 0u);
}

struct LoaderCase {
  const char* what;
  std::string bytes;
  Records records;  // the eight fields of each record, joined with "|"
};

// Lets a failing case print its short description instead of its raw bytes, which may hold NULs or
// control characters.
std::ostream& operator<<(std::ostream& os, const LoaderCase& c) { return os << c.what; }

class LoaderTest : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderTest, SplitsLinesAndFields) {
  const CCatalogue catalogue = LoadOnly(GetParam().bytes);
  EXPECT_EQ(AllFields(catalogue), GetParam().records);
  EXPECT_EQ(catalogue.m_nTotal, GetParam().records.size());
}

using namespace std::string_literals;

// Each expected record has seven bars for eight fields, so "A|||||||" is A and seven empty ones.
// Ten commas give seven splits and leave ",,," as field eight. One quote is taken off each end of
// a field, independently: three quotes become one, while a quote after a leading blank stays and
// the closing one goes. The NUL case needs the s suffix on both literals, since a plain literal
// would end at its first NUL.
INSTANTIATE_TEST_SUITE_P(
    Rules, LoaderTest,
    ::testing::Values(
        LoaderCase{"empty file", "", {}},
        LoaderCase{"only location is taken as the header", "A,TownA,1.0N,1.0E", {}},
        LoaderCase{"empty header line is still the header", "\nA\n", {"A|||||||"}},
        LoaderCase{"four fields", "h\nName,TownA,12.3N,45.6E\n", {"Name|TownA|12.3N|45.6E||||"}},
        LoaderCase{"field eight keeps further commas",
                   "h\na,b,c,d,e,f,g,h,i,j,k\n",
                   {"a|b|c|d|e|f|g|h,i,j,k"}},
        LoaderCase{"only commas", "h\n,,,,,,,,,,\n,\n", {"|||||||,,,", "|||||||"}},
        LoaderCase{"a quoted comma still splits",
                   "h\n\"North,Gate\",TownA,1.0N,2.0E\n",
                   {"North|Gate|TownA|1.0N|2.0E|||"}},
        LoaderCase{"quote fields", "h\n\",\"\",\"\"\",a\"\"b, \"c\"\n", {"||\"|a\"\"b| \"c|||"}},
        LoaderCase{"field eight unquoted after the split",
                   "h\na,,,,,,,\"x, y\"\n",
                   {"a|||||||x, y"}},
        LoaderCase{"empty lines take no index", "h\n\nA\n\n\nB\n", {"A|||||||", "B|||||||"}},
        LoaderCase{"a line of blanks is a record", "h\n   \n", {"   |||||||"}},
        LoaderCase{"last line without line feed", "h\nA\nB", {"A|||||||", "B|||||||"}},
        LoaderCase{"CR dropped only before LF",
                   "h\r\nA,TownA\r\nB\r\r\nC\rD\nE\r",
                   {"A|TownA||||||", "B\r|||||||", "C\rD|||||||", "E\r|||||||"}},
        LoaderCase{"CR-only line ends make one header line", "h\rA,TownA\rB\r", {}},
        LoaderCase{"a line of one CR is not empty", "h\n\r\r\nA\n", {"\r|||||||", "A|||||||"}},
        LoaderCase{"NUL bytes are kept", "h\nA\0B,Town\0A,1\0.0N\n"s, {"A\0B|Town\0A|1\0.0N|||||"s}}));

TEST(Catalogue, ClassifiesWhileReading) {
  // The hall typed like a town is entered as a town before its type is
  // rewritten; the lifestone typed like a town is both.
  const CCatalogue catalogue = LoadOnly(
      "h\n"
      "Gate,Riverside,1.0N,1.0E\n"
      "Riverside,TownA,2.0N,2.0E\n"
      "Meeting Hall,TownG,3.0N,3.0E\n"
      "Lifestone,TownS,4.0N,4.0E\n"
      "Cave,Dungeon,5.0N,5.0E\n"
      "Lifestone,,6.0N,6.0E\n");
  // Gate is a portal although the record of its town, Riverside, comes after it. Cave, of type
  // Dungeon, lands in neither list.
  EXPECT_EQ(catalogue.m_aPortalIdx, (std::vector<LocIdx>{0}));
  EXPECT_EQ(catalogue.m_aTownIdx, (std::vector<LocIdx>{1, 2, 3}));
  EXPECT_TRUE(catalogue.m_aLifestoneIdx.empty());  // filled by DeriveLocations
}

TEST(Catalogue, TenMegabyteLine) {
  const std::string description(10 * 1024 * 1024, 'x');
  // Four commas after 1.0E leave fields five to seven empty and put the long text into field
  // eight, the description.
  const CCatalogue catalogue = LoadOnly("h\nName,TownA,1.0N,1.0E,,,," + description + "\nNext\n");
  ASSERT_EQ(catalogue.m_nTotal, 2u);
  EXPECT_EQ(catalogue.m_aLocations[0].m_szDescription.size(), description.size());
  EXPECT_EQ(catalogue.m_aLocations[1].m_szName, "Next");
}

TEST(Catalogue, ARecordWithoutMemoryIsDropped) {
  const std::string bytes = "h\nGate,Riverside,1.0N,1.0E\nBig,TownA,2.0N,2.0E,,,," +
                            std::string(4 << 20, 'x') + "\nRiverside,TownA,3.0N,3.0E\n";
  CCatalogue catalogue;
  {
    // The text is built before the limit starts, and the limit ends before the checks, so only the
    // loading runs under it. The description of 4 MiB is above the 1 MiB allowed; the other fields
    // are far below.
    const test::ScopedAllocationLimit limit(1 << 20);
    catalogue.LoadLocationsFromBytes(bytes);
  }
  EXPECT_EQ(AllFields(catalogue), (Records{"Gate|Riverside|1.0N|1.0E||||", "Riverside|TownA|3.0N|3.0E||||"}));
  EXPECT_EQ(catalogue.m_aPortalIdx, (std::vector<LocIdx>{0}));
  // The dropped record takes no index: Riverside is 1, not 2. Loading from bytes goes on after the
  // failure, while loading from a file stops at such a line, as NoMemoryForALineStopsReading
  // shows.
  EXPECT_EQ(catalogue.m_aTownIdx, (std::vector<LocIdx>{1}));
}

// Holds a file on disk for the length of a scope. The path depends only on the seed and the test's
// name, so a test may have just one alive at a time: a second would overwrite the first, and the
// first destructor would delete it for both.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes)
      : m_path(std::filesystem::temp_directory_path() /
               ("wayfind-core-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv")) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before a test opens the path.
    std::ofstream(m_path, std::ios::binary) << bytes;
  }
  ~TempFile() { std::filesystem::remove(m_path); }
  std::string Path() const { return m_path.string(); }

 private:
  std::filesystem::path m_path;
};

TEST(Catalogue, FileAndBytesLoadAlike) {
  // Lines longer than the read buffer, and a CR at its very end with the
  // LF in the next read.
  std::string bytes = "h\nA,TownA,1.0N,1.0E\r\n";
  // The text so far has 21 bytes, so 65514 letters follow. They end at offset 65534, the CR takes
  // 65535, the last byte of a 65536-byte block, and the LF opens the next one.
  const std::size_t fill = 65536 - bytes.size() - 1;
  bytes += std::string(fill, 'y') + "\r\n";
  bytes += std::string(200000, 'z') + ",TownG\r\nLast\r";
  const TempFile file(bytes);
  CCatalogue fromFile;
  const LoadReport report = fromFile.LoadLocations(file.Path());
  EXPECT_TRUE(report.m_bOpened);
  EXPECT_FALSE(report.m_bReadError);
  const CCatalogue fromBytes = LoadOnly(bytes);
  ASSERT_EQ(fromBytes.m_nTotal, 4u);
  EXPECT_EQ(fromBytes.m_aLocations[1].m_szName, std::string(fill, 'y'));
  // No LF follows this last CR, so it stays part of the name.
  EXPECT_EQ(fromBytes.m_aLocations[3].m_szName, "Last\r");
  EXPECT_EQ(AllFields(fromFile), AllFields(fromBytes));
  EXPECT_EQ(fromFile.m_aTownIdx, fromBytes.m_aTownIdx);
}

TEST(Catalogue, UnopenableFileLoadsNothing) {
  // The directory in the middle does not exist either, so the path cannot be there by chance. The
  // loop below also tries a directory that does exist.
  const std::string missing =
      (std::filesystem::temp_directory_path() / "wayfind-no-such-dir" / "Locations.csv").string();
  for (const std::string& path : {missing, std::filesystem::temp_directory_path().string()}) {
    CCatalogue catalogue;
    const LoadReport report = catalogue.LoadLocations(path);
    EXPECT_FALSE(report.m_bOpened) << path;
    EXPECT_FALSE(report.m_szError.empty()) << path;
    EXPECT_EQ(catalogue.m_nTotal, 0u);
  }
  CCatalogue catalogue;
  EXPECT_EQ(catalogue.LoadLocations(missing).m_szError, "No such file or directory");
}

// What is not a regular file is refused at once: a FIFO without a writer
// would block in open, a device of zeros would never end.
TEST(Catalogue, SpecialFilesAreRefused) {
  // The process id keeps test runs at the same time from sharing the directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("wayfind-special-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "fifo").string(), socketPath = (dir / "socket").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy adds no terminator; the zeroed address supplies it, as long as the last byte is left
  // alone.
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  // Binding is what creates the socket's entry in the directory; nobody needs to listen on it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The directory's reason is the system's own error text, while the others are worded by the
  // loader and name the kind of file.
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {fifo, "it is a FIFO, not a regular file"},
      {"/dev/zero", "it is a character device, not a regular file"},
      {"/dev/null", "it is a character device, not a regular file"},
      {socketPath, "it is a socket, not a regular file"},
      {dir.string(), "Is a directory"},
  };
  for (const auto& c : cases) {
    CCatalogue catalogue;
    const LoadReport report = catalogue.LoadLocations(c.path);
    EXPECT_FALSE(report.m_bOpened) << c.path;
    EXPECT_EQ(report.m_szError, c.reason) << c.path;
    EXPECT_EQ(catalogue.m_nTotal, 0u);
  }
  ::close(sock);
  std::filesystem::remove_all(dir);
}

// Reading stops at a limit, a read error or a file shortened under the
// reader; the records of the lines before that stay, and the reason says
// what happened.
TEST(Catalogue, ReadingStopsEarlyWithAReason) {
  const std::string head = "h\nA,TownA,1.0N,1.0E\n";  // 20 bytes
  const std::string tail = "B,TownG,2.0N,2.0E\n";
  struct Case {
    const char* what;
    std::string bytes;
    LoadLimits limits;
    Records records;
    std::string reason;
  };
  LoadLimits lines;
  lines.m_nMaxLineBytes = 40;
  // With blocks of 16 bytes, the overlong line is spread over several reads and never shows its
  // end. Its text starts at byte 20, so after four blocks 44 bytes of it are known, already above
  // 40. The limit must act then, not at a line feed.
  LoadLimits openLine = lines;
  openLine.m_nBlockBytes = 16;
  LoadLimits size;
  // This allows 25 of the 38 bytes. The five bytes let in from the second record, "B,Tow", must
  // not become a record of their own.
  size.m_nMaxFileBytes = head.size() + 5;
  LoadLimits exact;
  exact.m_nMaxFileBytes = head.size() + tail.size();
  Case cases[] = {
      {"a long line", head + std::string(41, 'x') + "\n" + tail, lines, {"A|TownA|1.0N|1.0E||||"},
       "line 3 is longer than 40 bytes"},
      {"a line of exactly the limit", head + std::string(40, 'x') + "\n", lines,
       {"A|TownA|1.0N|1.0E||||", std::string(40, 'x') + "|||||||"}, ""},
      {"a line that never ends", head + std::string(1000, '\0'), openLine, {"A|TownA|1.0N|1.0E||||"},
       "line 3 is longer than 40 bytes"},
      {"a long file", head + tail, size, {"A|TownA|1.0N|1.0E||||"}, "the file is longer than 25 bytes"},
      {"a file of exactly the limit", head + tail, exact, {"A|TownA|1.0N|1.0E||||", "B|TownG|2.0N|2.0E||||"}, ""},
  };
  for (const Case& c : cases) {
    const TempFile file(c.bytes);
    CCatalogue catalogue;
    const LoadReport report = catalogue.LoadLocations(file.Path(), c.limits);
    EXPECT_TRUE(report.m_bOpened) << c.what;
    // Stopping at a limit sets the same flag as a failed read; only the text tells them apart.
    EXPECT_EQ(report.m_bReadError, !c.reason.empty()) << c.what;
    EXPECT_EQ(report.m_szError, c.reason) << c.what;
    EXPECT_EQ(AllFields(catalogue), c.records) << c.what;
  }

  // Read errors: the kernel refuses to read this process's memory at 0.
  CCatalogue unreadable;
  // This path counts as a regular file and opens, so the failure comes from the first read and
  // both flags are set.
  const LoadReport error = unreadable.LoadLocations("/proc/self/mem");
  EXPECT_TRUE(error.m_bOpened);
  EXPECT_TRUE(error.m_bReadError);
  EXPECT_EQ(error.m_szError, "Input/output error");

  const TempFile file(head + tail + tail);
  LoadLimits shorten;
  shorten.m_nBlockBytes = 16;
  // Cuts the file from 56 bytes (20 + 18 + 18) to 20 while it is being read; later calls set the
  // same length again and change nothing. The cut falls right after A's line feed, so that record
  // is complete and stays.
  shorten.m_onBlock = [&](std::uint64_t) { std::filesystem::resize_file(file.Path(), head.size()); };
  CCatalogue shortened;
  const LoadReport cut = shortened.LoadLocations(file.Path(), shorten);
  EXPECT_TRUE(cut.m_bReadError);
  EXPECT_EQ(cut.m_szError, "the file became shorter while it was read (20 of 56 bytes)");
  EXPECT_EQ(AllFields(shortened), (Records{"A|TownA|1.0N|1.0E||||"}));
}

// No memory for a line being read: reading stops with that reason instead
// of the process ending.
TEST(Catalogue, NoMemoryForALineStopsReading) {
  const TempFile file("h\nA,TownA,1.0N,1.0E\n" + std::string(4 << 20, 'x') + "\nB,TownG,2.0N,2.0E\n");
  CCatalogue catalogue;
  LoadReport report;
  {
    // The file is written before the limit applies, and the report is declared outside the block
    // so that it outlives it. The checks then allocate freely.
    const test::ScopedAllocationLimit limit(1 << 20);
    report = catalogue.LoadLocations(file.Path());
  }
  EXPECT_TRUE(report.m_bReadError);
  EXPECT_EQ(report.m_szError, "there was not enough memory to read it");
  EXPECT_EQ(AllFields(catalogue), (Records{"A|TownA|1.0N|1.0E||||"}));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The same under a real address-space limit, in a child process: a line of
// 96 MB, which the limit does not leave room for, is either stopped by the
// line limit or by the allocation failing, never by the process ending.
TEST(Catalogue, AnAddressSpaceLimitStopsReadingInAChild) {
  const TempFile file("h\nA,TownA,1.0N,1.0E\n" + std::string(96 << 20, 'x'));
  // An address-space limit cannot be raised again by an ordinary process once its hard value is
  // lowered, so it is set in a child and the test program keeps its own memory.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    // The first number in statm is the total size of the process in pages.
    std::ifstream("/proc/self/statm") >> pages;
    // Leaves 48 MiB above what the child already uses. The line of 96 MiB cannot fit, and it is
    // also above the default line limit of 64 MiB, so either of the two reasons may come first.
    const rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (48 << 20);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
    CCatalogue catalogue;
    const LoadReport report = catalogue.LoadLocations(file.Path());
    // A failed expectation in the child would not reach the parent, so the outcome travels as the
    // exit status. Leaving by _exit also skips the exit handlers and the buffered output inherited
    // from the parent.
    const bool stopped = report.m_bReadError && catalogue.m_nTotal == 1 &&
                         (report.m_szError == "there was not enough memory to read it" ||
                          report.m_szError == "line 3 is longer than 67108864 bytes");
    ::_exit(stopped ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Checked before the exit status, which means something only for a child that ended by itself.
  EXPECT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

// --- DeriveLocations ---------------------------------------------------------

TEST(Derive, NearestTownTiesKeepFileOrder) {
  CCatalogue catalogue = LoadOnly(
      "h\n"
      "East,TownA,0.0N,2.0E\n"
      "West,TownG,0.0N,2.0W\n"
      "Middle,,0.0N,0.0E\n"
      "Twin,TownS,0.0N,2.0W\n"
      "Near West,,0.0N,1.5W\n");
  catalogue.DeriveLocations();
  const auto& locs = catalogue.m_aLocations;
  // East, West and Twin are all 2.0 away from Middle, and the first in the file wins.
  EXPECT_EQ(locs[2].m_szNearestTown, "East");
  EXPECT_EQ(locs[2].m_dfNearestTownDist, 2.0);
  // A town at the same point as an earlier town has that town as nearest.
  EXPECT_EQ(locs[3].m_szNearestTown, "West");
  EXPECT_EQ(locs[3].m_dfNearestTownDist, 0.0);
  // A town takes part in its own search, at distance 0. Twin gets West only because West lies at
  // the same point and comes earlier.
  EXPECT_EQ(locs[0].m_szNearestTown, "East");
  EXPECT_EQ(locs[4].m_szNearestTown, "West");
  EXPECT_EQ(locs[4].m_dfNearestTownDist, 0.5);
}

TEST(Derive, WithoutTowns) {
  CCatalogue catalogue = LoadOnly(
      "h\n"
      "Meeting Hall,,1.0N,1.0E\n"
      "Lifestone,,2.0N,2.0E\n"
      "Gate,Nowhere,3.0N,3.0E\n");
  catalogue.DeriveLocations();
  for (const CLocation& loc : catalogue.m_aLocations) {
    // 1e17 is the distance that stands for no town found, always together with an empty name.
    EXPECT_EQ(loc.m_dfNearestTownDist, 1e17) << loc.m_szName;
    EXPECT_EQ(loc.m_szNearestTown, "") << loc.m_szName;
    EXPECT_EQ(loc.m_szExitNearestTown, "") << loc.m_szName;
  }
  // The hall's type is rewritten even without a town to take a letter from.
  EXPECT_EQ(catalogue.m_aLocations[0].m_szType, "Hall");
  EXPECT_EQ(catalogue.m_aLifestoneIdx, (std::vector<LocIdx>{1}));
}

TEST(Derive, MeetingHallHeritage) {
  CCatalogue catalogue = LoadOnly(
      "h\n"
      "Dunes,TownG,0.0N,0.0E\n"
      "Meeting Hall,,0.5N,0.0E\n"
      "Plain,Town,10.0N,0.0E\n"
      "Meeting Hall,,10.5N,0.0E\n"
      // Typed like a town and its own nearest town: "Hall" is set first,
      // so the letter is taken from a town that is no longer "TownA".
      "Meeting Hall,TownA,20.0N,0.0E\n"
      "Lifestone,,20.5N,0.0E\n"
      "Meeting Hall,HallS,30.0N,0.0E\n");
  catalogue.DeriveLocations();
  const auto& locs = catalogue.m_aLocations;
  // The hall is 0.5 from Dunes, whose TownG lends its letter G.
  EXPECT_EQ(locs[1].m_szType, "HallG");
  // The nearest town, Plain, is of type "Town" and has no letter to lend, so none is added; Dunes
  // is not tried instead.
  EXPECT_EQ(locs[3].m_szType, "Hall");
  EXPECT_EQ(locs[4].m_szType, "Hall");
  EXPECT_EQ(locs[4].m_szNearestTown, "Meeting Hall");
  EXPECT_EQ(locs[5].m_szNearestTown, "Meeting Hall");
  // The S given in the file is lost: the hall at 20.0N is 10.0 away, nearer than Plain at 20.0,
  // and has no letter any more.
  EXPECT_EQ(locs[6].m_szType, "Hall");  // nearest is the rewritten hall-town
  // The town list stays as it was read, so record 4 remains a town after its type became "Hall".
  EXPECT_EQ(catalogue.m_aTownIdx, (std::vector<LocIdx>{0, 2, 4}));
}

TEST(Derive, PortalExits) {
  CCatalogue catalogue = LoadOnly(
      "h\n"
      "Given,Riverside,1.0N,1.0E,9.0S,9.0W\n"
      "ToTown,Riverside,2.0N,2.0E,,\n"
      "ToNowhere,Hilltop Ruins,3.0N,3.0E,,\n"
      "HalfGiven,Riverside,4.0N,4.0E,7.0N,\n"
      "OtherHalf,Nowhere,5.0N,5.0E,,7.0E\n"
      "Riverside,TownA,40.0N,40.0E\n"
      "Riverside,TownS,50.0S,50.0W\n"
      "Southby,TownG,10.0S,10.0W\n");
  catalogue.DeriveLocations();
  const auto exit = [&](int i) {
    const CLocation& loc = catalogue.m_aLocations[i];
    return loc.m_szExitLat + " " + loc.m_szExitLon + " " + loc.m_szExitNearestTown;
  };
  EXPECT_EQ(exit(0), "9.0S 9.0W Southby");
  EXPECT_EQ(exit(1), "40.0N 40.0E Riverside");  // the first town of that name
  // No town is called Hilltop Ruins, so the portal's own place serves as its exit. Southby is then
  // 13 away on each axis, against 37 for the first Riverside.
  EXPECT_EQ(exit(2), "3.0N 3.0E Southby");
  // An exit counts only with both halves. The lone 7.0N is replaced together with the missing
  // longitude, never mixed with the town's 40.0E; likewise the lone 7.0E of the next portal.
  EXPECT_EQ(exit(3), "40.0N 40.0E Riverside");
  EXPECT_EQ(exit(4), "5.0N 5.0E Southby");
  // The entrance's nearest town is measured from the entrance, not the exit.
  EXPECT_EQ(catalogue.m_aLocations[0].m_szNearestTown, "Southby");
  // The entrance at 2.0N 2.0E is nearer to Southby, while the exit of the same portal lies in
  // Riverside.
  EXPECT_EQ(catalogue.m_aLocations[1].m_szNearestTown, "Southby");
}

// The points kept for the searches are those parsed from the texts as they
// stand after deriving, to the bit, and the portal flag that of the texts:
// exits filled from a town or from the portal itself, texts that are no
// plain decimal, and a catalogue filled by hand.
TEST(Derive, KeptPointsAreThoseOfTheTexts) {
  const std::string bytes =
      "h\n"
      "Given,Riverside,1.25N,1.0E,9.0S,0x1p-3W\n"
      "ToTown,Riverside,2.0N,2.0E,,\n"
      "ToNowhere,Hilltop Ruins,3.0N,3.0E,,\n"
      "HalfGiven,Riverside,4.0N,4.0E,7.0N,\n"
      "Riverside,TownA,40.1N,1e-3w\n"
      "Odd,,nanN, +7.5E\n"
      "Lifestone,,,\n";
  CCatalogue loaded = LoadOnly(bytes);
  // Copied before deriving, which rewrites the texts. This one starts with no points at all, so
  // they must be built from the texts alone.
  CCatalogue byHand;
  byHand.m_aLocations = loaded.m_aLocations;
  byHand.m_aPortalIdx = loaded.m_aPortalIdx;
  byHand.m_aTownIdx = loaded.m_aTownIdx;
  byHand.m_nTotal = loaded.m_nTotal;
  for (CCatalogue* catalogue : {&loaded, &byHand}) {
    catalogue->DeriveLocations();
    ASSERT_EQ(catalogue->m_aPoints.size(), catalogue->m_aLocations.size());
    for (std::size_t i = 0; i < catalogue->m_aLocations.size(); ++i) {
      const CLocation& loc = catalogue->m_aLocations[i];
      const LocationPoints kept = catalogue->m_aPoints[i];
      const MapPoint own = OwnPoint(loc), departure = DeparturePoint(loc);
      // Compares bit patterns, because the latitude of Odd is not a number and would differ from
      // itself under ==, while == would take 0.0 and -0.0 for equal.
      const auto bits = [](MapPoint p) {
        return std::pair{std::bit_cast<std::uint64_t>(p.lat), std::bit_cast<std::uint64_t>(p.lon)};
      };
      EXPECT_EQ(bits(kept.m_own), bits(own)) << loc.m_szName;
      EXPECT_EQ(bits(kept.m_departure), bits(departure)) << loc.m_szName;
      EXPECT_EQ(kept.m_bPortal, IsPortal(loc)) << loc.m_szName;
      const LocationPoints viewed = CLocationView(*catalogue).Points(static_cast<LocIdx>(i));
      EXPECT_EQ(bits(viewed.m_departure), bits(departure)) << loc.m_szName;
    }
  }
  // ToTown leaves from the exit it was given, Riverside's 40.1N, and not from its own 2.0N.
  EXPECT_EQ(loaded.m_aPoints[1].m_departure.lat, 40.1);
}

TEST(Derive, ExitNearestTownTiesKeepFileOrder) {
  CCatalogue catalogue = LoadOnly(
      "h\n"
      "Gate,Somewhere,50.0N,50.0E,0.0N,0.0E\n"
      "North,TownA,1.0N,0.0E\n"
      "South,TownA,1.0S,0.0E\n");
  catalogue.DeriveLocations();
  // North and South are both 1.0 from the exit at the origin; the entrance at 50.0N 50.0E plays no
  // part.
  EXPECT_EQ(catalogue.m_aLocations[0].m_szExitNearestTown, "North");
}

TEST(Derive, NonFiniteCoordinatesNeverWin) {
  CCatalogue catalogue = LoadOnly(
      "h\n"
      "Void,TownA,nanN,0.0E\n"
      "Far,TownA,infN,0.0E\n"
      "Real,TownG,100.0N,0.0E\n"
      "Here,,0.0N,0.0E\n"
      "Lost,,nanN,nanE\n");
  catalogue.DeriveLocations();
  const auto& locs = catalogue.m_aLocations;
  // Void's distance is not a number and Far's is infinite, so Real wins at 100.0 although it comes
  // last of the three.
  EXPECT_EQ(locs[3].m_szNearestTown, "Real");
  EXPECT_EQ(locs[3].m_dfNearestTownDist, 100.0);
  // From a place without a usable point no distance is a number, so the result is the same as in a
  // world without towns.
  EXPECT_EQ(locs[4].m_szNearestTown, "");
  EXPECT_EQ(locs[4].m_dfNearestTownDist, 1e17);
}

TEST(Derive, SampleWorldPortalsAllHaveExits) {
  CCatalogue catalogue;
  ASSERT_TRUE(catalogue.LoadLocations(WAYFIND_SAMPLE_WORLD).m_bOpened);
  PrepareCatalogue(catalogue);
  // Lower bounds, so places may be added to the sample world without changing the test.
  EXPECT_GE(catalogue.m_nTotal, 350u);
  EXPECT_GE(catalogue.TownCount(), 40u);
  EXPECT_GE(catalogue.PortalCount(), 120u);
  // Shows only that each portal ended up with both exit texts, not that they are right;
  // PortalExits covers the values.
  for (const LocIdx p : catalogue.m_aPortalIdx) {
    EXPECT_FALSE(catalogue.m_aLocations[p].m_szExitLat.empty());
    EXPECT_FALSE(catalogue.m_aLocations[p].m_szExitLon.empty());
  }
}

}  // namespace
}  // namespace wayfind
