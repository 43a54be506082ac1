/*
 * Checks how JSON numbers and strings are written in edge cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "output/Json.h"

namespace wayfind {
namespace {

TEST(Json, NonFiniteNumbersAreNull) {
  EXPECT_EQ(JsonNumber(std::nan("")), "null");
  EXPECT_EQ(JsonNumber(INFINITY), "null");
  EXPECT_EQ(JsonNumber(-INFINITY), "null");
  EXPECT_EQ(JsonNumber(1.5), "1.5");
  EXPECT_EQ(JsonNumber(0.1), "0.10000000000000001");
  // The explicit length 5 keeps the embedded NUL from ending the text.
  EXPECT_EQ(JsonString(std::string("a\0b\x7f\\", 5)), "\"a\\u0000b\\u007f\\\\\"");
}

}  // namespace
}  // namespace wayfind
