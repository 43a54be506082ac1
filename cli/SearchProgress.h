#pragma once
//! What a long `routes` search shows and hears on a terminal: a one-line
//! progress on stderr, and Ctrl-C as Stop Search.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include <csignal>

namespace wayfind::cli {

//! "Searching: 37%, 1234 Routes Found, 2.4 s, about 2 min left" (the time
//! left once the search knows it), drawn on `err` once the search has run
//! half a second, redrawn at most ten times a second and cleared when the
//! search ends. Draws nothing when not `enabled`. The setters may be called
//! from any thread.
class CProgressLine {
 public:
  CProgressLine(std::ostream& err, bool enabled);
  ~CProgressLine();
  CProgressLine(const CProgressLine&) = delete;
  CProgressLine& operator=(const CProgressLine&) = delete;

  void SetProgress(int position);
  void SetCountText(const std::string& text);
  void SetTimeLeftText(const std::string& text);
  //! Runs `write` (a message to the same stream) with the line removed;
  //! the next redraw brings the line back.
  void WithoutLine(const std::function<void()>& write);

  //! True when stderr is the process's terminal (so `err` is std::cerr on a tty).
  static bool IsTerminal(const std::ostream& err);

 private:
  void Run();
  void ClearLocked();

  std::ostream& m_err;
  const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
  std::atomic<int> m_nPosition{0};
  std::mutex m_mutex;  // guards the text, the stream and the flags below
  std::condition_variable m_wake;
  std::string m_szCount;
  std::string m_szTimeLeft;
  bool m_bShown = false;
  bool m_bStop = false;
  std::thread m_thread;
};

//! While it lives, the first SIGINT sets `cancel` (the search then stops
//! and returns what it found) and a second ends the process at once, as an
//! interrupt does by default. The previous handling comes back after. A
//! process that was started with interrupts ignored keeps ignoring them.
class CInterruptScope {
 public:
  explicit CInterruptScope(std::atomic<bool>& cancel);
  ~CInterruptScope();
  CInterruptScope(const CInterruptScope&) = delete;
  CInterruptScope& operator=(const CInterruptScope&) = delete;

  //! True when an interrupt came while this scope lived.
  bool Interrupted() const;

 private:
  struct sigaction m_previous {};
};

}  // namespace wayfind::cli
