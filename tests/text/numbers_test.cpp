// The number rules side by side: every rule against the same tokens, so that
// where the formats differ shows in one row; then the triple reader under each
// rule.
#include "config/numbers.h"
#include "tests/support/scriptedui.h"
#include "text/tokenreader.h"
#include "text/triple.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// Checks the functions that turn text into numbers by giving each token to all of them, then
// checks readTriple on small files in a temporary folder. Real values are compared through
// sameReal, because plain equality fails on NaN and overlooks a lost minus sign. "No number" and
// zero are separate outcomes for the rules that return an optional, while leadingInteger and
// fromCharsReal give 0 for both.
constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kBottom = std::numeric_limits<std::int32_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::nullopt_t kNone = std::nullopt;

// Equal as the files would see them: NaN matches NaN, and 0 and -0 differ
// ("%lf" writes the sign of a zero).
bool sameReal(double a, double b) {
  // NaN is unequal even to itself, so it has to be settled before the == below.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // 0.0 == -0.0 holds, so the sign is compared as well; without it the "-1e-999" row could not
  // tell strtodReal's -0.0 from fromCharsReal's 0.0.
  return a == b && std::signbit(a) == std::signbit(b);
}

// Two absent values match, but an absent one never matches a number, so none and 0.0 stay apart.
// Two plain doubles pick the other overload, which is also where the dereferenced values go.
bool sameReal(std::optional<double> a, std::optional<double> b) {
  if (!a || !b) return !a && !b;
  return sameReal(*a, *b);
}

// For failure messages; the text keeps the sign of a zero, so a mismatch between 0 and -0 can be
// seen in it.
std::string shown(std::optional<double> value) { return value ? std::to_string(*value) : "none"; }

// The integer rules stop at the first character that is no digit, so "12.7" gives 12.
// leadingInteger takes a sign and is held to the 32-bit limits; leadingDigits takes none, so
// "-3.9" gives -3 for the one and nothing for the other. For "1e999" strtodReal gives infinity,
// finiteStrtodReal nothing, and the last two rules 0.
TEST(NumbersTest, EveryRuleReadsTheSameTokensItsOwnWay) {
  struct Row {
    const char* token;
    std::int32_t leadingInteger;
    std::optional<std::int32_t> leadingDigits;
    std::optional<double> strtodReal;
    std::optional<double> finiteStrtodReal;
    std::optional<double> decimalReal;
    double fromCharsReal;
  } rows[] = {
      // token          leadingInteger leadingDigits strtodReal finiteStrtodReal decimalReal fromCharsReal
      {"12", 12, 12, 12.0, 12.0, 12.0, 12.0},
      {"007", 7, 7, 7.0, 7.0, 7.0, 7.0},
      {"12.7", 12, 12, 12.7, 12.7, 12.7, 12.7},
      {"-3.9", -3, kNone, -3.9, -3.9, -3.9, -3.9},
      {"+7", 7, kNone, 7.0, 7.0, 7.0, 7.0},
      {".5", 0, kNone, 0.5, 0.5, 0.5, 0.5},
      {"7.", 7, 7, 7.0, 7.0, 7.0, 7.0},
      {"1e3x", 1, 1, 1000.0, 1000.0, 1000.0, 1000.0},
      {"1e", 1, 1, 1.0, 1.0, 1.0, 1.0},
      {"1,5", 1, 1, 1.0, 1.0, 1.0, 1.0},
      // Tokens with no digits at all.
      {"", 0, kNone, kNone, kNone, kNone, 0.0},
      {"-", 0, kNone, kNone, kNone, kNone, 0.0},
      {"+", 0, kNone, kNone, kNone, kNone, 0.0},
      {".", 0, kNone, kNone, kNone, kNone, 0.0},
      {"x", 0, kNone, kNone, kNone, kNone, 0.0},
      {"--1", 0, kNone, kNone, kNone, kNone, 0.0},
      {"+-1", 0, kNone, kNone, kNone, kNone, 0.0},
      // Only strtod skips white space of its own.
      {" 5", 0, kNone, 5.0, 5.0, kNone, 0.0},
      // Hexadecimal forms and words: strtod's alone.
      {"0x10", 0, 0, 16.0, 16.0, 0.0, 0.0},
      {"0x1p3", 0, 0, 8.0, 8.0, 0.0, 0.0},
      {"inf", 0, kNone, kInf, kNone, kNone, 0.0},
      {"-INF", 0, kNone, -kInf, kNone, kNone, 0.0},
      {"nan", 0, kNone, kNaN, kNone, kNone, 0.0},
      // The 32-bit limits, however many digits follow.
      {"2147483647", kTop, kTop, 2147483647.0, 2147483647.0, 2147483647.0, 2147483647.0},
      {"2147483648", kTop, kTop, 2147483648.0, 2147483648.0, 2147483648.0, 2147483648.0},
      {"-2147483648", kBottom, kNone, -2147483648.0, -2147483648.0, -2147483648.0, -2147483648.0},
      {"-2147483649", kBottom, kNone, -2147483649.0, -2147483649.0, -2147483649.0, -2147483649.0},
      {"99999999999999999999", kTop, kTop, 1e20, 1e20, 1e20, 1e20},
      {"-99999999999999999999", kBottom, kNone, -1e20, -1e20, -1e20, -1e20},
      // Beyond the range of a double either way.
      {"1e999", 1, 1, kInf, kNone, 0.0, 0.0},
      {"-1e999", -1, kNone, -kInf, kNone, 0.0, 0.0},
      {"-1e-999", -1, kNone, -0.0, -0.0, -0.0, 0.0},
      {"-0", 0, kNone, -0.0, -0.0, -0.0, -0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("token \"") + row.token + "\"");
    EXPECT_EQ(leadingInteger(row.token), row.leadingInteger);
    EXPECT_EQ(leadingDigits(row.token), row.leadingDigits);
    EXPECT_TRUE(sameReal(strtodReal(row.token), row.strtodReal)) << "strtodReal " << shown(strtodReal(row.token));
    EXPECT_TRUE(sameReal(finiteStrtodReal(row.token), row.finiteStrtodReal))
        << "finiteStrtodReal " << shown(finiteStrtodReal(row.token));
    EXPECT_TRUE(sameReal(decimalReal(row.token), row.decimalReal)) << "decimalReal " << shown(decimalReal(row.token));
    EXPECT_TRUE(sameReal(fromCharsReal(row.token), row.fromCharsReal)) << "fromCharsReal " << fromCharsReal(row.token);
  }
}

