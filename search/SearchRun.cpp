#include "search/SearchRun.h"

#include <condition_variable>
#include <mutex>
#include <system_error>

namespace wayfind {

// State that posted functions may outlive the job with: they hold it
// shared and do nothing once `m_bAlive` is false (read and written on the
// window's thread only).
struct CSearchRun::Shared {
  bool m_bAlive = true;

  std::mutex m_mutex;
  std::condition_variable m_answered;
  unsigned long long m_nMessagesAsked = 0;     // worker side, under m_mutex
  unsigned long long m_nMessagesAnswered = 0;  // under m_mutex
  bool m_bAbandoned = false;                   // under m_mutex: no answer will come

  std::atomic<bool> m_bUpdatePending{false};
  std::atomic<int> m_nProgress{0};
  std::string m_szCountText;  // under m_mutex
  std::string m_szTimeLeft;   // under m_mutex
  SearchResult m_result;      // written by the worker before it posts the end
};

class CSearchRun::Host : public ISearchHost {
 public:
  Host(CSearchRun& run, std::shared_ptr<Shared> shared) : m_run(run), m_shared(std::move(shared)) {}

  void ShowMessage(const std::string& text) override {
    unsigned long long ticket;
    {
      std::lock_guard lock(m_shared->m_mutex);
      if (m_shared->m_bAbandoned) return;
      ticket = ++m_shared->m_nMessagesAsked;
    }
    m_run.m_post([shared = m_shared, text, events = &m_run.m_events] {
      if (shared->m_bAlive && events->m_showMessage) events->m_showMessage(text);
      std::lock_guard lock(shared->m_mutex);
      ++shared->m_nMessagesAnswered;
      shared->m_answered.notify_all();
    });
    std::unique_lock lock(m_shared->m_mutex);
    m_shared->m_answered.wait(lock, [&] {
      return m_shared->m_nMessagesAnswered >= ticket || m_shared->m_bAbandoned;
    });
  }

  void SetProgress(int position) override {
    m_shared->m_nProgress.store(position, std::memory_order_relaxed);
    PostUpdate();
  }

  void SetCountText(const std::string& text) override {
    {
      std::lock_guard lock(m_shared->m_mutex);
      m_shared->m_szCountText = text;
    }
    PostUpdate();
  }

  void SetTimeLeftText(const std::string& text) override {
    {
      std::lock_guard lock(m_shared->m_mutex);
      m_shared->m_szTimeLeft = text;
    }
    PostUpdate();
  }

 private:
  // One update in flight at a time; it shows the values current when it runs.
  void PostUpdate() {
    if (m_shared->m_bUpdatePending.exchange(true)) return;
    m_run.m_post([shared = m_shared, events = &m_run.m_events] {
      shared->m_bUpdatePending.store(false);
      const int position = shared->m_nProgress.load(std::memory_order_relaxed);
      std::string countText;
      std::string timeLeft;
      {
        std::lock_guard lock(shared->m_mutex);
        countText = shared->m_szCountText;
        timeLeft = shared->m_szTimeLeft;
      }
      if (!shared->m_bAlive) return;
      if (events->m_progress) events->m_progress(position, countText);
      if (events->m_timeLeft) events->m_timeLeft(timeLeft);
    });
  }

  CSearchRun& m_run;
  std::shared_ptr<Shared> m_shared;
};

CSearchRun::CSearchRun(PostToWindow post, SearchRunEvents events)
    : m_post(std::move(post)), m_events(std::move(events)) {}

CSearchRun::~CSearchRun() {
  // Cancel first, so a worker released from a message sees the flag.
  if (m_pCancel) m_pCancel->store(true);
  if (m_shared) {
    m_shared->m_bAlive = false;
    std::lock_guard lock(m_shared->m_mutex);
    m_shared->m_bAbandoned = true;
    m_shared->m_answered.notify_all();
  }
  if (m_worker.joinable()) m_worker.join();
}

bool CSearchRun::Start(const CCatalogue& catalogue, SearchRequest request, std::atomic<bool>& cancel,
                       SearchFunction search) {
  if (m_bRunning) return false;
  if (m_worker.joinable()) m_worker.join();
  if (m_shared) m_shared->m_bAlive = false;  // a previous job's late posts stay silent
  m_shared = std::make_shared<Shared>();
  m_result = SearchResult{};
  try {
    m_worker = std::thread([this, shared = m_shared, &catalogue, request = std::move(request), &cancel,
                            search = std::move(search)] { Work(shared, catalogue, request, cancel, search); });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: nothing started
  }
  m_pCancel = &cancel;
  m_bRunning = true;
  return true;
}

void CSearchRun::Work(const std::shared_ptr<Shared>& shared, const CCatalogue& catalogue,
                      const SearchRequest& request, const std::atomic<bool>& cancel,
                      const SearchFunction& search) {
  {
    Host host(*this, shared);
    try {
      shared->m_result = search(catalogue, request, host, cancel);
    } catch (...) {
      // Out of memory or a fault of the search: the job still ends, with
      // whatever the result holds.
    }
  }
  m_post([this, shared] {
    if (shared->m_bAlive) OnWorkerEnded();
  });
}

void CSearchRun::OnWorkerEnded() {
  m_worker.join();  // the worker's last act was the post that brought us here
  m_result = std::move(m_shared->m_result);
  m_pCancel = nullptr;
  m_bRunning = false;
  if (m_events.m_ended) m_events.m_ended();
}

SearchResult CSearchRun::TakeResult() { return std::move(m_result); }

}  // namespace wayfind
