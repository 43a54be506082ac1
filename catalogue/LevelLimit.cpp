#include "catalogue/LevelLimit.h"

#include <optional>

#include "catalogue/CText.h"

namespace wayfind {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the text. Each Take... either consumes what it names and
// returns true, or leaves the position where it was. Every shape below is
// matched without backtracking: a digit run or a blank run is always taken
// whole, because what may follow it is never a digit or a blank.
class Scan {
 public:
  Scan(std::string_view text, std::size_t pos) : m_text(text), m_nPos(pos) {}

  bool TakeWord(std::string_view word) {
    if (m_text.size() - m_nPos < word.size() || !EqualNoCase(m_text.substr(m_nPos, word.size()), word)) {
      return false;
    }
    m_nPos += word.size();
    return true;
  }

  bool TakeAnyWord(std::initializer_list<std::string_view> words) {
    for (const std::string_view word : words) {
      if (TakeWord(word)) return true;
    }
    return false;
  }

  void SkipBlanks() {
    while (m_nPos < m_text.size() && IsBlank(m_text[m_nPos])) ++m_nPos;
  }

  // "level" or "levels" then blanks.
  bool TakeLevelWord() {
    if (!TakeWord("level")) return false;
    TakeWord("s");
    SkipBlanks();
    return true;
  }

  // A digit run, saturating at INT_MAX.
  std::optional<int> TakeNumber() {
    if (m_nPos >= m_text.size() || !IsDigit(m_text[m_nPos])) return std::nullopt;
    long long value = 0;
    while (m_nPos < m_text.size() && IsDigit(m_text[m_nPos])) {
      if (value <= INT_MAX) value = value * 10 + (m_text[m_nPos] - '0');
      ++m_nPos;
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
  }

 private:
  std::string_view m_text;
  std::size_t m_nPos;
};

CLevelLimit Levels(int min, int max) { return {CLevelLimit::Kind::Levels, min, max}; }

// "level N", then blanks: N, with the scan left behind the blanks.
std::optional<int> LevelNumber(Scan& s) {
  if (!s.TakeLevelWord()) return std::nullopt;
  const auto n = s.TakeNumber();
  s.SkipBlanks();
  return n;
}

std::optional<CLevelLimit> RangeAt(Scan s) {
  const auto n = LevelNumber(s);
  if (!n || !s.TakeAnyWord({"-", "to"})) return std::nullopt;
  s.SkipBlanks();
  const auto m = s.TakeNumber();
  if (!m) return std::nullopt;
  return Levels(*n, *m);
}

std::optional<CLevelLimit> AndUpAt(Scan s) {
  const auto n = LevelNumber(s);
  if (!n || !s.TakeAnyWord({"+", "and above", "or above", "or higher", "and up"})) return std::nullopt;
  return Levels(*n, INT_MAX);
}

std::optional<CLevelLimit> BelowAt(Scan s) {
  if (!s.TakeAnyWord({"below", "under"})) return std::nullopt;
  s.SkipBlanks();
  if (!s.TakeLevelWord()) return std::nullopt;
  const auto n = s.TakeNumber();
  if (!n) return std::nullopt;
  return Levels(INT_MIN, *n - 1);
}

std::optional<CLevelLimit> MaxAt(Scan s) {
  if (s.TakeWord("max")) {
    // "maxi" can only go on as "maximum": an "i" is neither a blank nor "level".
    s.TakeWord("imum");
    s.SkipBlanks();
    if (!s.TakeLevelWord()) return std::nullopt;
    const auto n = s.TakeNumber();
    if (!n) return std::nullopt;
    return Levels(INT_MIN, *n);
  }
  const auto n = LevelNumber(s);
  if (!n || !s.TakeAnyWord({"max", "and below", "or below", "or lower"})) return std::nullopt;
  return Levels(INT_MIN, *n);
}

// "N+", N not preceded by a digit or a point (so "1.5+" is no level).
std::optional<CLevelLimit> PlusAt(std::string_view text, std::size_t pos) {
  if (pos > 0 && (IsDigit(text[pos - 1]) || text[pos - 1] == '.')) return std::nullopt;
  Scan s(text, pos);
  const auto n = s.TakeNumber();
  s.SkipBlanks();
  if (!n || !s.TakeWord("+")) return std::nullopt;
  return Levels(*n, INT_MAX);
}

std::optional<CLevelLimit> LevelAt(Scan s) {
  if (!s.TakeLevelWord()) return std::nullopt;
  const auto n = s.TakeNumber();
  if (!n) return std::nullopt;
  return Levels(*n, INT_MAX);
}

bool IsNoRestriction(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  const std::string_view word = text.substr(begin, end - begin);
  for (const std::string_view none : {"", "none", "no", "free", "open", "any", "-"}) {
    if (EqualNoCase(word, none)) return true;
  }
  return false;
}

}  // namespace

CLevelLimit ReadLevelLimit(std::string_view text) {
  if (IsNoRestriction(text)) return {};
  using Shape = std::optional<CLevelLimit> (*)(std::string_view, std::size_t);
  static constexpr Shape kShapes[] = {
      [](std::string_view t, std::size_t p) { return RangeAt(Scan(t, p)); },
      [](std::string_view t, std::size_t p) { return AndUpAt(Scan(t, p)); },
      [](std::string_view t, std::size_t p) { return BelowAt(Scan(t, p)); },
      [](std::string_view t, std::size_t p) { return MaxAt(Scan(t, p)); },
      PlusAt,
      [](std::string_view t, std::size_t p) { return LevelAt(Scan(t, p)); },
  };
  for (const Shape shape : kShapes) {
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
      if (const auto limit = shape(text, pos)) return *limit;
    }
  }
  return {CLevelLimit::Kind::Other};
}

}  // namespace wayfind
