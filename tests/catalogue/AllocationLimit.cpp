/*
 * Replaces the global operator new and delete of the program it is linked into with malloc and
 * free, failing any block above the thread's limit. A guard stores the limit it finds and puts it
 * back when destroyed, so guards nest as long as they end in reverse order.
 */
#include "AllocationLimit.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t t_limit = 0;  // 0: no limit

void* Allocate(std::size_t size) {
  if (t_limit != 0 && size > t_limit) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for exhausted memory, so size 0 asks for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace wayfind::test {

ScopedAllocationLimit::ScopedAllocationLimit(std::size_t maxBytes) : m_nPrevious(t_limit) {
  t_limit = maxBytes;
}
ScopedAllocationLimit::~ScopedAllocationLimit() { t_limit = m_nPrevious; }

}  // namespace wayfind::test

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The limit holds here too, but shows as null instead of an exception.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
