// The shared pool of threads: every part of a batch runs exactly once,
// also with batches from several callers at once, with more parts than
// threads, and with a batch started while another is still running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "search/WorkerPool.h"

namespace wayfind {
namespace {

TEST(WorkerPool, EveryPartRunsOnceWhateverTheCallers) {
  constexpr unsigned kCallers = 4, kParts = 37, kRounds = 20;
  std::vector<std::atomic<unsigned>> runs(kCallers * kParts);
  {
    std::vector<std::jthread> callers;
    for (unsigned c = 0; c < kCallers; ++c) {
      callers.emplace_back([&, c] {
        for (unsigned round = 0; round < kRounds; ++round) {
          WorkerPool::Shared().Run(kParts, [&](unsigned part) { runs[c * kParts + part].fetch_add(1); });
        }
      });
    }
  }
  for (const auto& r : runs) EXPECT_EQ(r.load(), kRounds);
}

TEST(WorkerPool, AStartedBatchRunsBesideAnother) {
  std::atomic<bool> release{false};
  std::atomic<unsigned> ran{0};
  // Holds three pool threads until the second batch has run: that one
  // needs threads of its own to end.
  const auto holding = WorkerPool::Shared().Start(3, [&](unsigned) {
    while (!release.load()) std::this_thread::yield();
  });
  const auto started = WorkerPool::Shared().Start(5, [&](unsigned) { ran.fetch_add(1); });
  started->Wait();
  EXPECT_EQ(ran.load(), 5u);
  EXPECT_FALSE(holding->WaitFor(std::chrono::milliseconds(0)));
  release.store(true);
  holding->Wait();
}

}  // namespace
}  // namespace wayfind