// An exponent counts only when it has digits: "1e+" ends after the 1, while "-1.5e+3x" takes the
// seven characters before the x. A sign or point without a digit gives length 0.
TEST(NumbersTest, DecimalPrefixIsTheLongestPlainDecimalNumber) {
  struct Case {
    const char* token;
    std::size_t length;
  } cases[] = {
      {"12", 2},    {"-1.5e+3x", 7}, {".5", 2},  {"5.", 2}, {"1e", 1},  {"1e+", 1},
      {"1E-2", 4},  {"+.e5", 0},     {"-", 0},   {"", 0},   {"inf", 0}, {"0x10", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(decimalPrefixLength(c.token), c.length) << c.token;
}

// The short decimals are converted without strtod; whatever the digits, the
// sign and what follows, both real rules must still give strtod's value to
// the bit. strtod on the same text is the reference.
TEST(NumbersTest, ShortDecimalsReadAsStrtodReadsThem) {
  const char* fixed[] = {"0",     "-0",       "+0.0",     "-0.000",   "5.",       ".5",       "-.5",
                         "0.1",   "0.3",      "2.675",    "1.15",     "-40",      "0.25)",    "1e5",
                         "1e",    "1E-3",     "0x1A",     "0X",       "12.5.3",   "7x",       "3abc",
                         "999999999999999",    "9999999999999999", "0.000000000000001", "123456789.012345",
                         "1234567890123456",   "00000000000000012", "-9007199254740993",  "4.35",      "nan",
                         // Far more digits than any integer holds: summing them all would overflow.
                         "99999999999999999999999999999", "-1000000000000000000000.5",
                         "0.0000000000000000000000000000000001"};
  auto check = [](const std::string& text) {
    char* end = nullptr;
    double reference = std::strtod(text.c_str(), &end);
    std::optional<double> expected = end == text.c_str() ? std::nullopt : std::optional<double>(reference);
    EXPECT_TRUE(sameReal(strtodReal(text.c_str()), expected)) << "strtodReal " << text;

    std::size_t size = decimalPrefixLength(text.c_str());
    std::optional<double> decimal;
    if (size > 0) {
      double value = std::strtod(text.substr(0, size).c_str(), nullptr);
      decimal = std::isfinite(value) ? value : 0.0;
    }
    EXPECT_TRUE(sameReal(decimalReal(text.c_str()), decimal)) << "decimalReal " << text;
  };
  for (const char* text : fixed) check(text);

  // Every length of digits around the 15 the shortcut takes, with the point
  // anywhere, a sign or none, and an ending of each kind.
  std::uint64_t state = 88172645463325252ULL;
  auto random = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const char* endings[] = {"", ")", "e2", "E", "x", "."};
  for (int round = 0; round < 20000; ++round) {
    int digits = 1 + static_cast<int>(random() % 18);
    std::string text = round % 3 == 0 ? "-" : round % 3 == 1 ? "" : "+";
    int point = static_cast<int>(random() % (digits + 2)) - 1;
    for (int i = 0; i < digits; ++i) {
      if (i == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    text += endings[random() % std::size(endings)];
    check(text);
  }
}

// Needs files but no user interface, so it uses the fixture that leaves the process state alone.
class TripleTest : public TemporaryFolderTest {};

// By default readTriple moves past the token in hand before it reads the first number. Components
// it does not reach stay 0, and the token that stopped it is left in the buffer. After three
// numbers it reads one token more, so "( 1 2 3 4 )" ends with "4" current.
TEST_F(TripleTest, StopsAtAParenthesisTheEndOrATokenItsRuleTakesForNoNumber) {
  constexpr std::size_t kCapacity = 128;
  struct Case {
    const char* text;  // the "(" is read before the triple
    // The rule decides where reading stops: in "( 2 1e999 3 )" decimalReal takes "1e999" as 0 and
    // goes on to the 3, while finiteStrtodReal finds no number there and leaves 2 0 0.
    RealRule rule;
    std::array<double, 3> triple;
    const char* last;
  } cases[] = {
      {"( 1 2 3 ) next", strtodReal, {1, 2, 3}, ")"},
      {"( 1 2 ) next", decimalReal, {1, 2, 0}, ")"},
      {"( 1 x 3 ) next", finiteStrtodReal, {1, 0, 0}, "x"},
      {"( 1 2 3 4 )", decimalReal, {1, 2, 3}, "4"},
      {"( 1", strtodReal, {1, 0, 0}, ""},
      {"(", strtodReal, {0, 0, 0}, ""},
      // The same components under each rule.
      {"( 0x10 inf 3 ) next", strtodReal, {16, kInf, 3}, ")"},
      {"( 0x10 inf 3 ) next", finiteStrtodReal, {16, 0, 0}, "inf"},
      {"( 0x10 inf 3 ) next", decimalReal, {0, 0, 0}, "inf"},
      {"( 2 1e999 3 ) next", decimalReal, {2, 0, 3}, ")"},
      {"( 2 1e999 3 ) next", finiteStrtodReal, {2, 0, 0}, "1e999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Opening the file for writing truncates it, so nothing of a longer earlier case is left
    // behind.
    temp.write("t.txt", c.text);
    TokenReader reader(temp.file("t.txt"));
    char token[kCapacity];
    reader.nextToken(token, sizeof token);
    std::array<double, 3> triple = readTriple(reader, token, sizeof token, c.rule);
    for (std::size_t axis = 0; axis < 3; ++axis) EXPECT_TRUE(sameReal(triple[axis], c.triple[axis])) << axis;
    EXPECT_STREQ(token, c.last);
  }
}

// With atCurrentToken the token in hand is itself tried as the first component. A ")" there ends
// the triple at once with three zeros and stays current, where the default start would have
// skipped it.
TEST_F(TripleTest, TheCurrentTokenCanBeTheFirstNumber) {
  struct Case {
    const char* text;  // the first token is current before the triple
    std::array<double, 3> triple;
    const char* last;
  } cases[] = {
      {"1 2 3 ) next", {1, 2, 3}, ")"},
      {") next", {0, 0, 0}, ")"},
      {"x 2 3", {0, 0, 0}, "x"},
      {"", {0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    temp.write("t.txt", c.text);
    TokenReader reader(temp.file("t.txt"));
    char token[32] = "";
    reader.nextToken(token, sizeof token);
    std::array<double, 3> triple =
        readTriple(reader, token, sizeof token, finiteStrtodReal, TripleStart::atCurrentToken);
    // Plain equality is enough here: no expected value is NaN, and the sign of a zero is not under
    // test.
    EXPECT_EQ(triple, c.triple);
    EXPECT_STREQ(token, c.last);
  }
}

}  // namespace
