// The search job's threading with a stand-in search and a window thread
// that is this test's main thread, draining a queue of posted functions.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "search/SearchRun.h"

namespace wayfind {
namespace {

using namespace std::chrono_literals;

// The window thread's queue: posting never waits; Drain runs what is there.
class WindowQueue {
 public:
  PostToWindow Poster() {
    return [this](std::function<void()> fn) {
      std::lock_guard lock(m_mutex);
      m_queue.push_back(std::move(fn));
      m_posted.notify_all();
    };
  }
  // Runs posted functions until `done` holds (checked between functions).
  void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::function<void()> fn;
      {
        std::unique_lock lock(m_mutex);
        if (!m_posted.wait_for(lock, 10s, [&] { return !m_queue.empty(); })) {
          FAIL() << "nothing was posted for 10 s";
        }
        fn = std::move(m_queue.front());
        m_queue.pop_front();
      }
      fn();
    }
  }
  std::size_t Pending() {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_posted;
  std::deque<std::function<void()>> m_queue;
};

SearchResult OneRoute(double distance) {
  SearchResult result;
  CRouteList routes;
  const LocIdx stops[] = {0, 1};
  routes.Add(distance, stops);
  result.m_aRoutes = CRouteOrder(std::move(routes));
  return result;
}

struct Recorder {
  std::thread::id windowThread = std::this_thread::get_id();
  std::vector<std::string> messages;
  std::vector<std::pair<int, std::string>> updates;
  std::string timeLeft;
  int ended = 0;
  bool offThread = false;

  SearchRunEvents Events(std::function<void(const std::string&)> onMessage = {}) {
    return {[this, onMessage](const std::string& text) {
              offThread |= std::this_thread::get_id() != windowThread;
              messages.push_back(text);
              if (onMessage) onMessage(text);
            },
            [this](int position, const std::string& count) {
              offThread |= std::this_thread::get_id() != windowThread;
              updates.emplace_back(position, count);
            },
            [this] {
              offThread |= std::this_thread::get_id() != windowThread;
              ++ended;
            },
            [this](const std::string& text) {
              offThread |= std::this_thread::get_id() != windowThread;
              timeLeft = text;
            }};
  }
};

TEST(SearchRun, UpdatesNeverHoldTheWorkerAndTheLastOneArrivesBeforeTheEnd) {
  WindowQueue window;
  Recorder recorder;
  CSearchRun run(window.Poster(), recorder.Events());
  const CCatalogue catalogue;
  std::atomic<bool> cancel{false};
  std::atomic<bool> searched{false};
  ASSERT_TRUE(run.Start(catalogue, {}, cancel,
                        [&](const CCatalogue&, const SearchRequest&, ISearchHost& host,
                            const std::atomic<bool>&) {
                          for (int i = 1; i <= 100000; ++i) {
                            host.SetProgress(i % 101);
                            host.SetCountText(std::to_string(i) + " Routes Found");
                            if (i == 50000) host.SetTimeLeftText("about 1 min left");
                          }
                          host.SetProgress(100);
                          searched = true;
                          return OneRoute(12.5);
                        }));
  EXPECT_TRUE(run.IsRunning());
  // The window has not run anything yet, and still the search finishes.
  while (!searched) std::this_thread::sleep_for(1ms);
  EXPECT_LE(window.Pending(), 3u);  // one coalesced update (maybe two) and the end
  window.RunUntil([&] { return recorder.ended > 0; });

  EXPECT_FALSE(recorder.offThread);
  EXPECT_EQ(recorder.ended, 1);
  ASSERT_FALSE(recorder.updates.empty());
  EXPECT_EQ(recorder.updates.back(), std::make_pair(100, std::string("100000 Routes Found")));
  EXPECT_EQ(recorder.timeLeft, "about 1 min left");
  EXPECT_FALSE(run.IsRunning());
  const SearchResult result = run.TakeResult();
  ASSERT_EQ(result.m_aRoutes.size(), 1u);
  EXPECT_EQ(result.m_aRoutes.Distance(0), 12.5);
}

// Stop pressed while a message of the job is open only sets the flag; once
// the message is closed the search sees it and the job ends.
TEST(SearchRun, StopDuringAMessageEndsTheJobAfterTheMessage) {
  WindowQueue window;
  std::atomic<bool> cancel{false};
  Recorder recorder;
  CSearchRun run(window.Poster(), recorder.Events([&](const std::string&) { cancel = true; }));
  const CCatalogue catalogue;
  std::atomic<bool> sawCancelAfterMessage{false};
  ASSERT_TRUE(run.Start(catalogue, {}, cancel,
                        [&](const CCatalogue&, const SearchRequest&, ISearchHost& host,
                            const std::atomic<bool>& stop) {
                          host.ShowMessage("Pick a direction");
                          // The message has been closed by now, so Stop was seen.
                          sawCancelAfterMessage = stop.load();
                          while (!stop) std::this_thread::sleep_for(1ms);
                          return SearchResult{};
                        }));
  window.RunUntil([&] { return recorder.ended > 0; });
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"Pick a direction"});
  EXPECT_TRUE(sawCancelAfterMessage);
  EXPECT_FALSE(recorder.offThread);
  EXPECT_FALSE(run.IsRunning());
}

