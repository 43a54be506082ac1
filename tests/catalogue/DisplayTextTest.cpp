/*
 * Checks how bytes become UTF-8 for display, and how valid UTF-8 is split into code points and
 * rebuilt. DecodeForDisplay leaves valid UTF-8 as it is and otherwise reads the whole input byte
 * by byte as Windows-1252.
 */
#include <gtest/gtest.h>

#include <string>

#include "catalogue/DisplayText.h"

namespace wayfind {
namespace {

struct DecodeCase {
  const char* what;
  // A std::string rather than a C string, so that the case with an embedded NUL keeps all three of
  // its bytes.
  std::string bytes;
  std::string utf8;
};

TEST(DisplayText, DecodeForDisplay) {
  using namespace std::string_literals;
  const DecodeCase cases[] = {
      {"ASCII", "Plain text", "Plain text"},
      {"valid UTF-8 stays", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"NUL stays", "a\0b"s, "a\0b"s},
      {"Windows-1252 letters", "Caf\xE9 \xFF", "Caf\xC3\xA9 \xC3\xBF"},
      {"Windows-1252 punctuation", "\x80\x85\x93\x94\x99\x9F", "\xE2\x82\xAC\xE2\x80\xA6\xE2\x80\x9C\xE2\x80\x9D\xE2\x84\xA2\xC5\xB8"},
      {"five unassigned bytes", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"one bad byte decodes the whole text", "\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
      {"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"truncated sequence", "\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeForDisplay(c.bytes), c.utf8) << c.what;
}

TEST(DisplayText, CodePointsOfValidText) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  std::u32string codes;
  // NextCodePoint moves `at` past the sequence it reads, here by 1, 2, 3 and 4 bytes; the loop
  // ends only because of that.
  for (std::size_t at = 0; at < text.size();) codes += NextCodePoint(text, at);
  EXPECT_EQ(codes, U"a\u00E9\u20AC\U0001F600");
  std::string back;
  for (const char32_t code : codes) AppendUtf8(back, code);
  EXPECT_EQ(back, text);
}

}  // namespace
}  // namespace wayfind
