#include "search/ProgressGauge.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "catalogue/CText.h"

namespace wayfind {
namespace {

// Samples of the rate are at least this far apart.
constexpr double kSampleSpacing = 0.25;
// No time left is given before the search has run this long, nor from a
// rate measured over less than this.
constexpr double kFirstEstimate = 1.0;
constexpr double kShortestRateSpan = 0.5;

}  // namespace

// The largest of the last few estimates of the whole tree, for the bar:
// on a tree of heavy-tailed subtrees most estimates fall short and a few
// overshoot by far, so that their mean is right only over many, and the
// bar would run ahead of the work by the mean of a few.
double CProgressGauge::BarWhole() const {
  const std::size_t n = std::min(m_nWholes, kBarWholes);
  double whole = 0.0;
  for (std::size_t i = 1; i <= n; ++i) whole = std::max(whole, m_aWhole[(m_nWholes - i) % kWholes]);
  return whole;
}

// The mean of the recent estimates of the whole tree less the two largest
// and the two smallest, for the time left: errs either way, where the
// bar's whole errs high, and one estimate a hundred times the others does
// not make the time left a hundred times too long.
double CProgressGauge::MeanWhole() const {
  const std::size_t n = std::min(m_nWholes, kWholes);
  double sorted[kWholes];
  std::copy(m_aWhole, m_aWhole + n, sorted);
  std::sort(sorted, sorted + n);
  const std::size_t drop = n >= 5 ? 2 : 0;
  double sum = 0.0;
  for (std::size_t i = drop; i < n - drop; ++i) sum += sorted[i];
  return sum / static_cast<double>(n - 2 * drop);
}

void CProgressGauge::Update(double done, double reported, double seconds) {
  if (!(done >= m_dfDone)) done = m_dfDone;
  const bool fresh = std::isfinite(reported) && reported >= 0.0 && std::isfinite(done);
  // A report without new work holds no new estimate.
  if (fresh && (done > m_dfDone || m_nWholes == 0)) {
    m_aWhole[m_nWholes % kWholes] = done + reported;
    ++m_nWholes;
  }
  // What is left by the recent estimates; the newest one when they put the
  // search past its end.
  const auto left = [&](double whole) {
    if (m_nWholes == 0 || !std::isfinite(done)) return std::numeric_limits<double>::quiet_NaN();
    return whole > done ? whole - done : (fresh ? reported : std::numeric_limits<double>::quiet_NaN());
  };
  const double remaining = left(BarWhole());
  const bool known = std::isfinite(remaining);
  if (known) {
    const double step = done - m_dfDone;
    double fraction = m_dfFraction;
    if (done + remaining > 0.0) fraction = std::max(fraction, done / (done + remaining));
    // Behind the bar: the rest of the bar stands for what is left.
    if (step + remaining > 0.0) {
      fraction = std::max(fraction, m_dfFraction + (1.0 - m_dfFraction) * step / (step + remaining));
    }
    m_dfFraction = std::min(fraction, 1.0);
  }
  m_dfDone = done;

  // Without an estimate the time left stays what it was.
  const double timed = m_nWholes > 0 ? left(MeanWhole()) : std::numeric_limits<double>::quiet_NaN();
  if (std::isfinite(timed)) m_dfSecondsLeft.reset();
  if (std::isfinite(timed) && m_nSamples > 0) {
    const std::size_t oldest = m_nSamples < kSamples ? 0 : m_nNext;
    const double span = seconds - m_aTime[oldest];
    const double rate = (done - m_aDone[oldest]) / span;
    if (seconds >= kFirstEstimate && span >= kShortestRateSpan && rate > 0.0) m_dfSecondsLeft = timed / rate;
  }
  const std::size_t newest = (m_nNext + kSamples - 1) % kSamples;
  if (m_nSamples == 0 || seconds - m_aTime[newest] >= kSampleSpacing) {
    m_aTime[m_nNext] = seconds;
    m_aDone[m_nNext] = done;
    m_nNext = (m_nNext + 1) % kSamples;
    m_nSamples = std::min(m_nSamples + 1, kSamples);
  }
}

int CProgressGauge::Position() const { return std::min(99, static_cast<int>(m_dfFraction * 100.0)); }

std::string TimeLeftText(std::optional<double> seconds) {
  if (!seconds || !std::isfinite(*seconds)) return {};
  const double s = std::max(0.0, *seconds);
  if (s < 10.0) return "a few seconds left";
  if (s < 55.0) return CFormat("about %d s left", static_cast<int>(std::lround(s / 10.0)) * 10);
  if (s < 59.5 * 60.0) return CFormat("about %d min left", std::max(1, static_cast<int>(std::lround(s / 60.0))));
  const double hours = std::min(s / 3600.0, 1e6);
  return CFormat("about %d h left", static_cast<int>(std::lround(hours)));
}

}  // namespace wayfind
