#pragma once
//! What the progress bar and the time-left text show of a running search,
//! from the work it has done and an estimate of the work still to come
//! (both in search-tree nodes), as the search reports them.
//!
//! Each report's done + remaining is an estimate of the whole tree; the
//! bar goes by the largest of the last few (estimates of heavy-tailed
//! trees mostly fall short; one that hit a few huge subtrees holds the bar
//! only for a few reports), the time left by the mean of more, less the
//! extremes. The
//! fraction is done / that whole once the estimate says so, and never goes
//! back: when a new estimate puts the search behind what
//! the bar already shows, the rest of the bar is filled at the pace the new
//! estimate gives, so the bar neither jumps back nor sits still. Its
//! position stays below 100 while the search runs; the search's own end
//! shows the full bar.
//! The time left is the remaining work at the rate of the last few seconds
//! (the pace at which the bar then fills); it is not known before the
//! search has run a second.

#include <cstddef>
#include <optional>
#include <string>

namespace wayfind {

class CProgressGauge {
 public:
  //! `done` nodes visited so far and `remaining` estimated to come, at
  //! `seconds` since the search started (never decreasing). A remaining
  //! that is not a finite number of nodes is no new estimate: the bar goes
  //! on by the recent ones.
  void Update(double done, double remaining, double seconds);

  //! 0..1, never smaller than before.
  double Fraction() const { return m_dfFraction; }
  //! The bar's position, 0..99.
  int Position() const;
  //! Seconds left, or none while that is not known yet.
  std::optional<double> SecondsLeft() const { return m_dfSecondsLeft; }

 private:
  static constexpr std::size_t kSamples = 16;
  static constexpr std::size_t kWholes = 16;
  static constexpr std::size_t kBarWholes = 4;

  double BarWhole() const;
  double MeanWhole() const;

  double m_dfFraction = 0.0;
  double m_dfDone = 0.0;
  std::optional<double> m_dfSecondsLeft;
  // Past (seconds, done) pairs a quarter of a second apart or more, the
  // last kSamples of them: the rate is taken over the last four seconds
  // or so.
  double m_aTime[kSamples] = {};
  double m_aDone[kSamples] = {};
  std::size_t m_nSamples = 0;
  std::size_t m_nNext = 0;
  // The last kWholes estimates of the whole tree.
  double m_aWhole[kWholes] = {};
  std::size_t m_nWholes = 0;
};

//! "about 2 min left", "about 40 s left", "a few seconds left"; empty
//! when the time is not known.
std::string TimeLeftText(std::optional<double> seconds);

}  // namespace wayfind
