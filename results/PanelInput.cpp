/*
 * Text is scanned once into number tokens, each carrying the direction letter that follows it, and
 * neighbouring tokens are then joined into a pair when nothing but separators lies between them.
 * The letter's axis decides which number is the latitude, so either order in the text gives the
 * same result. Number texts travel as copied characters from the scan to the answer; they are
 * converted to double just to be checked. The functions share no state and can be called in any
 * order.
 */
#include "results/PanelInput.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "catalogue/CText.h"

namespace wayfind {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsSeparator(char c) { return IsBlank(c) || c == ',' || c == ';'; }

//! A direction letter: its axis and choice.
std::optional<std::pair<Axis, int>> LetterDirection(char c) {
  switch (AsciiLower(c)) {
    case 'n': return std::pair{Axis::NorthSouth, 0};
    case 's': return std::pair{Axis::NorthSouth, 1};
    case 'e': return std::pair{Axis::EastWest, 0};
    case 'w': return std::pair{Axis::EastWest, 1};
    default: return std::nullopt;
  }
}

//! A number in running text: optional minus, digits with at most one point.
struct Token {
  std::size_t m_nBegin;  //!< first character of the number
  std::size_t m_nEnd;    //!< one past the letter, or past the number without one
  std::string m_szNumber;
  std::optional<std::pair<Axis, int>> m_dir;
};

std::vector<Token> NumberTokens(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const bool startsNumber = IsDigit(text[i]) || (text[i] == '.' && i + 1 < n && IsDigit(text[i + 1])) ||
                              (text[i] == '-' && i + 1 < n && (IsDigit(text[i + 1]) || text[i + 1] == '.'));
    // A number inside a word ("x12") is not a coordinate; one right after
    // the letter of the one before ("40.1S20.2W") is.
    const bool afterToken = !tokens.empty() && tokens.back().m_nEnd == i && tokens.back().m_dir;
    if (!startsNumber ||
        (i > 0 && !afterToken && (IsLetter(text[i - 1]) || IsDigit(text[i - 1]) || text[i - 1] == '.'))) {
      ++i;
      continue;
    }
    // A worked scan: "40.1S20.2W" gives "40.1" with S and an end of 5, and the next number may
    // start right there because its neighbour is that token's own letter.
    Token token{i, i, {}, std::nullopt};
    std::size_t j = i + (text[i] == '-' ? 1 : 0);
    bool point = false;
    // A second point ends the number. "1.2.3" gives the single token "1.2": the rest is refused
    // above, since ".3" follows a digit and "3" follows a point.
    for (; j < n && (IsDigit(text[j]) || (text[j] == '.' && !point)); ++j)
      if (text[j] == '.') point = true;
    token.m_szNumber.assign(text.substr(i, j - i));
    std::size_t k = j;
    while (k < n && (text[k] == ' ' || text[k] == '\t')) ++k;
    // The letter may stand apart from the number by spaces or tabs, but not by a line break.
    // Without a letter the end stays at the last digit or point, so the skipped blanks still
    // belong to the gap that the pair search examines.
    if (k < n && !(k + 1 < n && IsLetter(text[k + 1]))) token.m_dir = LetterDirection(text[k]);
    token.m_nEnd = token.m_dir ? k + 1 : j;
    // At least one character is consumed, so the scan must come to an end.
    const std::size_t next = std::max(token.m_nEnd, i + 1);
    tokens.push_back(std::move(token));
    i = next;
  }
  return tokens;
}

bool OnlySeparators(std::string_view text) {
  for (const char c : text)
    if (!IsSeparator(c)) return false;
  return true;
}

TypedAxis AxisOf(const Token& token) {
  return {token.m_szNumber, token.m_dir ? std::optional<int>(token.m_dir->second) : std::nullopt};
}

}  // namespace

