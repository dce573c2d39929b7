// The exact formatter against the C library's snprintf, for every conversion
// the file formats use: ties at each precision and their neighbours, the
// special values, the ends of the double range, and millions of random values
// and bit patterns.
#include "platform/numberformat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
// Random cases per kind; the sanitizer build runs a tenth of them.
constexpr int kRandomCases = kSanitized ? 150'000 : 1'500'000;

// The fixed conversions of the file formats, with their precisions.
struct FixedFormat {
  const char* format;
  int precision;
};
constexpr FixedFormat kFixedFormats[] = {
    {"%5.0lf", 0}, {"%4.0lf", 0}, {"%8.1lf", 1}, {"%7.3lf", 3},
    {"%8.3lf", 3}, {"%5.3lf", 3}, {"%5.4lf", 4}, {"%14.12lf", 12},
};

std::string exact(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text;
  const bool handled = platform::appendFormatted(text, format, args);
  va_end(args);
  return handled ? text : "(not handled)";
}

std::string reference(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  char text[1024];
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return length >= 0 && length < static_cast<int>(sizeof text) ? std::string(text, length) : "(too long)";
}

// Compares a value under every fixed format; reports the first few mismatches.
class Comparison {
 public:
  void fixed(double value) {
    for (const FixedFormat& f : kFixedFormats) fixed(f.format, value);
  }
  void fixed(const char* format, double value) {
    const std::string got = exact(format, value);
    const std::string want = reference(format, value);
    if (got == want) return;
    if (++mismatches_ > 10) return;
    ADD_FAILURE() << format << " of " << std::hex << std::bit_cast<std::uint64_t>(value) << " (" << value
                  << "): got \"" << got << "\", want \"" << want << "\"";
  }

 private:
  int mismatches_ = 0;
};

TEST(NumberFormatTest, ExamplesOfRoundingAndSign) {
  struct Case {
    const char* format;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"%5.0lf", 2.5, "    2"},      {"%5.0lf", 3.5, "    4"},     {"%5.0lf", 0.5, "    0"},
      {"%5.0lf", -0.5, "   -0"},     {"%5.0lf", -0.0, "   -0"},    {"%7.3lf", 0.0625, "  0.062"},
      {"%7.3lf", -0.0001, " -0.000"}, {"%7.3lf", 1234567.0, "1234567.000"}, {"%4.0lf", -1e-300, "  -0"},
      {"%8.1lf", 0.25, "     0.2"},  {"%8.1lf", 0.35, "     0.3"}, {"%5.4lf", 1.0 / 3, "0.3333"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exact(c.format, c.value), c.text) << c.format << " of " << c.value;
    EXPECT_EQ(reference(c.format, c.value), c.text) << "the C library: " << c.format << " of " << c.value;
  }
}

TEST(NumberFormatTest, SpecialValuesAndTheEndsOfTheRangeAsTheCLibraryPrintsThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0,
                                -0.0,
                                inf,
                                -inf,
                                nan,
                                -nan,
                                std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}),
                                std::bit_cast<double>(std::uint64_t{0xFFF8000000000123}),
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}),
                                DBL_MIN,
                                DBL_MAX,
                                -DBL_MAX,
                                1e22,
                                1e23,
                                -1e23,
                                1e300,
                                0.1,
                                0.7,
                                9.5,
                                99999.5,
                                1e15 + 0.5,
                                4503599627370495.5,
                                9007199254740993.0};
  // Powers of ten across the range, and where the formatter's integer route
  // ends (10^(18 - p)) with its neighbours.
  for (int e = -320; e <= 308; ++e) values.push_back(std::pow(10.0, e));
  for (int p = 0; p <= 18; ++p) values.push_back(std::pow(10.0, 18 - p));
  const std::size_t plain = values.size();
  for (std::size_t i = 0; i < plain; ++i) {
    values.push_back(std::nextafter(values[i], inf));
    values.push_back(std::nextafter(values[i], -inf));
  }
  Comparison compare;
  for (double value : values) {
    compare.fixed(value);
    compare.fixed(-value);
    for (const char* format : {"%lf", "%.0f", "%.17lf", "%.18lf", "%.40lf", "%64.0lf", "%1.2f"}) {
      compare.fixed(format, value);
    }
  }
  EXPECT_EQ(exact("%5.0lf", 1e300).size(), 301u);
  EXPECT_EQ(exact("%14.12lf", -DBL_MAX).size(), 1u + 309u + 1u + 12u);
}

