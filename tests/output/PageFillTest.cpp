/*
 * Checks how text is cut into pages of a given height, with a fake measurer in place of real
 * fonts. The table cases compare the exact pages and check that joining them gives back the whole
 * text. Other tests count the measuring calls, limit how much text is measured at once, and
 * compare FillPage with an exhaustive search on random texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "output/PageFill.h"

namespace wayfind {
namespace {

constexpr long long kLineHeight = 10;

// A stand-in for word-wrapped measuring: a fixed-pitch face of `columns`
// characters per line, each '\n'-separated line wrapped by characters
// (UTF-8 sequences count as one), every line kLineHeight high.
struct FakeMeasure {
  // Must be above 0, as the line count is divided by it.
  std::size_t columns;
  // A pointer lets the const call operator write the result, and copies of the measurer share it.
  std::size_t* longest = nullptr;  // longest text measured, when wanted

  long long operator()(std::string_view text) const {
    if (longest) *longest = std::max(*longest, text.size());
    if (text.empty()) return 0;
    long long lines = 0;
    std::size_t width = 0;
    // Goes one step past the end to count a last line without '\n'. Text ending in '\n' therefore
    // gets one more empty line: "a\n" measures 20, not 10.
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '\n') {
        // Rounds up: 25 characters in 10 columns give (25 + 9) / 10 = 3 lines. An empty line gives
        // 0 and is raised to 1.
        lines += std::max<long long>(1, (static_cast<long long>(width) + columns - 1) / columns);
        width = 0;
      } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && text[i] != '\r') {
        ++width;
      }
    }
    return lines * kLineHeight;
  }
};

std::string Lines(int count, const std::string& line = "Line of text") {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + std::to_string(i) + "\r\n";
  return text;
}

std::string Repeat(const std::string& part, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += part;
  return text;
}

std::vector<std::string> Pages(const std::string& text, long long pageHeight, std::size_t columns) {
  std::vector<std::string> pages;
  for (std::string_view page : SplitPages(text, pageHeight, FakeMeasure{columns})) {
    pages.emplace_back(page);
  }
  return pages;
}

std::string Joined(const std::vector<std::string>& pages) {
  std::string text;
  for (const std::string& page : pages) text += page;
  return text;
}

struct PageCase {
  const char* name;
  std::string text;
  long long pageHeight;
  std::size_t columns;
  std::vector<std::string> pages;
};

class PageFillCases : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageFillCases, EachPageIsTheLongestPrefixThatFits) {
  const PageCase& c = GetParam();
  const std::vector<std::string> pages = Pages(c.text, c.pageHeight, c.columns);
  EXPECT_EQ(pages, c.pages);
  EXPECT_EQ(Joined(pages), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    PageFill, PageFillCases,
    ::testing::Values(
        PageCase{"EmptyTextHasNoPages", "", 50, 80, {}},
        PageCase{"ShortTextIsOnePage", Lines(3), 50, 80, {Lines(3)}},
        PageCase{"ExactFitStaysOnOnePage", Lines(5), 50, 80, {Lines(5)}},
        PageCase{"OneLineMoreNeedsASecondPage", Lines(6), 50, 80, {Lines(5), "Line of text5\r\n"}},
        PageCase{"ManyPages",
                 "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n",
                 20,
                 80,
                 {"a\r\nb\r\n", "c\r\nd\r\n", "e\r\nf\r\n", "g\r\n"}},
        PageCase{"LongLineWrapsOverPages",
                 std::string(25, 'x') + "\r\n",
                 20,
                 10,
                 {std::string(20, 'x'), std::string(5, 'x') + "\r\n"}},
        PageCase{"NoCharacterIsSplit",
                 Repeat("\xC3\xA9", 5) + Repeat("\xE2\x82\xAC", 5) + "\r\n",
                 10,
                 3,
                 {Repeat("\xC3\xA9", 3), Repeat("\xC3\xA9", 2) + "\xE2\x82\xAC",
                  Repeat("\xE2\x82\xAC", 3), "\xE2\x82\xAC\r\n"}},
        PageCase{"PageLowerThanALineTakesOneCharacterEach", "ab\xC3\xA9", 5, 80,
                 {"a", "b", "\xC3\xA9"}},
        PageCase{"BlankLinesCount", "\r\n\r\n\r\nx", 20, 80, {"\r\n\r\n", "\r\nx"}}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// Zero and negative heights give no pages at all, unlike a small positive height, which still
// takes one character a page.
TEST(PageFill, EmptyPageAreaHoldsNothing) {
  for (const long long pageHeight : {0LL, -1LL}) {
    EXPECT_EQ(FillPage(Lines(3), pageHeight, FakeMeasure{80}), 0u);
    EXPECT_TRUE(SplitPages(Lines(3), pageHeight, FakeMeasure{80}).empty());
  }
}

TEST(PageFill, TextThatFitsIsMeasuredOnce) {
  int calls = 0;
  const MeasureHeight measure = [&](std::string_view text) {
    ++calls;
    return FakeMeasure{80}(text);
  };
  EXPECT_EQ(FillPage(Lines(40), 1000, measure), Lines(40).size());
  EXPECT_EQ(calls, 1);
}

// A long listing must not be measured as a whole for every page.
TEST(PageFill, MeasuresOnlyAWindowOfALongText) {
  const std::string text = Lines(100000);  // about 1.6 MB
  std::size_t longest = 0;
  const auto pages = SplitPages(text, 60 * kLineHeight, FakeMeasure{80, &longest});
  // 1666 full pages hold 99960 lines, and the last 40 need one more page.
  ASSERT_EQ(pages.size(), 1667u);  // 100000 lines at 60 a page
  EXPECT_EQ(pages.front(), std::string_view(Lines(60)));
  EXPECT_LE(longest, std::max(kFirstPageWindow, 4 * pages.front().size()));  // not 1.6 MB
}

// The bounded window and the bisection give the page a search of every
// possible break would give.
TEST(PageFill, MatchesExhaustiveSearchOnRandomTexts) {
  // The fixed seed repeats the same texts on each run with the same library, so a failing round
  // can be run again.
  std::mt19937 random(20261222);
  const std::vector<std::string> pieces = {"a", "bb ", "\xC3\xA9", "\xE2\x82\xAC", "\r\n", "\n", " "};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 400)(random);
    for (int i = 0; i < length; ++i) {
      text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    }
    const std::size_t columns = std::uniform_int_distribution<std::size_t>(1, 30)(random);
    const long long pageHeight = std::uniform_int_distribution<long long>(1, 80)(random);
    // Windows this small are often shorter than the page, so FillPage must also find breaks beyond
    // its first window.
    const std::size_t window = std::uniform_int_distribution<std::size_t>(1, 64)(random);
    const FakeMeasure measure{columns};

    std::string_view rest = text;
    while (!rest.empty()) {
      std::size_t firstBreak = 0;
      std::size_t expected = 0;
      for (std::size_t n = 1; n <= rest.size(); ++n) {
        // A break may not fall before a UTF-8 continuation byte or between '\r' and '\n'. The end
        // of the text is tested first, so rest[n] is not read past it.
        const bool isBreak = n == rest.size() || ((static_cast<unsigned char>(rest[n]) & 0xC0) != 0x80 &&
                                                  !(rest[n - 1] == '\r' && rest[n] == '\n'));
        if (!isBreak) continue;
        if (firstBreak == 0) firstBreak = n;
        std::string_view prefix = rest.substr(0, n);
        // The closing line end is left out of the measuring, or "a\r\n" would count as two lines.
        // '\n' goes first because it hides the '\r' before it.
        if (prefix.ends_with('\n')) prefix.remove_suffix(1);
        if (prefix.ends_with('\r')) prefix.remove_suffix(1);
        if (measure(prefix) <= pageHeight) expected = n;
      }
      if (expected == 0) expected = firstBreak;  // the first character goes on the page anyway
      const std::size_t got = FillPage(rest, pageHeight, measure, window);
      ASSERT_EQ(got, expected) << "round " << round << " at " << text.size() - rest.size();
      // got equals expected here, which is at least 1 for a non-empty rest, so the loop ends.
      rest.remove_prefix(got);
    }
  }
}

}  // namespace
}  // namespace wayfind
