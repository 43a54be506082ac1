// The search under memory limits. The limit cases run wayfind-cli in a
// child process under an address-space limit, as the limit holds for the
// whole process and its worker threads.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "search/MemoryLimits.h"
#include "search/Search.h"

namespace wayfind::testing {
namespace {

constexpr std::size_t kGiB = std::size_t{1} << 30;

// A quarter of physical memory, half the group's limit, a third of the
// address space the threads' stacks leave (at least a page).
TEST(MemoryLimits, DefaultBudgetIsTheSmallestShareOfEachLimit) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  struct Case {
    MemoryLimits limits;
    std::size_t budget;
  };
  const Case cases[] = {
      {{16 * kGiB, SIZE_MAX, SIZE_MAX}, 4 * kGiB},
      {{16 * kGiB, 3 * kGiB, SIZE_MAX}, 1 * kGiB},
      {{16 * kGiB, 600 * kMiB, SIZE_MAX, 120 * kMiB}, 160 * kMiB},
      {{16 * kGiB, SIZE_MAX, 6 * kGiB}, 3 * kGiB},
      {{16 * kGiB, 9 * kGiB, 4 * kGiB}, 2 * kGiB},
      {{16 * kGiB, 40 * kGiB, 40 * kGiB}, 4 * kGiB},
      {{16 * kGiB, 100 * kMiB, SIZE_MAX, 120 * kMiB}, 4096},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultBudget(c.limits), c.budget);
}

TEST(MemoryLimits, GroupFilesAreRead) {
  EXPECT_EQ(ParseGroupLimit("4294967296\n"), 4 * kGiB);
  EXPECT_EQ(ParseGroupLimit("max\n"), SIZE_MAX);
  EXPECT_EQ(ParseGroupLimit(""), SIZE_MAX);
  EXPECT_EQ(ParseGroupLimit("99999999999999999999999\n"), SIZE_MAX);
  EXPECT_EQ(ParseGroupLimit("-1\n"), SIZE_MAX);

  const GroupPaths both = ParseGroupPaths("12:cpu,cpuacct:/a\n4:memory:/jobs/7\n0::/user.slice/app\n");
  EXPECT_EQ(both.m_szMemory, "/jobs/7");
  EXPECT_EQ(both.m_szUnified, "/user.slice/app");
  const GroupPaths unified = ParseGroupPaths("0::/\n");
  EXPECT_EQ(unified.m_szUnified, "/");
  EXPECT_EQ(unified.m_szMemory, "");
  EXPECT_EQ(ParseGroupPaths("3:cpuset,memory:/x").m_szMemory, "/x");
}

struct ChildOutput {
  int m_nStatus = -1;  //!< the exit status, or -1 when it did not exit
  std::string m_szOut;
  std::string m_szErr;
};

std::string ReadAll(int fd) {
  std::string text;
  std::array<char, 4096> buffer;
  for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// Runs wayfind-cli with `args` under an address-space limit of `limit` bytes.
ChildOutput RunLimited(std::size_t limit, std::vector<std::string> args) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  args.insert(args.begin(), {WAYFIND_CLI, "--locations", WAYFIND_SAMPLE_WORLD});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit as{limit, limit};
    setrlimit(RLIMIT_AS, &as);
    // Few allocator arenas, so that threads reserve little address space
    // and the limit can be small.
    setenv("MALLOC_ARENA_MAX", "2", 1);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ChildOutput result;
  // stderr stays small: read it after stdout, which the child fills first.
  result.m_szOut = ReadAll(out[0]);
  result.m_szErr = ReadAll(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.m_nStatus = WEXITSTATUS(status);
  return result;
}

// A search of billions of routes under an address-space limit: with the
// default budget (a third of what the stacks leave) it stops storing in
// time, before any allocation fails, so it keeps the same routes on every
// run; with a budget far above the limit its allocations fail. Either way
// it ends with the routes kept so far and the budget message, never with
// an abort.
TEST(MemoryLimits, ASearchUnderALimitEndsWithTheRoutesKept) {
  struct Case {
    std::size_t limit;
    std::vector<std::string> extra;
    const char* summary;  // the search runs to its end, or stops part way
  };
  const Case cases[] = {
      {std::size_t{600} << 20, {"--cutoff", "25"}, "^[0-9]+ routes, shortest 4\\.0\n$"},
      {std::size_t{600} << 20, {"--cutoff", "30", "--max-routes-memory", "100000000000"}, "^[0-9]+ routes, shortest [0-9.]+\n$"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--format", "summary", "routes", "--from", "#0", "--to", "#5",
                                  "--all-routes", "--use-towns"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ChildOutput o = RunLimited(c.limit, args);
    SCOPED_TRACE(c.extra.size() == 2 ? "default budget" : "budget above the limit");
    EXPECT_EQ(o.m_nStatus, 0) << o.m_szErr;
    EXPECT_TRUE(std::regex_search(o.m_szOut, std::regex(c.summary))) << o.m_szOut;
    EXPECT_NE(o.m_szErr.find(kMemoryBudgetMessage), std::string::npos) << o.m_szErr;
    if (c.extra.size() == 2) {
      // The kept count of "N routes, shortest D" is the budget's, not where an allocation failed.
      EXPECT_EQ(RunLimited(c.limit, args).m_szOut, o.m_szOut);
    }
  }
}

}  // namespace
}  // namespace wayfind::testing