std::optional<TypedPair> FindCoordinatePair(std::string_view text) {
  const std::vector<Token> tokens = NumberTokens(text);
  // Neighbours are tried in a window that moves by one token, so a stray number in front does no
  // harm: in "5 40.1S, 20.2W" the first window fails for lack of a letter and the second one
  // matches.
  for (std::size_t t = 0; t + 1 < tokens.size(); ++t) {
    const Token& a = tokens[t];
    const Token& b = tokens[t + 1];
    // The scan resumes at or after a token's end, so the next token cannot begin before it and
    // this subtraction cannot wrap.
    if (!OnlySeparators(text.substr(a.m_nEnd, b.m_nBegin - a.m_nEnd))) continue;
    if (!a.m_dir || !b.m_dir || a.m_dir->first == b.m_dir->first) continue;
    if (a.m_dir->first == Axis::NorthSouth) return TypedPair{AxisOf(a), AxisOf(b)};
    return TypedPair{AxisOf(b), AxisOf(a)};
  }
  // The whole field "12.3, 45.6W": being typed, the first direction chosen.
  if (tokens.size() == 2 && OnlySeparators(text.substr(0, tokens[0].m_nBegin)) &&
      OnlySeparators(text.substr(tokens[1].m_nEnd)) && !tokens[0].m_dir && tokens[1].m_dir) {
    const std::string_view between = text.substr(tokens[0].m_nEnd, tokens[1].m_nBegin - tokens[0].m_nEnd);
    // A comma or semicolon is required here, unlike in the loop above: "12.3 45.6W" is not taken
    // as a pair.
    if (OnlySeparators(between) && between.find_first_of(",;") != std::string_view::npos) {
      if (tokens[1].m_dir->first == Axis::EastWest) return TypedPair{AxisOf(tokens[0]), AxisOf(tokens[1])};
      // The known letter fixes both axes. "45.6, 12.3S" gives latitude 12.3 with S and longitude
      // 45.6 without a direction.
      return TypedPair{AxisOf(tokens[1]), AxisOf(tokens[0])};
    }
  }
  return std::nullopt;
}

// Works inwards from the end. For "12.3 s" the letter is at index 5, the blank before it is
// dropped, and "12.3" remains as the number.
std::optional<TypedAxis> SplitDirectionLetter(std::string_view text, Axis axis) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  if (end < 2) return std::nullopt;
  const auto dir = LetterDirection(text[end - 1]);
  if (!dir || dir->first != axis) return std::nullopt;
  std::size_t numberEnd = end - 1;
  while (numberEnd > 0 && (text[numberEnd - 1] == ' ' || text[numberEnd - 1] == '\t')) --numberEnd;
  std::size_t begin = 0;
  while (begin < numberEnd && IsBlank(text[begin])) ++begin;
  const std::string_view number = text.substr(begin, numberEnd - begin);
  double value = 0;
  // The rest must read as one whole number, which is why a pasted pair such as "40.1S 20.2W" is
  // refused here even when its last letter fits the axis.
  if (number.empty() || !CStrtodWhole(number, value)) return std::nullopt;
  return TypedAxis{std::string(number), dir->second};
}

NumberProblem CheckTypedNumber(std::string_view text, Axis axis) {
  double value = 0;
  // The finite test has to come before the range test: NaN compares false with the limit and would
  // otherwise pass as a usable number.
  if (!CStrtodWhole(text, value) || !std::isfinite(value)) return NumberProblem::NotANumber;
  const double limit = axis == Axis::NorthSouth ? 90.0 : 180.0;
  // The limits themselves are allowed: a latitude of 90 or -90 passes and 90.5 does not.
  return std::fabs(value) > limit ? NumberProblem::OutOfRange : NumberProblem::None;
}

// Whatever is not NotANumber gets the out-of-range wording, so call this only after
// CheckTypedNumber has reported a problem.
std::string TypedNumberMessage(std::string_view field, std::string_view text, Axis axis, NumberProblem problem) {
  std::string message(field);
  if (problem == NumberProblem::NotANumber) {
    message += text.empty() ? std::string(" is empty: please enter a number.")
                            : " \"" + std::string(text) + "\" is not a number.";
  } else {
    message += " " + std::string(text) + " is beyond " + (axis == Axis::NorthSouth ? "90" : "180") + ".";
  }
  return message;
}

}  // namespace wayfind
