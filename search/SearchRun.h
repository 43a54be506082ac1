#pragma once
//! One Find Routes job: the search on a worker thread, with a host that
//! carries its requests over to the window's thread.
//!
//! The job works on its own copy of the request and on its own result; the
//! window gets the result only when the job has ended. The catalogue and the
//! cancel flag are the window's and must outlive the job.
//!
//! The window's thread never waits on the worker while the job runs:
//! - a message is shown on the window's thread; the worker waits for it to
//!   be closed (cancelling never waits for that: it only sets the flag);
//! - progress and count texts are posted without waiting; while one update
//!   is pending the newer values replace it, so a fast search posts few;
//! - the end is posted by the worker as its last act, after every update.
//! Everything in `SearchRunEvents` is called on the window's thread, and
//! nothing is called after the job object is gone.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "catalogue/Catalogue.h"
#include "search/Search.h"

namespace wayfind {

//! Runs a function later on the window's thread, in the order posted.
//! Called from the worker; must not wait.
using PostToWindow = std::function<void(std::function<void()>)>;

//! The search a job runs (FindRoutes, or a stand-in under test).
using SearchFunction = std::function<SearchResult(const CCatalogue&, const SearchRequest&,
                                                  ISearchHost&, const std::atomic<bool>&)>;

//! What the window does for the job, on its own thread.
struct SearchRunEvents {
  //! Shows a message with one OK button; returns when it is closed.
  std::function<void(const std::string& text)> m_showMessage;
  //! The latest progress position (0..100) and count text.
  std::function<void(int position, const std::string& countText)> m_progress;
  //! The worker has ended; the result can be taken.
  std::function<void()> m_ended;
  //! The latest time-left text (see ISearchHost::SetTimeLeftText), with each
  //! progress update.
  std::function<void(const std::string& text)> m_timeLeft;
};

class CSearchRun {
 public:
  CSearchRun(PostToWindow post, SearchRunEvents events);
  //! A job still running is cancelled, a message it waits for is given up,
  //! and the worker is joined.
  ~CSearchRun();
  CSearchRun(const CSearchRun&) = delete;
  CSearchRun& operator=(const CSearchRun&) = delete;

  //! Starts the worker; false (and nothing started) while a job runs or
  //! when no thread can be had.
  bool Start(const CCatalogue& catalogue, SearchRequest request, std::atomic<bool>& cancel,
             SearchFunction search);
  //! From Start until the end has been handled on the window's thread.
  bool IsRunning() const { return m_bRunning; }
  //! The result of the job that ended last (moved out).
  SearchResult TakeResult();

 private:
  struct Shared;
  class Host;

  void Work(const std::shared_ptr<Shared>& shared, const CCatalogue& catalogue,
            const SearchRequest& request, const std::atomic<bool>& cancel, const SearchFunction& search);
  void OnWorkerEnded();

  PostToWindow m_post;
  SearchRunEvents m_events;
  std::shared_ptr<Shared> m_shared;
  std::atomic<bool>* m_pCancel = nullptr;
  std::thread m_worker;
  bool m_bRunning = false;
  SearchResult m_result;
};

}  // namespace wayfind
