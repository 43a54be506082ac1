#pragma once
//! Threads kept for the parallel parts of a search and of its result
//! order, so that a search starts no threads of its own: starting and
//! ending threads maps and unmaps their stacks and memory arenas, and on
//! a busy machine that costs more than a short search.
//!
//! Work is given as a batch of numbered parts; the parts of one batch run
//! in any order on any of the pool's threads. Batches from several callers
//! may run at once.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace wayfind {

class WorkerPool {
 public:
  class Batch;

  //! The pool of the process. It lives until the process ends, so work
  //! still running then never meets a destroyed pool.
  static WorkerPool& Shared();

  //! Runs `work(0)` ... `work(parts - 1)` and returns when all have ended;
  //! the caller runs parts too, so the batch ends even while every pool
  //! thread is busy elsewhere.
  void Run(unsigned parts, const std::function<void(unsigned)>& work);

  //! Starts the parts on the pool's threads alone, with at least `parts`
  //! threads there, and returns at once; wait on the batch for its end.
  std::shared_ptr<Batch> Start(unsigned parts, std::function<void(unsigned)> work);

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

 private:
  WorkerPool() = default;
  ~WorkerPool() = default;
  void Submit(const std::shared_ptr<Batch>& batch, std::size_t threads);
  void Serve();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::shared_ptr<Batch>> m_aQueue;  //!< batches with parts not yet taken
  std::vector<std::thread> m_aThreads;
};

class WorkerPool::Batch {
 public:
  Batch(unsigned parts, std::function<void(unsigned)> work) : m_nParts(parts), m_work(std::move(work)) {}

  //! Waits until every part has ended, or until `timeout` has passed;
  //! true when the batch has ended.
  template <class Duration>
  bool WaitFor(Duration timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_ended.wait_for(lock, timeout, [this] { return m_nEnded == m_nParts; });
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait(lock, [this] { return m_nEnded == m_nParts; });
  }

 private:
  friend class WorkerPool;
  //! Takes the next part not yet taken; false when none is left.
  bool Take(unsigned& part);
  //! Runs one part and marks it ended.
  void RunPart(unsigned part);

  const unsigned m_nParts;
  const std::function<void(unsigned)> m_work;
  unsigned m_nTaken = 0;  //!< guarded by the pool's mutex
  std::mutex m_mutex;
  std::condition_variable m_ended;
  unsigned m_nEnded = 0;
};

}  // namespace wayfind
