// Field splitting and the forgiving number conversions of settings values.
#include "config/fields.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Fields = std::vector<std::string>;

// The limit discards surplus fields instead of joining them to the last one: "a,b,c,d" with a
// limit of 2 gives "a" and "b". Empty text still yields one empty field, and a limit of 0 yields
// none.
TEST(FieldsTest, SplitsAtCommasTrimmingSpacesAndTabs) {
  struct Case {
    const char* text;
    int max;
    Fields expected;
  } cases[] = {
      {"", 5, {""}},
      {"only", 5, {"only"}},
      {" a , b\t,\tc ", 5, {"a", "b", "c"}},
      {"a,,b", 5, {"a", "", "b"}},
      {"a,", 5, {"a", ""}},
      {"a,b,c,d", 2, {"a", "b"}},
      {"a,b", 2, {"a", "b"}},
      {"a b , c d", 5, {"a b", "c d"}},
      {"a,b", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitFields(c.text, c.max), c.expected) << c.text << " / " << c.max;
}

// Conversion stops at the first character that cannot belong to the number, so "1,5" is 1 and
// "-2.5x" is -2.5. The words "inf" and "nan" count as no number and give 0.
TEST(FieldsTest, RealsConvertUpToTheFirstCharacterOutsideTheNumber) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"1.5", 1.5},  {"  \t0.25", 0.25}, {"-2.5x", -2.5}, {"+3", 3.0},  {".5", 0.5},    {"1e2", 100.0},
      {"7.", 7.0},   {"abc", 0.0},       {"", 0.0},       {"--1", 0.0}, {"- 1", 0.0},   {"inf", 0.0},
      {"nan", 0.0},  {"1,5", 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseReal(c.text), c.expected) << c.text;
}

// Values out of range stop at the nearest limit instead of wrapping. Hexadecimal is not read:
// "0x10" ends at the x and gives 0.
TEST(FieldsTest, IntegersConvertTheSameWayAndHoldAtTheLimits) {
  struct Case {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"12", 12},
      {" -12abc", -12},
      {"+7", 7},
      {"x", 0},
      {"", 0},
      {"0x10", 0},
      {"99999999999", std::numeric_limits<std::int32_t>::max()},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"-99999999999", std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInteger(c.text), c.expected) << c.text;
}

}  // namespace