// A job given up while its worker waits for a message (the window is being
// destroyed) is cancelled and joined without the message ever being shown.
TEST(SearchRun, DestroyingTheJobReleasesAWaitingWorker) {
  WindowQueue window;
  Recorder recorder;
  std::atomic<bool> cancel{false};
  std::atomic<bool> asked{false};
  std::atomic<bool> stoppedBySearch{false};
  {
    CSearchRun run(window.Poster(), recorder.Events());
    const CCatalogue catalogue;
    ASSERT_TRUE(run.Start(catalogue, {}, cancel,
                          [&](const CCatalogue&, const SearchRequest&, ISearchHost& host,
                              const std::atomic<bool>& stop) {
                            asked = true;
                            host.ShowMessage("never answered");
                            host.ShowMessage("not asked at all");
                            stoppedBySearch = stop.load();
                            return SearchResult{};
                          }));
    while (!asked) std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(cancel);
  EXPECT_TRUE(stoppedBySearch);
  window.RunUntil([&] { return window.Pending() == 0; });  // late posts stay silent
  EXPECT_TRUE(recorder.messages.empty());
  EXPECT_EQ(recorder.ended, 0);
}

TEST(SearchRun, OneJobAtATimeAndAFailingSearchStillEnds) {
  WindowQueue window;
  Recorder recorder;
  CSearchRun run(window.Poster(), recorder.Events());
  const CCatalogue catalogue;
  std::atomic<bool> cancel{false};
  std::atomic<bool> release{false};
  ASSERT_TRUE(run.Start(catalogue, {}, cancel,
                        [&](const CCatalogue&, const SearchRequest&, ISearchHost&,
                            const std::atomic<bool>&) -> SearchResult {
                          while (!release) std::this_thread::sleep_for(1ms);
                          throw std::bad_alloc();
                        }));
  EXPECT_FALSE(run.Start(catalogue, {}, cancel,
                         [](const CCatalogue&, const SearchRequest&, ISearchHost&,
                            const std::atomic<bool>&) { return OneRoute(1.0); }));
  release = true;
  window.RunUntil([&] { return recorder.ended > 0; });
  EXPECT_TRUE(run.TakeResult().m_aRoutes.empty());

  // The next job starts afresh and hands over its own result.
  ASSERT_TRUE(run.Start(catalogue, {}, cancel,
                        [](const CCatalogue&, const SearchRequest&, ISearchHost&,
                           const std::atomic<bool>&) { return OneRoute(3.0); }));
  window.RunUntil([&] { return recorder.ended > 1; });
  const SearchResult next = run.TakeResult();
  ASSERT_EQ(next.m_aRoutes.size(), 1u);
  EXPECT_EQ(next.m_aRoutes.Distance(0), 3.0);
}

}  // namespace
}  // namespace wayfind
