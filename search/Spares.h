#pragma once
//! Spare route memory: the large arrays of dropped results, kept for the
//! next search to fill instead of fresh memory.
//!
//! The first touch of fresh memory costs a page fault and the zeroing of
//! the page, and a search of millions of routes touches hundreds of
//! megabytes. A player searches again and again, each result dropped when
//! the next search starts, so the arrays of the last result serve the
//! next one. A search takes spares before fresh memory, and what it has
//! not taken is freed when it ends: at most the arrays of the results
//! dropped since the last search are kept, and of each kind of array no
//! more than a quarter of physical memory.

#include <cstddef>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace wayfind {

//! A quarter of physical memory, or 1 GiB where the system does not say.
inline std::size_t QuarterOfPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return std::size_t{1} << 30;
  return static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(pageSize);
}

template <class Vector>
class Spares {
 public:
  //! Arrays smaller than this are not worth keeping.
  static constexpr std::size_t kFromBytes = std::size_t{1} << 20;

  //! Keeps the memory of `array` when it is large; `array` is left empty.
  static void Give(Vector& array) {
    const std::size_t bytes = array.capacity() * sizeof(typename Vector::value_type);
    if (bytes < kFromBytes) return;
    Vector kept;
    kept.swap(array);
    kept.clear();
    State& state = Shared();
    const std::lock_guard<std::mutex> lock(state.m_mutex);
    // Over the bound the array is freed instead (when `kept` goes).
    if (state.m_nBytes + bytes > state.m_nMaxBytes) return;
    state.m_nBytes += bytes;
    state.m_aKept.push_back(std::move(kept));
  }

  //! Gives the empty `array` the smallest spare of at least `capacity`
  //! elements; false when none is kept.
  static bool Take(Vector& array, std::size_t capacity) {
    Vector taken;
    {
      State& state = Shared();
      const std::lock_guard<std::mutex> lock(state.m_mutex);
      auto best = state.m_aKept.end();
      for (auto it = state.m_aKept.begin(); it != state.m_aKept.end(); ++it) {
        if (it->capacity() >= capacity && (best == state.m_aKept.end() || it->capacity() < best->capacity())) best = it;
      }
      if (best == state.m_aKept.end()) return false;
      state.m_nBytes -= best->capacity() * sizeof(typename Vector::value_type);
      taken.swap(*best);
      state.m_aKept.erase(best);
    }
    // Whatever `array` held is freed outside the lock.
    array.swap(taken);
    return true;
  }

  //! Frees every spare.
  static void Release() {
    std::vector<Vector> all;
    State& state = Shared();
    const std::lock_guard<std::mutex> lock(state.m_mutex);
    all.swap(state.m_aKept);
    state.m_nBytes = 0;
  }

 private:
  struct State {
    std::mutex m_mutex;
    std::vector<Vector> m_aKept;
    std::size_t m_nBytes = 0;
    const std::size_t m_nMaxBytes = QuarterOfPhysicalMemory();
  };
  // Never destroyed: a result may be dropped by a thread still running
  // while the process ends.
  static State& Shared() {
    static State& state = *new State;
    return state;
  }
};

}  // namespace wayfind
