#include "search/MemoryLimits.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace wayfind {
namespace {

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::string text;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return text;
}

// The smallest limit of `file` in the group at `path` below `root` and in
// each of its parents: a parent's limit holds for its children too. Inside
// a container the path may name a group above the mounted root; the parts
// that do exist are read.
std::size_t GroupLimit(const std::string& root, std::string_view path, const char* file) {
  std::size_t limit = SIZE_MAX;
  std::string group(path);
  for (;;) {
    while (!group.empty() && group.back() == '/') group.pop_back();
    limit = std::min(limit, ParseGroupLimit(ReadSmallFile(root + group + "/" + file)));
    const std::size_t slash = group.rfind('/');
    if (group.empty()) break;
    group.resize(slash == std::string::npos ? 0 : slash);
  }
  return limit;
}

// The stacks of a search on every core, with the pool's background thread
// and the caller's: each thread reserves its whole stack up front.
std::size_t ThreadStacks() {
  std::size_t stack = std::size_t{8} << 20;
  if (pthread_attr_t attr; pthread_getattr_default_np(&attr) == 0) {
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&attr, &size) == 0 && size > 0) stack = size;
    pthread_attr_destroy(&attr);
  }
  return (std::max(1u, std::thread::hardware_concurrency()) + 2) * stack;
}

}  // namespace

std::size_t ParseGroupLimit(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string_view::npos) return SIZE_MAX;
  std::size_t value = 0;
  for (const char c : text) {
    const std::size_t digit = static_cast<std::size_t>(c - '0');
    if (value > (SIZE_MAX - digit) / 10) return SIZE_MAX;
    value = value * 10 + digit;
  }
  return value;
}

GroupPaths ParseGroupPaths(std::string_view text) {
  GroupPaths paths;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (line.substr(0, first) == "0" && controllers.empty()) {
      paths.m_szUnified = path;
      continue;
    }
    for (std::string_view rest = controllers; !rest.empty();) {
      const std::size_t comma = std::min(rest.find(','), rest.size());
      if (rest.substr(0, comma) == "memory") paths.m_szMemory = path;
      rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
  }
  return paths;
}

MemoryLimits CurrentMemoryLimits() {
  MemoryLimits limits;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0) limits.m_nPhysical = static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
  if (rlimit as{}; getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
    limits.m_nAddressSpace = static_cast<std::size_t>(as.rlim_cur);
    limits.m_nThreadStacks = ThreadStacks();
  }
  const std::string cgroup = ReadSmallFile("/proc/self/cgroup");
  const GroupPaths paths = ParseGroupPaths(cgroup);
  if (!paths.m_szUnified.empty()) {
    limits.m_nGroup = std::min(limits.m_nGroup, GroupLimit("/sys/fs/cgroup", paths.m_szUnified, "memory.max"));
  }
  if (!paths.m_szMemory.empty()) {
    limits.m_nGroup =
        std::min(limits.m_nGroup, GroupLimit("/sys/fs/cgroup/memory", paths.m_szMemory, "memory.limit_in_bytes"));
  }
  return limits;
}

std::size_t DefaultBudget(const MemoryLimits& limits) {
  const std::size_t space = limits.m_nAddressSpace > limits.m_nThreadStacks
                                ? limits.m_nAddressSpace - limits.m_nThreadStacks
                                : 0;
  // A budget of nothing would mean no budget: keep at least a page.
  const std::size_t addressShare = limits.m_nAddressSpace == SIZE_MAX ? SIZE_MAX : std::max<std::size_t>(space / 3, 4096);
  return std::min({limits.m_nPhysical / 4, addressShare, limits.m_nGroup / 2});
}

std::size_t DefaultSearchBudget() {
  static const std::size_t budget = DefaultBudget(CurrentMemoryLimits());
  return budget;
}

}  // namespace wayfind
