#pragma once
// Lets a test make large allocations fail: while a limit is set on this
// thread, operator new throws std::bad_alloc for any block above it.

#include <cstddef>

namespace wayfind::test {

class ScopedAllocationLimit {
 public:
  explicit ScopedAllocationLimit(std::size_t maxBytes);
  ~ScopedAllocationLimit();
  ScopedAllocationLimit(const ScopedAllocationLimit&) = delete;
  ScopedAllocationLimit& operator=(const ScopedAllocationLimit&) = delete;

 private:
  std::size_t m_nPrevious;
};

}  // namespace wayfind::test
