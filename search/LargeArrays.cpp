#include "search/LargeArrays.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

#include "search/RouteList.h"

namespace wayfind {
namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

std::uintptr_t RoundUp(std::uintptr_t n, std::uintptr_t to) { return (n + to - 1) & ~(to - 1); }

// Sizes are pooled as powers of two, from kLargeBytes up to this: the
// blocks of a route store are at most 16 MiB, and the arrays above are
// the few of a result order, mapped once per search.
constexpr int kFirstClass = std::countr_zero(kLargeBytes);
constexpr int kLastClass = 25;
constexpr std::size_t kClasses = kLastClass - kFirstClass + 1;

// The power of two an array of `bytes` is pooled in; past kLastClass when
// it is not pooled. Only an array of a class's size is: one of another size
// (the kept routes a trim writes, a result order) is mapped to its size, as
// rounded up to a class it would take up to twice its address space, and
// a process under an address-space limit would run out of it long before
// its memory.
int ClassOf(std::size_t bytes) {
  if (!std::has_single_bit(bytes)) return kLastClass + 1;
  return std::max(kFirstClass, std::countr_zero(bytes));
}

std::size_t MappedBytes(std::size_t bytes) {
  const int c = ClassOf(bytes);
  return c <= kLastClass ? std::size_t{1} << c : RoundUp(bytes, kPage);
}

// Freed arrays kept mapped for the next of their size. Mapping and
// unmapping take the process's address-space lock, which every page fault
// of every thread waits on, and each unmapping interrupts every core the
// search runs on to flush its address cache: a search whose pieces grow
// their arrays one after the other spent most of its time there. A
// pooled array comes back with its pages in place, so it costs neither.
class Pool {
 public:
  static Pool& Shared() {
    // Never destroyed: a result may be dropped by a thread still running
    // while the process ends.
    static Pool& pool = *new Pool;
    return pool;
  }

  void* Take(int c) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<void*>& free = m_aFree[static_cast<std::size_t>(c - kFirstClass)];
    if (free.empty()) return nullptr;
    void* data = free.back();
    free.pop_back();
    m_nBytes -= std::size_t{1} << c;
    return data;
  }

  bool Keep(void* data, int c) noexcept {
    const std::size_t bytes = std::size_t{1} << c;
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nBytes + bytes > m_nMaxBytes) return false;
    try {
      m_aFree[static_cast<std::size_t>(c - kFirstClass)].push_back(data);
    } catch (const std::bad_alloc&) {
      return false;
    }
    m_nBytes += bytes;
    return true;
  }

  void Release() noexcept {
    std::array<std::vector<void*>, kClasses> all;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      all.swap(m_aFree);
      m_nBytes = 0;
    }
    for (std::size_t i = 0; i < kClasses; ++i) {
      for (void* data : all[i]) munmap(data, std::size_t{1} << (kFirstClass + static_cast<int>(i)));
    }
  }

 private:
  std::mutex m_mutex;
  std::array<std::vector<void*>, kClasses> m_aFree;
  std::size_t m_nBytes = 0;
  const std::size_t m_nMaxBytes = QuarterOfPhysicalMemory();
};

// Fresh memory of `length` bytes on small pages.
void* MapSmallPages(std::uintptr_t length) {
  void* data = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return data == MAP_FAILED ? nullptr : data;
}

void* MapFresh(std::uintptr_t length) {
  if (length < kLargePage) return MapSmallPages(length);
  // Room to start on a large page boundary; the rest is given back.
  void* raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = RoundUp(begin, kLargePage);
  if (start > begin) munmap(raw, start - begin);
  const std::uintptr_t tail = begin + length + kLargePage - (start + length);
  if (tail > 0) munmap(reinterpret_cast<void*>(start + length), tail);
  // Only advice: where large pages are not to be had nothing changes.
  madvise(reinterpret_cast<void*>(start), length & ~(kLargePage - 1), MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

// Set while an UnpooledFrees lives on the thread.
thread_local bool tUnpooled = false;

}  // namespace

namespace engine {

UnpooledFrees::UnpooledFrees() : m_bBefore(tUnpooled) { tUnpooled = true; }
UnpooledFrees::~UnpooledFrees() { tUnpooled = m_bBefore; }

}  // namespace engine

void* MapLarge(std::size_t bytes) {
  const int c = ClassOf(bytes);
  if (c <= kLastClass) {
    if (void* data = Pool::Shared().Take(c)) return data;
  }
  const std::size_t length = MappedBytes(bytes);
  if (c <= kLastClass && length < kLargePage) {
    // Mapped a large page's worth at a time, on small pages: the rest goes
    // to the pool untouched (it takes no memory until used), and each part
    // can be unmapped on its own. The first search in a process maps a
    // tenth as often.
    if (auto* chunk = static_cast<unsigned char*>(MapSmallPages(kLargePage))) {
      for (std::size_t at = length; at < kLargePage; at += length) {
        if (!Pool::Shared().Keep(chunk + at, c)) munmap(chunk + at, length);
      }
      return chunk;
    }
  }
  if (void* data = MapFresh(length)) return data;
  // The pool may hold what is missing (under an address-space limit).
  Pool::Shared().Release();
  if (void* data = MapFresh(length)) return data;
  throw std::bad_alloc();
}

void UnmapLarge(void* data, std::size_t bytes) noexcept {
  const int c = ClassOf(bytes);
  if (c <= kLastClass && !tUnpooled && Pool::Shared().Keep(data, c)) return;
  munmap(data, MappedBytes(bytes));
}

void ReleaseUnused(void* data, std::size_t used, std::size_t capacity) noexcept {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = RoundUp(begin + used, kPage);
  const std::uintptr_t to = (begin + capacity) & ~(kPage - 1);
  if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void ReleaseLargePool() noexcept { Pool::Shared().Release(); }

}  // namespace wayfind
