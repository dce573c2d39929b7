// The number rules of the toolset's text files and settings, side by side:
// which bytes make a number, what a token without one reads as, and where
// values too large for their type are held.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// They sit with the settings, the lowest layer that reads numbers: the readers
// of the layers above take the same rules from here. The triples of text files
// are read in text/triple.h.

inline bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// ---- Integers ----

// An optional '+' or '-', then the digits up to the first other character:
// "12.7" gives 12, "-3x" gives -3, "0x10" gives 0; a text without digits
// ("", "-", "x") gives 0. Values beyond 32 bits are held at the nearest 32-bit
// limit, however many digits follow. The rule of frame files (frames, modes),
// shape coordinates, pose slots of design files and, after their leading white
// space, settings values.
inline std::int32_t leadingInteger(std::string_view text) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t magnitude = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kLimit) magnitude = kLimit;
  }
  if (negative) return static_cast<std::int32_t>(-magnitude);
  if (magnitude > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(magnitude);
}

// The digits the text begins with, or nothing unless it begins with a digit (a
// sign is refused: "+5" and "-5" are no number). Reading stops at the first
// other character; values beyond 32 bits are held at the 32-bit top. The rule
// of the "Info:" view settings and of the two counts of a pose parameter.
inline std::optional<std::int32_t> leadingDigits(std::string_view text) {
  if (text.empty() || !isDigit(text.front())) return std::nullopt;
  constexpr std::int64_t kTop = std::numeric_limits<std::int32_t>::max();
  std::int64_t number = 0;
  for (std::size_t i = 0; i < text.size() && isDigit(text[i]); ++i) {
    number = number * 10 + (text[i] - '0');
    if (number > kTop) number = kTop;
  }
  return static_cast<std::int32_t>(number);
}

// ---- Reals ----
//
// Each takes a terminated token; the result is nothing when the token does not
// begin with a number of the rule.

// The value strtod gives a plain decimal at the start of token (an optional
// sign, digits with an optional point and fraction, at least one digit, no
// exponent) when it is short enough to be had exactly: its digits, at most 15,
// make an integer that a double holds, and the scaling by at most 10^15 is one
// correctly rounded division, which is strtod's own rounding of the text.
// Returns the length read, or 0 (value untouched) when the token begins
// otherwise or its number is longer; the caller then asks strtod.
inline std::size_t shortDecimal(const char* token, double& value) {
  constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = token;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  std::int64_t digits = 0;
  int count = 0;
  int fraction = 0;
  // Past 15 digits the number is strtod's; the digits stop being summed there,
  // before they could overflow.
  const auto add = [&](char digit) {
    if (count < 16) digits = digits * 10 + (digit - '0');
  };
  for (; isDigit(*p); ++p, ++count) add(*p);
  if (*p == '.') {
    for (++p; isDigit(*p); ++p, ++count, ++fraction) add(*p);
  }
  if (count == 0 || count > 15) return 0;
  double magnitude = static_cast<double>(digits);
  if (fraction > 0) magnitude /= kPowers[fraction];
  value = negative ? -magnitude : magnitude;
  return static_cast<std::size_t>(p - token);
}

// The longest prefix strtod converts: decimal or hexadecimal forms, "inf",
// "infinity" and "nan" in any case, a sign before each. Values beyond the range
// of a double come as infinities, exactly as strtod gives them. The rule of the
// "Info:" view settings and of pose parameter triples.
inline std::optional<double> strtodReal(const char* token) {
  // What follows a short decimal may make it another number for strtod: an
  // exponent, or the "x" of a hexadecimal one.
  double shortValue;
  if (std::size_t size = shortDecimal(token, shortValue)) {
    char after = token[size];
    if (after != 'e' && after != 'E' && after != 'x' && after != 'X') return shortValue;
  }
  char* end = nullptr;
  double value = std::strtod(token, &end);
  if (end == token) return std::nullopt;
  return value;
}

// strtodReal, where a value that is not finite (an infinity, NaN, a value
// beyond the range of a double) counts as no number. The rule of the vectors
// and angles of design files.
inline std::optional<double> finiteStrtodReal(const char* token) {
  std::optional<double> value = strtodReal(token);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// Length of the longest plain decimal number at the start of token: an
// optional sign, digits with an optional point and fraction (at least one digit
// in all), and an optional exponent ("1e" is 1 followed by "e"); 0 when the
// token does not begin with such a number (a lone "-" or ".", "inf", "nan").
inline std::size_t decimalPrefixLength(const char* token) {
  const char* p = token;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (isDigit(*p)) ++p;
  bool whole = p != digits;
  if (*p == '.') {
    const char* afterPoint = ++p;
    while (isDigit(*p)) ++p;
    if (!whole && p == afterPoint) return 0;
  } else if (!whole) {
    return 0;
  }
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (isDigit(*q)) {
      while (isDigit(*q)) ++q;
      p = q;
    }
  }
  return static_cast<std::size_t>(p - token);
}

// The plain decimal number of decimalPrefixLength, or nothing when the token
// begins with none. A number beyond the range of a double (such as 1e999)
// reads as 0: an infinity would reach an L2 file as a word its readers take for
// no number. One too small for a double reads as strtod rounds it (-1e-999
// gives -0). The rule of frame files.
inline std::optional<double> decimalReal(const char* token) {
  std::size_t size = decimalPrefixLength(token);
  if (size == 0) return std::nullopt;
  double value;
  if (shortDecimal(token, value) == size) return value;
  // strtod must not see what follows the prefix (it would take "0x1" for
  // hexadecimal); tokens are short, so the copy stays on the stack.
  char prefix[128];
  if (size < sizeof prefix) {
    std::memcpy(prefix, token, size);
    prefix[size] = '\0';
    value = std::strtod(prefix, nullptr);
  } else {
    value = std::strtod(std::string(token, size).c_str(), nullptr);
  }
  return std::isfinite(value) ? value : 0.0;
}

// An optional sign, then a number that begins with a digit or a point, in the
// decimal forms of std::from_chars (no hexadecimal forms, no words). 0 when
// the text begins with no such number, and when the value is out of the range
// of a double either way (1e999 and -1e-999 both give 0, the sign dropped).
// The rule of settings values, after their leading white space.
inline double fromCharsReal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !(isDigit(text.front()) || text.front() == '.')) return 0.0;
  double value = 0.0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

// A real-number rule of the ones above, for the readers that take one.
using RealRule = std::optional<double> (*)(const char* token);