// A tie at precision p is an odd multiple of 2^-(p + 1): times 10^p it is an
// odd multiple of a half. Small and large multiples, both neighbours, both
// signs, at every precision up to where the integer route ends, each in "%.Plf"
// and in the file formats of that precision.
TEST(NumberFormatTest, TiesAtEveryPrecisionAndTheirNeighboursRoundAsTheCLibraryRoundsThem) {
  std::mt19937_64 random(13);
  Comparison compare;
  for (int p = 0; p <= 18; ++p) {
    char plain[16];
    std::snprintf(plain, sizeof plain, "%%.%dlf", p);
    std::vector<const char*> formats = {plain};
    for (const FixedFormat& f : kFixedFormats) {
      if (f.precision == p) formats.push_back(f.format);
    }
    std::vector<std::uint64_t> multiples;
    for (std::uint64_t t = 1; t < 4000; t += 2) multiples.push_back(t);
    for (int i = 0; i < 4000; ++i) multiples.push_back((random() >> (11 + i % 40)) | 1);
    for (std::uint64_t t : multiples) {
      const double tie = std::ldexp(static_cast<double>(t), -(p + 1));
      for (double value : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, HUGE_VAL)}) {
        for (const char* format : formats) {
          compare.fixed(format, value);
          compare.fixed(format, -value);
        }
      }
    }
  }
}

// Where the count of digits changes: the scaled value at and beside every
// power of ten the integer route reaches, at every precision, both signs,
// and values whose digits are all in the fraction.
TEST(NumberFormatTest, EveryPowerOfTenAndItsNeighboursAsTheCLibraryPrintsThem) {
  Comparison compare;
  for (int p = 0; p <= 17; ++p) {
    char plain[16];
    std::snprintf(plain, sizeof plain, "%%.%dlf", p);
    for (int k = -p; k + p <= 18; ++k) {
      const double power = std::pow(10.0, k);
      for (double value : {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL), power * 0.999,
                           power * 1.001, power - std::pow(10.0, -p), power * 0.5}) {
        compare.fixed(plain, value);
        compare.fixed(plain, -value);
        compare.fixed(value);
      }
    }
  }
}

// The short forms, precisions 0 to 4: every width up to past the widest one,
// at both ends of the values written in one register (scaled below 10^8) and
// of the short range (10^9), each with its neighbours and the values that
// round up across it, eight-digit negatives, ties, the smallest values, zeros
// and the special values; then random values and widths across the range.
TEST(NumberFormatTest, ShortFormsAtTheEndsOfTheirRangesAsTheCLibraryPrintsThem) {
  const double inf = std::numeric_limits<double>::infinity();
  Comparison compare;
  char format[16];
  auto setFormat = [&format](int width, int precision) {
    // A width of 0 would read as the '0' flag.
    if (width == 0) {
      std::snprintf(format, sizeof format, "%%.%dlf", precision);
    } else {
      std::snprintf(format, sizeof format, "%%%d.%dlf", width, precision);
    }
  };
  for (int p = 0; p <= 4; ++p) {
    const double unit = std::pow(10.0, -p);
    std::vector<double> values = {0.0, std::numeric_limits<double>::denorm_min(), DBL_MIN, 1e-300, unit / 2,
                                  unit * 1.5, unit * 2.5, unit * 0.4999999, 1.0 - unit / 2, inf,
                                  std::numeric_limits<double>::quiet_NaN()};
    for (int k = 6; k <= 10; ++k) {
      const double edge = std::pow(10.0, k - p);
      for (double value : {edge, edge - unit / 2, edge - unit, edge + unit / 2, edge * 1.0000001}) {
        values.push_back(value);
        values.push_back(std::nextafter(value, 0.0));
        values.push_back(std::nextafter(value, inf));
      }
    }
    for (int width = 0; width <= platform::kShortMaxWidth + 2; ++width) {
      setFormat(width, p);
      for (double value : values) {
        compare.fixed(format, value);
        compare.fixed(format, -value);
      }
    }
  }
  std::mt19937_64 random(404);
  std::uniform_int_distribution<int> precision(0, platform::kShortMaxPrecision);
  std::uniform_int_distribution<int> width(0, platform::kShortMaxWidth + 2);
  std::uniform_real_distribution<double> exponent(-6.0, 9.5);
  for (int i = 0; i < kRandomCases / 4; ++i) {
    const int p = precision(random);
    setFormat(width(random), p);
    compare.fixed(format, (random() & 1 ? -1 : 1) * std::pow(10.0, exponent(random) - p));
  }
}

