// printf's conversions of the file formats, made exactly as the C library
// makes them but without its general machinery: fixed notation with a width
// and precision, decimal integers, strings.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

// Widths and precisions beyond these are left to the C library.
constexpr int kMaxFormatWidth = 64;
constexpr int kMaxFixedPrecision = 40;
// The longest fixed text of a double: the sign, the 309 integer digits of
// DBL_MAX, the point and the precision's digits (wider than any width taken).
constexpr std::size_t kFixedCapacity = 1 + 309 + 1 + kMaxFixedPrecision;

// `%W.Pf` of `value` at `out`, which has room for kFixedCapacity bytes; returns
// the end. The decimal value of the double rounded to P digits, ties to even;
// the sign from the sign bit ("-0.000"); "nan", "-nan", "inf", "-inf" padded
// to the width. Width at most kMaxFormatWidth, precision at most
// kMaxFixedPrecision.
char* formatFixed(char* out, double value, int width, int precision);

// The short fixed forms, inline for the writers' rows: a precision up to
// kShortMaxPrecision, a width up to kShortMaxWidth and a magnitude below
// 10^(9 - P), so that the value times 10^P stays within 32 bits. Their text
// is formatFixed's, byte for byte.
constexpr int kShortMaxPrecision = 4;
constexpr int kShortMaxWidth = 16;
// What formatShortFixed may write at `out`, the text and the spaces before it.
constexpr std::size_t kShortFixedRoom = kShortMaxWidth;

namespace shortfixed {

// 10^(9 - P): exact doubles.
inline constexpr double kLimits[kShortMaxPrecision + 1] = {1e9, 1e8, 1e7, 1e6, 1e5};
inline constexpr std::uint64_t kPowersOfFive[kShortMaxPrecision + 1] = {1, 5, 25, 125, 625};
inline constexpr std::uint32_t kPowersOfTen[10] = {1,      10,      100,      1000,      10000,
                                                   100000, 1000000, 10000000, 100000000, 1000000000};
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
inline constexpr char kSpaces[kShortMaxWidth + 1] = "                ";

// The magnitude of a double below 10^(9 - P) times 10^P, rounded to an integer
// with ties to even, exactly: the double is m * 2^e with m below 2^53, so the
// scaled value m * 5^P * 2^(e + P) has m * 5^P below 2^63, shifted right by
// at least 23 bits (the magnitude is below 2^30 / 10^P).
template <int P>
[[gnu::always_inline]] inline std::uint32_t scaled(std::uint64_t bits) {
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    significand |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const std::uint64_t product = significand * kPowersOfFive[P];
  const int shift = -(exponent + P);
  // A product below 2^63 shifted by 64 or more is below a half.
  if (shift >= 64) return 0;
  // Rounded up when the rest is over a half, or a half and the whole odd:
  // exactly when the rest plus the whole's last bit plus a half less one
  // carries into the whole (the sum stays below 2^64). No branch on the
  // digits, which follow no pattern.
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  const std::uint64_t odd = (product >> shift) & 1;
  return static_cast<std::uint32_t>((product + half - 1 + odd) >> shift);
}

// The decimal digits of value (1 for 0).
inline int digitCount(std::uint32_t value) {
  value |= 1;
  const int guess = (std::bit_width(value) * 1233) >> 12;
  return guess + 1 - (value < kPowersOfTen[guess] ? 1 : 0);
}

// The `count` digits of value ending at `end`, two at a time from the back.
inline void digitsBefore(char* end, std::uint32_t value, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (count == 1) end[-1] = static_cast<char>('0' + value);
}

// The eight decimal digits of value below 10^8, one to a byte, the first in
// the lowest byte: the two halves of four digits side by side in 32-bit
// lanes, split into 16-bit lanes of two and then bytes of one, dividing by 100
// and by 10 with multiplications that are exact for these ranges.
inline std::uint64_t eightDigits(std::uint32_t value) {
  std::uint64_t lanes = (value / 10000) | (std::uint64_t{value % 10000} << 32);
  std::uint64_t quotients = ((lanes * 5243) >> 19) & 0x0000007F0000007FULL;
  lanes = quotients | ((lanes - 100 * quotients) << 16);
  quotients = ((lanes * 103) >> 10) & 0x000F000F000F000FULL;
  return quotients | ((lanes - 10 * quotients) << 8);
}

// The text of a scaled value below 10^8 in a width of at most 8 + 1, made in
// a register: the eight digits in ASCII, the leading zeros beyond the P + 1
// digits always shown turned into spaces, the sign put before the first
// digit, and the last `shown` bytes stored in one write (two with the point
// put in). The first digit in the lowest byte is memory order on a
// little-endian machine only. Null when the text does not fit that window (a
// sign before eight digits).
template <int P>
[[gnu::always_inline]] inline char* formatInWindow(char* out, bool negative, std::uint32_t scaledValue, int width) {
  const std::uint64_t digits = eightDigits(scaledValue);
  // (The top bit, never set in a digit byte, makes all zeros count 7.)
  const int blanks = std::min(std::countr_zero(digits | (std::uint64_t{1} << 63)) / 8, 7 - P);
  const int sign = negative ? 1 : 0;
  if (blanks < sign) return nullptr;
  const std::uint64_t blankBytes = (std::uint64_t{1} << (8 * blanks)) - 1;
  std::uint64_t text = ((digits | 0x3030303030303030ULL) & ~blankBytes) | (0x2020202020202020ULL & blankBytes);
  // The space before the first digit becomes the minus sign (computed, not
  // branched on: the signs follow no pattern either).
  text ^= ((std::uint64_t{'-' ^ ' '} * static_cast<std::uint64_t>(sign)) << (8 * blanks)) >> 8;
  const int length = 8 - blanks + sign + (P > 0 ? 1 : 0);
  const int shown = std::max(width, length);
  if constexpr (P == 0) {
    text >>= 8 * (8 - shown);
    std::memcpy(out, &text, sizeof text);
  } else {
    // The whole part's last bytes, then the point and the fraction over what
    // followed them.
    constexpr int kWhole = 8 - P;
    const int wholeShown = shown - 1 - P;
    const std::uint64_t whole = text >> (8 * (kWhole - wholeShown));
    const std::uint64_t fraction = '.' | ((text >> (8 * kWhole)) << 8);
    std::memcpy(out, &whole, sizeof whole);
    std::memcpy(out + wholeShown, &fraction, sizeof fraction);
  }
  return out + shown;
}

// `%W.Pf` of a value below 10^(9 - P) at `out`, which has room for
// kShortFixedRoom bytes: in a register where it fits, else digit pairs
// written from the back.
template <int P>
[[gnu::always_inline]] inline char* format(char* out, double value, int width) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const std::uint32_t scaledValue = scaled<P>(bits);
  if constexpr (std::endian::native == std::endian::little) {
    if (scaledValue < 100000000 && width <= 8 + (P > 0 ? 1 : 0)) {
      if (char* end = formatInWindow<P>(out, negative, scaledValue, width)) return end;
    }
  }
  const std::uint32_t whole = scaledValue / kPowersOfTen[P];
  const int wholeDigits = digitCount(whole);
  const int length = (negative ? 1 : 0) + wholeDigits + (P > 0 ? 1 + P : 0);
  std::memcpy(out, kSpaces, kShortMaxWidth);
  if (width > length) out += width - length;
  *out = '-';
  out += negative ? 1 : 0;
  out += wholeDigits;
  digitsBefore(out, whole, wholeDigits);
  if constexpr (P > 0) {
    *out++ = '.';
    out += P;
    digitsBefore(out, scaledValue % kPowersOfTen[P], P);
  }
  return out;
}

}  // namespace shortfixed

