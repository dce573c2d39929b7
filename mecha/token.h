// A fixed token buffer over TokenReader and the number conversions of the
// mecha readers.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/sjis.h"
#include "text/tokenreader.h"

// The current token of a reader, held in a buffer of Capacity bytes (the
// terminator included); longer tokens are cut by the reader.
template <std::size_t Capacity>
struct Token {
  char text[Capacity] = {};
  int length = 0;

  // Reads the next token; false at the end of the input (the token is empty).
  bool read(TokenReader& reader) {
    length = reader.nextToken(text, Capacity);
    return length > 0;
  }
  // Takes up a token that someone else stored in text.
  void refresh() {
    text[Capacity - 1] = '\0';
    length = static_cast<int>(std::strlen(text));
  }
  std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
  bool empty() const { return length == 0; }
  // Compares without regard to ASCII case.
  bool is(std::string_view word) const { return platform::equalsIgnoreCase(view(), word); }
  bool startsWith(char ch) const { return length > 0 && text[0] == ch; }
  bool startsWithDigit() const { return length > 0 && text[0] >= '0' && text[0] <= '9'; }
};

// The integer that the leading decimal part of text gives (optional sign, then
// digits; reading stops at the first other character): "12.7" gives 12, "-3.9"
// gives -3, no digits give 0. Values beyond the 32-bit range are clamped.
inline int leadingInteger(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// A number in the "%lf" form of formatted input at the start of text, or
// nothing when none is there. Values that do not convert to a finite double
// (infinities, NaN, overflow) count as no number.
inline std::optional<double> leadingNumber(std::string_view text) {
  char buffer[128];
  std::size_t size = text.size() < sizeof buffer - 1 ? text.size() : sizeof buffer - 1;
  for (std::size_t i = 0; i < size; ++i) buffer[i] = text[i];
  buffer[size] = '\0';
  char* end = nullptr;
  double value = std::strtod(buffer, &end);
  if (end == buffer || !std::isfinite(value)) return std::nullopt;
  return value;
}