TEST(NumberFormatTest, RandomValuesAsTheCLibraryPrintsThem) {
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> coordinate(-20000.0, 20000.0);
  std::uniform_real_distribution<double> exponent(-25.0, 25.0);
  std::uniform_int_distribution<int> which(0, static_cast<int>(std::size(kFixedFormats)) - 1);
  Comparison compare;
  for (int i = 0; i < kRandomCases; ++i) {
    compare.fixed(kFixedFormats[which(random)].format, coordinate(random));
    compare.fixed(kFixedFormats[which(random)].format, (random() & 1 ? -1 : 1) * std::pow(10.0, exponent(random)));
  }
}

// Every kind of double: half of them beyond 10^0, many with hundreds of digits.
TEST(NumberFormatTest, RandomBitPatternsAsTheCLibraryPrintsThem) {
  std::mt19937_64 random(1013);
  std::uniform_int_distribution<int> which(0, static_cast<int>(std::size(kFixedFormats)) - 1);
  Comparison compare;
  for (int i = 0; i < kRandomCases / 2; ++i) compare.fixed(kFixedFormats[which(random)].format, std::bit_cast<double>(random()));
}

TEST(NumberFormatTest, IntegersAndStringsAsTheCLibraryPrintsThem) {
  const long long values[] = {0, 1, -1, 9, 10, 99, 100, -99, -100, 999, 1000, INT_MAX, INT_MIN, LLONG_MAX, LLONG_MIN};
  for (long long value : values) {
    const int narrow = static_cast<int>(value);
    EXPECT_EQ(exact("%d", narrow), reference("%d", narrow));
    EXPECT_EQ(exact("%3d|%i", narrow, narrow), reference("%3d|%i", narrow, narrow));
    EXPECT_EQ(exact("%lld %ld", value, static_cast<long>(value)), reference("%lld %ld", value, static_cast<long>(value)));
    EXPECT_EQ(exact("%25lld", value), reference("%25lld", value));
  }
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    const long long value = static_cast<long long>(random()) >> (i % 64);
    const int narrow = static_cast<int>(value);
    ASSERT_EQ(exact("%3d %lld", narrow, value), reference("%3d %lld", narrow, value)) << value;
  }
  const char* nothing = nullptr;
  for (const char* text : {"", "a", "ROBO", "12345678", "123456789", "\x83\x5C\x8B\x40", nothing}) {
    EXPECT_EQ(exact("[%s][%8s]", text, text), reference("[%s][%8s]", text, text));
  }
}

TEST(NumberFormatTest, WholeFormatsOfTheFilesAsTheCLibraryPrintsThem) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> value(-5000.0, 5000.0);
  for (int i = 0; i < 10000; ++i) {
    const double a = value(random), b = value(random), c = value(random);
    const char* motion = "\n  %5.0lf,%5.0lf,%5.0lf, %8.3lf,%7.3lf,%7.3lf, %5.3lf,%5.3lf,%5.3lf";
    ASSERT_EQ(exact(motion, a, b, c, a, b, c, a / 1000, b / 1000, c / 1000),
              reference(motion, a, b, c, a, b, c, a / 1000, b / 1000, c / 1000));
    const char* key = "\t\t%3d %5.0lf 1 %5.4lf %5.4lf\n";
    ASSERT_EQ(exact(key, i, a, b / 5000, c), reference(key, i, a, b / 5000, c));
  }
  EXPECT_EQ(exact("#if ( %lld <= fno && fno < %lld)\n", 1LL, 2147483648LL), "#if ( 1 <= fno && fno < 2147483648)\n");
  EXPECT_EQ(exact("\tDisplayScale: %14.12lf\n", 0.5), "\tDisplayScale: 0.500000000000\n");
  EXPECT_EQ(exact("100%% %s%%", "done"), "100% done%");
  EXPECT_EQ(exact("\t\t obj %8s }\n#endif\n", "ROBO"), "\t\t obj     ROBO }\n#endif\n");
}

TEST(NumberFormatTest, ConversionsItDoesNotTakeAreLeftToTheCLibrary) {
  for (const char* format : {"%05d", "%-5d", "%+d", "% d", "%#x", "%*d", "%.3d", "%x", "%u", "%c", "%e", "%g",
                             "%F", "%Lf", "%llf", "%hd", "%lllld", "%.3s", "%ls", "%65d", "%.41f", "%1000.0f",
                             "trailing %"}) {
    EXPECT_EQ(exact(format, 1), "(not handled)") << format;
  }
}

}  // namespace
