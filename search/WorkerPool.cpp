#include "search/WorkerPool.h"

#include <algorithm>

namespace wayfind {

WorkerPool& WorkerPool::Shared() {
  // Never destroyed: see the header.
  static WorkerPool& pool = *new WorkerPool;
  return pool;
}

bool WorkerPool::Batch::Take(unsigned& part) {
  if (m_nTaken == m_nParts) return false;
  part = m_nTaken++;
  return true;
}

void WorkerPool::Batch::RunPart(unsigned part) {
  m_work(part);
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (++m_nEnded == m_nParts) m_ended.notify_all();
}

void WorkerPool::Submit(const std::shared_ptr<Batch>& batch, std::size_t threads) {
  std::size_t all;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    while (m_aThreads.size() < threads) m_aThreads.emplace_back([this] { Serve(); });
    m_aQueue.push_back(batch);
    all = m_aThreads.size();
  }
  // As many waiting threads as the batch wants: a batch of one part (a
  // sort or a free in the background) would otherwise wake every thread
  // of the pool just as a search's threads have gone to wait. A thread
  // busy now takes what is left when it comes back.
  if (threads >= all) {
    m_wake.notify_all();
  } else {
    for (std::size_t i = 0; i < threads; ++i) m_wake.notify_one();
  }
}

void WorkerPool::Run(unsigned parts, const std::function<void(unsigned)>& work) {
  if (parts == 0) return;
  if (parts == 1) {
    work(0);
    return;
  }
  // The caller's own reference to `work` outlives the batch's parts.
  const auto batch = std::make_shared<Batch>(parts, [&work](unsigned part) { work(part); });
  Submit(batch, parts - 1);
  for (;;) {
    unsigned part;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      if (!batch->Take(part)) break;
    }
    batch->RunPart(part);
  }
  batch->Wait();
}

std::shared_ptr<WorkerPool::Batch> WorkerPool::Start(unsigned parts, std::function<void(unsigned)> work) {
  auto batch = std::make_shared<Batch>(parts, std::move(work));
  if (parts != 0) Submit(batch, parts);
  return batch;
}

void WorkerPool::Serve() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return !m_aQueue.empty(); });
    const std::shared_ptr<Batch> batch = m_aQueue.front();
    unsigned part;
    if (!batch->Take(part)) {
      // Every part of the first batch is taken: it leaves the queue.
      m_aQueue.pop_front();
      continue;
    }
    lock.unlock();
    batch->RunPart(part);
    lock.lock();
  }
}

}  // namespace wayfind
