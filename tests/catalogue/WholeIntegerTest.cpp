#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "catalogue/CText.h"

namespace wayfind {
namespace {

struct WholeIntegerCase {
  std::string text;
  std::optional<long long> value;
};

// Stored settings and typed counts are read with this: one optional sign,
// digits, nothing else, and nothing beyond the range of a long long.
TEST(WholeInteger, OneSignThenDigitsOnly) {
  using namespace std::string_literals;
  const WholeIntegerCase cases[] = {
      {"0", 0},
      {"42", 42},
      {"+42", 42},
      {"-42", -42},
      {"007", 7},
      {"9223372036854775807", 9223372036854775807LL},
      {"-9223372036854775808", -9223372036854775807LL - 1},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"-+5", std::nullopt},
      {"++5", std::nullopt},
      {"--5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5x", std::nullopt},
      {"1.0", std::nullopt},
      {"5\0"s, std::nullopt},
  };
  for (const WholeIntegerCase& c : cases) EXPECT_EQ(ParseWholeInteger(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace wayfind
