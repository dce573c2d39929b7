// Exact fixed-notation, integer and string conversions for the writers.
#include "platform/numberformat.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// The integer route below covers precisions up to kFastPrecision and values
// whose scaled magnitude stays below 10^18, so the rounded digits fit 64 bits.
constexpr int kFastPrecision = 17;

constexpr std::uint64_t powerOfFive(int n) {
  std::uint64_t power = 1;
  for (int i = 0; i < n; ++i) power *= 5;
  return power;
}

// 10^(18 - p): every double below it, scaled by 10^p, is below 10^18. Powers of
// ten up to 10^22 are exact doubles.
constexpr double fastLimit(int precision) {
  double limit = 1;
  for (int i = 0; i < 18 - precision; ++i) limit *= 10;
  return limit;
}

struct FastScale {
  std::uint64_t powerOfFive;
  double limit;
};

constexpr FastScale kFastScales[kFastPrecision + 1] = {
    {powerOfFive(0), fastLimit(0)},   {powerOfFive(1), fastLimit(1)},   {powerOfFive(2), fastLimit(2)},
    {powerOfFive(3), fastLimit(3)},   {powerOfFive(4), fastLimit(4)},   {powerOfFive(5), fastLimit(5)},
    {powerOfFive(6), fastLimit(6)},   {powerOfFive(7), fastLimit(7)},   {powerOfFive(8), fastLimit(8)},
    {powerOfFive(9), fastLimit(9)},   {powerOfFive(10), fastLimit(10)}, {powerOfFive(11), fastLimit(11)},
    {powerOfFive(12), fastLimit(12)}, {powerOfFive(13), fastLimit(13)}, {powerOfFive(14), fastLimit(14)},
    {powerOfFive(15), fastLimit(15)}, {powerOfFive(16), fastLimit(16)}, {powerOfFive(17), fastLimit(17)},
};

// The magnitude times 10^p rounded to an integer, ties to even, computed
// exactly: a double is m * 2^e with an integer m below 2^53, so the scaled
// value is m * 5^p * 2^(e + p), an integer of at most 53 + 40 bits shifted.
std::uint64_t scaledAndRounded(double magnitude, int precision) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    significand |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const unsigned __int128 scaled =
      static_cast<unsigned __int128>(significand) * kFastScales[precision].powerOfFive;
  const int shift = -(exponent + precision);
  if (shift <= 0) return static_cast<std::uint64_t>(scaled << -shift);
  // Below 2^93 shifted by 128 or more: less than a half.
  if (shift >= 128) return 0;
  std::uint64_t whole = static_cast<std::uint64_t>(scaled >> shift);
  const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
  return whole;
}

// The digits of a finite, non-negative value at `out`; returns the end.
char* fixedDigits(char* out, double magnitude, int precision) {
  if (precision > kFastPrecision || !(magnitude < kFastScales[precision].limit)) {
    // Exact as well: the C++ library's fixed form with a precision rounds the
    // decimal value of the double, ties to even. (Room: the capacity less the
    // sign that formatFixed may have put before `out`.)
    return std::to_chars(out, out + kFixedCapacity - 1, magnitude, std::chars_format::fixed, precision).ptr;
  }
  char digits[20];
  const std::uint64_t scaled = scaledAndRounded(magnitude, precision);
  const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, scaled).ptr - digits);
  if (precision == 0) {
    std::memcpy(out, digits, static_cast<std::size_t>(count));
    return out + count;
  }
  if (count <= precision) {
    *out++ = '0';
    *out++ = '.';
    std::memset(out, '0', static_cast<std::size_t>(precision - count));
    out += precision - count;
    std::memcpy(out, digits, static_cast<std::size_t>(count));
    return out + count;
  }
  const int whole = count - precision;
  std::memcpy(out, digits, static_cast<std::size_t>(whole));
  out += whole;
  *out++ = '.';
  std::memcpy(out, digits + whole, static_cast<std::size_t>(precision));
  return out + precision;
}

// `text` right-aligned in `width` at `out`.
char* padded(char* out, const char* text, std::size_t length, int width) {
  if (static_cast<std::size_t>(width) > length) {
    const std::size_t spaces = static_cast<std::size_t>(width) - length;
    std::memset(out, ' ', spaces);
    out += spaces;
  }
  std::memcpy(out, text, length);
  return out + length;
}

}  // namespace

