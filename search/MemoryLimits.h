#pragma once
//! How much memory a search may fill: physical memory, the process's
//! address-space limit and the memory limit of its control group.
//!
//! Sizes are bytes; "no limit" is SIZE_MAX. The default budget of a search
//! is the smallest of a quarter of physical memory, half the group's limit
//! and a third of the address space the threads' stacks leave, so that a
//! search under a limit stops storing routes well before an allocation
//! fails. An address-space limit counts what is reserved as well as what is
//! used: the stacks, the allocator's arenas, blocks that grow by doubling
//! and the old and new arrays of a trim side by side, hence the smaller
//! share.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wayfind {

struct MemoryLimits {
  std::size_t m_nPhysical = std::size_t{1} << 32;  //!< 4 GiB where the system does not say
  std::size_t m_nAddressSpace = SIZE_MAX;          //!< the soft address-space limit
  std::size_t m_nGroup = SIZE_MAX;                 //!< the control group's, its parents' included
  std::size_t m_nThreadStacks = 0;                 //!< address space the search's threads reserve for stacks
};

//! The limits this process runs under now.
MemoryLimits CurrentMemoryLimits();

//! The smallest of a quarter of physical memory, half the group's limit and
//! a third of the address-space limit less the threads' stacks.
std::size_t DefaultBudget(const MemoryLimits& limits);

//! The default budget of this process (read once, then kept).
std::size_t DefaultSearchBudget();

//! A control group limit file's text ("max", or a byte count, newline
//! after it): its bytes, SIZE_MAX for none or for text that is not a limit.
std::size_t ParseGroupLimit(std::string_view text);

//! The group paths of a /proc/self/cgroup text: the unified one (line
//! "0::PATH") and the memory controller's ("N:...memory...:PATH"); empty
//! when absent.
struct GroupPaths {
  std::string_view m_szUnified;
  std::string_view m_szMemory;
};
GroupPaths ParseGroupPaths(std::string_view procCgroup);

}  // namespace wayfind
