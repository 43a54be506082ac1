/*
 * Draws search progress from a worker thread and turns SIGINT into a cancel flag. The setters only
 * store values; Run reads them at its next redraw and holds m_mutex except while it waits on
 * m_wake, so the drawing and WithoutLine never mix on the stream. CInterruptScope shares its state
 * with OnInterrupt through two file-level atomics, since a signal handler receives no object.
 */
#include "cli/SearchProgress.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include <sys/ioctl.h>
#include <unistd.h>

#include "catalogue/CText.h"

namespace wayfind::cli {
namespace {

constexpr auto kFirstDraw = std::chrono::milliseconds(500);
constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr const char* kClearLine = "\r\x1b[K";

// Set only by the handler and the scope; lock-free, so a handler may touch them.
std::atomic<std::atomic<bool>*> s_pCancel{nullptr};
std::atomic<int> s_nInterrupts{0};
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int signo) {
  // fetch_add returns the old count, so 0 means this is the first interrupt.
  if (s_nInterrupts.fetch_add(1) == 0) {
    if (std::atomic<bool>* cancel = s_pCancel.load()) cancel->store(true);
    return;
  }
  // The second interrupt: end as an interrupt does by default.
  std::signal(signo, SIG_DFL);
  // SIGINT is blocked while its own handler runs, so the raised signal takes effect when the
  // handler returns.
  std::raise(signo);
}

}  // namespace

CProgressLine::CProgressLine(std::ostream& err, bool enabled) : m_err(err) {
  if (enabled) m_thread = std::thread([this] { Run(); });
}

CProgressLine::~CProgressLine() {
  {
    // Setting the flag under the mutex keeps the worker from missing the wake between its check
    // and its sleep. The worker tests m_bStop before each draw, so the cleared line stays cleared.
    const std::lock_guard lock(m_mutex);
    m_bStop = true;
    ClearLocked();
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CProgressLine::SetProgress(int position) { m_nPosition.store(position, std::memory_order_relaxed); }

void CProgressLine::SetCountText(const std::string& text) {
  const std::lock_guard lock(m_mutex);
  m_szCount = text;
}

void CProgressLine::SetTimeLeftText(const std::string& text) {
  const std::lock_guard lock(m_mutex);
  m_szTimeLeft = text;
}

// `write` runs with m_mutex held, so it must not call WithoutLine or the text setters, which would
// deadlock; SetProgress takes no lock.
void CProgressLine::WithoutLine(const std::function<void()>& write) {
  const std::lock_guard lock(m_mutex);
  ClearLocked();
  write();
}

void CProgressLine::ClearLocked() {
  if (!m_bShown) return;
  m_err << kClearLine << std::flush;
  m_bShown = false;
}

bool CProgressLine::IsTerminal(const std::ostream& err) { return &err == &std::cerr && ::isatty(STDERR_FILENO) == 1; }

void CProgressLine::Run() {
  std::unique_lock lock(m_mutex);
  if (m_wake.wait_until(lock, m_start + kFirstDraw, [this] { return m_bStop; })) return;
  do {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    std::string line = kClearLine;
    line += CFormat("Searching: %d%%", m_nPosition.load(std::memory_order_relaxed));
    if (!m_szCount.empty()) line += ", " + m_szCount;
    line += CFormat(", %.1f s", seconds);
    if (!m_szTimeLeft.empty()) line += ", " + m_szTimeLeft;
    // One row of the terminal: a wrapped line could not be cleared.
    winsize size {};
    // The clear sequence takes 4 bytes but no columns: at 80 columns the line is cut to 4 + 79
    // bytes, leaving the last column free.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) {
      line.resize(std::min<std::size_t>(line.size(), std::strlen(kClearLine) + size.ws_col - 1));
    }
    m_err << line << std::flush;
    m_bShown = true;
  } while (!m_wake.wait_for(lock, kRedraw, [this] { return m_bStop; }));
}

CInterruptScope::CInterruptScope(std::atomic<bool>& cancel) {
  // Count and pointer are set before the handler is installed, so even an immediate interrupt
  // finds its flag.
  s_nInterrupts.store(0);
  s_pCancel.store(&cancel);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // System calls that can be restarted resume after the handler instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &m_previous);
  // A process started with interrupts ignored (a background job) keeps
  // ignoring them.
  if (m_previous.sa_handler == SIG_IGN) sigaction(SIGINT, &m_previous, nullptr);
}

CInterruptScope::~CInterruptScope() {
  // Restored before the pointer is cleared; the other way round, an interrupt in between would be
  // counted but cancel nothing.
  sigaction(SIGINT, &m_previous, nullptr);
  s_pCancel.store(nullptr);
}

bool CInterruptScope::Interrupted() const { return s_nInterrupts.load() != 0; }

}  // namespace wayfind::cli