namespace {

// Powers of ten up to 10^19, for counting digits.
constexpr std::uint64_t kPowersOfTen[20] = {1ULL,
                                            10ULL,
                                            100ULL,
                                            1000ULL,
                                            10000ULL,
                                            100000ULL,
                                            1000000ULL,
                                            10000000ULL,
                                            100000000ULL,
                                            1000000000ULL,
                                            10000000000ULL,
                                            100000000000ULL,
                                            1000000000000ULL,
                                            10000000000000ULL,
                                            100000000000000ULL,
                                            1000000000000000ULL,
                                            10000000000000000ULL,
                                            100000000000000000ULL,
                                            1000000000000000000ULL,
                                            10000000000000000000ULL};

// The decimal digits of value (1 for 0): log10 from the bit width, corrected
// by one comparison.
int digitCount(std::uint64_t value) {
  const int guess = (std::bit_width(value | 1) * 1233) >> 12;
  return guess + 1 - (value < kPowersOfTen[guess] ? 1 : 0);
}

}  // namespace

// `%W.Pf` of a value on the integer route, written in place in one pass: the
// length known from the digit count, padding and sign first, then the digits
// from the back straight to where they belong (the fraction's leading zeros
// and a lone whole "0" come out of the same loop).
char* fastFixed(char* out, bool negative, std::uint64_t scaled, int width, int precision) {
  const int count = digitCount(scaled);
  const int digits = count > precision ? count : precision + 1;
  const int length = (negative ? 1 : 0) + digits + (precision > 0 ? 1 : 0);
  for (int i = length; i < width; ++i) *out++ = ' ';
  if (negative) *out++ = '-';
  char* const end = out + digits + (precision > 0 ? 1 : 0);
  char* p = end;
  for (int i = 0; i < precision; ++i) {
    *--p = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  if (precision > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  } while (scaled != 0);
  return end;
}

char* formatFixed(char* out, double value, int width, int precision) {
  if (isShortFixed(value, width, precision)) return formatShortFixed(out, value, width, precision);
  const double magnitude = std::fabs(value);
  if (precision <= kFastPrecision && magnitude < kFastScales[precision].limit) {
    return fastFixed(out, std::signbit(value), scaledAndRounded(magnitude, precision), width, precision);
  }
  char text[kFixedCapacity];
  char* end = text;
  if (std::signbit(value)) *end++ = '-';
  if (std::isnan(value)) {
    std::memcpy(end, "nan", 3);
    end += 3;
  } else if (std::isinf(value)) {
    std::memcpy(end, "inf", 3);
    end += 3;
  } else {
    end = fixedDigits(end, magnitude, precision);
  }
  return padded(out, text, static_cast<std::size_t>(end - text), width);
}

char* formatInteger(char* out, long long value, int width) {
  char text[24];
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  return padded(out, text, static_cast<std::size_t>(end - text), width);
}

bool appendFormatted(std::string& text, const char* format, std::va_list args) {
  const char* p = format;
  for (;;) {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      text.append(p);
      return true;
    }
    text.append(p, static_cast<std::size_t>(percent - p));
    p = percent + 1;
    if (*p == '%') {
      text.push_back('%');
      ++p;
      continue;
    }
    // A leading '0' is a flag, as are '-', '+', ' ', '#' and '\'': all left to
    // the C library, since the file formats use none.
    int width = 0;
    if (*p >= '1' && *p <= '9') {
      while (*p >= '0' && *p <= '9') {
        width = width * 10 + (*p++ - '0');
        if (width > kMaxFormatWidth) return false;
      }
    }
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      while (*p >= '0' && *p <= '9') {
        precision = precision * 10 + (*p++ - '0');
        if (precision > kMaxFixedPrecision) return false;
      }
    }
    int longs = 0;
    while (*p == 'l' && longs < 3) {
      ++longs;
      ++p;
    }
    char number[kFixedCapacity];
    switch (*p++) {
      case 'f': {
        // "%llf" is long double's "%Lf".
        if (longs > 1) return false;
        const double value = va_arg(args, double);
        char* end = formatFixed(number, value, width, precision < 0 ? 6 : precision);
        text.append(number, static_cast<std::size_t>(end - number));
        break;
      }
      case 'd':
      case 'i': {
        if (precision >= 0 || longs > 2) return false;
        const long long value = longs == 0   ? va_arg(args, int)
                                : longs == 1 ? va_arg(args, long)
                                             : va_arg(args, long long);
        char* end = formatInteger(number, value, width);
        text.append(number, static_cast<std::size_t>(end - number));
        break;
      }
      case 's': {
        if (precision >= 0 || longs > 0) return false;
        const char* string = va_arg(args, const char*);
        if (string == nullptr) string = "(null)";
        const std::size_t length = std::strlen(string);
        if (static_cast<std::size_t>(width) > length) text.append(static_cast<std::size_t>(width) - length, ' ');
        text.append(string, length);
        break;
      }
      default:
        return false;
    }
  }
}

}  // namespace platform
