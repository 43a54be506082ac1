#include "output/PageFill.h"

#include <algorithm>

namespace wayfind {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A page may end after `length` bytes of `text`: at the end, or before a
// byte that starts a character and does not split a "\r\n".
bool IsBreak(std::string_view text, std::size_t length) {
  if (length >= text.size()) return true;
  if (IsContinuationByte(text[length])) return false;
  return !(length > 0 && text[length - 1] == '\r' && text[length] == '\n');
}

// The smallest break at or after `length` (and after 0).
std::size_t BreakAtOrAfter(std::string_view text, std::size_t length) {
  length = std::max<std::size_t>(length, 1);
  while (!IsBreak(text, length)) ++length;
  return std::min(length, text.size());
}

// The prefix of `length` bytes as measured: without a closing line end.
std::string_view MeasuredPrefix(std::string_view text, std::size_t length) {
  std::string_view prefix = text.substr(0, length);
  if (prefix.ends_with('\n')) prefix.remove_suffix(1);
  if (prefix.ends_with('\r')) prefix.remove_suffix(1);
  return prefix;
}

}  // namespace

std::size_t FillPage(std::string_view rest, long long pageHeight, const MeasureHeight& measure,
                     std::size_t window) {
  if (rest.empty() || pageHeight <= 0) return 0;
  const auto fits = [&](std::size_t length) {
    return measure(MeasuredPrefix(rest, length)) <= pageHeight;
  };

  // Grow the window until it overfills the page or holds all the rest;
  // everything up to the last window that fitted is known to fit.
  std::size_t lo = 0;
  std::size_t hi = BreakAtOrAfter(rest, std::min(window, rest.size()));
  while (fits(hi)) {
    if (hi == rest.size()) return hi;
    lo = hi;
    hi = BreakAtOrAfter(rest, std::min(rest.size(), std::max(hi * 2, hi + 1)));
  }

  // Bisection between a fitting `lo` and an overfilling `hi`, over the
  // places where the page may end.
  std::vector<std::size_t> breaks;
  for (std::size_t length = lo + 1; length < hi; ++length) {
    if (IsBreak(rest, length)) breaks.push_back(length);
  }
  std::size_t below = 0;  // breaks[0 .. below) are known to fit
  std::size_t above = breaks.size();  // breaks[above ..) are known to overfill
  while (below < above) {
    const std::size_t mid = below + (above - below) / 2;
    if (fits(breaks[mid])) {
      below = mid + 1;
    } else {
      above = mid;
    }
  }
  const std::size_t length = below == 0 ? lo : breaks[below - 1];
  return length > 0 ? length : BreakAtOrAfter(rest, 1);
}

std::size_t NextPageWindow(std::size_t previous) {
  return std::max<std::size_t>(previous + previous / 4 + 64, 1);
}

std::vector<std::string_view> SplitPages(std::string_view text, long long pageHeight,
                                         const MeasureHeight& measure) {
  std::vector<std::string_view> pages;
  std::size_t window = kFirstPageWindow;
  while (!text.empty()) {
    const std::size_t length = FillPage(text, pageHeight, measure, window);
    if (length == 0) break;
    pages.push_back(text.substr(0, length));
    text.remove_prefix(length);
    window = NextPageWindow(length);
  }
  return pages;
}

}  // namespace wayfind