// True when `%W.Pf` of `value` is a short fixed form (NaNs and infinities
// are not).
inline bool isShortFixed(double value, int width, int precision) {
  return precision >= 0 && precision <= kShortMaxPrecision && width <= kShortMaxWidth &&
         std::fabs(value) < shortfixed::kLimits[precision];
}

// `%W.Pf` of a short fixed form at `out`, which has room for kShortFixedRoom
// bytes; returns the end.
inline char* formatShortFixed(char* out, double value, int width, int precision) {
  switch (precision) {
    case 0:
      return shortfixed::format<0>(out, value, width);
    case 1:
      return shortfixed::format<1>(out, value, width);
    case 2:
      return shortfixed::format<2>(out, value, width);
    case 3:
      return shortfixed::format<3>(out, value, width);
    default:
      return shortfixed::format<4>(out, value, width);
  }
}

// `%Wlld` of `value` at `out`, which has room for 20 bytes and the width.
char* formatInteger(char* out, long long value, int width);

// Appends the text vsnprintf makes of `format` and `args` to `text`, for
// formats of plain conversions: %%, %W.Pf and %W.Plf, %Wd and %Wi with no, l
// or ll length, %Ws. False at the first conversion it does not take (a flag, a
// '*', a longer width or precision, another letter): `text` then holds a part
// and `args` is partly consumed, and the caller formats the whole call with
// vsnprintf from a copy of its arguments.
bool appendFormatted(std::string& text, const char* format, std::va_list args);

}  // namespace platform
